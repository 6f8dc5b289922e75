// Crack and edge welding of the octree mesh store on a tessellated sphere of radius 10 cut into
// six patches: the faces of a cube, each a grid projected onto the sphere with its own points.
// - Duplicated seams: every patch an n x n grid turned by its own tiny rotation, so that the
//   copies of a seam point stand 1e-5 to 2e-4 apart (JotWeld/Edge, JotWeld/CrackDuplicated).
// - Mismatched seams: the patches of the x, y and z faces are n, n + 1 and n + 2 grids, so that
//   along every seam the points of one side face the edges of the other (JotWeld/Crack, with a
//   weld tolerance of 0.01 that bridges the bulge of the coarsest seam chords).
// Sizes from 10k to 1M triangles (the argument is n; about 12 n^2 triangles). Counters:
// triangles per second through the weld, the edges open before and after it (and those used by
// more than two triangles after it), and the process's peak resident size once the mesh was
// built and after the weld. Run one size per process (--benchmark_filter=JotWeld/Crack/290/) for
// a peak that belongs to that size alone; the mesh is built outside the timed section.
#include "jot/jot.h"
#include "jot/jot_weld.h"
#include "jpg/jpg_block.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <math.h>
#include <unordered_map>

namespace {

struct SphereStore {
    jotOctree* octree = jotOctreeCreate();
    jotObject* object = jotObjectAlloc();
    jotMesh* mesh;
    int triangles = 0;
    SphereStore() {
        jotObjectLink(octree, object);
        mesh = jotMeshFind(jotGroupGet(object, 0.0f, -1.0f, nullptr), nullptr, 0);
    }
    ~SphereStore() {
        while (octree->objects)
            jotObjectDelete(octree->objects);
        jotCellFree(octree, octree->root);
        jpgBlockFree(octree, JOT_CLASS(jotOctree));
    }
};

// Rotation by `angle` about the unit axis, applied to p.
void weld_bench_rotate(double p[3], const double axis[3], double angle) {
    double c = cos(angle), s = sin(angle);
    double d = axis[0] * p[0] + axis[1] * p[1] + axis[2] * p[2];
    double x[3] = {axis[1] * p[2] - axis[2] * p[1], axis[2] * p[0] - axis[0] * p[2],
                   axis[0] * p[1] - axis[1] * p[0]};
    for (int i = 0; i < 3; ++i)
        p[i] = p[i] * c + x[i] * s + axis[i] * d * (1 - c);
}

void weld_bench_sphere(SphereStore& s, int n0, bool mismatched) {
    const double radius = 10;
    const double axis_len = sqrt(1 + 4 + 9.0);
    const double axis[3] = {1 / axis_len, 2 / axis_len, 3 / axis_len};
    std::vector<jotVertex*> grid;
    for (int f = 0; f < 6; ++f) {
        int n = mismatched ? n0 + f / 2 : n0;
        grid.resize((size_t)(n + 1) * (n + 1));
        int a = f / 2, b = (a + 1) % 3, c = (a + 2) % 3;
        double side = f % 2 ? 1.0 : -1.0;
        double angle = mismatched ? 0.0 : 2e-6 * (f + 1);
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                double p[3];
                p[a] = side;
                p[b] = -1 + 2.0 * i / n;
                p[c] = -1 + 2.0 * j / n;
                double len = sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                for (double& x : p)
                    x *= radius / len;
                weld_bench_rotate(p, axis, angle);
                float q[3] = {(float)p[0], (float)p[1], (float)p[2]};
                grid[(size_t)i * (n + 1) + j] =
                    jotVertexInsert(s.octree, 0, q, nullptr, nullptr, nullptr);
            }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                jotVertex* p00 = grid[(size_t)i * (n + 1) + j];
                jotVertex* p10 = grid[(size_t)(i + 1) * (n + 1) + j];
                jotVertex* p11 = grid[(size_t)(i + 1) * (n + 1) + j + 1];
                jotVertex* p01 = grid[(size_t)i * (n + 1) + j + 1];
                if (side > 0) {
                    s.triangles += jotTriangleAdd(s.octree, s.mesh, p00, p10, p11) != nullptr;
                    s.triangles += jotTriangleAdd(s.octree, s.mesh, p00, p11, p01) != nullptr;
                } else {
                    s.triangles += jotTriangleAdd(s.octree, s.mesh, p00, p11, p10) != nullptr;
                    s.triangles += jotTriangleAdd(s.octree, s.mesh, p00, p01, p11) != nullptr;
                }
            }
    }
}

