// Times the thumbnail pipeline over a folder of pictures, and plain
// full-size JPEG decoding of the same files, for run.sh.
//
//   zolt_thumbs_bench make DIR COUNT          photo-like 4000 x 3000 JPEGs
//   zolt_thumbs_bench page DIR MODE [THREADS]  one page: MODE resampling|bilinear
//   zolt_thumbs_bench decode DIR [THREADS]     full-size decode of every file
// page and decode print the milliseconds taken.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "documents/jpeg/jpeg_picture.h"
#include "mDialogs/pages/thumbnail_pipeline.h"

namespace {

// Size and quality of the photos that make writes; page_count caps how many files a page or decode
// run takes.
constexpr int photo_width = 4000;
constexpr int photo_height = 3000;
constexpr int photo_quality = 90;
// Passed to the thumbnail pipeline as its size argument.
constexpr int samnaile_size = 90;
constexpr int page_count = 100;

// Smooth shapes over a gradient, then sensor-like noise: compresses like a
// photograph (about 2-4 MB at quality 90), unlike flat colour or pure noise.
bool make_photo(const std::string& path, unsigned seed)
{
    // Seeded per file (make passes i + 1), so the same COUNT rebuilds the same pictures.
    std::mt19937 rng(seed);
    // Three packed bytes per pixel, the layout DecodedPicture::rgb uses as well.
    QImage img(photo_width, photo_height, QImage::Format_RGB888);
    QPainter painter(&img);
    QLinearGradient sky(0, 0, 0, photo_height);
    sky.setColorAt(0, QColor::fromHsv(int(rng() % 360), 90, 230));
    sky.setColorAt(1, QColor::fromHsv(int(rng() % 360), 160, 80));
    painter.fillRect(img.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Sixty shapes, every third a rectangle and the rest ellipses, each a radial gradient from a
    // centre value of 100-255 to an edge value of 0-155.
    for (int i = 0; i < 60; ++i) {
        const int x = int(rng() % photo_width), y = int(rng() % photo_height);
        const int w = 50 + int(rng() % 1200), h = 50 + int(rng() % 900);
        QRadialGradient g(x + w / 2, y + h / 2, std::max(w, h) / 2);
        g.setColorAt(0, QColor::fromHsv(int(rng() % 360), int(rng() % 256), 100 + int(rng() % 156)));
        g.setColorAt(1, QColor::fromHsv(int(rng() % 360), int(rng() % 256), int(rng() % 156)));
        painter.setBrush(g);
        if (i % 3 == 0)
            painter.drawRect(x, y, w, h);
        else
            painter.drawEllipse(x, y, w, h);
    }
    painter.end();
    // Adds noise with a standard deviation of 6 to every byte, clamped to 0-255; x counts bytes,
    // 12,000 per row.
    std::normal_distribution<float> noise(0.0f, 6.0f);
    for (int y = 0; y < photo_height; ++y) {
        std::uint8_t* p = img.scanLine(y);
        for (int x = 0; x < photo_width * 3; ++x)
            p[x] = std::uint8_t(std::clamp(int(p[x] + noise(rng)), 0, 255));
    }
    zolt::DecodedPicture pic;
    pic.width = photo_width;
    pic.height = photo_height;
    pic.rgb.resize(std::size_t(photo_width) * photo_height * 3);
    // Copied row by row, because QImage may pad its scan lines while DecodedPicture rows are
    // exactly width * 3 bytes.
    for (int y = 0; y < photo_height; ++y)
        std::copy_n(img.constScanLine(y), photo_width * 3, pic.rgb.data() + std::size_t(y) * photo_width * 3);
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!zolt::encode_jpeg(pic, photo_quality, bytes, error)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // Success needs both the whole write and a clean close; a short write still closes the file.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Only files ending exactly in ".jpg", sorted by path so every run sees the same order, and at
// most page_count of them.
std::vector<std::string> jpegs_in(const std::string& dir)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".jpg")
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    if (paths.size() > std::size_t(page_count))
        paths.resize(page_count);
    return paths;
}

double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The time covers making the page, the pipeline's whole run and the drawing; the exit code is 1 if
// any thumbnail failed.
int run_page(const std::string& dir, thumbs::ZoomMode mode, int threads)
{
    const auto paths = jpegs_in(dir);
    const auto start = std::chrono::steady_clock::now();
    // Drawn onto a page as the builder does, 116-pixel cells.
    QImage page(116 * 11 + 17, 150 * 10 + 25, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    thumbs::ThumbnailPipeline pipeline(paths, 0, int(paths.size()), samnaile_size, mode, Qt::white, threads);
    int n = 0, bad = 0;
    // An empty result from next is skipped; only finished() ends the loop, so every file is waited
    // for.
    while (!pipeline.finished()) {
        auto t = pipeline.next(50);
        if (!t)
            continue;
        // A failed thumbnail is counted and leaves its cell blank, but still moves n on.
        bad += t->ok ? 0 : 1;
        // Cell n sits at column n % 11 and row n / 11: n = 23 draws at (136, 330).
        if (t->ok)
            painter.drawImage(20 + (n % 11) * 116, 30 + (n / 11) * 150, t->thumb);
        ++n;
    }
    painter.end();
    std::printf("%.1f\n", ms_since(start));
    return bad == 0 ? 0 : 1;
}

// The printed time includes starting and joining the workers; the exit code is 1 if any file
// failed to read or decode.
int run_decode(const std::string& dir, int threads)
{
    const auto paths = jpegs_in(dir);
    const auto start = std::chrono::steady_clock::now();
    std::atomic<std::size_t> next{0};
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&] {
            // Each worker claims the next index with an atomic increment, so every file is decoded
            // once, and stops once the index passes the end.
            for (std::size_t k; (k = next++) < paths.size();) {
                std::vector<std::uint8_t> bytes;
                zolt::DecodedPicture pic;
                std::string error;
                if (!zolt::read_file_bytes(paths[k], bytes, error) ||
                    !zolt::decode_jpeg(bytes.data(), bytes.size(), pic, error))
                    ++bad;
            }
        });
    for (auto& t : workers)
        t.join();
    std::printf("%.1f\n", ms_since(start));
    return bad == 0 ? 0 : 1;
}

