/*
 * Runs the pages subcommand headless. It parses and range-checks the options, checks that DIR is a
 * folder, and starts an offscreen Qt application when none exists. It then puts together the
 * dialog's ThumbnailSession over a CacheStore placed beside the pictures, with a StreamPrompts
 * that sends messages to the error stream. Old page files are deleted, pages are built in order
 * from page 1, and each page gives one JSON line on the output stream. The definition file is
 * written at the end.
 */
#include "pages_command.h"

#include <QGuiApplication>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <ostream>

#include "cli.h"
#include "mDialogs/pages/thumbnail_session.h"
#include "seams/prompts.h"

namespace zolt::cli {

namespace {

constexpr const char* pages_usage =
    "usage: zolt-sim pages DIR [--count N] [--size S] [--width W] [--zoom resampling|bilinear] "
    "[--save-mode jpeg|bmp] [--max-pages N]";

// Messages go to the error stream; nothing here ever asks a question.
class StreamPrompts : public Prompts {
public:
    explicit StreamPrompts(std::ostream& err) : err_(err) {}
    void message(const QString& text) override
    {
        // Carriage returns become spaces, so a message cannot return to the start of the terminal
        // line and overwrite its own prefix.
        QString line = text;
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        err_ << "zolt-sim: " << line.toStdString() << '\n';
    }
    // Each dialog request returns no choice: no file, colour, folder or menu action, and 0 from
    // run_modal.
    std::optional<QString> open_file(const FileDialogSpec&) override { return std::nullopt; }
    std::optional<QString> save_file(const FileDialogSpec&) override { return std::nullopt; }
    std::optional<std::uint32_t> choose_colour(const ColourDialogSpec&) override { return std::nullopt; }
    QAction* popup(QMenu&, const QPoint&) override { return nullptr; }
    std::optional<QString> choose_folder(const QString&, const QString&) override { return std::nullopt; }
    int run_modal(QDialog&) override { return 0; }

private:
    std::ostream& err_;
};

// from_chars must consume the whole string and the value must lie in [low, high]. For example,
// "12x", "" and "+5" fail, and "301" fails for 20..300. On failure `value` is left unchanged.
bool parse_int_in(const std::string& text, int low, int high, int& value)
{
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc{} || ptr != end || v < low || v > high)
        return false;
    value = v;
    return true;
}

std::string json_text(const std::string& s)
{
    std::string out = "\"";
    for (const unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

struct PagesArgs {
    std::string dir;
    int count = 100;
    int size = 90;
    int width = 1600;
    int max_pages_asked = max_pages;
    thumbs::ZoomMode zoom = thumbs::ZoomMode::ReSampling;
    PageSaveMode save_mode = PageSaveMode::Jpeg;
};

// An option given as the last argument, with no value after it, is not matched by its own branch.
// It reaches the "--" branch and makes the parse fail.
bool parse_pages_args(const std::vector<std::string>& args, PagesArgs& a, std::string& error)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& o = args[i];
        const bool has_value = i + 1 < args.size();
        if (o == "--count" && has_value) {
            if (!parse_int_in(args[++i], 20, 300, a.count))
                return error = "--count takes 20 to 300", false;
        } else if (o == "--size" && has_value) {
            if (!parse_int_in(args[++i], 70, 240, a.size))
                return error = "--size takes 70 to 240", false;
        } else if (o == "--width" && has_value) {
            if (!parse_int_in(args[++i], 1, 1'000'000, a.width))
                return error = "--width takes a positive width in pixels", false;
        } else if (o == "--max-pages" && has_value) {
            if (!parse_int_in(args[++i], 1, max_pages, a.max_pages_asked))
                return error = "--max-pages takes 1 to 999", false;
        } else if (o == "--zoom" && has_value) {
            const std::string& v = args[++i];
            if (v == "resampling")
                a.zoom = thumbs::ZoomMode::ReSampling;
            else if (v == "bilinear")
                a.zoom = thumbs::ZoomMode::BiLinear;
            else
                return error = "--zoom takes resampling or bilinear", false;
        } else if (o == "--save-mode" && has_value) {
            const std::string& v = args[++i];
            if (v == "jpeg")
                a.save_mode = PageSaveMode::Jpeg;
            else if (v == "bmp")
                a.save_mode = PageSaveMode::Bitmap;
            else
                return error = "--save-mode takes jpeg or bmp", false;
        } else if (o.rfind("--", 0) == 0 || !a.dir.empty()) {
            // An unknown option or a second folder fails with `error` left empty, which makes the
            // caller print the usage line.
            return false;
        } else {
            a.dir = o;
        }
    }
    // No folder given is also a usage failure.
    return !a.dir.empty();
}

// Fonts need a GUI application; headless runs get the offscreen platform.
std::unique_ptr<QGuiApplication> ensure_gui()
{
    // When an application already exists, null is returned, so the caller's unique_ptr owns
    // nothing and the existing application stays in use.
    if (QCoreApplication::instance())
        return nullptr;
    // A platform the user has already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QGuiApplication keeps references to argc and argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "zolt-sim";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int run_pages(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    PagesArgs a;
    std::string error;
    if (!parse_pages_args(args, a, error)) {
        err << "zolt-sim: " << (error.empty() ? pages_usage : error) << '\n';
        return exit_usage;
    }
    std::error_code ec;
    // The error code form is used so that a failed stat gives "not a folder" instead of throwing.
    if (!std::filesystem::is_directory(a.dir, ec)) {
        err << "zolt-sim: " << a.dir << " is not a folder\n";
        return exit_usage;
    }
    const std::unique_ptr<QGuiApplication> app = ensure_gui();

    FolderView view;
    // Normalising can already leave a trailing slash (for example, "a/b/.." becomes ".../a/"), so
    // one is added only when it is missing.
    view.folder = std::filesystem::absolute(a.dir, ec).lexically_normal().native();
    if (view.folder.empty() || view.folder.back() != '/')
        view.folder += '/';
    view.scroll_width = a.width;

    PageSettings settings;
    // The option values have already been range-checked by parse_pages_args.
    settings.cache.samnaile_count = a.count;
    settings.cache.save_mode = a.save_mode;
    settings.samnaile_size = a.size;
    settings.zoom = a.zoom;
    settings.tw = measure_tw();

    StreamPrompts prompts(err);
    DialogPagingState state;
    CacheMemory memory;
    CacheStore store(cache_locations(view.folder, "ImgList.001"), prompts,
                     state.error_state, settings.cache, memory);
    ThumbnailSession session(view, settings, store, state, prompts);

    // Anew from page 1: every old page file goes, gaps or not.
    for (int n = 1; n <= max_pages; ++n)
        std::filesystem::remove(store.page_path(n), ec);
    // The page number read back is not used; the build always starts at page 1.
    int ignored_page = 1;
    store.read_definition_file(ignored_page);
    state.current_page = 1;

    using clock = std::chrono::steady_clock;
    auto started = clock::now();
    // On TooLarge the run ends at once, without writing the definition file. Any result other than
    // Ready or TooLarge skips the build loop but still writes the definition file.
    const Prepared prepared = session.prepare_page_build(BuildKind::New);
    if (prepared == Prepared::TooLarge)
        return exit_usage;
    if (prepared == Prepared::Ready) {
        for (int n = 1; n <= a.max_pages_asked; ++n) {
            state.current_page = n;
            // Only page 1 is built as New; later pages continue from where the previous one
            // stopped.
            const BuildResult built = session.build_page(n, n == 1 ? BuildKind::New : BuildKind::Continuous, {});
            if (built.outcome == BuildOutcome::NothingToBuild)
                break;
            // The time covers only this page, because `started` is reset at the end of each pass.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - started).count();
            for (const std::string& name : built.failed)
                err << "zolt-sim: cannot load " << name << '\n';
            out << "{\"page\": " << n << ", \"pictures\": " << built.drawn << ", \"file\": "
                << json_text(store.page_path(n)) << ", \"ms\": " << ms << "}\n";
            out.flush();
            // The loop stops after a page that raised a cache error or when the session has no
            // next page.
            if (state.error_state != 0 || !session.forward_on)
                break;
            started = clock::now();
        }
    }
    store.write_definition_file(0, 1);
    // A cache error during the run gives exit_usage even though pages may already have been
    // written.
    return state.error_state == 0 ? exit_ok : exit_usage;
}

}  // namespace zolt::cli
