#pragma once
// Where a picture folder's thumbnail cache goes on Linux. A folder on a
// read-only mount, or one the user cannot write, is the "read-only drive":
// its cache goes to our folder under $XDG_CACHE_HOME (zolt/thumbnails),
// named after the file system's label when /dev/disk/by-label names one,
// else after a stable name of the folder ("folder-" and the first 16 hex
// digits of the SHA-256 of its canonical path).

#include <QString>

#include "mDialogs/cache/cache_names.h"

namespace zolt {

bool folder_is_read_only(const QString& folder);
// The label of the file system holding `folder`, or empty.
QString volume_label_of(const QString& folder);
// $XDG_CACHE_HOME/zolt/thumbnails/ (or ~/.cache/...), created when missing.
QString thumbnail_cache_folder();
QString stable_folder_name(const QString& folder);

struct CachePlace {
    bool on_read_only_drive = false;
    CacheLocations where;
};
// `folder` ends in '/'.
CachePlace place_cache(const QString& folder, const QString& samnaile_name);

}  // namespace zolt