// Edges used by one triangle only, and through `crowded` those used by more than two.
long weld_bench_open_edges(const SphereStore& s, long* crowded = nullptr) {
    struct PairHash {
        size_t operator()(const std::pair<const void*, const void*>& p) const {
            return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
        }
    };
    std::unordered_map<std::pair<const void*, const void*>, int, PairHash> uses;
    for (jotTriangle* t = s.mesh->triangles; t; t = t->next)
        for (int e = 0; e < 3; ++e) {
            const void* a = t->v[e]->point;
            const void* b = t->v[(e + 1) % 3]->point;
            uses[{a < b ? a : b, a < b ? b : a}]++;
        }
    long open = 0;
    if (crowded)
        *crowded = 0;
    for (auto& [edge, n] : uses) {
        open += n == 1;
        if (crowded)
            *crowded += n > 2;
    }
    return open;
}

double weld_bench_peak_rss_mb() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

void weld_bench_run(benchmark::State& state, int (*weld)(jotOctree*, float), bool mismatched) {
    int n = (int)state.range(0);
    long triangles = 0, open_before = 0, open_after = 0, crowded_after = 0, welds = 0;
    double rss_built = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* s = new SphereStore;
        weld_bench_sphere(*s, n, mismatched);
        triangles = s->triangles;
        open_before = weld_bench_open_edges(*s);
        rss_built = weld_bench_peak_rss_mb();
        state.ResumeTiming();
        welds = weld(s->octree, JOT_ALL_GROUPS);
        state.PauseTiming();
        open_after = weld_bench_open_edges(*s, &crowded_after);
        delete s;
        state.ResumeTiming();
    }
    state.counters["triangles"] = (double)triangles;
    state.counters["tri_per_s"] =
        benchmark::Counter((double)triangles * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["welds"] = (double)welds;
    state.counters["open_before"] = (double)open_before;
    state.counters["open_after"] = (double)open_after;
    state.counters["over2_after"] = (double)crowded_after;
    state.counters["peak_rss_MB"] = weld_bench_peak_rss_mb();
    // The peak once the mesh was built, before the weld ran: the weld's own share is the rest.
    state.counters["built_rss_MB"] = rss_built;
}

void BM_JotCrackWeld(benchmark::State& state) {
    jotSetWeldOptions(0.01f, -1.0f, 0.9659f, 0.7071f);
    weld_bench_run(state, jotGroupWeldTriangles, true);
    jotSetWeldOptions(0.001f, 0.0001f, 0.9659f, 0.7071f);
}
void BM_JotCrackWeldDuplicated(benchmark::State& state) {
    weld_bench_run(state, jotGroupWeldTriangles, false);
}
void BM_JotEdgeWeld(benchmark::State& state) {
    weld_bench_run(state, jotGroupEdgeWeldTriangles, false);
}

// n = 29, 58, 91, 163, 290: about 10k, 40k, 100k, 320k and 1M triangles.
void weld_bench_sizes(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    for (int n : {29, 58, 91, 163, 290})
        b->Arg(n);
}

} // namespace

BENCHMARK(BM_JotCrackWeld)->Name("JotWeld/Crack")->Apply(weld_bench_sizes)->Iterations(1);
BENCHMARK(BM_JotCrackWeldDuplicated)
    ->Name("JotWeld/CrackDuplicated")
    ->Apply(weld_bench_sizes)
    ->Iterations(1);
BENCHMARK(BM_JotEdgeWeld)->Name("JotWeld/Edge")->Apply(weld_bench_sizes)->Iterations(1);
