#include "seams/shell.h"

#include <QEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Counts the times a window is hidden (unmapped): a flag change through the
// widget hides the native window and shows it again, which the window
// manager may place anew.
struct HideCounter : QObject {
    int hidden = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            ++hidden;
        return false;
    }
};

// Stay-on-top changes the stacking hint of the native window in place: the
// same native window, where it was, shown throughout.
TEST(QtShellStacking, StayOnTopKeepsTheNativeWindowAndItsPlace)
{
    QWidget window;
    window.setGeometry(120, 80, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow* const handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    const WId native = window.winId();
    const QRect geometry = window.geometry();
    HideCounter hides;
    window.installEventFilter(&hides);
    int native_visibility_changes = 0;
    QObject::connect(handle, &QWindow::visibleChanged, [&] { ++native_visibility_changes; });

    zolt::QtShell shell;
    for (bool on : {true, false, true}) {
        shell.set_stay_on_top(window, on);
        EXPECT_EQ(window.windowHandle(), handle) << on;
        EXPECT_EQ(window.winId(), native) << on;
        EXPECT_EQ(window.geometry(), geometry) << on;
        EXPECT_TRUE(window.isVisible()) << on;
        EXPECT_EQ(handle->flags().testFlag(Qt::WindowStaysOnTopHint), on) << on;
        EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), on) << on;
        EXPECT_EQ(hides.hidden, 0) << on;
        EXPECT_EQ(native_visibility_changes, 0) << on;
    }
}

// A window not yet shown takes the hint when its native window is made.
TEST(QtShellStacking, HintSetBeforeShowReachesTheNativeWindow)
{
    QWidget window;
    zolt::QtShell shell;
    shell.set_stay_on_top(window, true);
    window.show();
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_TRUE(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

}  // namespace
