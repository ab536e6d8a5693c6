#include "seams/shell.h"

#include "resources/program_files.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace zolt {

QSize QtShell::screen_size()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(800, 600);
}

QPoint QtShell::cursor_pos()
{
    return QCursor::pos();
}

void QtShell::open_url(const QUrl& url)
{
    QDesktopServices::openUrl(url);  // result ignored: the browser reports its own failures
}

QString QtShell::program_dir()
{
    return program_files_dir();
}

QStringList QtShell::arguments()
{
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    return args;
}

// QWidget::setWindowFlag would destroy and re-create the native window (it
// flickers and may be placed anew). The platform window takes the hint in
// place instead (the window manager's "above" state on X11); the widget's own
// record is updated without touching the native window.
void QtShell::set_stay_on_top(QWidget& window, bool on)
{
    Qt::WindowFlags flags = window.windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    window.overrideWindowFlags(flags);
    if (QWindow* handle = window.windowHandle())
        handle->setFlags(flags);
}

void QtShell::bring_to_front(QWidget& window)
{
    window.raise();
    window.activateWindow();
}

}  // namespace zolt
