// The annotation module loader with a whole module: where it is searched, what it binds, that a
// second call does not search again, and that PATH comes out as it went in.
#include <zk/kkStartKernel.h>

#include <qb/env.h>
#include <qb/module.h>
#include <qb/registry.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const std::string full = ANNOT_DIR "/full";
const std::string none = ANNOT_DIR "/none";

// The six registry names and the number each stand-in function answers.
struct Bound {
    const char* name;
    int answer;
};
const Bound bound[] = {
    {"init_fulldata_geom_ddt_bind", 1}, {"postread_aux_sections_bind", 2},
    {"ddf_largetext_bind", 3},          {"ddi_gmodel_fulldata_bind", 4},
    {"post_read_gtol_bind", 5},         {"getmem_for_old_dim_text_bind", 6},
};

std::optional<std::string> path_now() {
    const char* value = btk_getenv("PATH");
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Gives every test the process's PATH back.
class AnnotationModule : public ::testing::Test {
protected:
    void TearDown() override {
        btk_putenv("PATH", saved_ ? saved_->c_str() : nullptr);
        btk_putenv("QB_TEST_ANNOT_FOLDERS", nullptr);
    }
    std::optional<std::string> saved_ = path_now();
};

TEST_F(AnnotationModule, FoundAlongPathAndItsSixFunctionsBound) {
    // The module sits in the second folder: the search goes past the first.
    const std::string path = none + ":" + full;
    btk_putenv("PATH", path.c_str());
    EXPECT_EQ(kkLoadAnnotationModule(), 0);
    EXPECT_NE(kkGetAnnotationModule(), nullptr);
    EXPECT_EQ(path_now(), path);
    for (const Bound& b : bound) {
        ASSERT_TRUE(tal_is_bound(b.name)) << b.name;
        EXPECT_EQ(reinterpret_cast<int (*)(void)>(tal_call(b.name))(), b.answer) << b.name;
    }
}

TEST_F(AnnotationModule, ASecondCallAnswersZeroWithoutSearching) {
    btk_putenv("PATH", full.c_str());
    ASSERT_EQ(kkLoadAnnotationModule(), 0);
    dll_module* loaded = kkGetAnnotationModule();
    // Nothing to be found along PATH now.
    btk_putenv("PATH", none.c_str());
    EXPECT_EQ(kkLoadAnnotationModule(), 0);
    EXPECT_EQ(kkGetAnnotationModule(), loaded);
}

TEST_F(AnnotationModule, AnotherVariableNamesTheFoldersAndPathIsGivenBack) {
    btk_putenv("PATH", none.c_str());
    btk_putenv("QB_TEST_ANNOT_FOLDERS", full.c_str());
    dll_module* module = nullptr;
    ASSERT_TRUE(kkLoadDllFromPath("QB_TEST_ANNOT_FOLDERS", "qAnnotations50md.dll", &module));
    ASSERT_NE(module, nullptr);
    tal_func function = nullptr;
    EXPECT_TRUE(dll_get_func_ptr(module, u"qAnnotations50", "post_read_gtol", &function));
    EXPECT_EQ(reinterpret_cast<int (*)(void)>(function)(), 5);
    EXPECT_EQ(path_now(), none);
    dll_unload(module, u"qAnnotations50");
}

TEST_F(AnnotationModule, NothingLoadedLeavesTheHandleAndPathAlone) {
    btk_putenv("PATH", full.c_str());
    btk_putenv("QB_TEST_ANNOT_FOLDERS", none.c_str());
    int marker = 0;
    dll_module* const untouched = reinterpret_cast<dll_module*>(&marker);
    struct Case {
        const char* what;
        const char* variable;
    };
    const Case cases[] = {{"variable not set", "QB_TEST_ANNOT_UNSET"},
                          {"module not along the folders", "QB_TEST_ANNOT_FOLDERS"}};
    for (const Case& c : cases) {
        dll_module* module = untouched;
        EXPECT_FALSE(kkLoadDllFromPath(c.variable, "qAnnotations50md.dll", &module)) << c.what;
        EXPECT_EQ(module, untouched) << c.what;
        EXPECT_EQ(path_now(), full) << c.what;
    }
}

TEST_F(AnnotationModule, AnUnsetPathIsGivenBackUnset) {
    btk_putenv("PATH", nullptr);
    btk_putenv("QB_TEST_ANNOT_FOLDERS", full.c_str());
    dll_module* module = nullptr;
    ASSERT_TRUE(kkLoadDllFromPath("QB_TEST_ANNOT_FOLDERS", "qAnnotations50md.dll", &module));
    EXPECT_EQ(path_now(), std::nullopt);
    dll_unload(module, u"qAnnotations50");
}

} // namespace
