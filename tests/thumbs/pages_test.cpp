// Thumbnail pages headless: folder lists, grid and captions, building and
// paging through the real cache files in a temporary folder.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include "cli.h"
#include "mDialogs/pages/page_list.h"
#include "mDialogs/pages/thumbnail_session.h"
#include "scripted_prompts.h"

namespace zolt {
namespace {

using testing_support::PromptKind;
using testing_support::ScriptedPrompts;

// Drives the thumbnail-page code headless against real files in temporary folders: folder listing
// and masks, grid and caption arithmetic, building, paging, reading kept pages back, and refusing
// damaged or hostile ones. Pages ties ScriptedPrompts, a DialogPagingState, CacheMemory and
// PageSettings to a CacheStore that keeps ImgList page files and SamNaile.ini in the picture
// folder, with a ThumbnailSession on top. Each test starts with new_thumbnails or old_thumbnails
// before forward, back, continuous or rebuild. Page files are checked with read_page_file, which
// does not use the product's codec. kDefaultFilter is the dialog's filter, and choose_masks counts
// its entries from 1.
const QString kDefaultFilter = QStringLiteral(
    "All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;"
    "JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp);;"
    "Icons (*.ico);;Enhanced Metafiles (*.emf);;Metafiles (*.wmf)");

// ---- what a page file holds, read here without the product's codec ----

struct RawPage {
    // These are the lines of the first block, split at CR LF; header[2], the third line, carries
    // the abort marker.
    std::vector<std::string> header;
    std::string picture;
    // Each cell is 12 consecutive lines: the name, four edges, three counters, the picture's width
    // and height, then dmyflag1 and dmyflag2. Cell k starts at line k * 12.
    std::vector<std::string> cell_lines;
};

// QFile::encodeName turns the path into local 8-bit bytes, so non-ASCII names reach std::ifstream
// as file-system bytes; the whole file comes back as raw bytes.
std::string read_all(const QString& path)
{
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text must be a run of lines each ending in CR LF. "a CR LF b" yields {"a"} and fails the
// check, because start stops at 3, not 4. Empty text yields no lines and passes.
std::vector<std::string> crlf_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "text does not end in CR LF";
    return lines;
}

// A page file is three blocks, each a 4-byte little-endian length followed by that many bytes:
// header lines, picture, cell lines.
RawPage read_page_file(const QString& path)
{
    const std::string b = read_all(path);
    std::size_t at = 0;
    auto block = [&] {
        // This is EXPECT rather than ASSERT because ASSERT only works in functions returning void,
        // and this lambda returns the block.
        EXPECT_LE(at + 4, b.size());
        const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
        // Bytes 1D 00 00 00 give 29. The top byte is widened to size_t before the 24-bit shift, so
        // a byte of 0x80 or more cannot overflow int.
        const std::size_t n = p[0] | (p[1] << 8) | (p[2] << 16) | (std::size_t(p[3]) << 24);
        std::string out = b.substr(at + 4, n);
        at += 4 + n;
        return out;
    };
    RawPage page;
    page.header = crlf_lines(block());
    page.picture = block();
    page.cell_lines = crlf_lines(block());
    // The three blocks must use up the file exactly.
    EXPECT_EQ(at, b.size()) << "bytes after the cell table";
    return page;
}

// An ASSERT failure here only returns from the helper; the calling test records the failure and
// goes on.
void make_bmp(const QString& path, int w, int h, QColor colour = QColor(200, 40, 40))
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "BMP")) << path.toStdString();
}

void write_bytes(const QString& path, const std::string& bytes)
{
    std::ofstream out(QFile::encodeName(path).toStdString(), std::ios::binary);
    out << bytes;
}

// A folder of `n` small pictures named p000.bmp, p001.bmp, ...
struct PictureFolder {
    QTemporaryDir tmp;
    QString dir;
    explicit PictureFolder(int n)
    {
        dir = tmp.path() + QLatin1Char('/');
        for (int i = 0; i < n; ++i)
            make_bmp(dir + QStringLiteral("p%1.bmp").arg(i, 3, 10, QLatin1Char('0')), 4, 3);
    }
    QString path(const char* name) const { return dir + QString::fromUtf8(name); }
};

// One dialog's worth of paging over a folder, cache in the folder itself.
struct Pages {
    ScriptedPrompts prompts;
    DialogPagingState state;
    CacheMemory memory;
    PageSettings settings;
    // These are held by pointer so a test can build a new store or session after changing
    // settings, as several tests below do.
    std::unique_ptr<CacheStore> store;
    std::unique_ptr<ThumbnailSession> session;

    Pages(const QString& dir, int count, PageSaveMode mode = PageSaveMode::Jpeg, int width = 1600)
    {
        settings.cache.samnaile_count = count;
        settings.cache.save_mode = mode;
        settings.threads = 2;
        FolderView view{QFile::encodeName(dir).toStdString(), {}, kDefaultFilter, 1, width};
        // The cache is located from the picture folder itself, so ImgList files and SamNaile.ini
        // appear beside the pictures.
        store = std::make_unique<CacheStore>(cache_locations(view.folder, "ImgList.001"),
                                             prompts, state.error_state, settings.cache, memory);
        session = std::make_unique<ThumbnailSession>(view, settings, *store, state, prompts);
    }
    // The window closing on the page it shows.
    void close_window() { store->write_definition_file(0, state.current_page); }
};

// ---- grid, captions, masks, order ----

