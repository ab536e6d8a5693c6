/*
 * Implements zolt-sim's subcommands and the dispatch among them. run_cli matches the first
 * argument against the `commands` table, answers a per-command --help, and passes the remaining
 * arguments to the handler together with the Io pair of streams. Failures go through fail, which
 * prefixes "zolt-sim: " and yields exit_usage. info and pack convert between skeleton files and
 * the JSON that document_json writes and model_from_json reads. run and render share
 * parse_run_args and run_document, which calls back after Execute and after each step so the
 * joints can be printed or a frame drawn.
 */
#include "cli.h"
#include "animation_writer.h"
#include "pages_command.h"
#include "render_frames.h"
#include "thumbnail_command.h"

#include "documents/jpeg/jpeg_picture.h"
#include "fileio/checked_write.h"
#include "sim/run_control.h"
#include "sim/step.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>

namespace zolt::cli {

namespace {

// 16 MiB for model JSON and 256 MiB for skeleton and JPEG files; read_file refuses anything
// larger.
constexpr std::size_t max_json_bytes = 16u << 20;
constexpr std::size_t max_file_bytes = 256u << 20;

struct Io {
    std::ostream& out;
    std::ostream& err;
};

int fail(Io& io, const std::string& message)
{
    io.err << "zolt-sim: " << message << '\n';
    return exit_usage;
}

// Reads in 64 KiB chunks and fails as soon as the total passes `limit`, so an oversized file is
// never read whole. gcount covers the short final read. Reaching end of file sets failbit, which
// is normal, so only badbit counts as an error.
bool read_file(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.clear();
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (bytes.size() > limit)
            return false;
    }
    return !in.bad();
}

// Replaces the file whole or leaves it as it was.
bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& why)
{
    fileio::WriteError err;
    if (fileio::write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &err))
        return true;
    why = err.what;
    return false;
}

// from_chars refuses leading spaces and a '+' sign, and `ptr == end` refuses trailing text. So
// "12x" fails, and so does the empty string.
bool parse_count(const std::string& text, long long low, long long high, long long& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc{} && ptr == end && value >= low && value <= high;
}

// Reads a decoded record or reports why not.
bool load_document(Io& io, const std::string& path, SkeletonDocument& doc, int& status)
{
    std::vector<std::uint8_t> bytes;
    if (!read_file(path, max_file_bytes, bytes)) {
        status = fail(io, "cannot read " + path);
        return false;
    }
    // The decoded document moves into `doc` only on success; on failure describe() turns the
    // codec's error into the message.
    DecodeResult r = decode_skeleton(bytes);
    if (!r.ok()) {
        status = fail(io, path + ": " + describe(r.error));
        return false;
    }
    doc = std::move(r.document);
    return true;
}

// ---- info ----

int cmd_info(const std::vector<std::string>& args, Io& io)
{
    if (args.size() != 1)
        return fail(io, "usage: zolt-sim info FILE.qdf");
    SkeletonDocument doc;
    int status = 0;
    if (!load_document(io, args[0], doc, status))
        return status;
    io.out << document_json(doc) << '\n';
    return exit_ok;
}

// ---- pack ----

int cmd_pack(const std::vector<std::string>& args, Io& io)
{
    std::vector<std::string> files;
    std::string background_path;
    // A --background with no value after it falls into the "--" branch and is reported as an
    // unknown option. When --background is repeated, the last path wins.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--background" && i + 1 < args.size())
            background_path = args[++i];
        else if (args[i].rfind("--", 0) == 0)
            return fail(io, "unknown option " + args[i]);
        else
            files.push_back(args[i]);
    }
    if (files.size() != 2)
        return fail(io, "usage: zolt-sim pack MODEL.json OUT.qdf [--background PIC.jpg]");
    std::vector<std::uint8_t> text;
    if (!read_file(files[0], max_json_bytes, text))
        return fail(io, "cannot read " + files[0]);
    Model model;
    PackedModel packed;
    std::string error;
    if (!model_from_json(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), model, packed,
                         error))
        return fail(io, files[0] + ": " + error);
    std::vector<std::uint8_t> background;
    if (!background_path.empty()) {
        if (!read_file(background_path, max_file_bytes, background))
            return fail(io, "cannot read " + background_path);
        // The window would refuse to show it, so it is not embedded either.
        DecodedPicture picture;
        // The JPEG is decoded only to check it; the raw file bytes, not the decoded picture, are
        // what get embedded.
        if (!decode_jpeg(background.data(), background.size(), picture, error))
            return fail(io, background_path + ": not a JPEG picture that can be shown (" + error + ")");
    }
    // The client size comes from the JSON's "client" pair, or from PackedModel's defaults of 960 x
    // 690 when the pair is absent.
    const auto bytes = encode_skeleton(model, packed.client_width, packed.client_height, background, system_random());
    if (!write_file(files[1], bytes, error))
        return fail(io, "cannot write " + files[1] + ": " + error + "; nothing was changed");
    return exit_ok;
}

