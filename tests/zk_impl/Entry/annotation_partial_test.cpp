// The annotation module loader without a module, then with a module that lacks one function:
// the process-wide handle is set only by a load, so both cases share one process, in order.
#include <zk/kkStartKernel.h>

#include <qb/env.h>
#include <qb/registry.h>

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const names[] = {"init_fulldata_geom_ddt_bind", "postread_aux_sections_bind",
                             "ddf_largetext_bind",          "ddi_gmodel_fulldata_bind",
                             "post_read_gtol_bind",         "getmem_for_old_dim_text_bind"};

TEST(AnnotationModule, AbsentGivesNineThenALackingFunctionGives229) {
    const char* saved = btk_getenv("PATH");
    const std::string restore = saved != nullptr ? saved : "";

    const std::string none = ANNOT_DIR "/none";
    btk_putenv("PATH", none.c_str());
    EXPECT_EQ(kkLoadAnnotationModule(), 9);
    EXPECT_EQ(kkGetAnnotationModule(), nullptr);
    EXPECT_EQ(std::string(btk_getenv("PATH")), none);
    for (const char* name : names)
        EXPECT_FALSE(tal_is_bound(name)) << name;

    // ddf_antmodel_largetext, the third, is missing: the two before it are bound, the rest not.
    const std::string partial = ANNOT_DIR "/partial";
    btk_putenv("PATH", partial.c_str());
    EXPECT_EQ(kkLoadAnnotationModule(), 229);
    EXPECT_NE(kkGetAnnotationModule(), nullptr);
    EXPECT_EQ(std::string(btk_getenv("PATH")), partial);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(tal_is_bound(names[i]) != 0, i < 2) << names[i];
    EXPECT_EQ(reinterpret_cast<int (*)(void)>(tal_call(names[0]))(), 1);
    EXPECT_EQ(reinterpret_cast<int (*)(void)>(tal_call(names[1]))(), 2);

    btk_putenv("PATH", saved != nullptr ? restore.c_str() : nullptr);
}

} // namespace
