/*
 * Builds one run of a picture dialog: a non-native QFileDialog set up from TOpenSamDialog's
 * fields, with a PicturePanel added as an extra column. Selection changes reload the panel's
 * preview and decide whether the old-thumbnails button is enabled. Each thumbnail operation
 * creates a CacheStore and then a ThumbnailSession with make_session, runs it (for new thumbnails
 * through run_build, which shows progress and reports thumbnails live), may open the modal
 * SamnailForm, and ends with end_session. A picture chosen in the thumbnail or preview window is
 * written into the owner's file name, and the file dialog is then rejected.
 */
#include "mDialogs/windows/sam_file_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include "mDialogs/pages/page_grid.h"
#include "mDialogs/pages/page_list.h"
#include "mDialogs/sam_dialogs.h"
#include "mDialogs/windows/cache_place.h"
#include "mDialogs/windows/picture_view.h"
#include "mDialogs/windows/preview_form.h"
#include "mDialogs/windows/progress_window.h"
#include "mDialogs/windows/samnail_form.h"
#include "seams/prompts.h"

namespace zolt {

namespace {

// The width of the thumbnail window's scroll box: the window is maximised.
int scroll_box_width()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // When there is no primary screen, the width falls back to 1024.
    return screen ? screen->availableGeometry().width() : 1024;
}

}  // namespace

SamFileDialog::SamFileDialog(TOpenSamDialog& owner, Prompts& prompts, bool save)
    : QFileDialog(QApplication::activeWindow(), owner.title, owner.initial_dir, owner.filter),
      owner_(owner),
      prompts_(prompts)
{
    setObjectName(QStringLiteral("SamFileDialog"));
    // The non-native dialog has Qt widgets and a grid layout, and the panel is added to that
    // layout below.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) {
        setDefaultSuffix(owner.default_suffix);
        setOption(QFileDialog::DontConfirmOverwrite, !owner.confirm_overwrite);
    }
    const QStringList filters = nameFilters();
    // FilterIndex counts from 1 and is clamped to the filters there are. With three filters, 0
    // picks the first and 5 picks the third. With no filters nothing is selected.
    const int index = std::clamp(owner.FilterIndex, 1, int(std::max<qsizetype>(1, filters.size()))) - 1;
    if (index < filters.size())
        selectNameFilter(filters[index]);

    panel_ = new PicturePanel(this);
    panel_->NewSmnButton->setText(owner.LBtnCaption);
    panel_->OldSmnButton->setText(owner.RBtnCaption);
    // Tooltips are cleared first and set again only when ShowHint is on.
    for (QPushButton* b : {panel_->NewSmnButton, panel_->OldSmnButton})
        b->setToolTip(QString());
    if (owner.ShowHint) {
        panel_->NewSmnButton->setToolTip(owner.LBtnHint);
        panel_->OldSmnButton->setToolTip(owner.RBtnHint);
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(panel_, 0, grid->columnCount(), grid->rowCount(), 1);

    // Selections left over from an earlier run are cleared before any window can read them.
    owner.state().selected_files.clear();
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { selection_changed(path); });
    // On entering a folder, an empty path clears the preview while still updating picture_folder_
    // and the old-thumbnails button.
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString&) { selection_changed(QString()); });
    connect(panel_->NewSmnButton, &QPushButton::clicked, this, [this] { new_thumbnails(); });
    connect(panel_->OldSmnButton, &QPushButton::clicked, this, [this] { old_thumbnails(); });
    connect(panel_->Preview1Button, &QToolButton::clicked, this, [this] { preview_from_panel(); });
    if (!owner.file_name.isEmpty())
        selectFile(owner.file_name);
    // The panel starts out following a preset file name, resolved against the starting folder.
    selection_changed(owner.file_name.isEmpty() ? QString() : directory().absoluteFilePath(owner.file_name));
}

SamFileDialog::~SamFileDialog() = default;

SamDialogState& SamFileDialog::state()
{
    return owner_.state();
}

