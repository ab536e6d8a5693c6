#pragma once
// The picture panel on the right of the file dialog: the size label, the
// preview button, the bevelled frame with the preview image, the two big
// buttons, and during builds a progress bar. Children sit at the fixed
// places of the original layout, computed from the panel's size.

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace zolt {

// A 640-pixel-wide screen, for which the dialogs have a narrower layout.
bool narrow_screen();

// A label that stretches its picture over its whole rectangle.
class StretchImage : public QWidget {
public:
    explicit StretchImage(QWidget* parent) : QWidget(parent) {}
    void set_image(const QImage& image)
    {
        image_ = image;
        update();
    }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage image_;
};

class PicturePanel : public QFrame {
public:
    explicit PicturePanel(QWidget* parent);

    // The width the dialog gives the panel: 112 dialog units and the 10
    // pixels it reaches into the common dialog's area.
    static constexpr int panel_width = 178;

    QLabel* PictureLabel;
    QToolButton* Preview1Button;
    QFrame* frame;
    StretchImage* Iage1;
    QPushButton* NewSmnButton;
    QPushButton* OldSmnButton;
    QProgressBar* progress = nullptr;  // only while a page is built

    // Shows `picture` (its own size `picture_size`) in the preview image with
    // the panel's sizing rule and sets the size label; an empty picture
    // empties the preview.
    void show_picture(const QImage& picture);
    void clear_picture();
    // A thumbnail while pages are built: at most the frame's size.
    void show_thumbnail(const QImage& thumb);
    // The inner size of the frame the rule fits pictures in.
    int fit_width() const { return frame->width() - 2; }
    int fit_height() const { return frame->height() - 2; }

    void add_progress(int count);
    void remove_progress();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void place_progress();
};

}  // namespace zolt
