// File names when the host names its models itself: the host's "get_model_user_name" is bound
// before anything asks for it (the hook looks its function up once), so this file has a process
// of its own.
#include <zk/kkFileNames.h>

#include <qb/registry.h>
#include <qb/tfa.h>
#include <store/name_list.h>
#include <store/part.h>
#include <xml/pobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kHostPart = 2;

// The host knows models 5 ("Rotor-7") and 6 (an empty name); it has no name for the others.
const char16_t* host_user_name(const void* key) {
    const auto* model = static_cast<const sld_part*>(key);
    if (model == nullptr)
        return nullptr;
    if (model->id == 5)
        return u"Rotor-7";
    if (model->id == 6)
        return u"";
    return nullptr;
}

class HostFileNames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tal_bind("get_model_user_name", reinterpret_cast<tal_func>(&host_user_name));
    }
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        root_ = fs::path(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") /
                ("qhostnames_" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        root_ = fs::canonical(root_);
        cwd_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        fs::current_path(cwd_);
        if (list_ >= 0 && slot_ >= 0)
            remove_name_list_item(list_, slot_);
        nl_name_cache_clear();
        fs::remove_all(root_);
    }
    // Puts the model into the part list under `name`.
    void name_in_list(sld_part* model, const char16_t* name) {
        nl_item_desc desc{};
        desc.name = name;
        desc.model = model;
        tal_file* origin = tfa_alloc_tal_file();
        ASSERT_EQ(tfa_parse_to_tal_file(origin, "listed.prt"), TFA_OK);
        desc.origin_file = origin;
        list_ = name_list_index_of_type(kHostPart);
        slot_ = add_name_list_item(list_, &desc);
        tfa_dispose(origin);
        ASSERT_GE(slot_, 0);
    }
    std::string path(const std::string& name) const { return (root_ / name).string(); }

    fs::path root_, cwd_;
    int32_t list_ = -1, slot_ = -1;
};

TEST_F(HostFileNames, TheHostsNameComesFirstAndTheNameListsWhenItHasNone) {
    struct Case {
        int32_t id;
        const char* expected;
    } cases[] = {
        {5, "rotor-7.stl"}, // the host's name, lower-cased, over the listed one
        {6, "listed.stl"},  // an empty host name counts as none
        {7, "listed.stl"},  // no host name: the list that holds the model
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        sld_part model{};
        model.id = c.id;
        model.type = kHostPart;
        name_in_list(&model, u"LISTED");
        char out[512];
        EXPECT_TRUE(kkExportFileName(out, sizeof out, "stl", &model, nullptr, false));
        EXPECT_EQ(std::string(out), path(c.expected));
        remove_name_list_item(list_, slot_);
        slot_ = -1;
    }
}

} // namespace
