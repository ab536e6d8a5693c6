#include "render_frames.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <ostream>

#include "cli.h"
#include "documents/jpeg/jpeg_picture.h"
#include "render/scene.h"
#include "render/surface.h"
#include "sim/run_control.h"
#include "sim/step.h"

namespace zolt::cli {

namespace {

int fail(std::ostream& err, const std::string& message)
{
    err << "zolt-sim: " << message << '\n';
    return exit_usage;
}

bool parse_count(const std::string& text, long long low, long long& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc{} && ptr == end && value >= low && value <= 1'000'000'000;
}

}  // namespace

int cmd_render_args(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const char* usage = "usage: zolt-sim render FILE.qdf --steps N --every K --out DIR";
    std::string path, dir;
    long long steps = -1, every = -1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--steps" || a == "--every") && i + 1 < args.size()) {
            long long& target = a == "--steps" ? steps : every;
            if (!parse_count(args[++i], a == "--steps" ? 0 : 1, target))
                return fail(err, a + " needs a whole number" + (a == "--steps" ? "" : " of at least 1"));
        } else if (a == "--out" && i + 1 < args.size()) {
            dir = args[++i];
        } else if (a.rfind("--", 0) == 0 || !path.empty()) {
            return fail(err, usage);
        } else {
            path = a;
        }
    }
    if (path.empty() || dir.empty() || steps < 0 || every < 1)
        return fail(err, usage);

    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!read_file_bytes(path, bytes, error, 256u << 20))
        return fail(err, "cannot read " + path);
    DecodeResult decoded = decode_skeleton(bytes);
    if (!decoded.ok())
        return fail(err, path + ": " + describe(decoded.error));
    const SkeletonDocument& doc = decoded.document;
    if (doc.client_width < 1 || doc.client_height < 1 || doc.client_width > 16384 || doc.client_height > 16384)
        return fail(err, path + ": client size out of range");
    if (!QDir().mkpath(QString::fromStdString(dir)))
        return fail(err, "cannot create " + dir);

    // The window's surfaces: background, composition stretched to the client
    // area, display.
    TDirectDrawSurface background, composition, display;
    background.SetSize(1, 1);
    background.Fill(0);
    if (!doc.background.empty()) {
        DecodedPicture picture;
        if (!decode_jpeg(doc.background.data(), doc.background.size(), picture, error))
            return fail(err, path + ": background picture cannot be decoded");
        background.LoadFromPicture(picture);
    }
    composition.SetSize(doc.client_width, doc.client_height);
    display.SetSize(doc.client_width, doc.client_height);
    composition.StretchDraw(QRect(0, 0, doc.client_width, doc.client_height), background);

    Model model;
    apply_document(doc, model);
    execute(model);
    const StepInput window = StepInput::for_client(doc.client_width, doc.client_height);
    auto write_frame = [&](long long n) {
        paint_run_frame(display, composition, model);
        display.Canvas().Release();
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06lld.png", n);
        const std::string file = dir + "/" + name;
        if (!display.image().save(QString::fromStdString(file), "PNG"))
            return false;
        out << "{\"step\": " << n << ", \"frame\": \"" << name << "\"}\n";
        return true;
    };
    if (steps == 0 && !write_frame(0))
        return fail(err, "cannot write frames into " + dir);
    for (long long n = 1; n <= steps; ++n) {
        StepInput in = window;
        in.tick = static_cast<std::int32_t>(n);
        step(model, in);
        if ((n % every == 0 || n == steps) && !write_frame(n))
            return fail(err, "cannot write frames into " + dir);
    }
    return exit_ok;
}

}  // namespace zolt::cli
