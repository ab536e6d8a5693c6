/*
 * Probes two candidate folders for Default.jpg and returns the chosen one as a path string.
 */
#include "resources/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zolt {

QString program_files_dir()
{
    const QDir program(QCoreApplication::applicationDirPath());
    const QString installed = QDir::cleanPath(program.filePath(QStringLiteral(ZOLT_INSTALLED_DATA_FROM_BIN)));
    QString dir = program.path();
    if (!QFileInfo::exists(program.filePath(QStringLiteral("Default.jpg"))) &&
        QFileInfo::exists(QDir(installed).filePath(QStringLiteral("Default.jpg"))))
        dir = installed;
    // QDir::path and cleanPath give no trailing slash, so one is added for callers that append
    // file names directly.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

}  // namespace zolt
