/*
 * Decides where a folder's thumbnail cache goes. A folder the process can write keeps its cache
 * through cache_locations next to the pictures. A read-only one sends it to the per-user cache
 * folder, under the volume label found by matching device numbers against /dev/disk/by-label, or
 * else under a name hashed from the folder's path.
 */
#include "mDialogs/windows/cache_place.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zolt {

namespace {

// udev writes unsafe characters of a label as \xHH.
QString unescape_label(const QString& name)
{
    QByteArray out;
    const QByteArray in = QFile::encodeName(name);
    for (int i = 0; i < in.size(); ++i) {
        // An escape needs four bytes, so i + 3 must still be inside the name: "My\x20Disk" becomes
        // "My Disk", and a backslash without two hex digits after it is kept as it is.
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int v = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    QString label = QString::fromUtf8(out);
    // The label becomes a file name in our cache folder, nothing more.
    label.replace(QLatin1Char('/'), QLatin1Char('_'));
    label.remove(QChar(0));
    if (label == QLatin1String(".") || label == QLatin1String(".."))
        return {};
    return label;
}

}  // namespace

bool folder_is_read_only(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct statvfs fs {};
    // A read-only mount counts, and so does a writable one that this process cannot write; when
    // statvfs fails, only the access test decides.
    if (::statvfs(path.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        return true;
    return ::access(path.constData(), W_OK) != 0;
}

QString volume_label_of(const QString& folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return {};
    const QDir labels(QStringLiteral("/dev/disk/by-label"));
    // The by-label entries are links; stat follows each one to its device node, and the label
    // whose device number equals the folder's st_dev is the one used.
    for (const QString& name : labels.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        struct stat dev {};
        if (::stat(QFile::encodeName(labels.filePath(name)).constData(), &dev) == 0 && S_ISBLK(dev.st_mode) &&
            dev.st_rdev == st.st_dev)
            return unescape_label(name);
    }
    return {};
}

QString thumbnail_cache_folder()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, as the XDG base directory rules require.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = base + QStringLiteral("/zolt/thumbnails/");
    QDir().mkpath(folder);
    return folder;
}

QString stable_folder_name(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a folder that does not exist, and then the path as given is
    // hashed; 16 hex digits are the first 8 bytes of the digest.
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(canonical.isEmpty() ? folder : canonical),
                                                       QCryptographicHash::Sha256);
    return QStringLiteral("folder-") + QString::fromLatin1(digest.toHex().left(16));
}

CachePlace place_cache(const QString& folder, const QString& samnaile_name)
{
    CachePlace place;
    const std::string name = QFile::encodeName(samnaile_name).toStdString();
    const std::string pictures = QFile::encodeName(folder).toStdString();
    place.on_read_only_drive = folder_is_read_only(folder);
    if (!place.on_read_only_drive) {
        place.where = cache_locations(pictures, name);
        return place;
    }
    QString label = volume_label_of(folder);
    if (label.isEmpty())
        label = stable_folder_name(folder);
    place.where = cache_locations(pictures, name, true, QFile::encodeName(label).toStdString(),
                                  QFile::encodeName(thumbnail_cache_folder()).toStdString());
    return place;
}

}  // namespace zolt