TEST(PageGrid, CellsColumnsRowsAndTheSizeLimit)
{
    struct Case {
        const char* what;
        int pictures, size, width, tw;
        int cell_width, columns, rows, page_w, page_h, chars;
    };
    // Worked from the defaults row: columns are (1600 - 20) / 116 = 13 and rows are ceil(100 / 13)
    // = 8. The page is 116 * 13 + 17 = 1525 wide and (90 + 60) * 8 + 25 = 1225 high, and chars is
    // 116 / 8 = 14. Every row fits the same arithmetic; a 50-wide box still gets one column. Cell
    // widths are size + 26 while the size is at most TW, and size + 20 above it.
    const Case cases[] = {
        {"defaults", 100, 90, 1600, 96, 116, 13, 8, 1525, 1225, 14},
        {"11 columns: 10 rows", 100, 90, 1296, 96, 116, 11, 10, 1293, 1525, 14},
        {"one short of 11 columns", 100, 90, 1295, 96, 116, 10, 10, 1177, 1525, 14},
        {"TW below the size", 20, 100, 1600, 96, 120, 13, 2, 1577, 345, 15},
        {"TW equal to the size", 20, 96, 1600, 96, 122, 12, 2, 1481, 337, 15},
        {"smallest size", 20, 70, 1600, 96, 96, 16, 2, 1553, 285, 12},
        {"box narrower than a cell", 3, 90, 50, 96, 116, 1, 3, 133, 475, 14},
        {"exactly 4,172,000 pixels", 55, 233, 2803, 96, 253, 11, 5, 2800, 1490, 31},
    };
    for (const Case& c : cases) {
        const std::optional<PageGrid> g = plan_page(c.pictures, c.size, c.width, c.tw);
        ASSERT_TRUE(g) << c.what;
        EXPECT_EQ(g->cell_width, c.cell_width) << c.what;
        EXPECT_EQ(g->columns, c.columns) << c.what;
        EXPECT_EQ(g->rows, c.rows) << c.what;
        EXPECT_EQ(g->width, c.page_w) << c.what;
        EXPECT_EQ(g->height, c.page_h) << c.what;
        EXPECT_EQ(g->chars, c.chars) << c.what;
    }
    // One picture more needs a sixth row: 2800 x 1783 is over the limit.
    EXPECT_FALSE(plan_page(56, 233, 2803, 96));
}

TEST(PageGrid, TwIsTwelveGothicCharactersOf8Pixels)
{
    EXPECT_EQ(measure_tw(), 96);
}

TEST(PageGrid, CaptionsSplitAtCharsMinusOne)
{
    struct Case {
        QString name;
        int chars;
        QString first, second;
    };
    const Case cases[] = {
        {"abcdefghijklmnopq.jpg", 14, "abcdefghijklm", "nopq.jpg"},            // 21: 13 + 8
        {"abcdefghijklmnop.jpg", 14, "abcdefghijklm", "nop.jpg"},              // 20: 13 + 7
        {"abcdefghijklmnopqrstuvwxyz.jpg", 14, "abcdefghijklm", "nopqrstuvwxyz"},  // 30: last 4 lost
        {"abcdefghij.jpg", 14, "abcdefghij.jp", "g"},                          // 14: at least chars
        {"abcdefghi.jpg", 14, "abcdefghi.jpg", ""},                            // 13: one line
        // Full-width characters take two columns and are never cut in half.
        {QStringLiteral("写真あいうえおかき.jpg"), 14, QStringLiteral("写真あいうえ"), QStringLiteral("おかき.jpg")},
        {QStringLiteral("ｱｲｳｴｵｶｷｸｹｺｻｼｽ.jpg"), 14, QStringLiteral("ｱｲｳｴｵｶｷｸｹｺｻｼｽ"), QStringLiteral(".jpg")},
    };
    // Each line holds at most chars - 1 display columns, 13 here. Full-width characters count two
    // and are never split: six of them fill 12 columns, since a seventh would make 14. A name of
    // exactly chars characters is already split, and whatever is beyond the second line's 13
    // columns is dropped.
    for (const Case& c : cases) {
        const CaptionLines l = split_caption(c.name, c.chars);
        EXPECT_EQ(l.first, c.first) << c.name.toStdString();
        EXPECT_EQ(l.second, c.second) << c.name.toStdString();
    }
}

TEST(PageList, MasksFromTheNameBoxAndTheFilter)
{
    const QStringList all{"*.bmp", "*.jpg", "*.wmf", "*.emf", "*.ico"};
    struct Case {
        const char* what;
        QString box;
        int index;
        QStringList masks;
    };
    const Case cases[] = {
        {"first entry", "", 1, all},
        {"index 0 counts as 1", "", 0, all},
        {"jpg entry", "", 2, {"*.jpg"}},
        {"jpeg entry", "", 3, {"*.jpg"}},
        {"bitmaps", "", 4, {"*.bmp"}},
        {"icons", "", 5, {"*.ico"}},
        {"enhanced metafiles", "", 6, {"*.emf"}},
        {"above 7 counts as 7", "", 12, {"*.wmf"}},
        {"typed mask wins", "*.jpg", 4, {"*.jpg"}},
        {"typed mask with a folder", "/some/where/*.bmp", 1, {"*.bmp"}},
        {"a plain name is no mask", "photo.jpg", 4, {"*.bmp"}},
    };
    // Entries count from 1, with 0 treated as 1 and anything above 7 as 7; the *.jpeg entry still
    // gives *.jpg. A box holding a wildcard overrides the filter and loses any folder part, while
    // a plain name leaves the filter entry in charge.
    for (const Case& c : cases)
        EXPECT_EQ(choose_masks(c.box, kDefaultFilter, c.index), c.masks) << c.what;
}

TEST(PageList, FiveExtensionsInCaseInsensitiveOrder)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QLatin1Char('/');
    // c.jpeg, d.png and noext are not listed, because none of the five masks matches them.
    for (const char* name : {"b.JPG", "a.BMP", "A.bmp", "_x.jpg", "Z.ico", "m.emf", "n.WMF", "c.jpeg", "d.png",
                             "noext", ".jpg"})
        write_bytes(dir + QString::fromUtf8(name), "x");
    QDir(dir).mkdir(QStringLiteral("sub.jpg"));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir + QStringLiteral("fifo.jpg")).constData(), 0600), 0);
    const QStringList all = choose_masks({}, kDefaultFilter, 1);
    // "テス.bmp" written by a Windows tool: its name is Shift-JIS bytes.
    const std::string sjis = "\x83\x65\x83\x58.bmp";
    const std::string bytes_dir = QFile::encodeName(dir).toStdString();
    std::ofstream(bytes_dir + sjis) << "x";
    // Names compare as lower case: _x.jpg sorts before A.bmp because '_' lies between 'A' and 'a'.
    // A.bmp and a.BMP, equal but for case, keep byte order, and the Shift-JIS name's high bytes
    // sort after every ASCII name.
    EXPECT_EQ(list_page_pictures(bytes_dir, all),
              (std::vector<std::string>{".jpg", "_x.jpg", "A.bmp", "a.BMP", "b.JPG", "m.emf", "n.WMF", "Z.ico", sjis}));
    EXPECT_EQ(list_page_pictures(bytes_dir, {"*.jpg"}), (std::vector<std::string>{".jpg", "_x.jpg", "b.JPG"}));
    // The Shift-JIS bytes display as Japanese text, while bytes that are UTF-8 are still read as
    // UTF-8.
    EXPECT_EQ(display_name(sjis), QStringLiteral("テス.bmp"));
    EXPECT_EQ(display_name("\xe3\x83\x86.bmp"), QStringLiteral("テ.bmp"));
}

