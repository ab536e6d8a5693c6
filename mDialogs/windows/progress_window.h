#pragma once
// The small borderless window shown while a page is built, with its one
// button "中止". Modal over every other window, so the stop button stays
// usable while the dialog is disabled and the thumbnail window hidden.

#include <QPushButton>
#include <QWidget>

namespace zolt {

class ProgressWindow : public QWidget {
public:
    // `anchor`: the top-left corner of the common dialog's window.
    ProgressWindow(QPoint anchor, bool narrow_screen);
    bool cancelled() const { return cancelled_; }
    QPushButton* stop_button() const { return stop_; }

private:
    QPushButton* stop_;
    bool cancelled_ = false;
};

}  // namespace zolt
