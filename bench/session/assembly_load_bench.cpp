// Loading an assembly of 300 components that share 30 stored part files through the all-levels
// loader, against reading the 30 parts one by one through the session. Each part file holds the
// model file example's part (20 features of 10 plane surfaces). The counters give the files read
// by the load (each once, however many components share it) and, for the load, the time of the
// 30 single retrievals measured in the same iteration, so that their ratio shows what the load
// adds to reading its parts.
#include "model_file_part.h"

#include <qb/kfactories.h>
#include <qb/text.h>
#include <zk/KModel_i.h>
#include <zk/KTalvexAssembly_i.h>
#include <zk/KWSession_i.h>
#include <zk/kkAssemblyLoader.h>
#include <zk/kkModelRecord.h>

#include <quarnel_unbuilt/KLoadOptions_unbuilt.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace model_file_example;

namespace {

constexpr int kAssemblyFiles = 30;
constexpr int kAssemblyComponents = 300;

class BenchLoadOptions : public KCommon_i, public virtual KLoadOptions_unbuilt {
public:
    bool GetLoadGeneric() override { return false; }
    void SetLoadGeneric(bool) override {}
    bool GetApplyAssemFeatures() override { return true; }
    void SetApplyAssemFeatures(bool) override {}
    KHandleAssemFeatures GetHandleAssemFeatures() override { return KFAILED_ASSEM_FEATURE_FAIL; }
    void SetHandleAssemFeatures(KHandleAssemFeatures) override {}
    void SetIgnoreMissingModels(bool) override {}
    bool GetIgnoreMissingModels() override { return true; }
    void SetKeepFailedAssembly(bool) override {}
    bool GetKeepFailedAssembly() override { return false; }
};

// Counts what it opens and hands it on to the session's folder factory.
class BenchCountingFactory : public KCCommon_i, public virtual KCStreamFactory {
public:
    explicit BenchCountingFactory(xrchandle<KCStreamFactory> inner) : inner_(inner) {}
    xrchandle<KCStream> OpenStream(const char* name, int kind, int version) override {
        ++opens;
        return inner_->OpenStream(name, kind, version);
    }
    xrchandle<KCStream> CreateStream(const char* name, int flag) override {
        return inner_->CreateStream(name, flag);
    }
    int opens = 0;

private:
    xrchandle<KCStreamFactory> inner_;
};

struct BenchAssemblySetup {
    xrchandle<KWSession_i> session;
    std::filesystem::path folder;
    bool ok = false;
};

// Kept for the whole process: the session must not go after the base library's own state.
BenchAssemblySetup& bench_setup() {
    static BenchAssemblySetup* setup = [] {
        auto* made = new BenchAssemblySetup();
        BenchAssemblySetup& s = *made;
        if (start_store_once() != K_OK)
            return made;
        s.session = new KWSession_i();
        std::error_code ec;
        s.folder = std::filesystem::temp_directory_path(ec) /
                   ("quarnel_assembly_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(s.folder, ec);
        sld_part* part = alloc_part_model();
        set_cur_part(part);
        if (build_part(part, 20, 10) != K_OK)
            return made;
        for (int f = 0; f < kAssemblyFiles; ++f) {
            char16_t wide[MODEL_PATH_LEN] = {};
            const std::string path = (s.folder / ("p" + std::to_string(f) + ".prt")).string();
            strtows(path.c_str(), wide, MODEL_PATH_LEN);
            if (ugc_store_g_model(part, wide, 0) != K_OK)
                return made;
        }
        set_cur_part(nullptr);
        free_g_model(part);
        s.ok = true;
        return made;
    }();
    return *setup;
}

// Erases every model of the session, assemblies first.
void bench_erase_all() {
    std::vector<xrchandle<KModel>> models;
    for (kkModelTable* table : {&kkGetModelRegistry()->assemblies, &kkGetModelRegistry()->parts})
        for (const auto& [name, entry] : table->entries)
            if (!entry->model.IsNull())
                models.push_back(entry->model);
    for (const xrchandle<KModel>& model : models)
        kkModelImplOf(model.GetPtr())->Erase();
}

double bench_part_retrievals_seconds(BenchAssemblySetup& s) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kAssemblyFiles; ++f) {
        const std::string name = "p" + std::to_string(f);
        const std::string path = (s.folder / (name + ".prt")).string();
        xrchandle<KModel> model =
            s.session->kkLoadTalvexModel(s.session->OpenFileStream(path.c_str()), name.c_str(), 2);
        benchmark::DoNotOptimize(model.GetPtr());
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    bench_erase_all();
    return took.count();
}

void Session_AssemblyLoad(benchmark::State& state) {
    BenchAssemblySetup& s = bench_setup();
    if (!s.ok) {
        state.SkipWithError("the part files could not be made");
        return;
    }
    double load_seconds = 0;
    double parts_seconds = 0;
    int opens = 0;
    for (auto _ : state) {
        state.PauseTiming();
        parts_seconds += bench_part_retrievals_seconds(s);
        auto* top = new KWTalvexAssembly_i(kkCreateModelRecord(1, "bench_top"), 1.0, false, nullptr,
                                           nullptr);
        xrchandle<KModel> held(top);
        for (int c = 0; c < kAssemblyComponents; ++c)
            top->AppendComponent(xrchandle<KComponent>(new KTalvexComponent_i(
                top, c + 1, ("p" + std::to_string(c % kAssemblyFiles)).c_str(), KMODEL_TYPE_PART,
                "")));
        xrchandle<BenchCountingFactory> factory(
            new BenchCountingFactory(s.session->GetStreamFactory(s.folder.c_str())));
        kkAssemblyLoader loader(new BenchLoadOptions(), KAssemLoadFailureList::create());
        loader.SetTopAssembly(xrchandle<KWTalvexAssembly>(top));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(loader.LoadAllLevels(factory));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        load_seconds += took.count();
        opens = factory->opens;
        held = nullptr;
        bench_erase_all();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["files_read"] = opens;
    state.counters["load_ms"] = 1000.0 * load_seconds / n;
    state.counters["part_retrievals_ms"] = 1000.0 * parts_seconds / n;
    state.counters["load_over_retrievals"] = parts_seconds > 0 ? load_seconds / parts_seconds : 0;
}

BENCHMARK(Session_AssemblyLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
