#pragma once

#include "editor/help_system.h"

#include <QPointer>
#include <QString>

class QWidget;

namespace zolt {

class HelpWindow;

// Shows our help window. One window serves every request; asking again
// brings it to the front, reading the file anew only when another file is
// asked for or the last attempt failed.
class QtHelpSystem final : public HelpSystem {
public:
    // `owner`, when given, keeps the help window above itself (the main window).
    explicit QtHelpSystem(QWidget* owner = nullptr);
    ~QtHelpSystem() override;

    QtHelpSystem(const QtHelpSystem&) = delete;
    QtHelpSystem& operator=(const QtHelpSystem&) = delete;

    void show_finder(const QString& help_file) override;

    // For an owner that exists only after this object; an open window moves to it.
    void set_owner(QWidget* owner);

    // A name without a folder (or any relative name) is taken from the
    // program's own folder; an absolute path is used as it is.
    static QString resolve_help_path(const QString& help_file);

    HelpWindow* window() const { return window_; }

private:
    QPointer<QWidget> owner_;
    QPointer<HelpWindow> window_;
};

}  // namespace zolt
