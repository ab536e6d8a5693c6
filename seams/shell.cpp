#include "seams/shell.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith('/'))
        dir += '/';
    return dir;
}

QStringList QtShell::arguments()
{
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    return args;
}

void QtShell::set_stay_on_top(QWidget& window, bool on)
{
    const QRect geometry = window.geometry();
    const bool visible = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // Changing flags hides the window; put it back where it was.
    window.setGeometry(geometry);
    if (visible)
        window.show();
}

void QtShell::bring_to_front(QWidget& window)
{
    window.raise();
    window.activateWindow();
}

}  // namespace zolt
