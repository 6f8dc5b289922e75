// The reference surface of a UV-curve: attaching a part surface or a private one, reading it back,
// and finding it again by id after a part is read.
#include <spline/uv_curve_ref.h>

#include <kernel/status.h>
#include <sectools/sec_entity.h>
#include <store/dbkey.h>
#include <store/geom_records.h>
#include <store/part.h>

#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using qb_test::stderr_of;

// A UV-curve record as a new entity has it: no surface, id -1.
struct uv_curve_fixture {
    sec_uv_curve rec{};
    uv_curve_fixture(int32_t ref_geom = -1, int32_t release = 0) {
        rec.type = SEC_ENT_UV_CURVE;
        rec.ref_geom = ref_geom;
        rec.release_ref_geom = release;
    }
    sec_entity* ent() { return reinterpret_cast<sec_entity*>(&rec); }
};

geom_record surface(int32_t id) {
    geom_record srf{};
    srf.geom_id = id;
    srf.db_type = DB_TYPE_GEOM;
    srf.feat_id = -1;
    return srf;
}

} // namespace

TEST(UvCurveRef, AttachingSetsIdAndOwnershipByKindOfSurface) {
    geom_record part_srf = surface(12);
    geom_record first_srf = surface(0);
    geom_record local_srf = surface(-3);
    struct attach_case {
        const char* what;
        geom_record* srf;
        int32_t release_before;
        int32_t id_after, release_after;
    };
    const attach_case cases[] = {
        {"part surface, owned before", &part_srf, 1, 12, 0},
        {"part surface of id 0", &first_srf, 1, 0, 0},
        {"no surface", nullptr, 1, 0, 0},
        {"private surface keeps ownership", &local_srf, 1, -3, 1},
        {"private surface keeps non-ownership", &local_srf, 0, -3, 0},
    };
    for (const attach_case& c : cases) {
        SCOPED_TRACE(c.what);
        uv_curve_fixture curve(-1, c.release_before);
        curve.rec.loc_geom = &part_srf; // an earlier surface is replaced
        set_uv_curve_ref_geom(curve.ent(), c.srf);
        EXPECT_EQ(curve.rec.loc_geom, c.srf);
        EXPECT_EQ(curve.rec.ref_geom, c.id_after);
        EXPECT_EQ(curve.rec.release_ref_geom, c.release_after);
        EXPECT_EQ(get_uv_curve_ref_geom(curve.ent()), c.srf);
    }
}

TEST(UvCurveRef, NullAndOtherEntitiesAreLeftAlone) {
    geom_record srf = surface(4);
    set_uv_curve_ref_geom(nullptr, &srf);
    EXPECT_EQ(get_uv_curve_ref_geom(nullptr), nullptr);
    EXPECT_EQ(attach_uv_curve_ref_geom_by_id(nullptr, nullptr), 0);

    // A line (type 2) has no reference surface: its record is not written through.
    sec_uv_curve line{};
    line.type = 2;
    line.ref_geom = 77;
    line.loc_geom = &srf;
    auto* ent = reinterpret_cast<sec_entity*>(&line);
    const std::string out = stderr_of([&] { set_uv_curve_ref_geom(ent, nullptr); });
    EXPECT_NE(out.find("not a UV-curve"), std::string::npos) << out;
    EXPECT_EQ(line.ref_geom, 77);
    EXPECT_EQ(line.loc_geom, &srf);
    EXPECT_EQ(get_uv_curve_ref_geom(ent), nullptr);
    stderr_of([&] { EXPECT_EQ(attach_uv_curve_ref_geom_by_id(nullptr, ent), 0); });
    EXPECT_EQ(line.loc_geom, &srf);
}

TEST(UvCurveRef, ReattachByIdAfterReading) {
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&part, 8, DBKEY_KIND_HASHED), K_OK);
    geom_record srf = surface(4);
    edge_record edge{};
    edge.crv_id = 5;
    edge.db_type = DB_TYPE_EDGE;
    ASSERT_EQ(dbkey_put(&part, &srf, 4), K_OK);
    ASSERT_EQ(dbkey_put(&part, &edge, 5), K_OK);
    geom_record stale = surface(9);

    struct reattach_case {
        const char* what;
        int32_t id;
        int answer;
        geom_record* found;
    };
    const reattach_case cases[] = {
        {"registered surface", 4, 1, &srf},
        {"nothing under the id", 6, 1, nullptr},
        {"an edge under the id", 5, 1, nullptr},
    };
    for (const reattach_case& c : cases) {
        SCOPED_TRACE(c.what);
        uv_curve_fixture curve(c.id, 1);
        curve.rec.loc_geom = &stale;
        int answer = -1;
        stderr_of([&] { answer = attach_uv_curve_ref_geom_by_id(&part, curve.ent()); });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(curve.rec.loc_geom, c.found);
        EXPECT_EQ(curve.rec.ref_geom, c.id); // the stored id stays even when nothing is found
        EXPECT_EQ(curve.rec.release_ref_geom, 0);
    }
    // A private surface is the curve's own: no look-up, nothing changed.
    geom_record local = surface(-2);
    uv_curve_fixture curve(-2, 1);
    curve.rec.loc_geom = &local;
    EXPECT_EQ(attach_uv_curve_ref_geom_by_id(&part, curve.ent()), 0);
    EXPECT_EQ(curve.rec.loc_geom, &local);
    EXPECT_EQ(curve.rec.release_ref_geom, 1);
    dbkey_release(&part);
}
