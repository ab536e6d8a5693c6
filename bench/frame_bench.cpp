// Cost of one run frame as the window presents it, without the final blit to
// the screen: copy the composition, draw every bone from the joints, stamp
// the pointer. A frame is presented at most every 10 ms, so it should stay
// well under 2 ms.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>

#include "render/scene.h"
#include "resources/bitmap_resources.h"
#include "sim/run_control.h"

namespace {

using namespace zolt;

constexpr int W = 1920;
constexpr int H = 1080;

// 499 bones of width 5 in a loose web over the whole area.
void fill_model(Model& m, std::uint32_t colour)
{
    m.bone_count = max_bones;
    for (int i = 1; i <= max_bones; ++i) {
        TBone& b = m.bones[std::size_t(i)];
        const float cx = float(40 + (i * 97) % (W - 80));
        const float cy = float(40 + (i * 53) % (H - 80));
        const float a = float(i) * 0.37f;
        b.x[1] = cx;
        b.y[1] = cy;
        b.x[2] = cx + 60.0f * std::cos(a);
        b.y[2] = cy + 60.0f * std::sin(a);
        b.width = 5;
        b.color = colour;
    }
    execute(m);
}

void BM_RunFrame(benchmark::State& state)
{
    static Model model;
    fill_model(model, 0xFFFFFF);
    TDirectDrawSurface display, composition;
    display.SetSize(W, H);
    composition.SetSize(W, H);
    composition.Fill(0x604020);
    const QImage mask = load_bitmap_resource("csr2").convertToFormat(QImage::Format_RGB32);
    const QImage image = load_bitmap_resource("csr1").convertToFormat(QImage::Format_RGB32);
    const QRect source(0, 0, 20, 20);
    for (auto _ : state) {
        paint_run_frame(display, composition, model);
        stamp_pointer(display.Canvas(), &mask, &image, source, QPoint(W / 2, H / 2));
        display.Canvas().Release();
        benchmark::DoNotOptimize(display.image().constBits());
    }
}
BENCHMARK(BM_RunFrame)->Unit(benchmark::kMillisecond);

// The parts alone, to see where a frame's time goes.
void BM_CompositionCopy(benchmark::State& state)
{
    TDirectDrawSurface display, composition;
    display.SetSize(W, H);
    composition.SetSize(W, H);
    for (auto _ : state) {
        display.Draw(0, 0, composition);
        benchmark::DoNotOptimize(display.image().constBits());
    }
}
BENCHMARK(BM_CompositionCopy)->Unit(benchmark::kMillisecond);

void BM_BonesOnly(benchmark::State& state)
{
    static Model model;
    fill_model(model, 0xFFFFFF);
    TDirectDrawSurface display;
    display.SetSize(W, H);
    for (auto _ : state) {
        TDirectDrawSurfaceCanvas& canvas = display.Canvas();
        for (int i = 1; i <= model.bone_count; ++i) {
            set_bone_pen(canvas, model.bones[std::size_t(i)].color, model.bones[std::size_t(i)].width);
            draw_bone_line(canvas, model.bones[std::size_t(i)]);
        }
        canvas.Release();
        benchmark::DoNotOptimize(display.image().constBits());
    }
}
BENCHMARK(BM_BonesOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