const CachePlace& SamFileDialog::cache_place(bool fresh)
{
    // The folder and the cache name are joined by a NUL character into one key, so a change in
    // either one is noticed.
    const QString key = picture_folder_ + QLatin1Char('\0') + owner_.SamnaileName();
    // The place is worked out again when asked for a fresh one, when there is none yet, or when
    // the key has changed since.
    if (fresh || !place_ || place_key_ != key) {
        place_ = place_cache(picture_folder_, owner_.SamnaileName());
        place_key_ = key;
    }
    return *place_;
}

void SamFileDialog::selection_changed(const QString& path)
{
    current_ = path;
    const QFileInfo info(path);
    QImage picture;
    // Only an existing file is loaded. A directory or an empty path gives a null image, which
    // empties the preview.
    if (!path.isEmpty() && info.isFile())
        picture = load_picture(path);
    panel_->show_picture(picture);

    // picture_folder_ always ends in '/', because cell names are appended to it directly in the
    // thumbnail window.
    picture_folder_ = directory().absolutePath();
    if (!picture_folder_.endsWith(QLatin1Char('/')))
        picture_folder_ += QLatin1Char('/');
    const bool cache_exists =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(cache_place().where.cache_base_path))).isFile();
    panel_->OldSmnButton->setEnabled(cache_exists);
}

