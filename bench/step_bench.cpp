// The step against the plain reference loops: speed, ratio, and a bit-for-bit
// comparison after 1000 steps from the warmed-up scenes.
#include "scenes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace zolt;
using namespace zolt::bench;

Model warmed(const SceneSpec& spec)
{
    Model m = make_scene(spec);
    for (int n = 1; n <= spec.warmup_steps; ++n)
        plain_step(m, input_for(spec, n));
    return m;
}

template <void (*Step)(Model&, const StepInput&)>
void run_steps(benchmark::State& state, const SceneSpec& spec)
{
    // Both steps are timed over the same stretch of the run: the 1000 steps
    // after warm-up, started again from the warm snapshot.
    const Model start = warmed(spec);
    Model m = start;
    std::int32_t tick = spec.warmup_steps;
    for (auto _ : state) {
        if (tick == spec.warmup_steps + 1000) {
            state.PauseTiming();
            m = start;
            tick = spec.warmup_steps;
            state.ResumeTiming();
        }
        Step(m, input_for(spec, ++tick));
        benchmark::DoNotOptimize(m.joints[1].x);
    }
    state.counters["steps_per_cpu_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

bool same_bits(const void* a, const void* b, std::size_t n)
{
    return std::memcmp(a, b, n) == 0;
}

// Joints, bone lengths and the contact memory after 1000 more steps.
bool identical_after(const SceneSpec& spec, int steps)
{
    const Model start = warmed(spec);
    Model fast = start;
    Model plain = start;
    for (int n = 1; n <= steps; ++n) {
        const StepInput in = input_for(spec, spec.warmup_steps + n);
        step(fast, in);
        plain_step(plain, in);
    }
    bool same = fast.joint_count == plain.joint_count;
    for (int j = 1; j <= fast.joint_count; ++j)
        same = same && same_bits(&fast.joints[j], &plain.joints[j], sizeof(TJoint));
    for (int b = 1; b <= fast.bone_count; ++b)
        same = same && same_bits(&fast.bones[b].len, &plain.bones[b].len, sizeof(float));
    const ContactMemory& cf = *fast.contact_memory;
    const ContactMemory& cp = *plain.contact_memory;
    for (int i = 1; i <= fast.bone_count && same; ++i)
        for (int m = 1; m <= fast.bone_count; ++m)
            for (int k = 1; k <= 2; ++k)
                same = same && cf.side_memo(i, m, k) == cp.side_memo(i, m, k) &&
                       (cf.side_memo(i, m, k) == 2 || cf.side_time(i, m, k) == cp.side_time(i, m, k));
    return same;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            seconds_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    double time(const std::string& name) const
    {
        const auto it = seconds_.find(name);
        return it == seconds_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv)
{
    for (const SceneSpec& spec : scenes) {
        benchmark::RegisterBenchmark((std::string("step/") + spec.name).c_str(),
                                     [&spec](benchmark::State& s) { run_steps<step>(s, spec); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("plain_reference/") + spec.name).c_str(),
                                     [&spec](benchmark::State& s) { run_steps<plain_step>(s, spec); })
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-32s %14s %14s %8s %s\n", "scene", "steps/s", "plain steps/s", "ratio", "identical after 1000 steps");
    for (const SceneSpec& spec : scenes) {
        const double fast = reporter.time(std::string("step/") + spec.name);
        const double plain = reporter.time(std::string("plain_reference/") + spec.name);
        if (fast <= 0 || plain <= 0)
            continue;
        std::printf("%-32s %14.0f %14.0f %8.2f %s\n", spec.name, 1e6 / fast, 1e6 / plain, plain / fast,
                    identical_after(spec, 1000) ? "yes" : "NO");
    }
    benchmark::Shutdown();
    return 0;
}
