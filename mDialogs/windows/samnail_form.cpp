/*
 * Shows the thumbnail pages of a ThumbnailSession in a maximised dialog, with selection by click,
 * paging, rebuilding, preview, delete, rename and copy. The session holds two images. clean_copy
 * is the page as drawn and saved. page_image is clean_copy with red selection marks added. Lasting
 * changes (a deletion cross, a new caption) go onto clean_copy, after which page_image is copied
 * from it again and the marks are redrawn. The selected paths live in the run's
 * state().selected_files, which the file dialog shares. Cells of every page sit in one vector,
 * indexed as (page - 1) * count + position - 1.
 */
#include "mDialogs/windows/samnail_form.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "fileio/checked_write.h"
#include "mDialogs/pages/page_grid.h"
#include "mDialogs/pages/page_list.h"
#include "mDialogs/pages/thumbnail_session.h"
#include "mDialogs/sam_dialogs.h"
#include "mDialogs/windows/glyphs.h"
#include "mDialogs/windows/sam_file_dialog.h"
#include "seams/prompts.h"

namespace zolt {

namespace messages {
const QString cell_failed = QStringLiteral("サムネイルが異常です。新規作成して下さい。");
const QString no_picture = QStringLiteral("指定された画像は有りません。");
const QString missing_suffix = QStringLiteral("は有りません。");
const QString not_built = QStringLiteral("サムネイルが作成されておりません。「連続作成」ボタンをご利用下さい。");
const QString name_taken = QStringLiteral("同じファイル名があるために変更できません。別なファイル名にして下さい。");
const QString rename_failed = QStringLiteral("ファイル名変更に失敗しました。");
const QString copy_exists = QStringLiteral("同じファイル名があります。コピーしてよろしいですか？");
const QString copy_done = QStringLiteral("コピーは完了しました。");
const QString copy_failed = QStringLiteral("コピーは失敗しました。");
}  // namespace messages

namespace {

constexpr int toolbar_height = 30;
constexpr int mark_pen = 5;
constexpr int cross_pen = 2;
constexpr int caption_gap = 5;        // thumbnail bottom to the caption
constexpr int second_line_gap = 15;   // first caption line to the second
constexpr int caption_area_bottom = 36;
constexpr int edit_extra_width = 50;  // beyond an edit box's default width
constexpr int default_edit_width = 121;
constexpr int reveal_margin = 100;    // a marked cell is scrolled this far above the screen's bottom

QString cell_name(const ThumbCell& cell)
{
    // Cell names are stored as 8-bit file-system bytes and are decoded here for display and for
    // building paths.
    return QFile::decodeName(QByteArray::fromStdString(cell.name));
}

QToolButton* text_button(QWidget* parent, const QString& name, const QString& text, const QString& hint, int x,
                         int width)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    // Each button sits 2 pixels down and is 4 pixels shorter than the toolbar.
    b->setGeometry(x, 2, width, toolbar_height - 4);
    return b;
}

int screen_height()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // When there is no primary screen, 768 is used as the height.
    return screen ? screen->size().height() : 768;
}

bool plain_file_name(const QString& name)
{
    // Rejects names that are empty, ".", "..", or contain a slash or a NUL character, so that a
    // rename stays within the picture's folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

}  // namespace

void PageImage::paintEvent(QPaintEvent*)
{
    // Nothing is drawn while the pointer is unset or the image is null.
    if (!image || image->isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, *image);
}

void PageImage::mousePressEvent(QMouseEvent* e)
{
    // The callbacks are optional; a press with none set is ignored.
    if (pressed)
        pressed(e);
}

void PageImage::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (double_clicked)
        double_clicked(e);
}