// ---- run ----

void print_joints(const Model& model, long long n, std::ostream& out)
{
    std::string line = "{\"step\": " + std::to_string(n) + ", \"joints\": [";
    // Joints are numbered from 1 to joint_count; slot 0 is not printed.
    for (int j = 1; j <= model.joint_count; ++j) {
        const TJoint& joint = model.joints[static_cast<std::size_t>(j)];
        if (j > 1)
            line += ", ";
        // Appended piece by piece: GCC 12 at -O3 takes "[" + string for an
        // overlapping copy (a -Wrestrict false positive).
        line += '[';
        line += json_float(joint.x);
        line += ", ";
        line += json_float(joint.y);
        line += ']';
    }
    line += "]}\n";
    out << line;
}

// The arguments `run` and `render` share: FILE --steps N [--every K]
// [--out DIR] [--animation OUT.webp].
struct RunArgs {
    std::string path;
    long long steps = -1;
    long long every = 0;
    std::string out_dir;
    std::string animation;
};

// Returns false with an empty `error` for a plain usage error: an unknown option, a second path,
// or a missing path or --steps. The caller then prints the usage line. --steps takes
// 0..1,000,000,000 and --every takes 1..1,000,000,000. When with_out is false, --out and
// --animation fall into the "--" branch and are refused, as is an option given last with no value.
bool parse_run_args(const std::vector<std::string>& args, bool with_out, RunArgs& r, std::string& error)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--steps" || a == "--every") && i + 1 < args.size()) {
            long long& target = a == "--steps" ? r.steps : r.every;
            if (!parse_count(args[++i], a == "--steps" ? 0 : 1, 1'000'000'000, target)) {
                error = a + " needs a whole number" + (a == "--steps" ? "" : " of at least 1");
                return false;
            }
        } else if (with_out && a == "--out" && i + 1 < args.size()) {
            r.out_dir = args[++i];
        } else if (with_out && a == "--animation" && i + 1 < args.size()) {
            r.animation = args[++i];
        } else if (a.rfind("--", 0) == 0 || !r.path.empty()) {
            return false;
        } else {
            r.path = a;
        }
    }
    // `steps` starts at -1, so a missing --steps is caught here.
    return !r.path.empty() && r.steps >= 0;
}

// Execute, then `steps` steps in the walls of the stored client size with the
// tick count equal to the step's number; `after(n)` sees the model after
// step n (and after Execute as n = 0).
template <typename After>
void run_document(const SkeletonDocument& doc, Model& model, long long steps, After after)
{
    // The order matters: the document is applied, Execute runs, and the callback sees the pose at
    // n = 0 before any step.
    apply_document(doc, model);
    execute(model);
    after(0LL);
    const StepInput window = StepInput::for_client(doc.client_width, doc.client_height);
    for (long long n = 1; n <= steps; ++n) {
        StepInput in = window;
        // The cast cannot overflow, since parse_run_args caps `steps` at 1,000,000,000.
        in.tick = static_cast<std::int32_t>(n);
        step(model, in);
        after(n);
    }
}

