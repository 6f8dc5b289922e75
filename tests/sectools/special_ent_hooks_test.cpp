// The special entities with the host functions bound: the reference geometry of a UV-curve and
// the symbol handler of a sketched text go through them. Hooks read the registry once per
// process, so these bindings get their own executable.
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/special_ent.h>

#include <gtest/gtest.h>

#include <qb/registry.h>

namespace {

struct calls {
    int copies = 0;
    const sec_entity* copy_source = nullptr;
    sec_entity* copy_target = nullptr;
    int releases = 0;
    bool crv2d_present_at_release = false;
    int handler_copies = 0;
};
calls seen;

int duplicated_handler = 0;

void host_copy_ref_geom(const sec_entity* source, sec_entity* target) {
    ++seen.copies;
    seen.copy_source = source;
    seen.copy_target = target;
}
void host_release_ref_geom(sec_entity* uv) {
    ++seen.releases;
    seen.crv2d_present_at_release = reinterpret_cast<sec_uv_curve*>(uv)->crv2d != nullptr;
}
void host_copy_handler(void*, void** target) {
    ++seen.handler_copies;
    *target = &duplicated_handler;
}

class bound_host : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_NE(
            tal_bind("copy_uv_curve_ref_geom", reinterpret_cast<tal_func>(&host_copy_ref_geom)), 0);
        ASSERT_NE(tal_bind("uvc_release_local_ref_geom",
                           reinterpret_cast<tal_func>(&host_release_ref_geom)),
                  0);
        ASSERT_NE(
            tal_bind("sket_text_sym_handler_copy", reinterpret_cast<tal_func>(&host_copy_handler)),
            0);
        register_all_ent_types();
        build_ent_type_table();
    }
};
[[maybe_unused]] testing::Environment* const env =
    testing::AddGlobalTestEnvironment(new bound_host);

TEST(SpecialHooks, UvCurveReferenceGeometryGoesThroughTheHost) {
    seen = calls{};
    sec_entity* s = alloc_uv_curve(SEC_ENT_LINE);
    ASSERT_NE(s, nullptr);
    sec_entity* c = curve_copy(s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(seen.copies, 1);
    EXPECT_EQ(seen.copy_source, s);
    EXPECT_EQ(seen.copy_target, c);

    // Released before the curve, and only when the flag asks for it.
    set_uv_curve_release_ref_geom(s, 1);
    release_sec_entity(s);
    EXPECT_EQ(seen.releases, 1);
    EXPECT_TRUE(seen.crv2d_present_at_release);
    release_sec_entity(c);
    EXPECT_EQ(seen.releases, 1);
}

TEST(SpecialHooks, ASketchedTextHandlerIsDuplicatedByTheHostUnderParameterControl) {
    seen = calls{};
    int handler = 0;
    sec_entity* s = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_SKETCHED_TEXT, &s), 0);
    auto* st = reinterpret_cast<sec_sketched_text*>(s);
    st->p_sym_handler = &handler;
    st->control_by_param = 1;
    sec_entity* c = curve_copy(s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(seen.handler_copies, 1);
    EXPECT_EQ(reinterpret_cast<sec_sketched_text*>(c)->p_sym_handler, &duplicated_handler);
    EXPECT_EQ(reinterpret_cast<sec_sketched_text*>(c)->control_by_param, 1);

    // Without parameter control the host is not asked and the copy has no handler.
    st->control_by_param = 0;
    sec_entity* d = curve_copy(s);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(seen.handler_copies, 1);
    EXPECT_EQ(reinterpret_cast<sec_sketched_text*>(d)->p_sym_handler, nullptr);

    st->p_sym_handler = nullptr;
    release_sec_entity(s);
    release_sec_entity(c);
    release_sec_entity(d);
}

} // namespace