SamnailForm::SamnailForm(SamFileDialog& run) : QDialog(&run), run_(run)
{
    setObjectName(QStringLiteral("SamnailForm"));
    setWindowTitle(QStringLiteral("一覧表示"));
    // Maximised; the geometry too, for desktops without a window manager.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);
    const QFont gothic(QStringLiteral("ＭＳ ゴシック"), 12);

    auto* toolbar = new QFrame(this);
    toolbar->setObjectName(QStringLiteral("SamnailToolbar"));
    toolbar->setFrameShape(QFrame::Box);
    toolbar->setFixedHeight(toolbar_height);
    toolbar->setFont(gothic);
    ok_button = text_button(toolbar, QStringLiteral("OkButton"), QStringLiteral("OK"), QStringLiteral("指定した画像を決定"), 0, 40);
    ok_button->setEnabled(false);
    cancel_button = text_button(toolbar, QStringLiteral("CancelButton"), QStringLiteral("Cancel"), QStringLiteral("サムネイルを中止"), 40, 60);
    back_button = text_button(toolbar, QStringLiteral("BackButton"), QStringLiteral("戻る"), QStringLiteral("前のサムネイルページを表示"), 110, 64);
    back_button->setIcon(glyph_icon(Glyph::FrontPage));
    next_button = text_button(toolbar, QStringLiteral("NextButton"), QStringLiteral("進む"), QStringLiteral("次のサムネイルページを表示"), 174, 64);
    next_button->setIcon(glyph_icon(Glyph::NextPage));
    for (QToolButton* b : {back_button, next_button})
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    rebuild_button = text_button(toolbar, QStringLiteral("RebuildButton"), QStringLiteral("再作成"), QStringLiteral("このページだけを新規に作成"), 248, 64);
    continuous_button = text_button(toolbar, QStringLiteral("ContinuousButton"), QStringLiteral("連続作成"), QStringLiteral("次ページから最後まで新規に連続作成"), 312, 80);
    const int after_continuous = 312 + 80;
    page_label = new QLabel(toolbar);
    page_label->setObjectName(QStringLiteral("PageLabel"));
    page_label->setGeometry(after_continuous + 10, 5, 90, 20);
    size_label = new QLabel(toolbar);
    size_label->setObjectName(QStringLiteral("SizeLabel"));
    size_label->setGeometry(after_continuous + 100, 5, 190, 20);
    preview_button = new QToolButton(toolbar);
    preview_button->setObjectName(QStringLiteral("PreviewButton"));
    preview_button->setIcon(glyph_icon(Glyph::Preview));
    preview_button->setToolTip(QStringLiteral("プレビュー"));
    preview_button->setGeometry(after_continuous + 300, 3, 23, 22);
    preview_button->setEnabled(false);

    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("SamnailScroll"));
    // The page has no parent until setWidget, after which the scroll area owns it.
    page = new PageImage(nullptr);
    page->setObjectName(QStringLiteral("sImage"));
    // The widget draws straight from the session's image; show_page sets this pointer again.
    page->image = &session().page_image;
    scroll->setWidget(page);
    scroll->setWidgetResizable(false);

    // The edit box is a child of the viewport, not of the page, so place_edit converts page
    // coordinates by taking off the scroll offsets.
    edit = new QLineEdit(scroll->viewport());
    edit->setObjectName(QStringLiteral("NameEdit"));
    edit->setFont(gothic);
    edit->resize(default_edit_width + edit_extra_width, edit->sizeHint().height());
    edit->hide();

    menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("SamnailMenu"));
    preview_item = menu->addAction(QStringLiteral("プレビュー(&P)"));
    preview_item->setObjectName(QStringLiteral("PreviewItem"));
    preview_item->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    preview_item->setShortcutContext(Qt::WindowShortcut);
    menu->addSeparator();
    delete_item = menu->addAction(QStringLiteral("削除(&D)"));
    delete_item->setObjectName(QStringLiteral("DeleteItem"));
    delete_item->setShortcut(QKeySequence(Qt::Key_Delete));
    rename_item = menu->addAction(QStringLiteral("ファイル名変更(&N)"));
    rename_item->setObjectName(QStringLiteral("RenameItem"));
    copy_item = menu->addAction(QStringLiteral("ファイルコピー(&C)"));
    copy_item->setObjectName(QStringLiteral("CopyItem"));
    addAction(preview_item);  // Ctrl+P works without the menu open
    // The selection actions stay off until something is selected.
    set_selection_enabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(scroll);

    page->pressed = [this](QMouseEvent* e) {
        // The press position is in page coordinates, because the page is the widget that scrolls.
        page_pressed(e->position().toPoint(), e->button(), e->modifiers(), e->globalPosition().toPoint());
    };
    page->double_clicked = [this](QMouseEvent*) { page_double_clicked(); };
    connect(ok_button, &QToolButton::clicked, this, [this] { ok_clicked(); });
    connect(cancel_button, &QToolButton::clicked, this, [this] { reject(); });
    connect(back_button, &QToolButton::clicked, this, [this] { back(); });
    connect(next_button, &QToolButton::clicked, this, [this] { forward(); });
    connect(rebuild_button, &QToolButton::clicked, this, [this] { rebuild(); });
    connect(continuous_button, &QToolButton::clicked, this, [this] { continuous(); });
    connect(preview_button, &QToolButton::clicked, this, [this] { preview(); });
    connect(preview_item, &QAction::triggered, this, [this] {
        // Ctrl+P with nothing selected does nothing.
        if (!run_.state().selected_files.isEmpty())
            preview();
    });
    connect(delete_item, &QAction::triggered, this, [this] { delete_picture(); });
    connect(rename_item, &QAction::triggered, this, [this] { start_rename(); });
    connect(copy_item, &QAction::triggered, this, [this] { start_copy(); });
    connect(edit, &QLineEdit::returnPressed, this, [this] { edit_entered(); });
}

