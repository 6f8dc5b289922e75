// Line and arc entity evaluation through eval_section_entity (point, first and second
// derivatives), as the intersection and tessellation loops call it: nanoseconds per call.
#include <sectools/ent_eval.h>

#include <benchmark/benchmark.h>

namespace {

void run(benchmark::State& state, const sec_entity* e) {
    double p[3], d1[3], d2[3];
    int i = 0;
    for (auto _ : state) {
        double t = (i++ % 997) / 996.0;
        benchmark::DoNotOptimize(eval_section_entity(e, t, p, d1, d2));
        benchmark::ClobberMemory();
    }
}

void BM_EvalLineEntity(benchmark::State& state) {
    sec_line l{};
    l.type = SEC_ENT_LINE;
    l.flip = state.range(0) ? -1 : 1;
    l.end2[0] = 3, l.end2[1] = 4, l.end2[2] = 5;
    run(state, reinterpret_cast<const sec_entity*>(&l));
}
BENCHMARK(BM_EvalLineEntity)->Arg(0)->Arg(1);

void BM_EvalArcEntity(benchmark::State& state) {
    sec_arc a{};
    a.type = SEC_ENT_ARC;
    a.flip = state.range(0) ? -1 : 1;
    a.radius = 2.5, a.t0 = 0.3, a.t1 = 2.9;
    run(state, reinterpret_cast<const sec_entity*>(&a));
}
BENCHMARK(BM_EvalArcEntity)->Arg(0)->Arg(1);

} // namespace
