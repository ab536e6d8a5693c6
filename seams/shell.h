#pragma once
// What the window asks of the desktop: screen, pointer, browser, program
// folder, command line and stacking. Tests substitute their own.

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace zolt {

class Shell {
public:
    virtual ~Shell() = default;
    virtual QSize screen_size() = 0;
    virtual QPoint cursor_pos() = 0;  // screen coordinates
    virtual void open_url(const QUrl& url) = 0;
    // The folder of the program file, with a trailing separator.
    virtual QString program_dir() = 0;
    // The arguments after the program name.
    virtual QStringList arguments() = 0;
    virtual void set_stay_on_top(QWidget& window, bool on) = 0;
    virtual void bring_to_front(QWidget& window) = 0;
};

class QtShell : public Shell {
public:
    QSize screen_size() override;
    QPoint cursor_pos() override;
    void open_url(const QUrl& url) override;
    QString program_dir() override;
    QStringList arguments() override;
    void set_stay_on_top(QWidget& window, bool on) override;
    void bring_to_front(QWidget& window) override;
};

}  // namespace zolt
