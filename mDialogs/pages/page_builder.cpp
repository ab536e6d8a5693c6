/*
 * Draws one page of thumbnails from a slice of the sorted folder list. draw_page finds the page's
 * first picture and count, then starts a ThumbnailPipeline over only those paths. It walks the
 * grid row by row, taking decoded thumbnails strictly in order and drawing each one, or a grey
 * frame when the picture failed. For each picture it records a ThumbCell and draws the caption and
 * the running number. The progress hook fires twice per picture: before the wait, with a null
 * thumb, and after drawing. The stop hook is polled before each picture and after every timed-out
 * wait.
 */
#include "mDialogs/pages/page_builder.h"

#include "mDialogs/pages/page_list.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace zolt {

namespace {

constexpr int first_column_x = 20;
constexpr int first_row_y = 30;
constexpr int row_gap = 60;          // below the tallest thumbnail of a row
constexpr int caption_gap = 5;       // thumbnail bottom to first caption line
constexpr int second_line_gap = 20;  // thumbnail bottom to second caption line
constexpr int number_above = 17;     // running number's top above the thumbnail

void draw_text(QPainter& p, const QFontMetrics& fm, int x, int top, const QString& text)
{
    // QPainter::drawText with a point places the baseline there, so the ascent is added to put the
    // text's top edge at `top`.
    p.drawText(QPoint(x, top + fm.ascent()), text);
}

}  // namespace

QImage allocate_page_image(const PageGrid& grid)
{
    // A zero or negative grid side gives a null image, which the caller can test with isNull
    // before drawing.
    if (grid.width <= 0 || grid.height <= 0)
        return {};
    return QImage(grid.width, grid.height, QImage::Format_RGB32);
}

BuildResult draw_page(const PageJob& job, QImage& page, std::vector<ThumbCell>& cells, const BuildHooks& hooks)
{
    BuildResult result;
    const int picture_total = static_cast<int>(job.names.size());
    // Computed in 64 bits because page times count can exceed an int. Page 3 with 100 a page
    // starts at index 200.
    const long long first_ll = static_cast<long long>(job.page - 1) * job.samnaile_count;
    // A page that would start at or beyond the end has nothing to show: an
    // empty page is never drawn or offered.
    if (job.page < 1 || first_ll >= picture_total)
        return result;
    const int first = static_cast<int>(first_ll);
    // The last page may be short: 250 names, page 3 and 100 a page give first 200 and 50 on the
    // page.
    const int count_on_page = std::min(picture_total - first, job.samnaile_count);
    result.count_on_page = count_on_page;
    // The page is cleared only once there is something to draw, so a NothingToBuild result leaves
    // `page` as it was.
    page.fill(Qt::white);

    std::vector<std::string> paths;
    paths.reserve(std::size_t(count_on_page));
    for (int k = 0; k < count_on_page; ++k)
        paths.push_back(job.folder + job.names[std::size_t(first + k)]);
    // The pipeline indexes its own path list from 0, while `i` below counts over the whole folder.
    thumbs::ThumbnailPipeline pipeline(std::move(paths), 0, count_on_page, job.samnaile_size, job.zoom,
                                       job.background, job.threads);

    QPainter painter(&page);
    const QFont font = thumbnail_font();
    painter.setFont(font);
    const QFontMetrics fm(font, &page);
    // An unset stop hook counts as never stopping.
    const auto stop = [&] { return hooks.stop_requested && hooks.stop_requested(); };

    int drawn = 0;
    bool stopped = false;
    int y = first_row_y;
    for (int row = 0; row < job.grid.rows && drawn < count_on_page && !stopped; ++row) {
        int x = first_column_x;
        int row_height = 0;
        for (int col = 0; col < job.grid.columns; ++col) {
            if (drawn == count_on_page)
                break;
            const int i = first + drawn;
            BuildProgress progress{drawn, count_on_page, i, picture_total, job.page, nullptr};
            if (hooks.progress)
                hooks.progress(progress);
            if (stop()) {
                stopped = true;
                break;
            }
            std::optional<thumbs::DecodedThumb> thumb;
            // next returns nothing on each poll_ms timeout, so the stop request is checked at
            // least that often while a slow picture decodes.
            while (!(thumb = pipeline.next(hooks.poll_ms))) {
                if (stop()) {
                    stopped = true;
                    break;
                }
            }
            if (stopped)
                break;

            // A failed picture keeps a full samnaile_size square, so the grid spacing is the same
            // as for a loaded one.
            int w = job.samnaile_size;
            int h = job.samnaile_size;
            if (thumb->ok && !thumb->thumb.isNull()) {
                w = thumb->thumb.width();
                h = thumb->thumb.height();
                painter.drawImage(x, y, thumb->thumb);
            } else {
                // Unloadable: an empty frame keeps the cell, so the page and the
                // rest of the folder stay usable.
                result.failed.push_back(job.names[std::size_t(i)]);
                painter.setPen(QColor(0x80, 0x80, 0x80));
                painter.drawRect(x, y, w - 1, h - 1);
            }
            // A row advances y by its tallest cell. With size 90 and all thumbnails 90 high, the
            // next row starts 150 lower.
            row_height = std::max(row_height, h);

            ThumbCell cell;
            cell.name = job.names[std::size_t(i)];
            cell.left = x;
            cell.top = y;
            cell.right = x + w;
            cell.bottom = y + h;
            cell.total = picture_total;
            cell.on_page = count_on_page;
            cell.position = drawn + 1;
            // The cell keeps the picture's own size, not the thumbnail's. It stays 0 when decoding
            // failed before the size was read.
            cell.width = thumb->picture_width;
            cell.height = thumb->picture_height;
            // On a rebuild, cells are indexed by folder position, and the picture's old cell is
            // overwritten when it exists. Otherwise the cell is appended.
            if (job.kind == BuildKind::Rebuild && std::size_t(i) < cells.size())
                cells[std::size_t(i)] = std::move(cell);
            else
                cells.push_back(std::move(cell));

            const CaptionLines caption = split_caption(display_name(job.names[std::size_t(i)]), job.grid.chars);
            painter.setPen(Qt::black);
            draw_text(painter, fm, x, y + h + caption_gap, caption.first);
            if (!caption.second.isEmpty())
                draw_text(painter, fm, x, y + h + second_line_gap, caption.second);
            painter.setPen(QColor(0, 0, 255));
            // The number counts from 1 over the folder: on page 2 with 100 a page, the first cell
            // shows [101].
            draw_text(painter, fm, x, y - number_above, QStringLiteral("[%1]").arg(i + 1));

            ++drawn;
            progress.drawn = drawn;
            // The pointer is valid only during this call: `thumb` is rebuilt for the next picture.
            progress.thumb = &*thumb;
            if (hooks.progress)
                hooks.progress(progress);
            x += job.grid.cell_width;
        }
        y += row_height + row_gap;
    }
    // Stopping wakes the workers so the pipeline's destructor can join them. Thumbnails decoded
    // ahead but not drawn are dropped.
    pipeline.stop();
    result.drawn = drawn;
    result.outcome = stopped ? BuildOutcome::Stopped : BuildOutcome::Built;
    return result;
}

}  // namespace zolt