ThumbnailSession& SamnailForm::session()
{
    return *run_.session();
}

void SamnailForm::show_page()
{
    ThumbnailSession& s = session();
    page->image = &s.page_image;
    // The page widget takes the image's size so that the scroll area covers the whole page.
    page->resize(s.page_image.size());
    page->update();
    page_label->setText(QStringLiteral("[Page:%1] ").arg(s.current_page()));
    set_paging_buttons();
}

void SamnailForm::set_paging_buttons()
{
    const ThumbnailSession& s = *run_.session();
    // The preview button follows the selection; the paging buttons follow the session's flags.
    preview_button->setEnabled(!run_.state().selected_files.isEmpty());
    back_button->setEnabled(s.back_on);
    next_button->setEnabled(s.forward_on);
    continuous_button->setEnabled(s.continuous_on);
    rebuild_button->setEnabled(s.rebuild_on);
}

void SamnailForm::set_selection_enabled(bool on)
{
    ok_button->setEnabled(on);
    preview_button->setEnabled(on);
    for (QAction* a : {preview_item, delete_item, rename_item, copy_item})
        a->setEnabled(on);
}

void SamnailForm::suspend()
{
    // QDialog's own hide would end the modal run.
    QWidget::setVisible(false);
}

void SamnailForm::resume()
{
    QWidget::setVisible(true);
}

int SamnailForm::scroll_position() const
{
    return scroll->verticalScrollBar()->value();
}

void SamnailForm::scroll_to(int y)
{
    scroll->verticalScrollBar()->setValue(y);
}

void SamnailForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Each time the window is shown, it scrolls to the position saved in the store's definition.
    scroll_to(run_.store()->memory().definition.scroll);
}

void SamnailForm::done(int r)
{
    // Every close, whether by OK, Cancel, a double-click or a reject after an error, writes the
    // definition file with the scroll position and the page, as long as there is a store.
    if (run_.store())
        run_.store()->write_definition_file(scroll_position(), session().current_page());
    QDialog::done(r);
}

int SamnailForm::page_first() const
{
    // Example: page 3 with 20 thumbnails to a page starts at cell index 40.
    return (run_.session()->current_page() - 1) * run_.owner().SamnaileCount();
}

void SamnailForm::draw_mark(const ThumbCell& cell)
{
    QPainter p(&session().page_image);
    p.setPen(QPen(Qt::red, mark_pen));
    p.setBrush(Qt::NoBrush);
    // The mark is drawn 2 pixels inside the cell. Its 5-pixel pen spreads past that line, which is
    // why restore_cell copies back a 3-pixel margin.
    p.drawRect(QRect(QPoint(cell.left + 2, cell.top + 2), QPoint(cell.right - 2, cell.bottom - 2)));
    p.end();
    page->update();
}

