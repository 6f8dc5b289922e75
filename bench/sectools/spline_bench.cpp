// Spline entity evaluation (point, first and second derivatives) as the intersection and
// tessellation loops call it: nanoseconds per call against the number of points (the piece
// search is logarithmic). The allocation-free evaluation is proven by the spline tests.
#include <qb/mem.h>
#include <qb/xar.h>
#include <sectools/spline.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A record of `code` with n points on a helix at uneven parameters, made as the entity allocator
// makes it.
template <class R>
R* helix_spline(int32_t code, void (*init)(sec_entity*), int32_t n) {
    auto* s = static_cast<R*>(getmem(sizeof(R)));
    s->type = code;
    s->flip = 1;
    init(reinterpret_cast<sec_entity*>(s));
    xar_resize(&s->i_pnts, n);
    xar_resize(&s->tangts, n);
    xar_resize(&s->params, n);
    double u = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        s->params[i] = u;
        s->i_pnts[i][0] = std::cos(u), s->i_pnts[i][1] = std::sin(u), s->i_pnts[i][2] = 0.1 * u;
        s->tangts[i][0] = -std::sin(u), s->tangts[i][1] = std::cos(u), s->tangts[i][2] = 0.1;
        u += 0.2 + 0.1 * (i % 3);
    }
    return s;
}

sec_entity* ent(void* r) {
    return static_cast<sec_entity*>(r);
}

// Parameters spread over the curve so that the piece search does real work.
template <class F>
void run(benchmark::State& state, F eval) {
    double p[3], d1[3], d2[3];
    int i = 0;
    for (auto _ : state) {
        double x = (i++ % 997) / 996.0;
        benchmark::DoNotOptimize(eval(x, p, d1, d2));
        benchmark::ClobberMemory();
    }
}

void BM_EvalSplineEnt(benchmark::State& state) {
    auto* s =
        helix_spline<sec_spline>(SEC_ENT_SPLINE, init_spline, static_cast<int32_t>(state.range(0)));
    run(state, [&](double x, double* p, double* d1, double* d2) {
        return eval_spline_ent(ent(s), x, 1, p, d1, d2, nullptr);
    });
    release_spline(ent(s));
}
BENCHMARK(BM_EvalSplineEnt)->Arg(4)->Arg(64)->Arg(4096);

void BM_EvalSplineW2der(benchmark::State& state) {
    auto* s = helix_spline<sec_spline2nd>(SEC_ENT_SPLINE2ND, init_spline_w_2der,
                                          static_cast<int32_t>(state.range(0)));
    const double a[3] = {-1.0, 0.0, 0.0};
    set_spline_2der(ent(s), a, 1);
    set_spline_2der(ent(s), a, 0);
    run(state, [&](double x, double* p, double* d1, double* d2) {
        return eval_spline_w_2der(ent(s), x, 1, p, d1, d2, nullptr);
    });
    release_spline_w_2der(ent(s));
}
BENCHMARK(BM_EvalSplineW2der)->Arg(4)->Arg(64);

void BM_EvalCylSpline(benchmark::State& state) {
    auto* s = helix_spline<sec_cyl_spline>(SEC_ENT_CYL_SPLINE, init_cyl_spline,
                                           static_cast<int32_t>(state.range(0)));
    run(state, [&](double x, double* p, double* d1, double* d2) {
        return eval_cyl_spline_std(ent(s), x, 1, p, d1, d2);
    });
    clean_cyl_spline(ent(s));
    rlsmem(s);
}
BENCHMARK(BM_EvalCylSpline)->Arg(64);

} // namespace
