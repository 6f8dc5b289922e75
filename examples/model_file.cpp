// A part stored into a model file and read back: the program builds a small part (a few features,
// each with plane surfaces joined by edges, every one bound in its feature's id table by a
// history), stores it into a temporary folder, retrieves it, prints what came back and checks it
// against what was built. The exit status is 0 only when the part read is the part stored.
//
// Given a folder (`model_file FOLDER`), it keeps what it writes there for other programs to read:
// the part as "bracket.prt", and "frame.asm", an assembly of three components, two placing the
// bracket and one a "washer" whose file is not there.
#include "model_file_part.h"

#include <qb/text.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace model_file_example;

namespace {

void print_census(const char* title, const part_census& c) {
    std::printf("%s: %d features; surfaces: %d histories, %d keyed (%d planes), %d typed; edges: "
                "%d histories, %d keyed, %d typed\n",
                title, c.features, c.surface_histories, c.surfaces_keyed, c.planes,
                c.surfaces_typed, c.edge_histories, c.edges_keyed, c.edges_typed);
}

} // namespace

int main(int argc, char** argv) {
    constexpr int32_t kFeatures = 3;
    constexpr int32_t kSurfaces = 4; // per feature, joined by kSurfaces - 1 edges
    if (const int status = start_store(); status != K_OK) {
        std::fprintf(stderr, "start-up failed: status %d\n", status);
        return 1;
    }
    std::error_code ec;
    const bool keep = argc > 1;
    const std::filesystem::path folder =
        keep ? std::filesystem::path(argv[1])
             : std::filesystem::temp_directory_path(ec) /
                   ("model_file_example_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "cannot make %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    const std::string file = (folder / "bracket.prt").string();
    char16_t wide[MODEL_PATH_LEN] = {};
    strtows(file.c_str(), wide, MODEL_PATH_LEN);

    sld_part* part = alloc_part_model();
    set_cur_part(part);
    int status = build_part(part, kFeatures, kSurfaces);
    if (status != K_OK) {
        std::fprintf(stderr, "building the part failed: status %d\n", status);
        return 1;
    }
    const part_census built = count_part(part);
    print_census("built", built);

    status = ugc_store_g_model(part, wide, 0);
    std::printf("stored to %s: status %d, %ju bytes\n", file.c_str(), status,
                static_cast<uintmax_t>(std::filesystem::file_size(file, ec)));
    int failures = status != K_OK;

    sld_part* read = nullptr;
    int32_t version = -1;
    status = retr_model(wide, MODEL_TYPE_PART, 1, &version, &read, 0);
    std::printf("retrieved: status %d, file version %d\n", status, version);
    if (status != K_OK || read == nullptr) {
        ++failures;
    } else {
        const part_census back = count_part(read);
        print_census("read", back);
        // What was built is known by hand: kFeatures * kSurfaces plane surfaces and
        // kFeatures * (kSurfaces - 1) edges, each under its own key.
        constexpr int32_t kAllSurfaces = kFeatures * kSurfaces;
        constexpr int32_t kAllEdges = kFeatures * (kSurfaces - 1);
        const struct {
            const char* what;
            int32_t got, want;
        } checks[] = {{"features", back.features, kFeatures},
                      {"surface histories", back.surface_histories, kAllSurfaces},
                      {"edge histories", back.edge_histories, kAllEdges},
                      {"surfaces under their keys", back.surfaces_keyed, kAllSurfaces},
                      {"planes", back.planes, kAllSurfaces},
                      {"records typed as surfaces", back.surfaces_typed, kAllSurfaces},
                      {"edges under their keys", back.edges_keyed, kAllEdges},
                      {"records typed as edges", back.edges_typed, kAllEdges}};
        for (const auto& c : checks)
            if (c.got != c.want) {
                std::printf("MISMATCH %s: read %d, built %d\n", c.what, c.got, c.want);
                ++failures;
            }
        // The features come back in their order, under their ids and revisions.
        const td_feature_record* a = part->first_feat_ptr;
        const td_feature_record* b = read->first_feat_ptr;
        for (; a != nullptr && b != nullptr; a = a->next_feat_ptr, b = b->next_feat_ptr)
            if (a->id != b->id || a->revnum != b->revnum) {
                std::printf("MISMATCH feature %d (revision %d) read as %d (revision %d)\n", a->id,
                            a->revnum, b->id, b->revnum);
                ++failures;
            }
        if (get_cur_part() == read)
            set_cur_part(nullptr);
        const int32_t list = name_list_of_model_type(read->type);
        if (read->id >= 0 && get_name_list_item_model(list, read->id) == read)
            remove_name_list_item(list, read->id);
        free_g_model(read);
    }
    set_cur_part(nullptr);
    free_g_model(part);
    if (keep) {
        const std::string assembly_file = (folder / "frame.asm").string();
        char16_t assembly_wide[MODEL_PATH_LEN] = {};
        strtows(assembly_file.c_str(), assembly_wide, MODEL_PATH_LEN);
        sld_part* assembly = build_assembly({"bracket", "bracket", "washer"});
        status = assembly != nullptr ? ugc_store_g_model(assembly, assembly_wide, 0) : K_FAILED;
        std::printf("assembly of 3 components stored to %s: status %d\n", assembly_file.c_str(),
                    status);
        failures += status != K_OK;
        set_cur_part(nullptr);
        if (assembly != nullptr)
            free_g_model(assembly);
    } else {
        std::filesystem::remove_all(folder, ec);
    }
    std::printf(failures == 0 ? "the part read is the part stored\n"
                              : "%d differences between the part stored and the part read\n",
                failures);
    return failures == 0 ? 0 : 1;
}