void SamnailForm::restore_cell(const ThumbCell& cell)
{
    // The clean copy holds the thumbnail as drawn; the mark's pen reaches a
    // little past the rectangle, so a margin is restored with it.
    const QRect area = QRect(QPoint(cell.left, cell.top), QPoint(cell.right, cell.bottom)).adjusted(-3, -3, 3, 3);
    QPainter p(&session().page_image);
    p.drawImage(area.topLeft(), session().clean_copy, area);
    p.end();
    page->update();
}

void SamnailForm::page_pressed(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint global)
{
    ThumbnailSession& s = session();
    QStringList& selected = run_.state().selected_files;
    edit->hide();
    set_selection_enabled(false);
    size_label->clear();
    // A plain click clears every mark and the whole selection. Ctrl with the left button keeps
    // them, so that cells can be toggled.
    if (!(button == Qt::LeftButton && mods == Qt::ControlModifier)) {
        s.page_image = s.clean_copy;
        selected.clear();
        page->update();
    }
    if (!s.cells.empty()) {
        const int b = s.cells.back().position;
        const int first = page_first();
        // b is the last cell's position, used as the number of cells on this page. The page's
        // cells must all lie inside the vector, or the message is shown instead.
        if (first < 0 || b < 1 || std::size_t(first) + std::size_t(b) > s.cells.size()) {
            run_.prompts().message(messages::cell_failed);
        } else {
            for (int k = first; k < first + b; ++k) {
                const ThumbCell& cell = s.cells[std::size_t(k)];
                // A hit has to be strictly inside the cell's edges, so a click on a border selects
                // nothing.
                if (!(cell.left < at.x() && at.x() < cell.right && cell.top < at.y() && at.y() < cell.bottom))
                    continue;
                const QString path = run_.picture_folder() + cell_name(cell);
                // A selected cell is unmarked and dropped. Otherwise it is marked and added, its
                // position is remembered for the menu actions, and its size is shown.
                if (selected.contains(path)) {
                    restore_cell(cell);
                    selected.removeAll(path);
                } else {
                    draw_mark(cell);
                    add_selected_file(selected, path);
                    selected_position_ = cell.position;
                    size_label->setText(QStringLiteral("サイズ：%1×%2").arg(cell.width).arg(cell.height));
                }
                break;
            }
        }
    }
    if (!selected.isEmpty())
        set_selection_enabled(true);
    // The menu opens after the click has been handled, so its actions apply to the cell just
    // clicked.
    if (button == Qt::RightButton)
        run_.prompts().popup(*menu, global);
}

void SamnailForm::page_double_clicked()
{
    QStringList& selected = run_.state().selected_files;
    // Example: after Ctrl-clicking a and then b, a double-click keeps only b.
    if (selected.size() > 1)
        selected = QStringList{selected.last()};
    if (selected.size() != 1)
        return;
    if (!QFileInfo(selected.first()).isFile()) {
        run_.prompts().message(messages::no_picture);
        return;
    }
    run_.choose(selected.first());
    chosen_ = true;
    accept();
}

void SamnailForm::ok_clicked()
{
    const QStringList& selected = run_.state().selected_files;
    // Every selected path is checked first, and the first missing one stops the choice with a
    // message. When all of them exist, only the first is chosen.
    for (const QString& path : selected)
        if (!QFileInfo(path).isFile()) {
            run_.prompts().message(path + messages::missing_suffix);
            return;
        }
    if (selected.isEmpty())
        return;
    run_.choose(selected.first());
    chosen_ = true;
    accept();
}

void SamnailForm::after_build()
{
    show_page();
    // A build error closes this window as well.
    if (run_.state().paging.error_state != 0)
        reject();
}

