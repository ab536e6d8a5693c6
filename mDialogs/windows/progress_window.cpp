/*
 * A small frameless tool window, application-modal and always on top, placed at a fixed offset
 * from the dialog's top-left corner. It is narrower on a 640-wide screen. Its one button sets
 * cancelled_, which run_build's stop hook polls through cancelled().
 */
#include "mDialogs/windows/progress_window.h"

namespace zolt {

namespace {

constexpr int window_width = 168;
constexpr int narrow_window_width = 150;  // on a screen exactly 640 wide
constexpr int window_height = 28;
constexpr QPoint offset_in_dialog{496, 210};
constexpr int button_left = 50;
constexpr int button_above_bottom = 27;

}  // namespace

ProgressWindow::ProgressWindow(QPoint anchor, bool narrow_screen)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    // The window is not deleted when closed; its owner destroys it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(narrow_screen ? narrow_window_width : window_width, window_height);
    move(anchor + offset_in_dialog);
    stop_ = new QPushButton(QStringLiteral("中止"), this);
    stop_->setObjectName(QStringLiteral("StopButton"));
    // With a window height of 28, the button's top is at y = 28 - 27 = 1.
    stop_->setGeometry(button_left, window_height - button_above_bottom, 65, 25);
    QObject::connect(stop_, &QPushButton::clicked, this, [this] { cancelled_ = true; });
}

}  // namespace zolt
