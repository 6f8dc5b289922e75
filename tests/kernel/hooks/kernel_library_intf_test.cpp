// Binding the interface surfaces' functions first, in a process where nothing has initialised
// the kernel library: the binder initialises it, once, and marks itself done only at its end.
#include <hooks/kernel_library.h>

#include <qb/registry.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

namespace {

TEST(InterfaceSurfaceBinder, InitialisesTheLibraryOnceAndMarksItselfDone) {
    ASSERT_EQ(intf_eval_functions_bound(), 0);
    ASSERT_FALSE(tal_is_bound("correctfile_main"));

    bind_intf_eval_functions();

    EXPECT_EQ(intf_eval_functions_bound(), 1);
    // The library's initialisation ran inside it: entity types, defaults.
    EXPECT_NE(get_ent_info_by_type(SEC_ENT_LINE), nullptr);
    EXPECT_TRUE(tal_is_bound("correctfile_main"));
    EXPECT_TRUE(tal_is_bound("conic_to_poly_fix"));
    EXPECT_TRUE(tal_is_bound("new_curv_vect"));
    // ... so the start-up's own call of it is a no-op, and so is a second binder run.
    EXPECT_EQ(init_geomtools_lib(), 0);
    const ent_type_info* line = get_ent_info_by_type(SEC_ENT_LINE);
    bind_intf_eval_functions();
    EXPECT_EQ(get_ent_info_by_type(SEC_ENT_LINE), line);
}

} // namespace
