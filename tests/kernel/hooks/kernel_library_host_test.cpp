// A host that binds some of the library's names before the kernel library is initialised keeps
// its functions; the library binds only the names left unbound.
#include <hooks/kernel_library.h>

#include <store/part_accuracy.h>
#include <store/part_schema.h>

#include <qb/registry.h>

#include <gtest/gtest.h>

namespace {

sld_part host_part{};

sld_part* host_get_cur_part(void) {
    return &host_part;
}
int host_switch(void) {
    return 42;
}
int host_correctfile(int32_t* corrected) {
    *corrected = 9;
    return 3;
}
int host_partkey_put(void*, int32_t) {
    return 5;
}
ugc_dd_entry host_large_text{};
ugc_dd_entry* host_largetext_bind(void) {
    return &host_large_text;
}

template <typename F>
tal_func as_tal(F* fn) {
    return reinterpret_cast<tal_func>(fn);
}

TEST(LibraryWithHost, HostBindingsMadeFirstWinAndTheRestAreBound) {
    const struct {
        const char* name;
        tal_func fn;
    } host[] = {
        {"get_cur_part", as_tal(&host_get_cur_part)},
        {"conic_to_poly_fix", as_tal(&host_switch)},
        {"should_zero_out", as_tal(&host_switch)},
        {"correctfile_main", as_tal(&host_correctfile)},
        {"partkey_put", as_tal(&host_partkey_put)},
        {"ddf_largetext_bind", as_tal(&host_largetext_bind)},
    };
    for (const auto& h : host)
        ASSERT_NE(tal_bind(h.name, h.fn), 0);

    // "partkey_put" is bound when the run ends: the answer says so.
    EXPECT_NE(init_geomtools_lib(), 0);

    for (const auto& h : host)
        EXPECT_EQ(tal_call(h.name), h.fn) << h.name;
    // The section tools see the host's current part, not the store's.
    EXPECT_EQ(reinterpret_cast<sld_part* (*)(void)>(tal_call("get_cur_part"))(), &host_part);
    EXPECT_NE(get_cur_part(), &host_part);
    // The schema set-up asked for the host's large-text record.
    EXPECT_EQ(part_dd_solid()->rows[10].view, &host_large_text);
    int32_t corrected = 0;
    EXPECT_EQ(reinterpret_cast<int (*)(int32_t*)>(tal_call("correctfile_main"))(&corrected), 3);
    EXPECT_EQ(corrected, 9);

    // Names the host left alone get the library's functions, from each binder.
    for (const char* name :
         {"conic_to_poly_fix2", "is_fixed_abs_accuracy", "deform_arc_fixed",
          "float_equal_eps_zero_eps_g", "should_stabilize_sign", "new_curv_vect"}) {
        EXPECT_TRUE(tal_is_bound(name)) << name;
        EXPECT_NE(tal_call(name), as_tal(&host_switch)) << name;
    }
}

} // namespace