// ---- building and paging ----

TEST(PageBuild, CellsOfAFirstRowByHand)
{
    PictureFolder f(0);
    make_bmp(f.path("a.bmp"), 300, 100);
    make_bmp(f.path("b.bmp"), 100, 300);
    make_bmp(f.path("c.bmp"), 45, 45);
    make_bmp(f.path("d.bmp"), 90, 90);
    Pages p(f.dir, 20, PageSaveMode::Jpeg, 400);  // (400 - 20) / 116: 3 columns
    ASSERT_TRUE(p.session->new_thumbnails());
    const auto& c = p.session->cells;
    ASSERT_EQ(c.size(), 4u);
    struct Want {
        int l, t, r, b, w, h, pos;
    };
    // Each thumbnail keeps its aspect ratio, with its longer side at 90, and sits at the top-left
    // of its cell. So 300 x 100 becomes 90 x 30, 100 x 300 becomes 30 x 90, and 45 x 45 is
    // enlarged to 90 x 90. Columns step by 116 from 20, and width and height keep the picture's
    // own size.
    const Want want[] = {{20, 30, 110, 60, 300, 100, 1},
                         {136, 30, 166, 120, 100, 300, 2},
                         {252, 30, 342, 120, 45, 45, 3},
                         {20, 180, 110, 270, 90, 90, 4}};  // 30 + 90 + 60
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(c[k].left, want[k].l) << k;
        EXPECT_EQ(c[k].top, want[k].t) << k;
        EXPECT_EQ(c[k].right, want[k].r) << k;
        EXPECT_EQ(c[k].bottom, want[k].b) << k;
        EXPECT_EQ(c[k].width, want[k].w) << k;
        EXPECT_EQ(c[k].height, want[k].h) << k;
        EXPECT_EQ(c[k].position, want[k].pos) << k;
        EXPECT_EQ(c[k].total, 4) << k;
        EXPECT_EQ(c[k].on_page, 4) << k;
    }
    const QImage& page = p.session->page_image;
    EXPECT_EQ(page.size(), QSize(365, 325));  // 116 * 3 + 17, 150 * 2 + 25
    // The running number "[1]" is blue, above the first thumbnail.
    bool blue = false;
    // Rows 13 to 29 lie above the first thumbnail's top edge at 30; rows 65 to 81 below start 5
    // pixels under a.bmp's bottom edge at 60.
    for (int y = 13; y < 30; ++y)
        for (int x = 20; x < 50; ++x) {
            const QColor px = page.pixelColor(x, y);
            blue |= px.blue() > 180 && px.red() < 90 && px.green() < 90;
        }
    EXPECT_TRUE(blue);
    // The caption "a.bmp" is black, 5 pixels below the thumbnail.
    bool black = false;
    for (int y = 65; y < 82; ++y)
        for (int x = 20; x < 60; ++x)
            black |= page.pixelColor(x, y).value() < 60;
    EXPECT_TRUE(black);
}

TEST(PageBuild, AnUnloadablePictureGetsANamedEmptyFrame)
{
    PictureFolder f(0);
    write_bytes(f.path("a.jpg"), "not a picture");
    make_bmp(f.path("b.bmp"), 90, 90, QColor(0, 200, 0));
    Pages p(f.dir, 20);
    ASSERT_TRUE(p.session->new_thumbnails());
    const auto& c = p.session->cells;
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].name, "a.jpg");
    // The undecodable file still gets a full 90 x 90 cell with zero width, and it is listed in
    // last_build.failed while b.bmp is still built.
    EXPECT_EQ(c[0].right - c[0].left, 90);
    EXPECT_EQ(c[0].bottom - c[0].top, 90);
    EXPECT_EQ(c[0].width, 0);
    EXPECT_EQ(c[1].name, "b.bmp");
    EXPECT_EQ(p.session->last_build.failed, std::vector<std::string>{"a.jpg"});
    const QImage& page = p.session->page_image;
    // (65, 75) lies inside a's frame at 20..110, and (180, 75) lies inside b's cell, which starts
    // at 136.
    EXPECT_EQ(page.pixelColor(65, 75), QColor(Qt::white));  // inside the frame
    EXPECT_LT(page.pixelColor(20, 75).value(), 200);        // its left edge
    EXPECT_EQ(page.pixelColor(180, 75), QColor(0, 200, 0)); // the next picture
}

TEST(PageBuild, AShiftJisNameIsKeptAsItsBytes)
{
    PictureFolder f(0);
    const std::string sjis = "\x83\x65\x83\x58.jpg";  // "テス.jpg"
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPG"));
    std::ofstream(QFile::encodeName(f.dir).toStdString() + sjis, std::ios::binary) << jpeg.toStdString();
    Pages p(f.dir, 20);
    ASSERT_TRUE(p.session->new_thumbnails());
    ASSERT_EQ(p.session->cells.size(), 1u);
    // The name stays as its file-system bytes, both in the cell and in the page file's first cell
    // line, and the picture still loads through them.
    EXPECT_EQ(p.session->cells[0].name, sjis);
    EXPECT_EQ(p.session->cells[0].width, 40);
    EXPECT_EQ(read_page_file(f.path("ImgList.001")).cell_lines.at(0), sjis);
}

