// Uv curves that waited for the end of a read get their reference surface from the part, through
// the setter a host binds (here a recorder); without it nothing is set and that is said.
#include <store/dbkey.h>
#include <store/dbkey_translate.h>
#include <store/geom_records.h>
#include <store/geom_schema.h>
#include <store/part.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <sectools/sec_entity.h>

#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<sec_entity*, geom_record*>> g_set;
void record_set(sec_entity* curve, geom_record* srf) {
    g_set.emplace_back(curve, srf);
}

sec_entity* as_entity(sec_uv_curve& uv) {
    return reinterpret_cast<sec_entity*>(&uv);
}

} // namespace

// Runs first: nothing bound yet.
TEST(UvCurveResolve, AWithoutSetterNothingIsSetAndTheListIsReleased) {
    sec_uv_curve uv{};
    uv.ref_geom = 5;
    postread_uv_curve_ent(as_entity(uv));
    int status = 0;
    const std::string out = qb_test::stderr_of([&] { status = uv_curve_pending_resolve(nullptr); });
    EXPECT_EQ(status, K_FAILED);
    EXPECT_NE(out.find("set_uv_curve_ref_geom is not bound"), std::string::npos);
    EXPECT_EQ(uv_curve_pending_count(), 0);
    EXPECT_EQ(uv.ref_geom, 5);
}

TEST(UvCurveResolve, BWaitingCurvesTakeThePartsSurfaceUnderTheirId) {
    ASSERT_TRUE(tal_bind(GEOM_DD_SET_UV_CURVE_REF, reinterpret_cast<tal_func>(&record_set)));
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&part, 16, 'X'), K_OK);
    geom_record srf{};
    srf.geom_id = 5;
    srf.db_type = DB_TYPE_GEOM;
    edge_record edge{};
    edge.crv_id = 6;
    edge.db_type = DB_TYPE_EDGE;
    dbkey_put(&part, &srf, 5);
    dbkey_put(&part, &edge, 6);

    sec_uv_curve found{}, missing{}, not_surface{}, none{}, own{};
    found.ref_geom = 5;
    missing.ref_geom = 9;
    not_surface.ref_geom = 6;
    none.ref_geom = 0;
    own.ref_geom = -2;
    for (sec_uv_curve* uv : {&found, &missing, &not_surface, &none, &own})
        postread_uv_curve_ent(as_entity(*uv));
    g_set.clear();
    int status = 0;
    const std::string out = qb_test::stderr_of([&] { status = uv_curve_pending_resolve(&part); });
    EXPECT_EQ(status, DBKEY_TRANSLATE_MISSING);
    EXPECT_NE(out.find("record 6 is not a surface"), std::string::npos);
    ASSERT_EQ(g_set.size(), 1u);
    EXPECT_EQ(g_set[0].first, as_entity(found));
    EXPECT_EQ(g_set[0].second, &srf);
    // The ids of what was not found stay for a later look-up.
    EXPECT_EQ(missing.ref_geom, 9);
    EXPECT_EQ(not_surface.ref_geom, 6);
    EXPECT_EQ(uv_curve_pending_count(), 0);

    // All found: 0.
    postread_uv_curve_ent(as_entity(found));
    g_set.clear();
    EXPECT_EQ(uv_curve_pending_resolve(&part), K_OK);
    EXPECT_EQ(g_set.size(), 1u);
    dbkey_release(&part);
}