// A value that parses to 0 or less becomes 1; without one, the hardware's count is used, or 1 if
// that is reported as 0.
int threads_arg(int argc, char** argv, int at)
{
    if (argc > at)
        return std::max(1, std::atoi(argv[at]));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "make" && argc >= 4) {
        std::filesystem::create_directories(argv[2]);
        const int count = std::atoi(argv[3]);
        for (int i = 0; i < count; ++i) {
            char name[32];
            // Names the files photo001.jpg, photo002.jpg and so on inside DIR; the first failed
            // photo stops make with exit code 1.
            std::snprintf(name, sizeof name, "/photo%03d.jpg", i + 1);
            if (!make_photo(argv[2] + std::string(name), unsigned(i + 1)))
                return 1;
        }
        return 0;
    }
    if (cmd == "page" && argc >= 4) {
        const std::string mode = argv[3];
        // Anything other than the two exact words exits with 2 without printing the usage.
        if (mode != "resampling" && mode != "bilinear")
            return 2;
        return run_page(argv[2], mode == "bilinear" ? thumbs::ZoomMode::BiLinear : thumbs::ZoomMode::ReSampling,
                        threads_arg(argc, argv, 4));
    }
    if (cmd == "decode" && argc >= 3)
        return run_decode(argv[2], threads_arg(argc, argv, 3));
    std::fprintf(stderr, "usage: %s make DIR COUNT | page DIR resampling|bilinear [THREADS] | decode DIR [THREADS]\n",
                 argv[0]);
    return 2;
}