TEST(PageBuild, BiLinearUniformPictureStaysUniform)
{
    PictureFolder f(0);
    make_bmp(f.path("u.bmp"), 333, 101, QColor(17, 130, 201));
    Pages p(f.dir, 20);
    p.settings.zoom = thumbs::ZoomMode::BiLinear;
    p.session = std::make_unique<ThumbnailSession>(FolderView{f.dir.toStdString(), {}, kDefaultFilter, 1, 1600}, p.settings,
                                                   *p.store, p.state, p.prompts);
    ASSERT_TRUE(p.session->new_thumbnails());
    const ThumbCell& c = p.session->cells.at(0);
    EXPECT_EQ(c.right - c.left, 90);
    EXPECT_EQ(c.bottom - c.top, 27);  // 101 * round(90 / 333 * 10000) / 10000 = 101 * 2703 / 10000
    // Every pixel of the scaled thumbnail must equal the source colour, so the bilinear filter may
    // not blend in background at the edges.
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x)
            ASSERT_EQ(p.session->page_image.pixelColor(x, y), QColor(17, 130, 201)) << x << "," << y;
}

TEST(PageBuild, ZoltSimBuilds250PicturesAsThreePages)
{
    PictureFolder f(250);
    write_bytes(f.path("ImgList.004"), "old");  // left from an earlier use, past a gap
    write_bytes(f.path("ImgList.007"), "old");
    std::ostringstream out, err;
    // With --count 100, the 250 pictures give pages of 100, 100 and 50, and one printed line per
    // page.
    ASSERT_EQ(cli::run_cli({"pages", f.dir.toStdString(), "--count", "100"}, out, err), 0) << err.str();
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u) << out.str();
    const int pictures[] = {100, 100, 50};
    for (int k = 0; k < 3; ++k) {
        const std::string file = (f.dir + QStringLiteral("ImgList.00%1").arg(k + 1)).toStdString();
        // rfind(prefix, 0) == 0 means the line starts with prefix; the milliseconds that follow
        // vary and are not compared.
        EXPECT_EQ(lines[k].rfind("{\"page\": " + std::to_string(k + 1) + ", \"pictures\": " +
                                      std::to_string(pictures[k]) + ", \"file\": \"" + file + "\", \"ms\": ",
                                  0),
                  0u)
            << lines[k];
    }
    EXPECT_FALSE(QFile::exists(f.path("ImgList.004")));
    EXPECT_FALSE(QFile::exists(f.path("ImgList.007")));

    const RawPage page3 = read_page_file(f.path("ImgList.003"));
    EXPECT_EQ(page3.header, (std::vector<std::string>{"100", "0", "", "0", "0", "0", "", ""}));
    // Each page file carries the cells of every page up to it: page 3 holds all 250 cells at 12
    // lines each, and page 1 holds 100.
    ASSERT_EQ(page3.cell_lines.size(), 3000u);
    // The last cell: p249.bmp, 50th of 50 on its page, 250 in the folder.
    const std::vector<std::string> last(page3.cell_lines.end() - 12, page3.cell_lines.end());
    EXPECT_EQ(last[0], "p249.bmp");
    EXPECT_EQ(last[5], "250");
    EXPECT_EQ(last[6], "50");
    EXPECT_EQ(last[7], "50");
    EXPECT_EQ(last[8], "4");
    EXPECT_EQ(last[9], "3");
    EXPECT_EQ(last[10], "dmyflag1");
    EXPECT_EQ(last[11], "dmyflag2");
    // Page 3's first cell starts the page's grid again, at (20, 30).
    EXPECT_EQ(page3.cell_lines[200 * 12 + 1], "20");
    EXPECT_EQ(page3.cell_lines[200 * 12 + 2], "30");
    EXPECT_EQ(page3.cell_lines[200 * 12 + 7], "1");
    // A baseline JPEG: SOI, then SOF0 somewhere before the scan.
    ASSERT_GE(page3.picture.size(), 4u);
    EXPECT_EQ(page3.picture.substr(0, 2), "\xFF\xD8");
    EXPECT_NE(page3.picture.find("\xFF\xC0"), std::string::npos);
    EXPECT_EQ(page3.picture.find("\xFF\xC2"), std::string::npos);
    EXPECT_EQ(read_page_file(f.path("ImgList.001")).cell_lines.size(), 1200u);
    // The command line leaves SamNaile.ini naming page 1, though it built three pages.
    EXPECT_EQ(read_all(f.path("SamNaile.ini")), "105\r\n0\r\n1\r\n0\r\n0\r\n\r\n\r\n");
}

TEST(PageBuild, ZoltSimBitmapPagesAndMaxPages)
{
    PictureFolder f(45);
    std::ostringstream out, err;
    // A width of 500 gives (500 - 20) / 116 = 4 columns, so 20 pictures need 5 rows. --max-pages 2
    // stops after two of the three pages that 45 pictures would need.
    ASSERT_EQ(cli::run_cli({"pages", f.dir.toStdString(), "--count", "20", "--save-mode", "bmp", "--max-pages", "2",
                            "--width", "500", "--zoom", "bilinear"},
                           out, err),
              0)
        << err.str();
    const std::string printed = out.str();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
    EXPECT_FALSE(QFile::exists(f.path("ImgList.003")));
    const RawPage page2 = read_page_file(f.path("ImgList.002"));
    // A BMP of the page image: (116 * 4 + 17) x (150 * 5 + 25), 24 bits a pixel.
    const std::string& bmp = page2.picture;
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(bmp[at])) | std::uint32_t(std::uint8_t(bmp[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(bmp[at + 2])) << 16 | std::uint32_t(std::uint8_t(bmp[at + 3])) << 24;
    };
    // Offsets 18, 22 and 28 are the width, height and bits per pixel of the BMP info header, which
    // follows the 14-byte file header.
    EXPECT_EQ(u32(18), 481u);
    EXPECT_EQ(u32(22), 775u);
    EXPECT_EQ(std::uint8_t(bmp[28]), 24);
    EXPECT_EQ(page2.cell_lines.size(), 40u * 12u);
}

