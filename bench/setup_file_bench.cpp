// Enumerating the items of a setup file the way the installer does (index
// 0, 1, 2... until nothing comes back), from reading and decoding the text
// to the last value. The files that hurt: many items with long values, in
// Shift-JIS so that the text has to be decoded, and a malformed line that
// every lookup reports.
#include "profile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace rigup;

// n Item lines filling about 3.4 MB (as the slow reports had: 1.7 KB lines
// for 2,000 items), cut into 127-byte reads; each name holds ソ (83 5C).
std::string LargeSetupFile(int n)
{
    const std::size_t line = 3'400'000 / static_cast<std::size_t>(n);
    std::string text = "[Program]\r\nTitle=Zolt\r\n[Install]\r\nFolder=Zolt\r\n[Startmenu]\r\nItemBroken\r\n";
    for (int i = 0; i < n; ++i) {
        std::string item = "Item=\x83\x5C";
        item += std::to_string(i);
        item += ',';
        item.append(line > 20 ? line - 20 : 1, 'x');
        item += ".exe\r\n";
        text += item;
    }
    return text;
}

void BM_EnumerateItems(benchmark::State& state)
{
    const std::string bytes = LargeSetupFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ProfileIndex index(DecodeSetupText(bytes));
        std::size_t found = 0;
        for (std::size_t i = 0;; ++i) {
            const ProfileItemList& list = index.Items("Startmenu", "Item");
            if (i >= list.values.size() || list.values[i].empty())
                break;
            ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_EnumerateItems)->Arg(2000)->Arg(4000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
