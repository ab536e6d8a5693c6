// The step against the plain reference loops: speed of both in the same run
// (the fastest of three rounds each), their ratio, a bit-for-bit comparison
// after 1000 steps from the warmed-up scenes, and the heap allocations the
// step makes once warm (counted by the replaced global operator new below).
#include "scenes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {
// Every allocation of the program passes here; single-threaded counting.
std::size_t allocations = 0;
}  // namespace

void* operator new(std::size_t n)
{
    ++allocations;
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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

struct Check {
    bool identical = true;
    double allocations_per_step = 0;  // after the step's first few on this scene
    int allocating_steps = 0;
};

constexpr int steps_to_warm = 10;

// Joints, bone lengths and the contact memory after `steps` more steps, and
// what the step allocated on the way.
Check check_after(const SceneSpec& spec, int steps)
{
    const Model start = warmed(spec);
    Model fast = start;
    Model plain = start;
    Check check;
    std::size_t counted = 0;
    for (int n = 1; n <= steps; ++n) {
        const StepInput in = input_for(spec, spec.warmup_steps + n);
        const std::size_t before = allocations;
        step(fast, in);
        if (n > steps_to_warm) {
            counted += allocations - before;
            check.allocating_steps += allocations != before;
        }
        plain_step(plain, in);
    }
    check.allocations_per_step = static_cast<double>(counted) / (steps - steps_to_warm);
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
    check.identical = same;
    return check;
}

// Keeps the fastest repetition of each benchmark: on a shared machine a
// neighbour only ever adds time, so the minimum is the steadiest measure of
// the code, and fast and plain are measured alike.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration)
                continue;
            const std::string name = r.run_name.str();
            const double t = r.GetAdjustedCPUTime();
            const auto it = seconds_.find(name);
            seconds_[name] = it == seconds_.end() ? t : std::min(it->second, t);
        }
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
    // Fast and plain take turns, three times each, so that a slow spell of
    // the machine falls on both.
    for (int round = 0; round < 3; ++round) {
        for (const SceneSpec& spec : scenes) {
            benchmark::RegisterBenchmark((std::string("step/") + spec.name).c_str(),
                                         [&spec](benchmark::State& s) { run_steps<step>(s, spec); })
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((std::string("plain_reference/") + spec.name).c_str(),
                                         [&spec](benchmark::State& s) { run_steps<plain_step>(s, spec); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-32s %10s %10s %7s %10s %12s %s\n", "scene", "steps/s", "plain", "ratio", "identical",
                "allocs/step", "steps allocating (of 990)");
    for (const SceneSpec& spec : scenes) {
        const double fast = reporter.time(std::string("step/") + spec.name);
        const double plain = reporter.time(std::string("plain_reference/") + spec.name);
        if (fast <= 0 || plain <= 0)
            continue;
        const Check check = check_after(spec, 1000);
        std::printf("%-32s %10.0f %10.0f %7.2f %10s %12.3f %d\n", spec.name, 1e6 / fast, 1e6 / plain, plain / fast,
                    check.identical ? "yes" : "NO", check.allocations_per_step, check.allocating_steps);
    }
    benchmark::Shutdown();
    return 0;
}
