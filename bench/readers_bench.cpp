// The decoding budget and the JSON reader against hostile but well-formed
// input. Each case reports whether the input was accepted; the time and the
// peak memory of the process (maxrss) are the figures to watch: about 2 s and
// 300 MB at most for a picture, linear time for JSON.
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli.h"
#include "documents/jpeg/jpeg_picture.h"
#include "jpeg_samples.h"
#include "scripted_jpeg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A w x h colour picture; `scans` 0 for baseline, 1 for libjpeg's simple
// progression, 2 for one scan per coefficient and component, each refined
// once (2 + 378 scans: the shape of a scan bomb).
Bytes make_jpeg(int w, int h, int scans)
{
    std::vector<jpeg_scan_info> script;
    if (scans == 2) {
        jpeg_scan_info dc{};
        dc.comps_in_scan = 3;
        dc.component_index[1] = 1;
        dc.component_index[2] = 2;
        dc.Al = 1;
        script.push_back(dc);
        dc.Ah = 1;
        dc.Al = 0;
        script.push_back(dc);
        for (int pass = 0; pass < 2; ++pass)
            for (int comp = 0; comp < 3; ++comp)
                for (int k = 1; k <= 63; ++k) {
                    jpeg_scan_info s{};
                    s.comps_in_scan = 1;
                    s.component_index[0] = comp;
                    s.Ss = s.Se = k;
                    s.Ah = pass;
                    s.Al = 1 - pass;
                    script.push_back(s);
                }
    }
    const auto sample = [](int x, int y, int k) { return k == 0 ? x * 7 + y : k == 1 ? y * 3 : (x ^ y) * 5; };
    return zolt::testing_support::scripted_jpeg(w, h, 3, sample, script, scans == 1);
}

Bytes with_frame_size(Bytes b, int w, int h)
{
    zolt::testing_support::set_frame_size(b, w, h);
    return b;
}

void decode(benchmark::State& state, const Bytes& bytes)
{
    bool ok = false;
    for (auto _ : state) {
        zolt::DecodedPicture d;
        std::string error;
        ok = zolt::decode_jpeg(bytes.data(), bytes.size(), d, error);
        benchmark::DoNotOptimize(d.rgb.data());
    }
    state.counters["accepted"] = ok;
    state.counters["file_bytes"] = double(bytes.size());
}

void BM_Jpeg50MpBaseline(benchmark::State& state)
{
    static const Bytes bytes = make_jpeg(8192, 6144, 0);
    decode(state, bytes);
}
void BM_Jpeg50MpProgressive(benchmark::State& state)
{
    static const Bytes bytes = make_jpeg(8192, 6144, 1);
    decode(state, bytes);
}
void BM_JpegScanBomb(benchmark::State& state)
{
    // Made per size: a static here would keep the first size's file for all.
    const Bytes bytes = make_jpeg(int(state.range(0)), int(state.range(0)), 2);
    decode(state, bytes);
}
void BM_JpegLyingHeader(benchmark::State& state)
{
    static const Bytes bytes = with_frame_size(make_jpeg(16, 16, 0), 7000, 7000);
    decode(state, bytes);
}

void read_json(benchmark::State& state, const std::string& text)
{
    bool ok = false;
    for (auto _ : state) {
        zolt::Model model;
        zolt::cli::PackedModel packed;
        std::string error;
        ok = zolt::cli::model_from_json(text, model, packed, error);
    }
    state.counters["accepted"] = ok;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

// 100k distinct keys: refused at the first unknown one, whatever follows.
void BM_JsonManyKeys(benchmark::State& state)
{
    std::string text = "{";
    for (int i = 0; i < 100000; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    text += "}";
    read_json(state, text);
}

// The largest model that is accepted (499 bones, 249 torques), padded with
// blanks to the 16 MiB that pack reads: the whole input must be scanned.
void BM_JsonLargestModelPadded(benchmark::State& state)
{
    std::string text = "{\"bones\": [";
    for (int i = 0; i < 499; ++i)
        text += std::string(i ? ", " : "") +
                "{\"x1\": 1.5, \"y1\": 2, \"x2\": 3, \"y2\": 4, \"width\": 5, \"color\": 6, \"fixed1\": true, "
                "\"fixed2\": false, \"contact\": true}";
    text += "], \"torques\": [";
    for (int i = 0; i < 249; ++i)
        text += std::string(i ? ", " : "") + "{\"bone1\": 1, \"end1\": 2, \"bone2\": 3, \"end2\": 1, \"level\": -5}";
    text += "]}";
    text += std::string((16u << 20) - text.size(), ' ');
    read_json(state, text);
}

// 16 MiB of one array nested in itself: refused at the second bracket.
void BM_JsonDeepNesting(benchmark::State& state)
{
    read_json(state, "{\"bones\": " + std::string(16u << 20, '[') + "}");
}

}  // namespace

BENCHMARK(BM_Jpeg50MpBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Jpeg50MpProgressive)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_JpegScanBomb)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_JpegLyingHeader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonManyKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonLargestModelPadded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonDeepNesting)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