int cmd_run(const std::vector<std::string>& args, Io& io)
{
    RunArgs r;
    std::string error;
    if (!parse_run_args(args, false, r, error))
        return fail(io, error.empty() ? "usage: zolt-sim run FILE.qdf --steps N [--every K]" : error);
    SkeletonDocument doc;
    int status = 0;
    if (!load_document(io, r.path, doc, status))
        return status;
    Model model;
    run_document(doc, model, r.steps, [&](long long n) {
        if (n > 0)
            copy_pose(model);
        // With steps 10 and every 4, steps 4, 8 and 10 are printed. With no --every only step 10
        // is printed, and with --steps 0 only step 0.
        if (n == r.steps || (n > 0 && r.every > 0 && n % r.every == 0))
            print_joints(model, n, io.out);
    });
    return exit_ok;
}

constexpr const char* render_usage = "render FILE.qdf --steps N --every K [--out DIR] [--animation OUT.webp]";

int cmd_render(const std::vector<std::string>& args, Io& io)
{
    RunArgs r;
    std::string error;
    // Besides the shared arguments, render needs --every and at least one of --out and
    // --animation.
    if (!parse_run_args(args, true, r, error) || r.every < 1 || (r.out_dir.empty() && r.animation.empty()))
        return fail(io, error.empty() ? "usage: zolt-sim " + std::string(render_usage) : error);
    SkeletonDocument doc;
    int status = 0;
    if (!load_document(io, r.path, doc, status))
        return status;
    AnimationPlan plan;
    // The animation is planned before anything is drawn, so a run too long to store fails without
    // doing the work.
    if (!r.animation.empty() && !plan_animation(doc.settings, r.steps, r.every, plan, error))
        return fail(io, error);
    FrameRenderer frames;
    if (!frames.start(doc, r.out_dir, error))
        return fail(io, r.path + ": " + error);
    AnimationWriter animation;
    if (!r.animation.empty() && !animation.start(doc.client_width, doc.client_height, error))
        return fail(io, r.path + ": " + error);
    bool written = true;
    Model model;
    run_document(doc, model, r.steps, [&](long long n) {
        // The frame condition matches the count in plan_animation. Once a write fails, `written`
        // stays false and the remaining steps still run, but nothing more is drawn. With --out,
        // frames.write draws the frame and saves it; otherwise draw only fills the image the
        // animation encodes.
        if (written && (n == r.steps || (n > 0 && n % r.every == 0))) {
            if (!r.out_dir.empty())
                written = frames.write(model, n, io.out);
            else
                frames.draw(model);
            if (written && !r.animation.empty())
                written = animation.add(frames.image(), plan.timestamp(n), error);
        }
    });
    if (!written)
        return fail(io, error.empty() ? "cannot write frames into " + r.out_dir : error);
    if (!r.animation.empty() && !animation.finish(plan.end_ms, r.animation, error))
        return fail(io, error);
    return exit_ok;
}

int cmd_pages(const std::vector<std::string>& args, Io& io)
{
    return run_pages(args, io.out, io.err);
}

// `usage` is the text after "zolt-sim " in the help lines; the handler receives the arguments
// after the command name.
struct Command {
    std::string_view name;
    std::string_view usage;
    int (*handler)(const std::vector<std::string>&, Io&);
};

// New subcommands go here.
constexpr Command commands[] = {
    {"info", "info FILE.qdf", cmd_info},
    {"pack", "pack MODEL.json OUT.qdf [--background PIC.jpg]", cmd_pack},
    {"run", "run FILE.qdf --steps N [--every K]", cmd_run},
    {"render", render_usage, cmd_render},
    {"thumbnail", "thumbnail IN.qdf OUT.png --size N",
     [](const std::vector<std::string>& args, Io& io) { return run_thumbnail(args, io.out, io.err); }},
    {"pages", "pages DIR [--count N] [--size S] [--width W] [--zoom resampling|bilinear] [--save-mode jpeg|bmp] [--max-pages N]", cmd_pages},
};

// The usage lines come from the `commands` table, so a new entry appears here without further
// changes.
void print_help(std::ostream& out)
{
    out << "zolt-sim: inspect, pack, run and render Quillwork skeleton files (*.qdf) without a window.\n\n"
           "usage:\n";
    for (const Command& c : commands)
        out << "  zolt-sim " << c.usage << '\n';
    out << "  zolt-sim --help | --version\n\n"
           "info prints the model as JSON; pack writes a skeleton file from that JSON (missing settings\n"
           "take New's defaults); run prints the joints after step N (and every K-th step); render draws\n"
           "every K-th frame (and the last) over the file's background, as PNG files into DIR, as one\n"
           "animated WebP picture, or both (the animation plays at the file's speed: a step lasts its\n"
           "timer interval, at least 1 ms); thumbnail draws the first frame fitted in N x N pixels; pages\n"
           "builds a picture folder's thumbnail pages anew and writes their cache files beside the pictures.\n\n"
           "Exit status: 0 on success, 2 for bad arguments or a file that cannot be read or written.\n";
}

