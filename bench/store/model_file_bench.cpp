// Storing and retrieving a model file of a hand-made part (see examples/model_file_part.h): at
// scale 1 the part has 500 features of 10 plane surfaces and 9 edges each, 9,500 surfaces and
// edges with their histories and keys; scales 4 and 16 have 4 and 16 times the features. The
// counters give bytes and records (surfaces plus edges) per second each way, the file size, and
// the process's peak resident size. Run one scale per process
// (--benchmark_filter=Model.*/16/real_time$) for a peak that belongs to that scale alone; the peak
// of a retrieval includes the part built and stored before it is read. keyed_back counts the
// surfaces and edges the part read holds under their keys.
#include "model_file_part.h"

#include <qb/text.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace model_file_example;

namespace {

constexpr int32_t kFeaturesAtScale1 = 500;
constexpr int32_t kSurfacesPerFeature = 10;

bool store_started() {
    static const bool ok = start_store_once() == K_OK;
    return ok;
}

std::string bench_file(int64_t scale) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    return (dir / ("quarnel_model_bench_" + std::to_string(::getpid()) + "_" +
                   std::to_string(scale) + ".prt"))
        .string();
}

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// A part read leaves the session's name list and the current slots before it is freed.
void release_read(sld_part* read) {
    if (read == nullptr)
        return;
    const int32_t list = name_list_of_model_type(read->type);
    if (read->id >= 0 && get_name_list_item_model(list, read->id) == read)
        remove_name_list_item(list, read->id);
    if (get_cur_part() == read)
        set_cur_part(nullptr);
    if (get_cur_solid_part() == read)
        set_cur_solid_part(nullptr);
    free_g_model(read);
}

struct bench_part {
    sld_part* part = nullptr;
    int64_t records = 0;
    explicit bench_part(int64_t scale) {
        part = alloc_part_model();
        set_cur_part(part);
        const auto features = static_cast<int32_t>(kFeaturesAtScale1 * scale);
        if (build_part(part, features, kSurfacesPerFeature) == K_OK) {
            const part_census c = count_part(part);
            records = c.surfaces_keyed + c.edges_keyed;
        }
    }
    ~bench_part() {
        set_cur_part(nullptr);
        free_g_model(part);
    }
};

void set_counters(benchmark::State& state, int64_t records, uintmax_t bytes) {
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    state.SetItemsProcessed(state.iterations() * records);
    state.counters["records"] = static_cast<double>(records);
    state.counters["file_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = peak_rss_mb();
}

void BM_StoreModel(benchmark::State& state) {
    if (!store_started()) {
        state.SkipWithError("start-up failed");
        return;
    }
    bench_part p(state.range(0));
    if (p.records == 0) {
        state.SkipWithError("building the part failed");
        return;
    }
    const std::string file = bench_file(state.range(0));
    char16_t wide[MODEL_PATH_LEN] = {};
    strtows(file.c_str(), wide, MODEL_PATH_LEN);
    for (auto _ : state)
        if (ugc_store_g_model(p.part, wide, 0) != K_OK) {
            state.SkipWithError("store failed");
            break;
        }
    std::error_code ec;
    const uintmax_t bytes = std::filesystem::file_size(file, ec);
    set_counters(state, p.records, ec ? 0 : bytes);
    std::filesystem::remove(file, ec);
}

void BM_RetrieveModel(benchmark::State& state) {
    if (!store_started()) {
        state.SkipWithError("start-up failed");
        return;
    }
    const std::string file = bench_file(state.range(0));
    char16_t wide[MODEL_PATH_LEN] = {};
    strtows(file.c_str(), wide, MODEL_PATH_LEN);
    int64_t records = 0;
    {
        bench_part p(state.range(0));
        records = p.records;
        if (records == 0 || ugc_store_g_model(p.part, wide, 0) != K_OK) {
            state.SkipWithError("building or storing the part failed");
            return;
        }
    }
    part_census back;
    for (auto _ : state) {
        sld_part* read = nullptr;
        int32_t version = -1;
        if (retr_model(wide, MODEL_TYPE_PART, 1, &version, &read, 0) != K_OK || read == nullptr) {
            state.SkipWithError("retrieve failed");
            break;
        }
        state.PauseTiming();
        // Every surface and edge comes back with its history; the records found again under
        // their keys are counted apart (see the counters).
        back = count_part(read);
        release_read(read);
        if (back.surface_histories + back.edge_histories != records) {
            state.SkipWithError("the part read has other histories than the part stored");
            break;
        }
        state.ResumeTiming();
    }
    std::error_code ec;
    const uintmax_t bytes = std::filesystem::file_size(file, ec);
    set_counters(state, records, ec ? 0 : bytes);
    state.counters["keyed_back"] = back.surfaces_keyed + back.edges_keyed;
    std::filesystem::remove(file, ec);
}

BENCHMARK(BM_StoreModel)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RetrieveModel)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
