/*
 * ThumbnailSession runs the thumbnail pages of one folder. new_thumbnails and old_thumbnails open
 * a session by building page 1 or by loading a kept page, and back, forward, rebuild and
 * continuous move between pages. Every build goes through prepare_page_build, which lists the
 * pictures, plans the grid and sizes page_image, and then build_page, which draws, saves to the
 * store and sets the buttons. Every load goes through load_page and buttons_after_load. Before a
 * page is built, cells is cut to samnaile_count entries for each page ahead of it, and
 * scroll_positions keeps one scroll position per page so scroll_after can say where to go.
 */
#include "mDialogs/pages/thumbnail_session.h"

#include <algorithm>

#include "mDialogs/pages/page_list.h"
#include "seams/prompts.h"

namespace zolt {

ThumbnailSession::ThumbnailSession(FolderView view, PageSettings settings, CacheStore& store,
                                   DialogPagingState& state, Prompts& prompts)
    : view_(std::move(view)), settings_(settings), store_(store), state_(state), prompts_(prompts)
{
}

bool ThumbnailSession::new_thumbnails(const BuildHooks& hooks)
{
    if (settings_.cache.save_samnaile)
        store_.read_definition_file(state_.current_page);
    // A kept page 1 means a cache exists, so the kept pages are shown instead; false stops
    // old_thumbnails from reading the definition file a second time.
    if (store_.page_exists(1))
        return old_thumbnails(false);
    // Without page 1 there is no cell table to continue: a new build starts
    // at page 1 whatever page was shown last.
    state_.current_page = 1;
    // A failed prepare may already have set error_state and shown a message through too_large.
    if (prepare_page_build(BuildKind::New) != Prepared::Ready)
        return false;
    cells.clear();
    const BuildResult built = build_page(state_.current_page, BuildKind::New, hooks);
    if (built.outcome == BuildOutcome::NothingToBuild)
        return false;
    if (!cells.empty()) {
        picture_total = cells.front().total;
        // Rounds up: 250 pictures at 100 per page give (250 + 99) / 100 = 3 pages.
        last_page = (picture_total + cells.front().on_page - 1) / cells.front().on_page;
    }
    // error_state is never cleared, so a failure from an earlier run also makes this false.
    return state_.error_state == 0;
}

bool ThumbnailSession::old_thumbnails(bool from_button)
{
    // new_thumbnails has already read the definition file, so it is read here only when the button
    // was pressed.
    if (settings_.cache.save_samnaile && from_button)
        store_.read_definition_file(state_.current_page);
    made_pages = store_.count_page_files();
    // A cache written with a definition version at or below last_old_definition_version is
    // reported and thrown away.
    if (made_pages > 0 && store_.memory().definition.version <= last_old_definition_version) {
        prompts_.message(cache_messages::old_version);
        store_.discard_cache();
        return false;
    }
    // A definition file may name a page beyond those kept: show the last kept.
    if (made_pages > 0)
        state_.current_page = std::clamp(state_.current_page, 1, made_pages);
    if (load_page(state_.current_page) != LoadResult::Loaded)
        return false;
    // Kept pages made with a different number of pictures per page cannot be continued, so the
    // whole cache is discarded.
    if (store_.memory().header.count != settings_.cache.samnaile_count) {
        prompts_.message(cache_messages::count_changed);
        store_.discard_cache();
        return false;
    }
    return true;
}

LoadResult ThumbnailSession::load_page(int n)
{
    LoadedPage loaded;
    const LoadResult r = store_.load_page(n, loaded);
    // Cells are cleared before the result is checked, so a failed load leaves none from the page
    // shown before.
    cells.clear();
    if (r != LoadResult::Loaded)
        return r;
    page_image = std::move(loaded.image);
    clean_copy = page_image;
    cells = std::move(loaded.cells);
    abort_marker = loaded.header.abort_marker;
    if (!cells.empty()) {
        const ThumbCell& first = cells.front();
        last_page = (first.total + first.on_page - 1) / first.on_page;
    }
    // The buttons are set before the count check because that check depends on forward_on.
    buttons_after_load(n);
    // Forward is on for every page except a complete last one, so only those pages must hold
    // exactly samnaile_count cells; a page that differs is dropped from the store and reported as
    // Damaged.
    if (forward_on && !cells.empty() && cells.front().on_page != settings_.cache.samnaile_count) {
        prompts_.message(cache_messages::wrong_count_on_page);
        store_.drop_damaged_page(n);
        cells.clear();
        return LoadResult::Damaged;
    }
    return LoadResult::Loaded;
}

Prepared ThumbnailSession::prepare_page_build(BuildKind kind)
{
    folder_files.clear();
    // New and Continuous builds forget the made pages and delete the kept page files from the
    // current page on; Forward and Rebuild keep them.
    if (kind == BuildKind::New || kind == BuildKind::Continuous) {
        made_pages = 0;
        store_.delete_page_files_from(state_.current_page);
    }
    const QStringList masks = choose_masks(view_.file_name_box, view_.filter, view_.filter_index);
    folder_files = list_page_pictures(view_.folder, masks);
    picture_total = static_cast<int>(folder_files.size());
    if (picture_total == 0)
        return Prepared::NoPictures;
    // The grid is planned for at most samnaile_count pictures: 35 pictures at 100 per page give a
    // grid for 35.
    const int b = std::min(picture_total, settings_.cache.samnaile_count);
    const std::optional<PageGrid> planned = plan_page(b, settings_.samnaile_size, view_.scroll_width, settings_.tw);
    if (!planned) {
        too_large();
        return Prepared::TooLarge;
    }
    grid = *planned;
    // An image that already has the grid's size is reused rather than allocated again.
    if (page_image.width() != grid.width || page_image.height() != grid.height)
        page_image = allocate_page_image(grid);
    // A failed allocation leaves a null image, which is treated like a grid that is too large.
    if (page_image.isNull()) {
        too_large();
        return Prepared::TooLarge;
    }
    return Prepared::Ready;
}

void ThumbnailSession::too_large()
{
    if (settings_.cache.show_errors)
        prompts_.message(page_messages::page_too_large);
    // The error is recorded even when no message is shown, and clearing folder_files leaves
    // nothing to build from this listing.
    state_.error_state = error_page_too_large;
    folder_files.clear();
}

BuildResult ThumbnailSession::build_page(int n, BuildKind kind, const BuildHooks& hooks)
{
    store_.memory().definition.scroll = 0;
    // Cleared first, so only a stop during this build marks the page.
    abort_marker.clear();
    PageJob job;
    job.folder = view_.folder;
    job.names = folder_files;
    job.page = n;
    job.kind = kind;
    job.samnaile_count = settings_.cache.samnaile_count;
    job.samnaile_size = settings_.samnaile_size;
    job.zoom = settings_.zoom;
    job.background = settings_.background;
    job.grid = grid;
    job.threads = settings_.threads;
    last_build = draw_page(job, page_image, cells, hooks);
    if (last_build.outcome == BuildOutcome::NothingToBuild)
        return last_build;
    if (last_build.outcome == BuildOutcome::Stopped)
        abort_marker = std::string(abort_text);
    store_.save_page(n, page_image, cells, abort_marker);
    scroll_after = 0;
    // clean_copy is taken after the save, so it holds the page exactly as it was drawn.
    clean_copy = page_image;
    buttons_after_build(n);
    made_pages = std::max(made_pages, n);
    return last_build;
}

void ThumbnailSession::buttons_after_build(int n)
{
    forward_on = true;
    back_on = n > 1;
    if (n >= max_pages) {
        forward_on = false;
        last_page = max_pages;
    }
    // The product is taken in long long so that n * count cannot overflow. At 100 per page with
    // 250 pictures, page 2 gives 250 <= 200, false, so forward stays on; page 3 gives 250 <= 300,
    // so page 3 becomes the last page.
    if (static_cast<long long>(picture_total) <= static_cast<long long>(n) * settings_.cache.samnaile_count) {
        if (abort_marker == abort_text) {
            forward_on = true;
        } else {
            last_page = n;
            forward_on = false;
        }
    }
    continuous_on = forward_on;
    rebuild_on = true;
}

void ThumbnailSession::buttons_after_load(int n)
{
    forward_on = false;
    back_on = false;
    if (n == 1 && last_page > 1)
        forward_on = true;
    if (n > 1 && n < last_page)
        forward_on = back_on = true;
    if (last_page > 1 && n == last_page) {
        back_on = true;
        forward_on = abort_marker == abort_text;
    }
    continuous_on = forward_on;
    rebuild_on = true;
}

void ThumbnailSession::build_instead(int n, const BuildHooks& hooks)
{
    // A kept page that has gone is built again; the cells before it stay.
    const std::size_t before = std::size_t(n - 1) * std::size_t(settings_.cache.samnaile_count);
    // For page 3 at 100 per page, the first 200 cells are kept.
    if (cells.size() > before)
        cells.resize(before);
    if (prepare_page_build(BuildKind::Forward) == Prepared::Ready)
        build_page(n, BuildKind::Forward, hooks);
}

void ThumbnailSession::back(int leaving_scroll)
{
    int& page = state_.current_page;
    // The page number is clamped, so the index always stays inside scroll_positions; on page 1
    // only the position is saved.
    scroll_positions[std::size_t(std::clamp(page, 0, max_pages))] = leaving_scroll;
    if (page >= 2) {
        --page;
        if (load_page(page) == LoadResult::Missing)
            build_instead(page, {});
    }
    scroll_after = scroll_positions[std::size_t(std::clamp(page, 0, max_pages))];
}

void ThumbnailSession::forward(int leaving_scroll, const BuildHooks& hooks)
{
    int& page = state_.current_page;
    const int count = settings_.cache.samnaile_count;
    scroll_positions[std::size_t(std::clamp(page, 0, max_pages))] = leaving_scroll;
    // Pages already made are loaded from the store; past them, a new page is built only while
    // forward is on.
    if (page < made_pages) {
        ++page;
        if (load_page(page) == LoadResult::Missing)
            build_instead(page, hooks);
    } else if (forward_on) {
        // At 100 per page on page 2, full is 200. With 150 cells, the list is cut to 100 and page
        // 2 is built again. With 200 cells, the build moves on to page 3.
        const std::size_t full = std::size_t(count) * std::size_t(page);
        // A stopped page is built again from its first picture.
        if (cells.size() < full)
            cells.resize(std::min(cells.size(), std::size_t(count) * std::size_t(page - 1)));
        if (cells.size() == full && page < max_pages)
            ++page;
        if (prepare_page_build(BuildKind::Forward) == Prepared::Ready)
            build_page(page, BuildKind::Forward, hooks);
    }
    scroll_after = scroll_positions[std::size_t(std::clamp(page, 0, max_pages))];
}

void ThumbnailSession::rebuild(const BuildHooks& hooks)
{
    if (prepare_page_build(BuildKind::Rebuild) == Prepared::Ready)
        build_page(state_.current_page, BuildKind::Rebuild, hooks);
    scroll_after = scroll_positions[std::size_t(std::clamp(state_.current_page, 0, max_pages))];
}

void ThumbnailSession::continuous(const BuildHooks& hooks)
{
    int& page = state_.current_page;
    const int count = settings_.cache.samnaile_count;
    // Already on the last page there is nothing left to build, so nothing changes.
    if (page == last_page)
        return;
    forward_on = true;
    made_pages = 0;
    abort_marker.clear();
    const std::size_t keep = std::size_t(count) * std::size_t(page);
    if (cells.size() > keep)
        cells.resize(keep);
    // The loop stops at max_pages, when buttons_after_build turns forward off at the end of the
    // pictures, or when a stop marks the page just built.
    for (int j = page + 1; j <= max_pages && forward_on && abort_marker != abort_text; ++j) {
        page = j;
        if (prepare_page_build(BuildKind::Continuous) != Prepared::Ready)
            break;
        // When no picture is left to build, both forward and continuous are turned off.
        if (build_page(j, BuildKind::Continuous, hooks).outcome == BuildOutcome::NothingToBuild) {
            forward_on = continuous_on = false;
            break;
        }
    }
    scroll_after = 0;
}

}  // namespace zolt