// Used for no arguments and for an unknown command; writes to `err` and yields exit_usage.
int usage(Io& io)
{
    io.err << "usage:\n";
    for (const Command& c : commands)
        io.err << "  zolt-sim " << c.usage << '\n';
    return exit_usage;
}

const char* json_bool(bool b)
{
    return b ? "true" : "false";
}

}  // namespace

// Nine significant digits are enough to bring a float back exactly; for example 0.1f prints as
// 0.100000001. NaN and infinity become null, which model_from_json refuses as a coordinate.
std::string json_float(double v)
{
    if (!std::isfinite(v))
        return "null";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

std::string document_json(const SkeletonDocument& doc)
{
    const Settings& s = doc.settings;
    // The keys come in the same order as root_keys in the JSON reader. The background is reported
    // only as its byte count, which pack checks to be a number and then ignores.
    std::string j = "{\"client\": [" + std::to_string(doc.client_width) + ", " + std::to_string(doc.client_height) +
                    "], \"base_width\": " + std::to_string(s.base_width) +
                    ", \"gravity\": " + std::to_string(s.gravity) + ", \"resistance\": " + json_bool(s.resistance) +
                    ", \"friction\": " + json_bool(s.friction) + ", \"edge_bounce\": " + json_bool(s.edge_bounce) +
                    ", \"speed\": " + std::to_string(s.speed) + ", \"base_color\": " + std::to_string(s.base_color) +
                    ", \"bones\": [";
    // Bones and torques are stored from index 1, and the JSON arrays list them in that order
    // without the unused slot 0.
    for (int n = 1; n <= doc.bone_count; ++n) {
        const TBone& b = doc.bones[static_cast<std::size_t>(n)];
        if (n > 1)
            j += ", ";
        j += "{\"x1\": " + json_float(b.x[1]) + ", \"y1\": " + json_float(b.y[1]) + ", \"x2\": " + json_float(b.x[2]) +
             ", \"y2\": " + json_float(b.y[2]) + ", \"width\": " + std::to_string(b.width) +
             ", \"color\": " + std::to_string(b.color) + ", \"fixed1\": " + json_bool(b.fixed[1]) +
             ", \"fixed2\": " + json_bool(b.fixed[2]) + ", \"contact\": " + json_bool(b.contact) + "}";
    }
    j += "], \"torques\": [";
    for (int n = 1; n <= doc.torque_count; ++n) {
        const TTorque& t = doc.torques[static_cast<std::size_t>(n)];
        if (n > 1)
            j += ", ";
        j += "{\"bone1\": " + std::to_string(t.bone1) + ", \"end1\": " + std::to_string(t.end1) +
             ", \"bone2\": " + std::to_string(t.bone2) + ", \"end2\": " + std::to_string(t.end2) +
             ", \"level\": " + std::to_string(t.level) + "}";
    }
    j += "], \"background_bytes\": " + std::to_string(doc.background.size()) + "}";
    return j;
}

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Io io{out, err};
    if (args.empty())
        return usage(io);
    for (const Command& c : commands) {
        if (args[0] != c.name)
            continue;
        // Per-command help is given only when --help or -h is the single argument after the
        // command; with anything else alongside it, the argument goes to the handler.
        if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
            out << "usage: zolt-sim " << c.usage << '\n';
            return exit_ok;
        }
        return c.handler(std::vector<std::string>(args.begin() + 1, args.end()), io);
    }
    // Checked only after no command name matched.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        print_help(out);
        return exit_ok;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << "zolt-sim " << ZOLT_VERSION << '\n';
        return exit_ok;
    }
    io.err << "zolt-sim: unknown command \"" << args[0] << "\"\n";
    return usage(io);
}

}  // namespace zolt::cli
