// Choosing the LODs of 10,000 groups for one camera against a plain loop
// computing only their relative distances; the ratio of the times is
// printed at the end.
#include "Runtime/Graphics/LOD/LODGroupManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
// Builds one shared manager holding a grid of LOD groups, then times a full LOD selection against
// a bare distance computation over the same groups and camera. Both benchmarks take their data
// from LODBenchManager and LODBenchCamera, so only the per-group work differs. The reporter keeps
// the time of each benchmark by name, and main divides the two after the run.
constexpr uint32_t kLODBenchGroups = 10000;

// Built on the first call and kept for the rest of the process. Both benchmarks call it ahead of
// their timed loop, so the setup cost is not measured.
LODGroupManager& LODBenchManager()
{
    static LODGroupManager* s_Manager = nullptr;
    static std::vector<LODGroup> s_Groups(kLODBenchGroups);
    if (s_Manager != nullptr)
        return *s_Manager;
    s_Manager = new LODGroupManager(kMemRenderer);
    for (uint32_t i = 0; i < kLODBenchGroups; ++i)
    {
        LODGroup& g = s_Groups[i];
        // Indices 0, 3, 6 and so on cross-fade, which makes 3,334 of the 10,000 groups take that
        // style.
        g.fadeStyle = i % 3 == 0 ? kLODFadeCrossFade : kLODFadeOff;
        // Levels go in from the largest screen height to the smallest.
        for (float h : {0.6f, 0.3f, 0.1f, 0.02f})
        {
            LODGroupLevel level;
            level.screenRelativeHeight = h;
            level.fadeTransitionWidth = 0.2f;
            g.lods.push_back(level);
        }
        s_Manager->GetGroups().push_back(LODGroupData());
        // The entry is appended before its index is used. Indices start at 1, which is why
        // BM_PlainDistances also starts there.
        g.lodGroupIndex = i + 1;
        // Lays the groups on a 100 x 100 grid with a spacing of 2: i = 250 lands at x = 100, z =
        // 4. The last argument below cycles through 1.0 to 4.0 in steps of 0.5.
        const Vector3f p(float(i % 100) * 2.0f, 0.0f, float(i / 100) * 2.0f);
        s_Manager->UpdateGroupParameters(g.lodGroupIndex, g, p, 1.0f + float(i % 7) * 0.5f);
    }
    return *s_Manager;
}

LODParameters LODBenchCamera()
{
    LODParameters p;
    p.cameraPosition = Vector3f(100, 5, -20);
    p.fieldOfView = 60.0f;
    return p;
}

void BM_ComputeLODs(benchmark::State& state)
{
    LODGroupManager& manager = LODBenchManager();
    // The state is sized from the manager's group list, so the manager has to be filled first. It
    // is reused across iterations, so later ones start from what the previous one left.
    LODCameraState camera(kMemRenderer, 1, manager.GetGroups().size());
    const LODParameters parameters = LODBenchCamera();
    for (auto _ : state)
    {
        manager.ComputeLODs(camera, parameters, 0.016f);
        benchmark::DoNotOptimize(camera.lodMasks.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLODBenchGroups);
}

void BM_PlainDistances(benchmark::State& state)
{
    LODGroupManager& manager = LODBenchManager();
    const dynamic_array<LODGroupData>& groups = manager.GetGroups();
    const LODParameters parameters = LODBenchCamera();
    // Allocated outside the timed loop; slot 0 is not written and stays 0.
    std::vector<float> distances(groups.size());
    for (auto _ : state)
    {
        // Dividing by 360 and multiplying by pi gives half the field of view in radians. For 60
        // degrees that is tan(30 degrees), about 0.577, so the scale is about 1.155 before the
        // bias divides it.
        const float scale = 2.0f * std::tan(parameters.fieldOfView / 360.0f * 3.1415927f) / manager.GetLODBias();
        for (size_t g = 1; g < groups.size(); ++g)
            distances[g] = scale * Magnitude(groups[g].worldReferencePoint - parameters.cameraPosition);
        benchmark::DoNotOptimize(distances.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLODBenchGroups);
}

BENCHMARK(BM_ComputeLODs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainDistances)->Unit(benchmark::kMicrosecond);

// Adjusted real time is per iteration in the benchmark's own unit. Both are registered in
// microseconds, so the units cancel in the ratio.
class LODRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    LODRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark that was filtered out reads as 0 and suppresses the line. Above 1 means choosing
    // LODs takes longer than the distances alone.
    const double ours = reporter.times["BM_ComputeLODs"], peer = reporter.times["BM_PlainDistances"];
    if (ours > 0 && peer > 0)
        std::printf("BM_ComputeLODs / BM_PlainDistances time: %.3f\n", ours / peer);
    return 0;
}
