// Mesh reduction and strip building in the octree mesh store, on wavy grids of about 10k to 1M
// triangles: triangles per second, the process's peak resident size after the run, and the time
// divided by n log2 n, which stays flat (or falls) when the time grows no worse than n log n.
//
//   quarnel_bench --benchmark_filter=JotMesh
#include "jot/jot.h"
#include "jot/jot_decimate.h"
#include "jot/jot_strip.h"

#include "jpg/jpg_block.h"
#include "jpg/jpg_output.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <math.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

// One object, one group and one plain mesh.
struct BenchStore {
    jotOctree* octree = jotOctreeCreate();
    jotObject* object = jotObjectAlloc();
    jotGroup* group;
    jotMesh* mesh;
    BenchStore() {
        jotObjectLink(octree, object);
        group = jotGroupGet(object, 0.0f, -1.0f, nullptr);
        mesh = jotMeshFind(group, nullptr, 0);
    }
    ~BenchStore() {
        while (octree->objects)
            jotObjectDelete(octree->objects);
        jotCellFree(octree, octree->root);
        jpgBlockFree(octree, JOT_CLASS(jotOctree));
    }
};

// n x n cells over the unit square (2 n^2 triangles) on the height field
// z = 0.02 sin(2 pi x) sin(2 pi y): gently curved, so that a part of its points lies within the
// decimation tolerance of its neighbours' plane and a part does not.
void wavy_grid(BenchStore& s, int n) {
    std::vector<jotVertex*> v((size_t)(n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            double x = (double)i / n, y = (double)j / n;
            float p[3] = {(float)x, (float)y,
                          (float)(0.02 * sin(2 * M_PI * x) * sin(2 * M_PI * y))};
            v[(size_t)j * (n + 1) + i] = jotVertexInsert(s.octree, 0, p, nullptr, nullptr, nullptr);
        }
    auto at = [&](int i, int j) { return v[(size_t)j * (n + 1) + i]; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            jotTriangleAdd(s.octree, s.mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1));
            jotTriangleAdd(s.octree, s.mesh, at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
}

double peak_rss_mb() {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0; // kilobytes on Linux
}

template <class Op>
void run_on_grid(benchmark::State& state, Op op) {
    const int n = (int)state.range(0);
    const double triangles = 2.0 * n * n;
    double seconds = 0;
    double left = 0;
    // The progress spinner stays off the benchmark's report.
    const int console = jpgOutputStateGet()->console;
    jpgOutputStateGet()->console = JPG_CONSOLE_NONE;
    for (auto _ : state) {
        BenchStore s;
        wavy_grid(s, n);
        auto t0 = std::chrono::steady_clock::now();
        op(s);
        auto t1 = std::chrono::steady_clock::now();
        double dt = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(dt);
        seconds += dt;
        left = jotGroupTriangleCount(s.octree, JOT_ALL_GROUPS);
    }
    jpgOutputStateGet()->console = console;
    const double iters = (double)state.iterations();
    state.counters["triangles"] = triangles;
    state.counters["kept_pct"] = 100.0 * left / triangles;
    state.counters["tri_per_s"] = triangles * iters / seconds;
    state.counters["peak_rss_MB"] = peak_rss_mb();
    state.counters["ns_per_nlogn"] = seconds / iters * 1e9 / (triangles * log2(triangles));
    state.counters["ns_per_n"] = seconds / iters * 1e9 / triangles;
}

void BM_JotMeshDecimate(benchmark::State& state) {
    jotSetDecimateOptions(0, 0, 0.001f, 0.001f, JOT_DECIMATE_DEFAULT_FEATURE);
    run_on_grid(state, [](BenchStore& s) { jotGroupDecimateTriangles(s.octree, JOT_ALL_GROUPS); });
    jotSetDecimateOptions(0, 0, 0, 0, JOT_DECIMATE_DEFAULT_FEATURE);
}

// The same wavy surface and the same total size, cut into tiles of about 10k triangles, each in a
// store of its own and decimated in turn. Every tile does the work of the 10k grid, and the tiles
// together as many operations per triangle as the whole grid does; what differs is that one
// tile's records stay within the caches while it is worked on. A time per n that stays at the
// 10k figure here while the whole grid's grows says the growth is the memory's, not the work's.
void BM_JotMeshDecimateTiles(benchmark::State& state) {
    constexpr int kTile = 71;
    const int tiles = (int)lround((double)state.range(0) / kTile);
    const double triangles = 2.0 * kTile * kTile * tiles * tiles;
    double seconds = 0;
    const int console = jpgOutputStateGet()->console;
    jpgOutputStateGet()->console = JPG_CONSOLE_NONE;
    jotSetDecimateOptions(0, 0, 0.001f, 0.001f, JOT_DECIMATE_DEFAULT_FEATURE);
    for (auto _ : state) {
        std::vector<std::unique_ptr<BenchStore>> stores;
        for (int i = 0; i < tiles * tiles; ++i) {
            stores.push_back(std::make_unique<BenchStore>());
            wavy_grid(*stores.back(), kTile);
        }
        auto t0 = std::chrono::steady_clock::now();
        for (auto& s : stores)
            jotGroupDecimateTriangles(s->octree, JOT_ALL_GROUPS);
        auto t1 = std::chrono::steady_clock::now();
        double dt = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(dt);
        seconds += dt;
    }
    jotSetDecimateOptions(0, 0, 0, 0, JOT_DECIMATE_DEFAULT_FEATURE);
    jpgOutputStateGet()->console = console;
    const double iters = (double)state.iterations();
    state.counters["triangles"] = triangles;
    state.counters["tri_per_s"] = triangles * iters / seconds;
    state.counters["peak_rss_MB"] = peak_rss_mb();
    state.counters["ns_per_nlogn"] = seconds / iters * 1e9 / (triangles * log2(triangles));
    state.counters["ns_per_n"] = seconds / iters * 1e9 / triangles;
}

void BM_JotMeshDecimateHalf(benchmark::State& state) {
    // Tolerances far below the grid's bend: the target count alone drives the removal.
    jotSetDecimateOptions(JOT_DECIMATE_TARGET, 50, 1e-7f, 1e-7f, JOT_DECIMATE_DEFAULT_FEATURE);
    run_on_grid(state, [](BenchStore& s) { jotGroupDecimateTriangles(s.octree, JOT_ALL_GROUPS); });
    jotSetDecimateOptions(0, 0, 0, 0, JOT_DECIMATE_DEFAULT_FEATURE);
}

void BM_JotMeshEdgeReduce(benchmark::State& state) {
    // A little above the cell size: the grid's axis edges qualify, its diagonals do not.
    const double cell = 1.0 / (double)state.range(0);
    jotSetEdgeReduceLength((float)(1.2 * cell));
    run_on_grid(state,
                [](BenchStore& s) { jotGroupEdgeReduceTriangles(s.octree, JOT_ALL_GROUPS); });
    jotSetEdgeReduceLength(0);
}

void BM_JotMeshStrips(benchmark::State& state) {
    run_on_grid(state, [](BenchStore& s) { jotGroupOptimise(s.octree, JOT_ALL_GROUPS); });
}

// Grid sizes: 2 n^2 triangles from about 10k to about 1M.
void grid_sizes(benchmark::internal::Benchmark* b) {
    for (int n : {71, 141, 283, 500, 707})
        b->Arg(n);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

} // namespace

BENCHMARK(BM_JotMeshDecimate)->Apply(grid_sizes);
BENCHMARK(BM_JotMeshDecimateTiles)->Apply(grid_sizes);
BENCHMARK(BM_JotMeshDecimateHalf)->Apply(grid_sizes);
BENCHMARK(BM_JotMeshEdgeReduce)->Apply(grid_sizes);
BENCHMARK(BM_JotMeshStrips)->Apply(grid_sizes);
