/*
 * Keeps one HelpWindow, created on the first show_finder with owner_ as parent. It is reloaded
 * only when the path differs or no document was loaded. If the owner has already destroyed the
 * window, the QPointer is null and the delete does nothing.
 */
#include "editor/help/qt_help_system.h"

#include "resources/program_files.h"

#include "editor/help/help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zolt {

QtHelpSystem::QtHelpSystem(QWidget* owner)
    : owner_(owner)
{
}

QtHelpSystem::~QtHelpSystem()
{
    delete window_.data();
}

void QtHelpSystem::set_owner(QWidget* owner)
{
    owner_ = owner;
    // Passing the current flags keeps Qt::Window, which setParent with only a parent would clear.
    if (window_)
        window_->setParent(owner, window_->windowFlags());
}

QString QtHelpSystem::resolve_help_path(const QString& help_file)
{
    if (QFileInfo(help_file).isAbsolute())
        return QDir::cleanPath(help_file);
    return QDir::cleanPath(QDir(program_files_dir()).filePath(help_file));
}

void QtHelpSystem::show_finder(const QString& help_file)
{
    const QString path = resolve_help_path(help_file);
    if (!window_)
        window_ = new HelpWindow(owner_);
    if (window_->file_path() != path || !window_->has_document())
        window_->load_file(path);
    if (window_->isMinimized())
        window_->showNormal();
    else
        window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace zolt