TEST(PageBuild, ZoltSimRefusesBadOptions)
{
    PictureFolder f(1);
    // Count must be 20 to 300 and size 70 to 240. Zoom nearest, save mode png, a page limit of 0
    // and a missing folder are refused too.
    const std::vector<std::vector<std::string>> bad = {
        {"pages"},
        {"pages", f.dir.toStdString(), "--count", "19"},
        {"pages", f.dir.toStdString(), "--count", "301"},
        {"pages", f.dir.toStdString(), "--size", "69"},
        {"pages", f.dir.toStdString(), "--size", "241"},
        {"pages", f.dir.toStdString(), "--zoom", "nearest"},
        {"pages", f.dir.toStdString(), "--save-mode", "png"},
        {"pages", f.dir.toStdString(), "--max-pages", "0"},
        {"pages", (f.dir + "nowhere").toStdString()},
    };
    for (const auto& args : bad) {
        std::ostringstream out, err;
        EXPECT_EQ(cli::run_cli(args, out, err), cli::exit_usage) << args.back();
        EXPECT_TRUE(out.str().empty());
    }
    for (const char* count : {"20", "300"}) {
        std::ostringstream out, err;
        EXPECT_EQ(cli::run_cli({"pages", f.dir.toStdString(), "--count", count, "--size", "240"}, out, err), 0)
            << count << err.str();
    }
}

TEST(Paging, ButtonsOverThreePages)
{
    PictureFolder f(250);
    Pages p(f.dir, 100);
    ASSERT_TRUE(p.session->new_thumbnails());
    ThumbnailSession& s = *p.session;
    EXPECT_EQ(p.state.current_page, 1);
    EXPECT_EQ(s.last_page, 3);
    EXPECT_TRUE(s.forward_on && s.continuous_on && !s.back_on && s.rebuild_on);
    // The argument is the scroll position of the page being left; returning to that page later
    // hands it back in scroll_after.
    s.forward(40);
    EXPECT_EQ(p.state.current_page, 2);
    // Cells accumulate: page 2 shows 200 cells, those of pages 1 and 2.
    EXPECT_EQ(s.cells.size(), 200u);
    EXPECT_TRUE(s.forward_on && s.back_on);
    s.forward(0);
    EXPECT_EQ(p.state.current_page, 3);
    EXPECT_EQ(s.cells.size(), 250u);
    EXPECT_EQ(s.last_page, 3);
    EXPECT_FALSE(s.forward_on || s.continuous_on);
    EXPECT_TRUE(s.back_on);
    EXPECT_EQ(s.made_pages, 3);
    // Back loads page 2 from its file and returns to where it was left.
    s.back(0);
    EXPECT_EQ(p.state.current_page, 2);
    EXPECT_EQ(s.cells.size(), 200u);
    EXPECT_EQ(s.scroll_after, 0);
    EXPECT_TRUE(s.forward_on && s.back_on);
    s.back(0);
    EXPECT_EQ(s.scroll_after, 40);  // where page 1 was left
    s.forward(0);  // loads page 2 again, nothing built
    EXPECT_EQ(p.state.current_page, 2);
    EXPECT_EQ(s.cells.size(), 200u);
}

TEST(Paging, TwoFullPagesOfferNoThird)
{
    PictureFolder f(200);
    Pages p(f.dir, 100);
    ASSERT_TRUE(p.session->new_thumbnails());
    // 200 pictures at 100 a page fill exactly two pages, and continuous stops there without making
    // an empty third.
    p.session->continuous();
    EXPECT_EQ(p.state.current_page, 2);
    EXPECT_EQ(p.session->last_page, 2);
    EXPECT_FALSE(p.session->forward_on || p.session->continuous_on);
    EXPECT_FALSE(QFile::exists(f.path("ImgList.003")));
}

TEST(Paging, AStoppedPageCarriesAbortAndIsBuiltAgain)
{
    PictureFolder f(250);
    Pages p(f.dir, 100);
    ASSERT_TRUE(p.session->new_thumbnails());
    int drawn = 0;
    BuildHooks stop_after_40;
    stop_after_40.progress = [&](const BuildProgress& pr) { drawn = pr.drawn; };
    // stop_requested turns true once progress reports 40 thumbnails drawn on page 2.
    stop_after_40.stop_requested = [&] { return drawn >= 40; };
    p.session->forward(0, stop_after_40);
    EXPECT_EQ(p.state.current_page, 2);
    EXPECT_EQ(p.session->abort_marker, "abort");
    const RawPage stopped = read_page_file(f.path("ImgList.002"));
    // The third header line carries abort, and the file holds 140 cells: page 1's 100 plus the 40
    // drawn.
    EXPECT_EQ(stopped.header[2], "abort");
    EXPECT_EQ(stopped.cell_lines.size(), 140u * 12u);
    EXPECT_EQ(stopped.cell_lines[139 * 12], "p139.bmp");
    EXPECT_TRUE(p.session->forward_on);

    // Forward from a stopped page builds that same page again rather than moving on, and it clears
    // the marker.
    p.session->forward(0);
    EXPECT_EQ(p.state.current_page, 2);
    EXPECT_EQ(p.session->abort_marker, "");
    const RawPage again = read_page_file(f.path("ImgList.002"));
    EXPECT_EQ(again.header[2], "");
    ASSERT_EQ(again.cell_lines.size(), 200u * 12u);
    EXPECT_EQ(again.cell_lines[100 * 12], "p100.bmp");
    EXPECT_EQ(again.cell_lines[100 * 12 + 7], "1");
}

TEST(Paging, AStopOnTheLastPageKeepsForwardOn)
{
    PictureFolder f(30);
    Pages p(f.dir, 20);
    int drawn = 0;
    BuildHooks stop_after_5;
    stop_after_5.progress = [&](const BuildProgress& pr) { drawn = pr.drawn; };
    stop_after_5.stop_requested = [&] { return drawn >= 5; };
    ASSERT_TRUE(p.session->new_thumbnails());
    p.session->forward(0, stop_after_5);
    EXPECT_EQ(p.state.current_page, 2);
    EXPECT_EQ(p.session->cells.size(), 25u);
    // Forward stays on after a stop, even on the last page, so the unfinished page can be
    // completed; completing it turns forward off.
    EXPECT_TRUE(p.session->forward_on);
    EXPECT_EQ(p.session->last_page, 2);
    p.session->forward(0);
    EXPECT_EQ(p.session->cells.size(), 30u);
    EXPECT_FALSE(p.session->forward_on);
}