FolderView SamFileDialog::folder_view() const
{
    FolderView view;
    view.folder = QFile::encodeName(picture_folder_).toStdString();
    // The file-name box is found by its object name. When it is not found, the field keeps its
    // default.
    if (const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        view.file_name_box = edit->text();
    view.filter = owner_.filter;
    // The index counts from 1; when the selected filter is not in the list, indexOf's -1 becomes
    // 0.
    view.filter_index = int(nameFilters().indexOf(selectedNameFilter())) + 1;
    view.scroll_width = scroll_box_width();
    return view;
}

std::vector<std::string> SamFileDialog::list_pictures() const
{
    const FolderView view = folder_view();
    return list_page_pictures(view.folder, choose_masks(view.file_name_box, view.filter, view.filter_index));
}

void SamFileDialog::make_session()
{
    // Each session works out the cache place afresh.
    const CachePlace& place = cache_place(true);
    PageSettings settings;
    settings.cache.save_samnaile = owner_.SaveSamnaile;
    settings.cache.save_mode = owner_.SaveMode == TSaveMode::smBitmap ? PageSaveMode::Bitmap : PageSaveMode::Jpeg;
    settings.cache.show_errors = owner_.ShowErorr;
    settings.cache.samnaile_count = owner_.SamnaileCount();
    settings.samnaile_size = owner_.SamnaileSize();
    settings.zoom = owner_.ZoomMode == TZoomMode::BiLinear ? thumbs::ZoomMode::BiLinear : thumbs::ZoomMode::ReSampling;
    settings.tw = measure_tw();
    settings.background = panel_->palette().color(QPalette::Window);

    const FolderView view = folder_view();
    // The session holds a reference to *store_, so the store is made first; end_session resets
    // them in the reverse order.
    store_ = std::make_unique<CacheStore>(place.where, prompts_, state().paging.error_state, settings.cache);
    session_ = std::make_unique<ThumbnailSession>(view, settings, *store_, state().paging, prompts_);
    // The scroll positions are copied into the session here and copied back into the state in
    // end_session.
    session_->scroll_positions = state().scroll_positions;
}

void SamFileDialog::end_session()
{
    if (session_)
        state().scroll_positions = session_->scroll_positions;
    session_.reset();
    store_.reset();
}

void SamFileDialog::new_thumbnails()
{
    make_session();
    state().selected_files.clear();
    // The panel's image is shown during the build so that the thumbnails can appear in it, and it
    // is hidden once the build is over.
    panel_->Iage1->show();
    panel_->Preview1Button->setEnabled(false);
    bool show = false;
    // run_build supplies the progress and stop hooks. `show` tells whether the session has a page
    // for the thumbnail window.
    run_build([&](const BuildHooks& hooks) { show = session_->new_thumbnails(hooks); });
    if (show)
        show_samnail_form();
    session_->folder_files.clear();
    panel_->Iage1->hide();
    // A build error closes the file dialog itself. end_session still runs after this.
    if (state().paging.error_state != 0)
        reject();
    end_session();
    // After the thumbnail window, the panel is refreshed so that it shows the current file rather
    // than the last thumbnail.
    if (show)
        refresh_panel();
}

void SamFileDialog::old_thumbnails()
{
    make_session();
    state().selected_files.clear();
    if (session_->old_thumbnails(true))
        show_samnail_form();
    panel_->Iage1->set_image(QImage());
    end_session();
}

void SamFileDialog::refresh_panel()
{
    panel_->Iage1->show();
    selection_changed(current_);
}

void SamFileDialog::show_samnail_form()
{
    SamnailForm form(*this);
    // form_ points at this stack object only while it runs modally, so that run_build can hide and
    // show it; it is cleared before the object goes away.
    form_ = &form;
    form.show_page();
    prompts_.run_modal(form);
    form_ = nullptr;
    // A failure while building from the window closes the dialog as well.
    if (form.picture_chosen() || state().paging.error_state != 0)
        reject();
}

void SamFileDialog::choose(const QString& path)
{
    owner_.file_name = path;
    // chosen_in_window records that the file name came from the thumbnail or preview window.
    state().chosen_in_window = true;
}

void SamFileDialog::run_build(const std::function<void(const BuildHooks&)>& build)
{
    std::unique_ptr<ProgressWindow> progress;
    bool form_hidden = false;
    // The progress window is only made on the first progress report, so a build that reports
    // nothing never shows it.
    const auto start = [&](const BuildProgress& p) {
        setEnabled(false);
        if (form_ && form_->isVisible()) {
            form_->suspend();
            form_hidden = true;
        }
        // The window is anchored at the dialog frame's top-left corner, shifted by
        // ProgressWindow's own offset.
        progress = std::make_unique<ProgressWindow>(frameGeometry().topLeft(), narrow_screen());
        progress->show();
        panel_->add_progress(p.count_on_page);
        // Processing events here lets the window and the bar appear before drawing goes on.
        QCoreApplication::processEvents();
    };
    BuildHooks hooks;
    hooks.progress = [&](const BuildProgress& p) {
        if (!progress)
            start(p);
        // A report without a thumbnail is a count: the bar shows drawn + 1 and the label shows the
        // picture and page numbers. A report with a thumbnail shows it only when it was made
        // without error.
        if (!p.thumb) {
            if (panel_->progress)
                panel_->progress->setValue(p.drawn + 1);
            panel_->PictureLabel->setText(
                QStringLiteral("画像No: %1/%2\nPageNo: %3").arg(p.index).arg(p.picture_total).arg(p.page));
        } else if (p.thumb->ok) {
            panel_->show_thumbnail(p.thumb->thumb);
            panel_->repaint();
        }
        QCoreApplication::processEvents();
    };
    hooks.stop_requested = [&] {
        // Events are processed on every poll so that a click on the stop button can reach
        // cancelled_.
        QCoreApplication::processEvents();
        return progress && progress->cancelled();
    };
    build(hooks);
    // Once the build is done, the progress window is destroyed, the bar is removed, the dialog is
    // enabled again and a hidden thumbnail window is shown again.
    progress.reset();
    panel_->remove_progress();
    setEnabled(true);
    if (form_hidden && form_)
        form_->resume();
}

void SamFileDialog::preview_from_panel()
{
    QString chosen;
    // The choice reaches the caller through the owner's file name and chosen_in_window; the dialog
    // itself is rejected.
    if (run_preview(current_, chosen)) {
        choose(chosen);
        reject();
    }
}

bool SamFileDialog::run_preview(const QString& file, QString& chosen)
{
    // The preview uses the stored fit preference and starts from the panel's current image, which
    // may be a thumbnail or null.
    PreviewForm preview(owner_.state().preview_fit_screen, file, panel_->Iage1->image());
    const int result = prompts_.run_modal(preview);
    // Only an accepted window with a chosen file counts as a choice.
    if (result != QDialog::Accepted || preview.chosen_file().isEmpty())
        return false;
    chosen = preview.chosen_file();
    owner_.file_name = chosen;
    return true;
}

}  // namespace zolt
