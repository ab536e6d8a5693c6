/*
 * Shows one picture in a maximised dialog below a toolbar, either at its own size inside a scroll
 * area or fitted to the screen through fit_to_screen. Back and next move through the folder's list
 * from preview_folder_list, which is read again on each step. The fit choice is a reference into
 * the caller's state, so the choice made here outlives the window. set_zoom and step reload the
 * picture from preview_file_ and hand it to show_picture, which places it. A double-click on the
 * picture, caught by the event filter, stores the file as chosen_ and accepts.
 */
#include "mDialogs/windows/preview_form.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "mDialogs/pages/page_list.h"
#include "mDialogs/windows/glyphs.h"
#include "mDialogs/windows/picture_panel.h"
#include "mDialogs/windows/picture_view.h"

namespace zolt {

namespace {

constexpr int toolbar_height = 30;

QSize screen_size()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // When there is no primary screen, the sizes are worked out for 1024x768.
    return screen ? screen->size() : QSize(1024, 768);
}

QToolButton* tool_button(QWidget* parent, const QString& name, Glyph glyph, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(glyph_icon(glyph));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

QStringList preview_folder_list(const QString& folder)
{
    QStringList names;
    const QDir dir(folder);
    // Hidden and system entries are listed as well. is_page_picture filters the names, and
    // sort_picture_names sets the order that step() also assumes when it uses picture_name_less.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (is_page_picture(name))
            names << name;
    sort_picture_names(names);
    return names;
}

PreviewForm::PreviewForm(bool& fit_screen, const QString& file, const QImage& first)
    : fit_screen_(fit_screen), preview_file_(file)
{
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("プレビュー"));
    // Maximised; the geometry too, for desktops without a window manager.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);

    auto* toolbar = new QFrame(this);
    toolbar->setFrameShape(QFrame::Box);
    toolbar->setFixedHeight(toolbar_height);
    toolbar->setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 12));
    back_button = tool_button(toolbar, QStringLiteral("BackButton"), Glyph::FrontPage, QStringLiteral("前の画像を表示"));
    back_button->setText(QStringLiteral("戻る"));
    back_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_button->setGeometry(10, 2, 70, 26);
    next_button = tool_button(toolbar, QStringLiteral("NextButton"), Glyph::NextPage, QStringLiteral("次の画像を表示"));
    next_button->setText(QStringLiteral("進む"));
    next_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    next_button->setGeometry(80, 2, 70, 26);
    zoom_in = tool_button(toolbar, QStringLiteral("ZoomIn"), Glyph::ZoomIn, QStringLiteral("原画像サイズのまま表示"));
    zoom_in->setGeometry(160, 3, 24, 24);
    zoom_out = tool_button(toolbar, QStringLiteral("ZoomOut"), Glyph::ZoomOut, QStringLiteral("画面サイズに縮小して表示"));
    zoom_out->setGeometry(184, 3, 24, 24);
    for (QToolButton* b : {zoom_in, zoom_out})
        b->setCheckable(true);
    // The two zoom buttons are exclusive, so exactly one shows as checked. Zoom-in is checked
    // first, and the constructor switches to zoom-out further down when the stored choice is to
    // fit.
    auto* group = new QButtonGroup(this);
    group->addButton(zoom_in);
    group->addButton(zoom_out);
    group->setExclusive(true);
    zoom_in->setChecked(true);

    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("PreviewScroll"));
    // The canvas is the scroll area's widget. setWidgetResizable is false, so show_picture sizes
    // the canvas itself and places the picture on it by hand.
    canvas_ = new QWidget;
    picture = new StretchImage(canvas_);
    picture->setObjectName(QStringLiteral("PreviewPicture"));
    // The filter lets eventFilter see the picture's double-clicks.
    picture->installEventFilter(this);
    scroll->setWidget(canvas_);
    scroll->setWidgetResizable(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(scroll);

    connect(back_button, &QToolButton::clicked, this, [this] { step(-1); });
    connect(next_button, &QToolButton::clicked, this, [this] { step(+1); });
    connect(zoom_in, &QToolButton::clicked, this, [this] { set_zoom(false); });
    connect(zoom_out, &QToolButton::clicked, this, [this] { set_zoom(true); });

    // When the caller passes a picture (the panel's, which may be a thumbnail), it is shown first
    // without reading the file.
    image_ = first.isNull() ? load_picture(file) : first;
    if (fit_screen_)
        zoom_out->setChecked(true);
    show_picture(image_);
}

void PreviewForm::set_zoom(bool fit)
{
    fit_screen_ = fit;
    // The first picture shown is the panel's, which may be a thumbnail;
    // a zoom shows the file itself.
    image_ = load_picture(preview_file_);
    show_picture(image_);
}

void PreviewForm::show_picture(const QImage& image)
{
    picture->set_image(image);
    if (image.isNull()) {
        // A null picture is given an empty rectangle. The canvas keeps whatever size it had
        // before.
        picture->setGeometry(0, 0, 0, 0);
        return;
    }
    if (fit_screen_) {
        const FitPlacement place = fit_to_screen(image.size(), screen_size());
        // The scroll box holds a page of the screen's size with the picture
        // centred on it.
        canvas_->resize(screen_size().width(), screen_size().height() - toolbar_height);
        picture->setGeometry(place.at.x(), place.at.y(), place.size.width(), place.size.height());
        return;
    }
    // At its own size, the canvas matches the picture exactly, so the scroll area scrolls over the
    // whole of it.
    canvas_->resize(image.size());
    picture->setGeometry(0, 0, image.width(), image.height());
}

void PreviewForm::step(int direction)
{
    (direction < 0 ? next_button : back_button)->setEnabled(true);
    const QFileInfo info(preview_file_);
    const QStringList names = preview_folder_list(info.absolutePath());
    qsizetype at = -1;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(info.fileName(), Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    // A picture no longer in its folder: step from where it would sort.
    if (at < 0) {
        at = 0;
        while (at < names.size() && picture_name_less(names[at], info.fileName()))
            ++at;
        if (direction > 0)
            --at;
    }
    const qsizetype to = at + direction;
    // At either end nothing is loaded, the picture stays as it is, and the button for that
    // direction is disabled.
    if (to < 0 || to >= names.size()) {
        (direction < 0 ? back_button : next_button)->setEnabled(false);
        return;
    }
    preview_file_ = info.absoluteDir().filePath(names[to]);
    image_ = load_picture(preview_file_);
    show_picture(image_);
}

void PreviewForm::choose()
{
    chosen_ = preview_file_;
    accept();
}

bool PreviewForm::eventFilter(QObject* watched, QEvent* e)
{
    // Only a double-click on the picture chooses it; every other event goes on to QDialog.
    if (watched == picture && e->type() == QEvent::MouseButtonDblClick) {
        choose();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace zolt
