// The cost of a journaled call: the same operations called on the implementation directly (no
// proxies), through their journal proxies while the journal does not record (started and
// paused), and through recording proxies writing to a stream that discards the text; with the
// heap allocations counted per call. The last benchmark writes records of 1 to 16 arguments:
// the allocations per call stay the same whatever the number of arguments.
#define QB_TEST_ALLOC_WINDOW_ONLY
#include <qb_test/alloc_counter.h>
#undef QB_TEST_ALLOC_WINDOW_ONLY

#include "writer_objects.h"

#include <qb/KByteBuffer.h>
#include <qb/kfactories.h>

#include <benchmark/benchmark.h>

namespace {

using namespace wtest;

// A client stream that takes every write and keeps nothing.
class DiscardStream : public KCStream {
public:
    void Read(xrchandle<KByteBuffer> buffer, int32_t) override { buffer->SetCount(0); }
    unsigned char Write(xrchandle<KByteBuffer>) override { return 1; }
    int32_t GetPos() override { return 0; }
    unsigned char SetPos(int32_t) override { return 0; }
    unsigned char DoClose() override { return 1; }
};

void report_allocations(benchmark::State& state, long allocations) {
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

// The journal mode of one benchmark: none (the implementation is called), paused or recording.
enum class mode { plain, paused, recording };

class JournalMode {
public:
    explicit JournalMode(mode m) : mode_(m) {
        if (m == mode::plain)
            return;
        kkJournal::Start(xrchandle<KCStream>(new DiscardStream()));
        if (m == mode::paused)
            kkJournal::Pause();
    }
    ~JournalMode() {
        if (mode_ != mode::plain)
            kkJournal::Stop();
    }

private:
    mode mode_;
};

// A face and what a client calls: the face itself, or its proxy.
struct Target {
    explicit Target(mode m) {
        face_impl = new_face();
        face = m == mode::plain
                   ? face_impl
                   : xrchandle<KFace>(KFace::cast(WrapCommon(face_impl.GetPtr()).GetPtr()));
    }
    Makers makers;
    xrchandle<KFace> face_impl;
    xrchandle<KFace> face;
};

// A value-object argument and an enumeration result.
void BM_JournalCallWithValueArgument(benchmark::State& state) {
    auto m = static_cast<mode>(state.range(0));
    JournalMode journal(m);
    Target target(m);
    xrchandle<KPointUV> uv = KCreatePointUV(0.5, -0.25);
    qb_test::alloc_window w;
    for (auto _ : state)
        benchmark::DoNotOptimize(target.face->ContainsUVPoint(uv));
    report_allocations(state, w.count());
}
BENCHMARK(BM_JournalCallWithValueArgument)
    ->ArgName("plain0_paused1_recording2")
    ->Arg(static_cast<int>(mode::plain))
    ->Arg(static_cast<int>(mode::paused))
    ->Arg(static_cast<int>(mode::recording));

// No argument, an enumeration of the base library as the result.
void BM_JournalCallWithoutArgument(benchmark::State& state) {
    auto m = static_cast<mode>(state.range(0));
    JournalMode journal(m);
    Target target(m);
    qb_test::alloc_window w;
    for (auto _ : state)
        benchmark::DoNotOptimize(target.face->GetItemType());
    report_allocations(state, w.count());
}
BENCHMARK(BM_JournalCallWithoutArgument)
    ->ArgName("plain0_paused1_recording2")
    ->Arg(static_cast<int>(mode::plain))
    ->Arg(static_cast<int>(mode::paused))
    ->Arg(static_cast<int>(mode::recording));

// One recorded call of n arguments (a face, a real, an enumeration, a value object, repeated):
// the allocations per call do not grow with n.
void BM_JournalRecordArguments(benchmark::State& state) {
    JournalMode journal(mode::recording);
    Target target(mode::recording);
    auto count = static_cast<int>(state.range(0));
    xrchandle<KPoint3D> point = KCreatePoint3D(1, 2, 3);
    JournalArg<xrchandle<KFace>> face_arg(target.face);
    JournalArg<double> real_arg(0.1);
    JournalArg<KCurveType> enum_arg(static_cast<KCurveType>(5));
    JournalArg<xrchandle<KPoint3D>> point_arg(point);
    qb_test::alloc_window w;
    for (auto _ : state) {
        kkJournal record("Record", target.face.GetPtr());
        record.In();
        for (int i = 0; i < count; ++i) {
            switch (i % 4) {
            case 0:
                JournalWriteArg(record, face_arg);
                break;
            case 1:
                JournalWriteValue(record, real_arg);
                break;
            case 2:
                JournalWriteValue(record, enum_arg);
                break;
            default:
                JournalWriteArg(record, point_arg);
            }
        }
    }
    report_allocations(state, w.count());
}
BENCHMARK(BM_JournalRecordArguments)->ArgName("arguments")->Arg(1)->Arg(4)->Arg(16);

} // namespace
