#pragma once
// The cache files of one picture folder on disk: page files .001-.999 and
// the definition file, read through the codecs in cache/, written through
// the checked write, with the messages a user sees when they are damaged or
// cannot be written.
//
// The definition file's seven values and the last page header read or
// written are held once for the whole program (`program_cache_memory`), so
// they survive from one dialog run to the next and are shared by all
// thumbnail dialogs.

#include <QImage>
#include <QString>
#include <string>
#include <vector>

#include "mDialogs/cache/cache_names.h"
#include "mDialogs/cache/definition_file.h"
#include "mDialogs/cache/page_file.h"

namespace zolt {

class Prompts;

enum class PageSaveMode { Jpeg, Bitmap };  // TSaveMode smJpeg / smBitmap

namespace cache_messages {
inline const QString cannot_save_suffix = QStringLiteral("には保存できません。");
inline const QString cannot_write = QStringLiteral(
    "サムネイルを保存できません。サムネイルの最大画像数（SamnaileCount）を小さくして下さい。\r"
    "もし小さくしても解決しない場合はアプリケーションを再起動して下さい。");
inline const QString damaged_page = QStringLiteral("旧サムネイルの画像が異常です。新規作成して下さい。");
inline const QString wrong_count_on_page = QStringLiteral("旧サムネイルの画像数が異常です。新規作成して下さい。");
inline const QString definition_unreadable = QStringLiteral("定義ファイルがオープンできません。");
inline const QString old_version = QStringLiteral("旧バージョンのサムネイルです。１ページから新規に作成して下さい。");
inline const QString count_changed = QStringLiteral("画像数が変更されています。１ページから作り直して下さい。");
}  // namespace cache_messages

inline constexpr int error_page_too_large = 3001;
inline constexpr int error_draw_failed = 3005;
inline constexpr int error_save_failed = 3009;

struct CacheMemory {
    DefinitionValues definition;
    PageHeader header;  // the last page header read or written
};
CacheMemory& program_cache_memory();

struct CacheSettings {
    bool save_samnaile = true;
    PageSaveMode save_mode = PageSaveMode::Jpeg;
    bool show_errors = true;  // ShowErorr
    int samnaile_count = 100;
};

// The page picture as stored: a baseline JPEG at quality 90 or a 24-bit BMP.
bool encode_page_picture(const QImage& page, PageSaveMode mode, std::string& out, std::string& error);
// Decodes as `mode` says, not by looking at the bytes; pictures larger than
// any page image are refused before decoding.
bool decode_page_picture(const std::string& bytes, PageSaveMode mode, QImage& out, std::string& error);

enum class LoadResult {
    Loaded,
    Missing,  // no page file, or an empty one
    Damaged,  // refused and deleted with the definition file; the user was told
};

struct LoadedPage {
    PageHeader header;
    QImage image;
    std::vector<ThumbCell> cells;
};

class CacheStore {
public:
    CacheStore(CacheLocations where, Prompts& prompts, int& error_state, CacheSettings settings,
               CacheMemory& memory = program_cache_memory());

    const CacheLocations& locations() const { return where_; }
    const CacheSettings& settings() const { return settings_; }
    CacheMemory& memory() { return memory_; }
    std::string page_path(int n) const;
    bool page_exists(int n) const;

    // Reads the seven values; sets `current_page` from them. A missing file
    // is created with the defaults (when it can be).
    void read_definition_file(int& current_page);
    // Version 105, the scroll position and page; written when SaveSamnaile.
    void write_definition_file(int scroll, int current_page);

    int count_page_files() const;
    // Writes page `n` when SaveSamnaile; false after a reported failure.
    bool save_page(int n, const QImage& page, const std::vector<ThumbCell>& cells, const std::string& abort_marker);
    LoadResult load_page(int n, LoadedPage& out);
    void delete_page_files_from(int n);
    // Deletes page file 1 and the definition file.
    void discard_cache();
    // Deletes page `n` and the definition file: what a damaged page costs.
    void drop_damaged_page(int n);

private:
    CacheLocations where_;
    Prompts& prompts_;
    int& error_state_;
    CacheSettings settings_;
    CacheMemory& memory_;
};

}  // namespace zolt
