#pragma once
// The thumbnail pages of one picture folder: preparing and building pages,
// loading kept ones, and moving between them with the paging buttons'
// rules. Plain code: the windows around it show `page_image`, hand in the
// stop request and progress through the hooks, and hide, show and scroll as
// the results say.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

#include "mDialogs/pages/cache_store.h"
#include "mDialogs/pages/page_builder.h"

namespace zolt {

namespace page_messages {
inline const QString page_too_large =
    QStringLiteral("サムネイルが作成できません。\rサムネイルの最大画像数又は最大サイズを小さくして下さい。");
inline const QString draw_failed =
    QStringLiteral("サムネイルを中止します。\rサムネイルの最大画像数又は最大サイズを小さくして下さい。");
}  // namespace page_messages

// What the dialog keeps from run to run.
struct DialogPagingState {
    int current_page = 1;
    int error_state = 0;  // 3001, 3005 or 3009 once something failed; never cleared
};

struct PageSettings {
    CacheSettings cache;       // SaveSamnaile, SaveMode, ShowErorr, SamnaileCount
    int samnaile_size = 90;
    thumbs::ZoomMode zoom = thumbs::ZoomMode::ReSampling;
    int tw = 96;               // measure_tw() where fonts are at hand
    QColor background{0xF0, 0xF0, 0xF0};
    int threads = 0;
};

// What the dialog shows: its folder, file-name box, filter and the width of
// the scroll box that sets the columns.
struct FolderView {
    std::string folder;  // ends in '/', as bytes
    QString file_name_box;
    QString filter;
    int filter_index = 1;
    int scroll_width = 1600;
};

enum class Prepared { Ready, NoPictures, TooLarge };

class ThumbnailSession {
public:
    ThumbnailSession(FolderView view, PageSettings settings, CacheStore& store, DialogPagingState& state,
                     Prompts& prompts);

    // The two buttons of the picture panel; true when the thumbnail window is
    // to be shown.
    bool new_thumbnails(const BuildHooks& hooks = {});
    bool old_thumbnails(bool from_button = true);

    // The toolbar's paging buttons. `leaving_scroll` is the window's scroll
    // position on the page being left; `scroll_after` says where to go.
    void back(int leaving_scroll);
    void forward(int leaving_scroll, const BuildHooks& hooks = {});
    void rebuild(const BuildHooks& hooks = {});
    void continuous(const BuildHooks& hooks = {});

    Prepared prepare_page_build(BuildKind kind);
    BuildResult build_page(int n, BuildKind kind, const BuildHooks& hooks);
    LoadResult load_page(int n);

    void buttons_after_build(int n);
    void buttons_after_load(int n);

    int& current_page() { return state_.current_page; }
    int last_page = 0;
    int made_pages = 0;
    int picture_total = 0;
    std::string abort_marker;
    std::vector<ThumbCell> cells;
    std::vector<std::string> folder_files;  // names as bytes
    PageGrid grid;
    QImage page_image;
    QImage clean_copy;
    bool forward_on = false;
    bool back_on = false;
    bool continuous_on = false;
    bool rebuild_on = true;
    std::array<int, max_pages + 1> scroll_positions{};
    int scroll_after = 0;
    BuildResult last_build;

    const PageSettings& settings() const { return settings_; }

private:
    void build_instead(int n, const BuildHooks& hooks);
    void too_large();

    FolderView view_;
    PageSettings settings_;
    CacheStore& store_;
    DialogPagingState& state_;
    Prompts& prompts_;
};

}  // namespace zolt
