#pragma once
// Draws one thumbnail page: each picture of the page decoded (on worker
// threads, handed out in order), placed on the grid with its name under it
// and its running number above it in blue, and its cell recorded.
//
// Placement: y starts at 30; each row starts at x = 20 and moves right by
// cell_width; after a row y grows by the row's tallest thumbnail + 60.
// Caption lines at (x, y + h + 5) and (x, y + h + 20), "[i + 1]" at
// (x, y - 17), i counted from 0 over the whole folder.
//
// No window and no files here besides the pictures read: the stop request
// and the progress go through the hooks, and the caller saves the page.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "mDialogs/cache/page_file.h"
#include "mDialogs/pages/page_grid.h"
#include "mDialogs/pages/thumbnail_pipeline.h"

namespace zolt {

enum class BuildKind { New, Forward, Rebuild, Continuous };

struct BuildProgress {
    int drawn = 0;          // pictures drawn so far on this page
    int count_on_page = 0;
    int index = 0;          // of the picture now drawn in the folder list, from 0
    int picture_total = 0;
    int page = 0;
    const thumbs::DecodedThumb* thumb = nullptr;  // null before the picture is ready
};

struct BuildHooks {
    // Polled before each picture and at least every `poll_ms` while waiting
    // for one; true ends the page where it is.
    std::function<bool()> stop_requested;
    std::function<void(const BuildProgress&)> progress;
    int poll_ms = 50;
};

struct PageJob {
    std::string folder;              // ends in '/'
    std::vector<std::string> names;  // the sorted folder list, names as bytes
    int page = 1;             // from 1
    BuildKind kind = BuildKind::New;
    int samnaile_count = 100;
    int samnaile_size = 90;
    thumbs::ZoomMode zoom = thumbs::ZoomMode::ReSampling;
    QColor background{0xF0, 0xF0, 0xF0};  // behind icons and metafiles
    PageGrid grid;
    int threads = 0;          // decoding threads; 0: one per core
};

enum class BuildOutcome {
    Built,            // every picture of the page drawn
    Stopped,          // left early at the stop request
    NothingToBuild,   // the page starts beyond the folder's pictures
};

struct BuildResult {
    BuildOutcome outcome = BuildOutcome::NothingToBuild;
    int drawn = 0;
    int count_on_page = 0;
    std::vector<std::string> failed;  // pictures that could not be loaded: drawn as a named empty frame
};

// Clears `page` (already sized to the grid) to white and draws the page;
// records the cells in `cells` (appended, or for a rebuild put in place of
// the picture's old cell).
BuildResult draw_page(const PageJob& job, QImage& page, std::vector<ThumbCell>& cells, const BuildHooks& hooks);

// A page image sized to the grid, or a null image when it cannot be allocated.
QImage allocate_page_image(const PageGrid& grid);

}  // namespace zolt