TEST(Paging, RebuildReplacesTheCellsOfItsPage)
{
    PictureFolder f(50);
    Pages p(f.dir, 20);
    ASSERT_TRUE(p.session->new_thumbnails());
    p.session->forward(0);
    ASSERT_EQ(p.session->cells.size(), 40u);
    // p025.bmp is replaced on disk after page 2 is built. Rebuild reads it again, and as the 26th
    // picture it is sixth on page 2.
    make_bmp(f.path("p025.bmp"), 60, 30);
    p.session->rebuild();
    ASSERT_EQ(p.session->cells.size(), 40u);
    EXPECT_EQ(p.session->cells[25].width, 60);
    EXPECT_EQ(p.session->cells[25].position, 6);
}

TEST(Paging, ContinuousFromAPageDeletesTheLaterFilesAndBuildsToTheEnd)
{
    PictureFolder f(70);
    Pages p(f.dir, 20);
    ASSERT_TRUE(p.session->new_thumbnails());
    // Bytes planted at page 2's name are replaced by the continuous build; the file then holds 40
    // cells.
    write_bytes(f.path("ImgList.002"), "stale");
    write_bytes(f.path("ImgList.009"), "stale");
    p.session->continuous();
    EXPECT_EQ(p.state.current_page, 4);
    EXPECT_EQ(p.session->cells.size(), 70u);
    EXPECT_EQ(p.session->made_pages, 4);
    EXPECT_EQ(read_page_file(f.path("ImgList.002")).cell_lines.size(), 40u * 12u);
    EXPECT_EQ(read_page_file(f.path("ImgList.004")).cell_lines.size(), 70u * 12u);
    EXPECT_FALSE(p.session->forward_on);
    p.session->continuous();  // on the last page: nothing
    EXPECT_EQ(p.state.current_page, 4);
}

TEST(Paging, NoPicturesShowNothing)
{
    PictureFolder f(0);
    write_bytes(f.path("notes.txt"), "x");
    Pages p(f.dir, 20);
    // notes.txt matches no mask, so there is nothing to build and no page file is written.
    EXPECT_FALSE(p.session->new_thumbnails());
    EXPECT_FALSE(QFile::exists(f.path("ImgList.001")));
}

TEST(Paging, APageOverTheLimitIsRefusedBeforeDecoding)
{
    PictureFolder f(56);
    // Size 233 in a 2803 box gives 11 columns. 56 pictures need 6 rows, 2800 x 1783 pixels, which
    // is over the 4,172,000 limit.
    Pages p(f.dir, 100, PageSaveMode::Jpeg, 2803);
    p.settings.samnaile_size = 233;
    p.session = std::make_unique<ThumbnailSession>(FolderView{f.dir.toStdString(), {}, kDefaultFilter, 1, 2803}, p.settings,
                                                   *p.store, p.state, p.prompts);
    p.prompts.expect(PromptKind::Message);
    EXPECT_FALSE(p.session->new_thumbnails());
    EXPECT_EQ(p.prompts.messages().at(0), page_messages::page_too_large);
    EXPECT_EQ(p.state.error_state, 3001);
    EXPECT_FALSE(QFile::exists(f.path("ImgList.001")));
    // 55 pictures make exactly 4,172,000 pixels: built.
    QFile::remove(f.path("p055.bmp"));
    // The refused attempt set error_state in p.state; the second session gets a fresh state.
    DialogPagingState fresh;
    ThumbnailSession s(FolderView{f.dir.toStdString(), {}, kDefaultFilter, 1, 2803}, p.settings, *p.store, fresh, p.prompts);
    EXPECT_TRUE(s.new_thumbnails());
    EXPECT_EQ(s.page_image.size(), QSize(2800, 1490));
}

TEST(Paging, WithoutSaveSamnaileNothingIsWritten)
{
    PictureFolder f(25);
    Pages p(f.dir, 20);
    p.settings.cache.save_samnaile = false;
    // The store and session are built again after save_samnaile is turned off; building, paging
    // and closing then leave no cache file.
    p.store = std::make_unique<CacheStore>(cache_locations(QFile::encodeName(f.dir).toStdString(), "ImgList.001"),
                                           p.prompts, p.state.error_state, p.settings.cache, p.memory);
    p.session = std::make_unique<ThumbnailSession>(FolderView{f.dir.toStdString(), {}, kDefaultFilter, 1, 1600}, p.settings,
                                                   *p.store, p.state, p.prompts);
    ASSERT_TRUE(p.session->new_thumbnails());
    p.session->forward(0);
    p.close_window();
    EXPECT_EQ(QDir(f.dir).entryList({"ImgList.*", "SamNaile.ini"}, QDir::Files), QStringList{});
}