void SamnailForm::back()
{
    // Going back builds nothing; the session only changes page, and the scroll position comes from
    // scroll_after.
    session().back(scroll_position());
    show_page();
    scroll_to(session().scroll_after);
}

void SamnailForm::forward()
{
    run_.run_build([this](const BuildHooks& hooks) { session().forward(scroll_position(), hooks); });
    after_build();
    scroll_to(session().scroll_after);
}

void SamnailForm::rebuild()
{
    run_.run_build([this](const BuildHooks& hooks) { session().rebuild(hooks); });
    after_build();
    scroll_to(session().scroll_after);
}

void SamnailForm::continuous()
{
    run_.run_build([this](const BuildHooks& hooks) { session().continuous(hooks); });
    after_build();
    // Continuous building always ends at the top of the page.
    scroll_to(0);
}

void SamnailForm::keyPressEvent(QKeyEvent* e)
{
    // Escape only closes the edit box. It is consumed here, so QDialog's own Escape handling never
    // rejects the window.
    if (e->key() == Qt::Key_Escape) {
        if (edit->isVisible())
            edit->hide();
        return;
    }
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        // A bare Delete removes the selected picture, but not while the edit box is open, where
        // the key belongs to the text.
        if (!run_.state().selected_files.isEmpty() && !edit->isVisible())
            delete_picture();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool SamnailForm::first_selected_exists()
{
    const QStringList& selected = run_.state().selected_files;
    if (selected.isEmpty())
        return false;
    if (!QFileInfo(selected.first()).isFile()) {
        run_.prompts().message(messages::no_picture);
        return false;
    }
    return true;
}

void SamnailForm::preview()
{
    if (!first_selected_exists())
        return;
    ThumbnailSession& s = session();
    const QString first = run_.state().selected_files.first();
    // With the panel empty, run_preview passes a null first picture, so the preview reads the file
    // itself.
    run_.panel()->show_picture(QImage());
    QString chosen;
    if (!run_.run_preview(first, chosen))
        return;
    // After a choice in the preview, the marks and the selection are cleared before the chosen
    // picture is looked for.
    s.page_image = s.clean_copy;
    run_.state().selected_files.clear();
    set_selection_enabled(false);
    // The folder may have changed since the page was built: list it again.
    s.folder_files = run_.list_pictures();
    const std::string chosen_name = QFile::encodeName(QFileInfo(chosen).fileName()).toStdString();
    const auto found = std::find(s.folder_files.begin(), s.folder_files.end(), chosen_name);
    // k is the chosen file's place in the fresh listing, or -1 when the file is not in it.
    const long long k = found == s.folder_files.end() ? -1 : found - s.folder_files.begin();
    page->update();
    if (k < 0)
        return;
    const int count = run_.owner().SamnaileCount();
    // Example: with 20 thumbnails to a page, k = 45 gives page 3 and position 6.
    const int target = int(k) / count + 1;
    const int position = int(k) - (target - 1) * count + 1;
    // Pages not built yet cannot be shown here; the user is told to build them continuously.
    if (target > s.made_pages) {
        run_.prompts().message(messages::not_built);
        return;
    }
    if (target != s.current_page()) {
        // The scroll position of the page being left is saved, with the page number clamped to 0
        // to max_pages.
        s.scroll_positions[std::size_t(std::clamp(s.current_page(), 0, max_pages))] = scroll_position();
        s.current_page() = target;
        // The current page is changed before loading, and it is shown whether or not the load
        // succeeds; only a loaded page goes on to be marked.
        if (s.load_page(target) != LoadResult::Loaded) {
            show_page();
            return;
        }
        show_page();
    }
    const std::size_t index = std::size_t(target - 1) * std::size_t(count) + std::size_t(position - 1);
    if (index >= s.cells.size())
        return;
    selected_position_ = position;
    draw_mark(s.cells[index]);
    // Scrolls so that the cell's bottom sits reveal_margin above the screen's bottom. Example: a
    // bottom of 1500 on a 1024-high screen gives 576.
    scroll_to(s.cells[index].bottom - screen_height() + reveal_margin);
}

ThumbCell* SamnailForm::selected_cell()
{
    ThumbnailSession& s = session();
    // selected_position_ counts from 1 on the current page and comes from the last marking click
    // or from preview.
    const long long index = static_cast<long long>(page_first()) + selected_position_ - 1;
    if (index < 0 || index >= static_cast<long long>(s.cells.size()))
        return nullptr;
    return &s.cells[std::size_t(index)];
}

void SamnailForm::save_current_page()
{
    // Pages are written only when the owner saves thumbnails; otherwise changes last only as long
    // as the session.
    if (run_.owner().SaveSamnaile)
        run_.store()->save_page(session().current_page(), session().clean_copy, session().cells,
                                session().abort_marker);
}

void SamnailForm::delete_picture()
{
    if (!first_selected_exists())
        return;
    ThumbCell* cell = selected_cell();
    if (!cell) {
        run_.prompts().message(messages::cell_failed);
        return;
    }
    const QString path = run_.state().selected_files.first();
    const QString question = QStringLiteral("ファイル名： \u3000 ") + path + QStringLiteral("\r") +
                             QStringLiteral("ファイルサイズ：%1×%2").arg(cell->width).arg(cell->height) +
                             QStringLiteral("\r") +
                             QStringLiteral("この画像がディスクから削除されます。よろしいですか？");
    if (!run_.prompts().ask_yes_no(question))
        return;
    // When removal fails, nothing is drawn or saved, and no message is shown.
    if (!QFile::remove(path))
        return;
    // The cross goes on the clean page, which is what is kept: the page file
    // never carries selection marks.
    ThumbnailSession& s = session();
    QPainter p(&s.clean_copy);
    p.setPen(QPen(Qt::red, cross_pen));
    p.drawLine(cell->left, cell->top, cell->right, cell->bottom);
    p.drawLine(cell->right, cell->top, cell->left, cell->bottom);
    p.end();
    save_current_page();
    // The page is rebuilt from the crossed clean copy, and the marks of any remaining selections
    // are drawn again.
    s.page_image = s.clean_copy;
    run_.state().selected_files.removeAll(path);
    redraw_marks();
    set_selection_enabled(!run_.state().selected_files.isEmpty());
    page->update();
}

void SamnailForm::place_edit(const ThumbCell& cell, const QString& text)
{
    // The edit box goes just below the cell, where the caption starts, shifted by both scroll
    // offsets into viewport coordinates.
    edit->move(cell.left - scroll->horizontalScrollBar()->value(),
               cell.bottom - scroll_position() + caption_gap);
    edit->setText(text);
    edit->show();
    edit->raise();
    edit->setFocus();
}

void SamnailForm::redraw_marks()
{
    const ThumbnailSession& s = session();
    // Each selected path is compared with the picture folder plus each cell's name, and every cell
    // that matches is marked.
    for (const QString& path : run_.state().selected_files)
        for (const ThumbCell& c : s.cells)
            if (run_.picture_folder() + cell_name(c) == path)
                draw_mark(c);
}

const ThumbCell* SamnailForm::cell_to_edit()
{
    // Null when nothing is selected, when the first selected file is missing, or when the
    // remembered position is out of range.
    return first_selected_exists() ? selected_cell() : nullptr;
}

void SamnailForm::start_rename()
{
    const ThumbCell* cell = cell_to_edit();
    if (!cell)
        return;
    edit_purpose_ = EditPurpose::Rename;
    place_edit(*cell, QFileInfo(run_.state().selected_files.first()).fileName());
}

void SamnailForm::start_copy()
{
    const ThumbCell* cell = cell_to_edit();
    if (!cell)
        return;
    edit_purpose_ = EditPurpose::Copy;
    // The copy box suggests the folder of the last copy plus the picture's file name.
    const QString folder =
        QFile::decodeName(QByteArray::fromStdString(run_.store()->memory().definition.copy_folder));
    place_edit(*cell, folder + QFileInfo(run_.state().selected_files.first()).fileName());
}

void SamnailForm::draw_caption(const ThumbCell& cell, const QString& name)
{
    ThumbnailSession& s = session();
    const int tw = s.settings().tw;
    // The old caption is painted over in white across the cell width less 8, down to
    // caption_area_bottom below the thumbnail, before the new name is drawn.
    const int cell_width = cell_width_for(tw, run_.owner().SamnaileSize());
    const int chars = caption_chars(cell_width, tw);
    QPainter p(&s.clean_copy);
    p.fillRect(QRect(QPoint(cell.left, cell.bottom + caption_gap),
                     QPoint(cell.left + cell_width - 8 - 1, cell.bottom + caption_area_bottom - 1)),
               Qt::white);
    const QFont font = thumbnail_font();
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetrics fm(font, &s.clean_copy);
    // The name is split into at most two lines of `chars` characters each; the second line is
    // drawn only when it is not empty.
    const CaptionLines lines = split_caption(name, chars);
    const int top = cell.bottom + caption_gap;
    p.drawText(QPoint(cell.left, top + fm.ascent()), lines.first);
    if (!lines.second.isEmpty())
        p.drawText(QPoint(cell.left, top + second_line_gap + fm.ascent()), lines.second);
}

void SamnailForm::edit_entered()
{
    // The purpose is taken and reset before any work, so a second Return with no new action does
    // nothing.
    const EditPurpose purpose = edit_purpose_;
    const QString text = edit->text();
    edit->hide();
    edit_purpose_ = EditPurpose::None;
    QStringList& selected = run_.state().selected_files;
    if (selected.isEmpty())
        return;
    const QString source = selected.first();
    if (purpose == EditPurpose::Copy) {
        QString destination = text;
        // A relative destination is taken from the picture's folder.
        if (!QFileInfo(destination).isAbsolute())
            destination = run_.picture_folder() + destination;
        const QFileInfo dest(destination);
        QString folder = dest.absolutePath();
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        // The destination's folder is remembered for the next copy even when the copy is then
        // declined or fails.
        run_.store()->memory().definition.copy_folder = QFile::encodeName(folder).toStdString();
        if (dest.exists() && !run_.prompts().ask_yes_no(messages::copy_exists))
            return;
        QFile in(source);
        bool copied = false;
        // A directory destination or a source that cannot be opened counts as a failure. Otherwise
        // the source is read whole and written through fileio::write_file.
        if (!dest.isDir() && in.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = in.readAll();
            copied = in.error() == QFile::NoError &&
                     fileio::write_file(QFile::encodeName(destination).toStdString(),
                                        std::string_view(bytes.constData(), std::size_t(bytes.size())));
        }
        run_.prompts().message(copied ? messages::copy_done : messages::copy_failed);
        return;
    }
    if (purpose != EditPurpose::Rename)
        return;
    const QString old_name = QFileInfo(source).fileName();
    if (!run_.prompts().ask_yes_no(old_name + QStringLiteral("を") + text + QStringLiteral("に変更します。") +
                                   QStringLiteral("\r") + QStringLiteral("よろしいですか？")))
        return;
    // Only a plain name in the picture's own folder: a typed path must not
    // move the picture elsewhere.
    const QString target = run_.picture_folder() + text;
    // Only plain names are checked for a clash; any other name falls through to the failure
    // message below.
    if (plain_file_name(text) && QFileInfo::exists(target)) {
        run_.prompts().message(messages::name_taken);
        return;
    }
    if (!plain_file_name(text) || !QFile::rename(source, target)) {
        run_.prompts().message(messages::rename_failed);
        return;
    }
    // Once renamed, the caption and the cell's stored name are updated on the clean page and the
    // page is saved. The selection then follows the new path.
    ThumbCell* cell = selected_cell();
    if (!cell)
        return;
    draw_caption(*cell, text);
    cell->name = QFile::encodeName(text).toStdString();
    save_current_page();
    ThumbnailSession& s = session();
    s.page_image = s.clean_copy;
    selected.removeAll(source);
    add_selected_file(selected, target);
    redraw_marks();
    page->update();
}

}  // namespace zolt
