/*
 * PicturePanel is the fixed-width framed box holding the size label, the preview button, a sunken
 * frame with the StretchImage, the two thumbnail buttons and an optional progress bar. The
 * constructor places the children at fixed spots, and resizeEvent moves them against the panel's
 * size, with a tighter layout on a 640-pixel-wide screen. show_picture and show_thumbnail size the
 * image to the fit box, and add_progress and remove_progress keep at most one bar.
 */
#include "mDialogs/windows/picture_panel.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "mDialogs/windows/glyphs.h"
#include "mDialogs/windows/picture_view.h"

namespace zolt {

namespace {

constexpr int image_left = 8;  // the preview image's place once sized
constexpr int image_top = 31;

}  // namespace

void StretchImage::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter p(this);
    // The image is drawn scaled to the whole widget, so the widget's geometry sets the size it is
    // shown at.
    p.drawImage(rect(), image_);
}

PicturePanel::PicturePanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PicturePanel"));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setFixedWidth(panel_width);
    setMinimumHeight(230);

    PictureLabel = new QLabel(QStringLiteral("画像サイズ"), this);
    PictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    PictureLabel->move(8, 1);
    PictureLabel->resize(150, 28);
    PictureLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Preview1Button = new QToolButton(this);
    Preview1Button->setObjectName(QStringLiteral("Preview1Button"));
    Preview1Button->setIcon(glyph_icon(Glyph::Preview));
    Preview1Button->setToolTip(QStringLiteral("プレビュー"));
    Preview1Button->setAutoRaise(true);
    Preview1Button->resize(23, 22);
    // Stays disabled until show_picture shows a picture.
    Preview1Button->setEnabled(false);

    frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->move(6, 29);

    Iage1 = new StretchImage(this);
    Iage1->setObjectName(QStringLiteral("Iage1"));
    Iage1->move(7, 30);

    NewSmnButton = new QPushButton(this);
    NewSmnButton->setObjectName(QStringLiteral("NewSmnButton"));
    NewSmnButton->resize(70, 21);
    OldSmnButton = new QPushButton(this);
    OldSmnButton->setObjectName(QStringLiteral("OldSmnButton"));
    OldSmnButton->resize(70, 21);
    OldSmnButton->setEnabled(false);
}

bool narrow_screen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Only a primary screen exactly 640 pixels wide counts; without a screen the result is false.
    return screen && screen->size().width() == 640;
}

void PicturePanel::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    const int pw = width();
    const int ph = height();
    const bool narrow = narrow_screen();
    Preview1Button->move(pw - 10 - Preview1Button->width() - (narrow ? 20 : 0), 4);
    frame->resize(pw - 12 - (narrow ? 24 : 0), ph - 65);
    // Only an empty image follows the frame; a shown picture keeps the size that show_picture gave
    // it.
    if (Iage1->image().isNull())
        Iage1->resize(frame->width() - 2, frame->height() - 2);
    NewSmnButton->move(narrow ? 5 : 15, ph - 27);
    OldSmnButton->move(narrow ? 75 : 90, ph - 27);
    place_progress();
}

void PicturePanel::place_progress()
{
    // No bar is placed when none exists.
    if (progress)
        progress->setGeometry(14, height() - 52, width() - 28, 12);
}

void PicturePanel::show_picture(const QImage& picture)
{
    if (picture.isNull()) {
        clear_picture();
        return;
    }
    // A negative size from panel_preview_size is clamped to 0 before it is used as geometry.
    const QSize shown = panel_preview_size(picture.size(), fit_width(), fit_height());
    Iage1->setGeometry(image_left, image_top, std::max(0, shown.width()), std::max(0, shown.height()));
    Iage1->set_image(picture);
    Iage1->show();
    Preview1Button->setEnabled(true);
    // For example, "画像サイズ" with "(1024x768)" on the line below.
    PictureLabel->setText(QStringLiteral("画像サイズ\n   (%1x%2)").arg(picture.width()).arg(picture.height()));
}

void PicturePanel::clear_picture()
{
    PictureLabel->setText(QStringLiteral("画像サイズ"));
    Preview1Button->setEnabled(false);
    // Iage1 keeps its size and stays visible; paintEvent draws nothing while its image is null.
    Iage1->set_image(QImage());
}

void PicturePanel::show_thumbnail(const QImage& thumb)
{
    if (thumb.isNull())
        return;
    // A thumbnail that fits is shown at its own size; each side is capped at the fit box.
    const int w = std::min(thumb.width(), fit_width());
    const int h = std::min(thumb.height(), fit_height());
    Iage1->setGeometry(image_left, image_top, w, h);
    Iage1->set_image(thumb);
    Iage1->show();
}

void PicturePanel::add_progress(int count)
{
    // Any existing bar is deleted first, so only one bar exists, counting from 0 to count.
    remove_progress();
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("PageProgress"));
    progress->setTextVisible(false);
    progress->setRange(0, count);
    progress->setValue(0);
    place_progress();
    progress->show();
}

void PicturePanel::remove_progress()
{
    // Deleting a null pointer does nothing, so this is harmless when no bar exists.
    delete progress;
    progress = nullptr;
}

}  // namespace zolt