// Builds page-file bytes in the layout read_page_file reads, each block behind its 4-byte
// little-endian length. The lengths always match the blocks given.
std::string kept_page(const std::string& header, const std::string& picture, const std::string& cells)
{
    auto len = [](std::size_t n) {
        return std::string{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
    };
    return len(header.size()) + header + len(picture.size()) + picture + len(cells.size()) + cells;
}

// ---- old thumbnails: the checks on kept pages ----

TEST(OldPages, ChangingTheCountIsDetected)
{
    struct Case {
        int pictures;
        QString message;
    };
    const Case cases[] = {
        {80, cache_messages::count_changed},         // one page: the header count differs
        {250, cache_messages::wrong_count_on_page},  // not the last page: its cells say 100 a page
    };
    for (const Case& c : cases) {
        PictureFolder f(c.pictures);
        {
            Pages first(f.dir, 100);
            ASSERT_TRUE(first.session->new_thumbnails());
            first.close_window();
        }
        Pages p(f.dir, 50);
        p.prompts.expect(PromptKind::Message);
        // The mismatch gives a single message, and both ImgList.001 and SamNaile.ini are deleted.
        EXPECT_FALSE(p.session->new_thumbnails()) << c.pictures;
        EXPECT_EQ(p.prompts.messages(), std::vector<QString>{c.message}) << c.pictures;
        EXPECT_FALSE(QFile::exists(f.path("ImgList.001"))) << c.pictures;
        EXPECT_FALSE(QFile::exists(f.path("SamNaile.ini"))) << c.pictures;
    }
}

TEST(OldPages, KeptPagesOpenOnThePageLeft)
{
    PictureFolder f(50);
    {
        Pages first(f.dir, 20);
        ASSERT_TRUE(first.session->new_thumbnails());
        first.session->continuous();
        first.session->back(0);
        first.close_window();  // on page 2
    }
    EXPECT_EQ(read_all(f.path("SamNaile.ini")), "105\r\n0\r\n2\r\n0\r\n0\r\n\r\n\r\n");
    Pages p(f.dir, 20);
    ASSERT_TRUE(p.session->old_thumbnails());
    EXPECT_EQ(p.state.current_page, 2);
    // All three page files count as made, though only page 2 is loaded, with its 40 cells.
    EXPECT_EQ(p.session->made_pages, 3);
    EXPECT_EQ(p.session->cells.size(), 40u);
    EXPECT_EQ(p.session->last_page, 3);
    EXPECT_TRUE(p.session->forward_on && p.session->back_on);
}

TEST(OldPages, PagesWithoutADefinitionFileAreOld)
{
    PictureFolder f(30);
    {
        Pages first(f.dir, 20);
        ASSERT_TRUE(first.session->new_thumbnails());
    }
    QFile::remove(f.path("SamNaile.ini"));
    Pages p(f.dir, 20);
    p.prompts.expect(PromptKind::Message);
    // Page files without SamNaile.ini are refused as old_version, and ImgList.001 is removed.
    EXPECT_FALSE(p.session->old_thumbnails());
    EXPECT_EQ(p.prompts.messages().at(0), cache_messages::old_version);
    EXPECT_FALSE(QFile::exists(f.path("ImgList.001")));
    EXPECT_FALSE(QFile::exists(f.path("SamNaile.ini")));
}

TEST(OldPages, AnUnreadableDefinitionFileIsReported)
{
    PictureFolder f(0);
    write_bytes(f.path("SamNaile.ini"), "105\r\n7\r\nthree\r\n");
    Pages p(f.dir, 20);
    p.state.current_page = 4;
    p.prompts.expect(PromptKind::Message);
    int page = 4;
    p.store->read_definition_file(page);
    EXPECT_EQ(p.prompts.messages().at(0), cache_messages::definition_unreadable);
    // The page argument stays at 4, while the version and scroll read before the bad third line
    // remain in memory.
    EXPECT_EQ(page, 4);
    EXPECT_EQ(p.memory.definition.version, 105);
    EXPECT_EQ(p.memory.definition.scroll, 7);
}

// ---- hostile and broken page files ----

TEST(HostilePages, RefusedAndDeletedWithNothingTouchedOutside)
{
    const std::string header = "20\r\n0\r\n\r\n0\r\n0\r\n0\r\n\r\n\r\n";
    auto cell = [](const std::string& name) {
        return name + "\r\n20\r\n30\r\n110\r\n60\r\n1\r\n1\r\n1\r\n4\r\n3\r\ndmyflag1\r\ndmyflag2\r\n";
    };
    // A real page picture, so only the cell makes the difference.
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    std::string jpeg, error;
    ASSERT_TRUE(encode_page_picture(image, PageSaveMode::Jpeg, jpeg, error));
    struct Case {
        const char* what;
        std::string bytes;
        bool decoder_message;  // the picture's own error rather than the damaged-page text
    };
    // Each case breaks the file in one way: a cell naming something outside the folder or in a
    // subfolder, a wrong header line count, bad block lengths, or a picture that will not decode.
    const Case cases[] = {
        {"up and out", kept_page(header, jpeg, cell("../outside.jpg")), false},
        {"absolute", kept_page(header, jpeg, cell("/etc/passwd")), false},
        {"sub folder", kept_page(header, jpeg, cell("sub/p000.bmp")), false},
        {"parent itself", kept_page(header, jpeg, cell("..")), false},
        {"NUL in the name", kept_page(header, jpeg, cell(std::string("p000.bmp\0../x", 13))), false},
        {"seven header lines", kept_page("20\r\n0\r\n\r\n0\r\n0\r\n0\r\n\r\n", jpeg, cell("p000.bmp")), false},
        {"negative picture length", std::string("\x1d\0\0\0", 4) + header + std::string("\xff\xff\xff\xff", 4), false},
        {"short file", kept_page(header, jpeg, cell("p000.bmp")).substr(0, 60), false},
        {"undecodable picture", kept_page(header, "BM not a jpeg", cell("p000.bmp")), true},
        {"huge declared picture", kept_page(header, std::string("\xFF\xD8\xFF\xC0\0\x11\x08\x7f\xff\x7f\xff\x03"
                                                                "\x01\x22\0\x02\x11\x01\x03\x11\x01", 21),
                                            cell("p000.bmp")),
         true},
    };
    for (const Case& c : cases) {
        QTemporaryDir outer;
        // pics sits inside a fresh outer folder, so ../outside.jpg seen from pics is
        // outer/outside.jpg, which must still read keep me.
        const QString dir = outer.path() + QStringLiteral("/pics/");
        QDir().mkpath(dir);
        QDir().mkpath(dir + QStringLiteral("sub"));
        make_bmp(dir + QStringLiteral("p000.bmp"), 4, 3);
        make_bmp(dir + QStringLiteral("sub/p000.bmp"), 4, 3);
        write_bytes(outer.path() + QStringLiteral("/outside.jpg"), "keep me");
        write_bytes(dir + QStringLiteral("ImgList.001"), c.bytes);
        write_bytes(dir + QStringLiteral("SamNaile.ini"), "105\r\n0\r\n1\r\n0\r\n0\r\n\r\n\r\n");
        Pages p(dir, 20);
        p.prompts.expect(PromptKind::Message);
        EXPECT_FALSE(p.session->old_thumbnails()) << c.what;
        ASSERT_EQ(p.prompts.messages().size(), 1u) << c.what;
        if (c.decoder_message)
            EXPECT_NE(p.prompts.messages()[0], cache_messages::damaged_page) << c.what;
        else
            EXPECT_EQ(p.prompts.messages()[0], cache_messages::damaged_page) << c.what;
        EXPECT_TRUE(p.session->cells.empty()) << c.what;
        // After the refusal, p000.bmp is the only file left in pics: ImgList.001 and SamNaile.ini
        // are deleted, and sub and the outer folder are untouched.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"p000.bmp"}) << c.what;
        EXPECT_TRUE(QFile::exists(dir + QStringLiteral("sub/p000.bmp"))) << c.what;
        EXPECT_EQ(read_all(outer.path() + QStringLiteral("/outside.jpg")), "keep me") << c.what;
    }
}

TEST(OldPages, ReservedHeaderValuesReadAreWrittenBack)
{
    PictureFolder f(3);
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    std::string jpeg, error;
    ASSERT_TRUE(encode_page_picture(image, PageSaveMode::Jpeg, jpeg, error));
    // The header lines other than the count hold unusual values, and rebuild must write them back
    // exactly as read.
    const std::string header = "20\r\n7\r\n\r\n-3\r\n4\r\n5\r\nsix\r\nseven\r\n";
    const std::string cell = "p000.bmp\r\n20\r\n30\r\n110\r\n97\r\n3\r\n3\r\n1\r\n4\r\n3\r\ndmyflag1\r\ndmyflag2\r\n";
    write_bytes(f.path("ImgList.001"), kept_page(header, jpeg, cell));
    write_bytes(f.path("SamNaile.ini"), "105\r\n0\r\n1\r\n0\r\n0\r\n\r\n\r\n");
    Pages p(f.dir, 20);
    ASSERT_TRUE(p.session->old_thumbnails());
    EXPECT_EQ(p.session->cells.size(), 1u);
    p.session->rebuild();
    EXPECT_EQ(read_page_file(f.path("ImgList.001")).header,
              (std::vector<std::string>{"20", "7", "", "-3", "4", "5", "six", "seven"}));
    // Rebuild lists the folder again: the kept file had one cell, but the folder holds three
    // pictures.
    EXPECT_EQ(p.session->cells.size(), 3u);
}

TEST(HostilePages, SwitchingTheSaveModeMakesThePageUndecodable)
{
    PictureFolder f(5);
    {
        Pages first(f.dir, 20, PageSaveMode::Bitmap);
        ASSERT_TRUE(first.session->new_thumbnails());
        first.close_window();
    }
    // Pages saved as bitmaps do not decode in Jpeg mode, so they are refused and both files are
    // deleted.
    Pages p(f.dir, 20, PageSaveMode::Jpeg);
    p.prompts.expect(PromptKind::Message);
    EXPECT_FALSE(p.session->old_thumbnails());
    EXPECT_FALSE(QFile::exists(f.path("ImgList.001")));
    EXPECT_FALSE(QFile::exists(f.path("SamNaile.ini")));
}

TEST(HostilePages, ALinkInPlaceOfAPageFileIsReplacedNotFollowed)
{
    QTemporaryDir outer;
    const QString dir = outer.path() + QStringLiteral("/pics/");
    QDir().mkpath(dir);
    for (int i = 0; i < 3; ++i)
        make_bmp(dir + QStringLiteral("p%1.bmp").arg(i), 4, 3);
    const QString victim = outer.path() + QStringLiteral("/victim");
    write_bytes(victim, "keep me");
    ASSERT_TRUE(QFile::link(victim, dir + QStringLiteral("ImgList.001")));
    // Page 1 "exists" through the link; its bytes are no page file.
    Pages p(dir, 20);
    p.prompts.expect(PromptKind::Message);
    EXPECT_FALSE(p.session->new_thumbnails());
    EXPECT_EQ(read_all(victim), "keep me");
    // With the link gone from the folder, a new build writes a page file of its own.
    ASSERT_TRUE(QFile::link(victim, dir + QStringLiteral("ImgList.002")));
    // save_page must replace the link with a regular file of its own rather than write through it
    // to victim.
    ASSERT_TRUE(p.store->save_page(2, QImage(4, 4, QImage::Format_RGB32), {}, {}));
    EXPECT_EQ(read_all(victim), "keep me");
    EXPECT_FALSE(QFileInfo(dir + QStringLiteral("ImgList.002")).isSymLink());
}

// ---- saving failures, below our code ----

TEST(SavePage, AWriteCutShortByTheFileSizeLimitDeletesThePage)
{
    PictureFolder f(0);
    write_bytes(f.path("ImgList.001"), "an older page");
    // The file-size limit is set in a child process so the test runner keeps its own. The child
    // reports through its exit status, because gtest results inside it would not reach the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of killing
        // the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        ScriptedPrompts prompts;
        prompts.expect(PromptKind::Message);
        int error_state = 0;
        CacheSettings settings;
        settings.samnaile_count = 20;
        settings.save_mode = PageSaveMode::Bitmap;  // 200 x 200 x 3: far over 4096 bytes
        CacheStore store(cache_locations(QFile::encodeName(f.dir).toStdString(), "ImgList.001"), prompts, error_state,
                         settings);
        QImage page(200, 200, QImage::Format_RGB32);
        page.fill(Qt::white);
        const bool saved = store.save_page(1, page, {}, {});
        const bool ok = !saved && error_state == 3009 && prompts.messages().size() == 1 &&
                        prompts.messages()[0] == cache_messages::cannot_write;
        prompts.script.clear();
        // _exit leaves at once, without running the exit handlers and static destructors the child
        // copied from the runner.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The failed write also removes the older ImgList.001, so no page file remains at that name.
    EXPECT_FALSE(QFile::exists(f.path("ImgList.001")));
}

TEST(SavePage, AFolderThatCannotHoldFilesIsNamed)
{
    PictureFolder f(0);
    write_bytes(f.path("plainfile"), "x");
    ScriptedPrompts prompts;
    prompts.expect(PromptKind::Message);
    int error_state = 0;
    CacheStore store(cache_locations(QFile::encodeName(f.dir + "plainfile/").toStdString(), "ImgList.001"), prompts,
                     error_state, CacheSettings{});
    QImage page(8, 8, QImage::Format_RGB32);
    page.fill(Qt::white);
    EXPECT_FALSE(store.save_page(1, page, {}, {}));
    // The message is the full target path followed by cannot_save_suffix. error_state stays 0,
    // unlike the 3009 of a write cut short.
    EXPECT_EQ(prompts.messages().at(0), f.dir + "plainfile/ImgList.001" + cache_messages::cannot_save_suffix);
    EXPECT_EQ(error_state, 0);
}

}  // namespace
}  // namespace zolt
