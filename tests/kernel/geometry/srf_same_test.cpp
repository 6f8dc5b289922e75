// The same-surface tests: copies and moved records of every type against known answers, the
// analytic rules on pairs whose relation is known by construction (flipped normals, complementary
// cone angles, torus sides), and the history rules on records registered in a part.
#include <geometry/srf_other_half.h>
#include <geometry/srf_same.h>
#include <geometry/srf_uv_trf.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/history.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <store_test/features.h>

#include "srf_cmp_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace srf_cmp_test;

constexpr double kPi = 3.14159265358979323846;

// The kernel's length tolerance set for the scope (the accuracy context is process-wide).
struct same_eps_scope {
    double before;
    explicit same_eps_scope(double eps) : before(get_new_part_eps()) { set_new_model_eps(eps); }
    ~same_eps_scope() { set_new_model_eps(before); }
};

const std::vector<int32_t>& analytic_types() {
    static const std::vector<int32_t> t = {PLANE, CYLINDER, CONE, OFFSET_CONE, TORUS};
    return t;
}

const std::vector<int32_t>& data_types() {
    static const std::vector<int32_t> t = {COONS,   SPLSRF,   FILLET_SRF, RULED_SRF,  SRF_REV,
                                           TAB_CYL, B_SPLSRF, CYL_SPLSRF, SPLSRF2DER, FRGNSRF};
    return t;
}

// A direction that moves each analytic surface off itself: the plane's normal, the axis'
// perpendicular for the others (the tilted frame's x axis).
void off_dir(int32_t type, double d[3]) {
    const geometry_test::frame f = tilt();
    for (int k = 0; k < 3; ++k)
        d[k] = type == PLANE ? f.z[k] : f.x[k];
}

// ---- Copies and records moved by known distances

TEST(SameSrf, AnalyticCopiesAndMovesOverTypes) {
    same_eps_scope eps(1e-6);
    for (int32_t type : analytic_types()) {
        SCOPED_TRACE(type_name(type));
        srf_handle a = make_type(type);
        ASSERT_TRUE(a);
        const double t = srf_same_eps(a.get());
        ASSERT_GT(t, 0);
        // The same record: 1 whatever its orientation.
        a->orient = -1;
        EXPECT_EQ(is_same_srf(a.get(), a.get()), 1);
        a->orient = 1;
        srf_handle b = clone(a.get());
        EXPECT_EQ(is_same_srf(a.get(), b.get()), 1);
        EXPECT_EQ(is_same_srf_tight(a.get(), b.get()), 1);
        b->orient = -1;
        EXPECT_EQ(is_same_srf(a.get(), b.get()), -1);
        EXPECT_EQ(is_same_srf(b.get(), a.get()), -1);
        b->orient = 1;
        // Moved off the surface by half the tolerance: the same, but not tightly (0.05 t).
        double d[3], step[3];
        off_dir(type, d);
        scvec(0.5 * t, d, step);
        shift(b.get(), step);
        EXPECT_EQ(is_same_srf(a.get(), b.get()), 1);
        EXPECT_EQ(is_same_srf_tight(a.get(), b.get()), 0);
        // Moved by twice the tolerance in all: not the same.
        scvec(1.5 * t, d, step);
        shift(b.get(), step);
        EXPECT_EQ(is_same_srf(a.get(), b.get()), 0);
        EXPECT_EQ(same_srf_analyt_simple(a.get(), b.get(), t), 0);
        EXPECT_NE(same_srf_analyt_simple(a.get(), b.get(), 3 * t), 0);
        EXPECT_EQ(same_srf_analyt_wrap(a.get(), b.get(), t), 0);
        EXPECT_NE(same_srf_analyt_wrap(a.get(), b.get(), 3 * t), 0);
    }
}

TEST(SameSrf, DataTypesCopiesAndMovesOverTypes) {
    for (int32_t type : data_types()) {
        SCOPED_TRACE(type_name(type));
        srf_handle a = make_type(type);
        ASSERT_TRUE(a);
        srf_handle b = clone(a.get());
        EXPECT_EQ(is_same_srf(a.get(), a.get()), 1);
        EXPECT_EQ(is_same_srf(a.get(), b.get()), 1);
        b->orient = -1;
        EXPECT_EQ(is_same_srf(a.get(), b.get()), -1);
        b->orient = 1;
        const double d[3] = {0, 0, 1e-3};
        shift(b.get(), d);
        EXPECT_EQ(is_same_srf(a.get(), b.get()), 0);
        EXPECT_EQ(is_same_srf_w_tol(a.get(), b.get(), 1e-6), 0);
        // Without the data comparison, records without history are never the same.
        srf_handle c = clone(a.get());
        fixes_off off({170});
        EXPECT_EQ(is_same_srf(a.get(), c.get()), 0);
        EXPECT_EQ(is_same_srf(a.get(), a.get()), 1);
    }
}

TEST(SameSrf, BadInputGivesZero) {
    srf_handle a = make_type(PLANE);
    srf_handle s = make_type(SPLSRF);
    EXPECT_EQ(is_same_srf(nullptr, nullptr), 0);
    EXPECT_EQ(is_same_srf(a.get(), nullptr), 0);
    EXPECT_EQ(is_same_srf(nullptr, a.get()), 0);
    EXPECT_EQ(is_same_srf(a.get(), s.get()), 0); // types differ
    testing::internal::CaptureStdout();
    EXPECT_EQ(same_srf_analyt(s.get(), s.get(), 1e-3, 0), 0); // not analytic
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, user_run_mode() == 0
                        ? "same_srf_analyt() is called for non-analytical surfaces\n"
                        : "");
    EXPECT_EQ(same_srf_analyt(nullptr, a.get(), 1e-3, 0), 0);
    srf_handle b = clone(a.get());
    EXPECT_EQ(same_srf_analyt(a.get(), b.get(), std::nan(""), 0), 0);
    EXPECT_EQ(copy_hist_source(nullptr), nullptr);
    EXPECT_EQ(get_other_half(nullptr), nullptr);
}

// ---- Analytic rules on pairs with a known relation

// The tilted frame turned half round its x axis: y and z reversed, same origin.
geometry_test::frame flipped() {
    geometry_test::frame f = tilt();
    for (int k = 0; k < 3; ++k)
        f.y[k] = -f.y[k], f.z[k] = -f.z[k];
    return f;
}

TEST(SameSrf, AntiparallelPlanesThroughOnePoint) {
    same_eps_scope eps(1e-6);
    srf_handle a = geometry_test::make_plane(tilt());
    srf_handle b = geometry_test::make_plane(flipped());
    struct row {
        int o1, o2, expected;
    };
    for (const row r : {row{1, 1, -1}, row{1, -1, 1}, row{-1, -1, -1}}) {
        a->orient = r.o1, b->orient = r.o2;
        EXPECT_EQ(is_same_srf(a.get(), b.get()), r.expected) << r.o1 << " " << r.o2;
    }
    // Parallel planes 1 apart are not the same.
    srf_handle c = geometry_test::make_plane(tilt());
    const double d[3] = {tilt().z[0], tilt().z[1], tilt().z[2]};
    shift(c.get(), d);
    EXPECT_EQ(is_same_srf(a.get(), c.get()), 0);
}

TEST(SameSrf, ConesByAngleAndAxis) {
    same_eps_scope eps(1e-6);
    // (angle of the second, axis flipped, fix 1037 off, expected); the first has angle 0.4.
    struct row {
        double angle2;
        bool flip;
        bool fix_off;
        int expected;
    };
    const row rows[] = {
        {0.4, false, false, 1},        {kPi - 0.4, false, false, -1}, // the other nappe
        {0.4, true, false, 1},         {0.4, true, true, -1},         // axis is a sign
        {kPi - 0.4, true, true, 1},    {-0.4, false, true, -1},       // negative angle
        {0.4 + 0.01, false, false, 0}, {kPi - 0.45, false, false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.angle2 << " " << r.flip << " " << r.fix_off);
        srf_handle a = geometry_test::make_cone(tilt(), 0.4);
        srf_handle b = geometry_test::make_cone(r.flip ? flipped() : tilt(), r.angle2);
        if (r.fix_off) {
            fixes_off off({1037});
            EXPECT_EQ(is_same_srf(a.get(), b.get()), r.expected);
        } else {
            EXPECT_EQ(is_same_srf(a.get(), b.get()), r.expected);
        }
    }
}

TEST(SameSrf, ConeAndOffsetConeMixWithoutPole) {
    same_eps_scope eps(1e-6);
    srf_handle a = geometry_test::make_cone(tilt(), 0.4);
    for (double pole : {0.0, 0.3, 5.0}) {
        srf_handle b = geometry_test::make_offset_cone(tilt(), 0.4, pole);
        EXPECT_EQ(is_same_srf(a.get(), b.get()), 1) << pole;
        EXPECT_EQ(is_same_srf(b.get(), a.get()), 1) << pole;
    }
    srf_handle c = geometry_test::make_offset_cone(tilt(), 0.5, 0.3);
    EXPECT_EQ(is_same_srf(a.get(), c.get()), 0);
}

TEST(SameSrf, CylinderRadiusAndAxialShift) {
    same_eps_scope eps(1e-6);
    srf_handle a = geometry_test::make_cylinder(tilt(), 1.5);
    const double t = srf_same_eps(a.get());
    // Along the axis the cylinder is the same whatever the shift.
    srf_handle b = clone(a.get());
    const double along[3] = {7 * tilt().z[0], 7 * tilt().z[1], 7 * tilt().z[2]};
    shift(b.get(), along);
    EXPECT_EQ(is_same_srf(a.get(), b.get()), 1);
    srf_handle c = geometry_test::make_cylinder(flipped(), 1.5);
    EXPECT_EQ(is_same_srf(a.get(), c.get()), 1); // a reversed axis keeps the direction
    srf_handle d = geometry_test::make_cylinder(tilt(), 1.5 + 2 * t);
    EXPECT_EQ(is_same_srf(a.get(), d.get()), 0);
    srf_handle e = geometry_test::make_cylinder(tilt(), 1.5 + 0.5 * t);
    EXPECT_EQ(is_same_srf(a.get(), e.get()), 1);
}

TEST(SameSrf, TorusSidesAndSpheres) {
    // The outer side (v around 0) and the inner side (v around pi) of one torus.
    // A spindle torus (radius1 < radius2): r2 cos v + r1 is 4 at v = 0 and -2 at v = pi, so the
    // inner part lies beyond the axis.
    same_eps_scope eps(1e-6);
    srf_handle outer = geometry_test::make_torus(tilt(), 1, 3, -kPi / 2, kPi / 2);
    srf_handle inner = geometry_test::make_torus(tilt(), 1, 3, kPi / 2, 3 * kPi / 2);
    EXPECT_EQ(is_same_srf(outer.get(), inner.get()), 1);
    {
        // With the side sign, the inner side faces the other way.
        fixes_off off({1061});
        EXPECT_EQ(is_same_srf(outer.get(), inner.get()), -1);
        EXPECT_EQ(is_same_srf(inner.get(), inner.get()), 1);
    }
    srf_handle fat = geometry_test::make_torus(tilt(), 1, 3.2);
    EXPECT_EQ(is_same_srf(outer.get(), fat.get()), 0);
    // Spheres (radius1 0): centre and radius only, whatever the axes.
    srf_handle s1 = geometry_test::make_torus(tilt(), 0, 2);
    srf_handle s2 = geometry_test::make_torus(geometry_test::identity_frame(), 0, 2);
    const geometry_test::frame f = tilt();
    srf_handle s3 = geometry_test::make_torus(f, 0, 2);
    const double off[3] = {0, 0, 0.5};
    shift(s3.get(), off);
    srf_handle s4 = geometry_test::make_torus(tilt(), 0, 2.5);
    // Put s2's centre on s1's.
    const double to_centre[3] = {f.o[0], f.o[1], f.o[2]};
    shift(s2.get(), to_centre);
    EXPECT_EQ(is_same_srf(s1.get(), s2.get()), 1);
    EXPECT_EQ(is_same_srf(s1.get(), s3.get()), 0);
    EXPECT_EQ(is_same_srf(s1.get(), s4.get()), 0);
}

TEST(SameSrf, TightCornersMustProjectBothWays) {
    same_eps_scope eps(1e-6);
    // Two planes of one carrier: tight still holds, the corners project within the tolerance.
    srf_handle a = geometry_test::make_plane(tilt(), -1, -1, 1, 1);
    srf_handle b = geometry_test::make_plane(tilt(), 5, 5, 7, 7);
    EXPECT_EQ(is_same_srf_tight(a.get(), b.get()), 1);
    // A cylinder and the same cylinder over another v range.
    srf_handle c = geometry_test::make_cylinder(tilt(), 1.5, -1, 2);
    srf_handle d = geometry_test::make_cylinder(tilt(), 1.5, 4, 5);
    EXPECT_EQ(is_same_srf_tight(c.get(), d.get()), 1);
    EXPECT_EQ(same_srf_analyt(c.get(), d.get(), 1e-9, 1), 1);
}

// ---- History rules: records registered in a part under one feature

struct HistPart : ::testing::Test {
    sld_part* part = nullptr;
    td_feature_record* feat = nullptr;
    td_feature_record* feat2 = nullptr;
    std::vector<srf_handle> srfs;
    std::vector<edge_record*> edges;

    void SetUp() override {
        part = alloc_part_model();
        feat = store_test::new_hand_feature(part, 900);
        feat2 = store_test::new_hand_feature(part, 901);
        // In the part's feature list, so that the part's release takes them.
        ASSERT_EQ(insert_layer_entry(&part->layer_list, -1, feat->id, LAYER_REGULAR), K_OK);
        ASSERT_EQ(insert_layer_entry(&part->layer_list, 0, feat2->id, LAYER_REGULAR), K_OK);
        ASSERT_EQ(relink_feat_chain(part, 0), K_OK);
    }
    void TearDown() override {
        // The records are the fixture's: out of the part's lists before the part goes.
        part->frst_geom_ptr = nullptr;
        free_xar_xar(&part->merged_srfs);
        for (srf_handle& s : srfs)
            s->next_geom_ptr = nullptr;
        for (srf_handle& s : srfs)
            if (s && s->geom_id >= 0)
                dbkey_put(part, nullptr, s->geom_id);
        for (edge_record* e : edges) {
            dbkey_put(part, nullptr, e->crv_id);
            e->crv_hdr_geom_ptr[0] = e->crv_hdr_geom_ptr[1] = nullptr;
            release_edge(e);
        }
        srfs.clear();
        free_g_model(part);
    }
    // Registers the record under `f` with the history reference (type, ref1, ref2).
    geom_record* reg(srf_handle h, td_feature_record* f, int32_t type, int32_t r1, int32_t r2) {
        geom_record* g = h.get();
        g->model_ptr = part;
        g->feat_id = f->id;
        g->geom_id = dbkey_add(part, g, 0, -1);
        if (type >= 0)
            EXPECT_EQ(set_entity_surfhist(f->idtab_ptr, g->geom_id, type, r1, r2), K_OK);
        srfs.push_back(std::move(h));
        return g;
    }
    geom_record* reg(int32_t srf_type, int32_t type, int32_t r1, int32_t r2) {
        return reg(make_type(srf_type), feat, type, r1, r2);
    }
    // The part's geometry list, in this order.
    void geom_list(std::initializer_list<geom_record*> list) {
        geom_record* prev = nullptr;
        for (geom_record* g : list) {
            g->next_geom_ptr = nullptr;
            if (prev)
                prev->next_geom_ptr = g;
            else
                part->frst_geom_ptr = g;
            prev = g;
        }
    }
    edge_record* edge_between(geom_record* s0, geom_record* s1) {
        edge_record* e = alloc_edge();
        e->model_ptr = part;
        e->feat_id = feat->id;
        e->crv_hdr_geom_ptr[0] = s0;
        e->crv_hdr_geom_ptr[1] = s1;
        e->crv_id = dbkey_add(part, e, 0, -1);
        edges.push_back(e);
        return e;
    }
    // A record of the type whose data differ from make_type's (moved by 1).
    static srf_handle moved(int32_t type) {
        srf_handle h = make_type(type);
        const double d[3] = {0, 0, 1};
        shift(h.get(), d);
        return h;
    }
};

TEST_F(HistPart, CopiesOfOneSourceAreTheSameWhateverTheirData) {
    for (int32_t type : {SPLSRF, FILLET_SRF, RULED_SRF, SRF_REV, TAB_CYL, B_SPLSRF, CYL_SPLSRF}) {
        SCOPED_TRACE(type_name(type));
        geom_record* src = reg(type, 200, 11, 0);
        geom_record* c1 = reg(moved(type), feat2, 214, src->geom_id, 0);
        geom_record* c2 = reg(moved(type), feat2, 214, src->geom_id, 1);
        const double d[3] = {0, 0, 1};
        shift(c2, d); // c2 now 2 away from the source's data
        EXPECT_EQ(copy_hist_source(c1), src);
        EXPECT_EQ(copy_hist_source(c2), src);
        EXPECT_EQ(is_same_srf(c1, c2), 1);
        EXPECT_EQ(is_same_srf(c1, src), 1);
        c2->orient = -1;
        EXPECT_EQ(is_same_srf(c1, c2), -1);
        // A copy of something else is not.
        geom_record* other = reg(type, 200, 12, 0);
        geom_record* c3 = reg(moved(type), feat2, 214, other->geom_id, 0);
        shift(c3, d);
        EXPECT_EQ(is_same_srf(c1, c3), 0);
    }
}

TEST_F(HistPart, CopyChainsFollowToTheEnd) {
    geom_record* src = reg(SPLSRF, 200, 1, 0);
    geom_record* a = reg(moved(SPLSRF), feat2, 214, src->geom_id, 0);
    geom_record* b = reg(moved(SPLSRF), feat2, 214, a->geom_id, 1);
    geom_record* c = reg(moved(SPLSRF), feat2, 214, b->geom_id, 2);
    EXPECT_EQ(copy_hist_source(c), src);
    EXPECT_EQ(copy_hist_source(src), src);
    // A copy of a surface that no longer exists ends at itself.
    geom_record* lost = reg(moved(SPLSRF), feat2, 214, 9999, 3);
    EXPECT_EQ(copy_hist_source(lost), lost);
    // A cycle in damaged history ends without hanging.
    geom_record* x = reg(SPLSRF, -1, 0, 0);
    geom_record* y = reg(SPLSRF, 214, x->geom_id, 7);
    ASSERT_EQ(set_entity_surfhist(feat->idtab_ptr, x->geom_id, 214, y->geom_id, 8), K_OK);
    const geom_record* end = copy_hist_source(x);
    EXPECT_TRUE(end == x || end == y);
    int dif = -1;
    (void)follow_copy_hist(c, nullptr, &dif);
    EXPECT_EQ(dif, 0);
}

TEST_F(HistPart, SweptAndForeignReferencesPairComplementaryHalves) {
    fixes_off off({170}); // no data fallback: only the history speaks
    struct row {
        int32_t srf_type, hist, a1, a2, b1, b2;
        int expected;
    };
    const row rows[] = {
        {TAB_CYL, 200, 3, 7, -4, 7, 1},    // complementary ref1, equal ref2
        {TAB_CYL, 200, 3, 7, 3, -8, 1},    // equal ref1, complementary ref2
        {TAB_CYL, 200, 3, 7, 3, 8, 0},     // neither
        {CYL_SPLSRF, 200, 0, 2, -1, 2, 1}, //
        {B_SPLSRF, 200, 5, 1, -6, 1, 1},   //
        {RULED_SRF, 200, 5, 1, 5, -2, 1},  //
        {SPLSRF, 217, 5, 2, 9, -3, 1},     // foreign: ref2 add up to -1
        {SPLSRF, 217, 5, 2, 5, 2, 0},      //
        {SPLSRF, 200, 4, 0, -5, 0, 1},     //
        {TAB_CYL, 217, 5, 2, 9, -3, 0},    // the foreign rule is the SPLSRF's only
        {FILLET_SRF, 200, 3, 7, -4, 7, 1}, //
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << type_name(r.srf_type) << " " << r.hist << " (" << r.a1
                                        << "," << r.a2 << ") (" << r.b1 << "," << r.b2 << ")");
        geom_record* a = reg(r.srf_type, r.hist, r.a1, r.a2);
        geom_record* b = reg(moved(r.srf_type), feat, r.hist, r.b1, r.b2);
        EXPECT_EQ(is_same_srf(a, b), r.expected);
        // The same references under two features do not count.
        geom_record* c = reg(moved(r.srf_type), feat2, r.hist, r.b1, r.b2);
        EXPECT_EQ(is_same_srf(a, c), 0);
        dbkey_put(part, nullptr, a->geom_id), a->geom_id = -1;
        dbkey_put(part, nullptr, b->geom_id), b->geom_id = -1;
        dbkey_put(part, nullptr, c->geom_id), c->geom_id = -1;
    }
}

TEST_F(HistPart, FilletsOfEdgesWithTheSameNeighbours) {
    fixes_off off({170});
    // Edge 1 between planes P and Q; edge 2 between copies of them, crossed.
    geom_record* p = reg(make_type(PLANE), feat, -1, 0, 0);
    srf_handle qh = geometry_test::make_plane(flipped());
    geom_record* q = reg(std::move(qh), feat, -1, 0, 0);
    geom_record* p2 = reg(clone(p), feat, -1, 0, 0);
    geom_record* q2 = reg(clone(q), feat, -1, 0, 0);
    geom_record* r = reg(geometry_test::make_cylinder(tilt(), 1.5), feat, -1, 0, 0);
    edge_record* e1 = edge_between(p, q);
    edge_record* e2 = edge_between(q2, p2);
    edge_record* e3 = edge_between(p2, q2);
    edge_record* e4 = edge_between(p2, r);
    geom_record* f1 = reg(FILLET_SRF, 208, e1->crv_id, 0);
    geom_record* f2 = reg(moved(FILLET_SRF), feat, 208, e2->crv_id, 0);
    geom_record* f3 = reg(moved(FILLET_SRF), feat, 208, e3->crv_id, 0);
    geom_record* f4 = reg(moved(FILLET_SRF), feat, 208, e4->crv_id, 0);
    geom_record* f5 = reg(moved(FILLET_SRF), feat, 208, e3->crv_id, 1);
    EXPECT_EQ(is_same_srf(f1, f2), 1); // crossed
    EXPECT_EQ(is_same_srf(f1, f3), 1); // straight
    EXPECT_EQ(is_same_srf(f1, f4), 0); // another neighbour
    EXPECT_EQ(is_same_srf(f1, f5), 0); // ref2 not 0
    // A fillet between a fillet's own records is not used as evidence.
    geom_record* g1 = reg(FILLET_SRF, -1, 0, 0);
    geom_record* g2 = reg(moved(FILLET_SRF), feat, -1, 0, 0);
    edge_record* self1 = edge_between(g1, p);
    edge_record* self2 = edge_between(g2, p2);
    ASSERT_EQ(set_entity_surfhist(feat->idtab_ptr, g1->geom_id, 208, self1->crv_id, 0), K_OK);
    ASSERT_EQ(set_entity_surfhist(feat->idtab_ptr, g2->geom_id, 208, self2->crv_id, 0), K_OK);
    EXPECT_EQ(is_same_srf(g1, g2), 0);
}

TEST_F(HistPart, UnbentFlangesAreComparedInPlace) {
    fixes_off off({170});
    geom_record* a = reg(RULED_SRF, 2013, 1, 0);
    geom_record* b = reg(clone(a), feat, 2013, 2, 0);
    srf_handle moved_h = clone(a);
    const double d[3] = {0, 0, 0.5};
    shift(moved_h.get(), d);
    geom_record* c = reg(std::move(moved_h), feat, 2013, 3, 0);
    EXPECT_EQ(is_same_srf(a, b), 1);
    EXPECT_EQ(is_same_srf(a, c), 0);
    // The rule is the ruled surfaces' only.
    geom_record* t1 = reg(TAB_CYL, 2013, 1, 0);
    geom_record* t2 = reg(clone(t1), feat, 2013, 2, 0);
    EXPECT_EQ(is_same_srf(t1, t2), 0);
}

TEST_F(HistPart, CopyStepsOfImportedGeometryAndStops) {
    // An import feature (form 932): any type but the import-like ones is a copy step.
    td_feature_record* imp = store_test::new_hand_feature(part, 932);
    ASSERT_EQ(insert_layer_entry(&part->layer_list, 1, imp->id, LAYER_REGULAR), K_OK);
    ASSERT_EQ(relink_feat_chain(part, 0), K_OK);
    geom_record* src = reg(SPLSRF, 200, 1, 0);
    geom_record* foreign = reg(make_type(SPLSRF), imp, 217, src->geom_id, 0);
    geom_record* imported = reg(make_type(SPLSRF), imp, 212, src->geom_id, 1);
    geom_record* non_assoc = reg(make_type(SPLSRF), imp, 2033, src->geom_id, 2);
    geom_record* plain = reg(make_type(SPLSRF), feat2, 217, src->geom_id, 3);
    struct row {
        geom_record* g;
        geom_record* with_fix; // fix 1228 on
        geom_record* without;  // fix 1228 off
    };
    const row rows[] = {{foreign, src, src},
                        {imported, imported, imported},
                        {non_assoc, non_assoc, non_assoc},
                        {plain, plain, plain}};
    for (const row& r : rows) {
        EXPECT_EQ(copy_hist_source(r.g), r.with_fix);
        fixes_off off({1228});
        EXPECT_EQ(copy_hist_source(r.g), r.without);
    }
    // A chain stops at a surface of its own feature when that feature is of form 941 with misc
    // choice 0.
    td_feature_record* f941 = store_test::new_hand_feature(part, 941);
    ASSERT_EQ(insert_layer_entry(&part->layer_list, 2, f941->id, LAYER_REGULAR), K_OK);
    ASSERT_EQ(relink_feat_chain(part, 0), K_OK);
    geom_record* mid = reg(make_type(SPLSRF), f941, 214, src->geom_id, 0);
    geom_record* top = reg(make_type(SPLSRF), f941, 214, mid->geom_id, 1);
    EXPECT_EQ(copy_hist_source(top), src);
    feat_param_choice choice{};
    choice.misc_choice[0] = 1; // choice 0
    f941->feat_type_ptr->param_choice_ptr = &choice;
    EXPECT_EQ(copy_hist_source(top), top);
    EXPECT_EQ(copy_hist_source(mid), src); // the source is of another feature
    f941->feat_type_ptr->param_choice_ptr = nullptr;
}

TEST_F(HistPart, IdenticalDataDifferentHistoriesNeedTheDataComparison) {
    geom_record* a = reg(SPLSRF, 200, 1, 0);
    geom_record* b = reg(clone(a), feat2, 200, 2, 0);
    EXPECT_EQ(is_same_srf(a, b), 1);
    fixes_off off({170});
    EXPECT_EQ(is_same_srf(a, b), 0);
}

// ---- Other halves

TEST(OtherHalf, PartnerRef2Values) {
    const int32_t rows[][2] = {{0, 1}, {1, 0}, {4, 5}, {5, 4}, {10, 11}, {-1, 2}, {-2, -1}};
    for (const auto& r : rows)
        EXPECT_EQ(osh_partner_ref2(r[0]), r[1]) << r[0];
}

TEST_F(HistPart, HalvesByPartnerRef2AndComplementaryRef1) {
    fixes_off off({531});
    const double pi = kPi;
    // Cylinder halves (u in [0, pi] and [pi, 2 pi]) with paired ref2.
    auto half = [&](int32_t type, double u0, double u1) {
        srf_handle h = make_type(type);
        h->envlp[0][0] = u0, h->envlp[1][0] = u1;
        return h;
    };
    int32_t k = 0; // each type its own references
    for (int32_t type : {CYLINDER, CONE, TORUS, OFFSET_CONE}) {
        SCOPED_TRACE(type_name(type));
        k += 10;
        geom_record* a = reg(half(type, 0, pi), feat, 201, 6 + k, 4);
        geom_record* b = reg(half(type, pi, 2 * pi), feat, 201, 6 + k, 5);
        EXPECT_EQ(get_other_half(a), b);
        EXPECT_EQ(get_other_half(b), a);
        // By ref1: x and -1 - x.
        geom_record* c = reg(half(type, 0, pi), feat, 202, 3 + k, 8);
        geom_record* d = reg(half(type, pi, 2 * pi), feat, 202, -4 - k, 8);
        EXPECT_EQ(get_other_half(c), d);
        EXPECT_EQ(get_other_half(d), c);
        // A partner that is another surface is no half.
        geom_record* e = reg(half(type, 0, pi), feat, 203, 6 + k, 4);
        srf_handle moved_half = half(type, pi, 2 * pi);
        const double off[3] = {0, 0, 0.5};
        shift(moved_half.get(), off);
        geom_record* f = reg(std::move(moved_half), feat, 203, 6 + k, 5);
        EXPECT_EQ(get_other_half(e), nullptr);
        EXPECT_EQ(get_other_half(f), nullptr);
    }
}

TEST_F(HistPart, OffsetHalvesPairThroughTheirBasesHalves) {
    fixes_off off({531});
    geom_record* b0 = reg(CYLINDER, 201, 6, 4);
    geom_record* b1 = reg(CYLINDER, 201, 6, 5);
    // Offsets of both base halves, by one distance (ref2 3); and a third offset of b1 by another.
    srf_handle o0h = make_type(CYLINDER), o1h = make_type(CYLINDER), o2h = make_type(CYLINDER);
    o0h->srf_prim_ptr->cylinder.radius = o1h->srf_prim_ptr->cylinder.radius = 2.5;
    o2h->srf_prim_ptr->cylinder.radius = 3.5;
    geom_record* o2 = reg(std::move(o2h), feat2, 210, b1->geom_id, 4);
    geom_record* o0 = reg(std::move(o0h), feat2, 210, b0->geom_id, 3);
    geom_record* o1 = reg(std::move(o1h), feat2, 210, b1->geom_id, 3);
    EXPECT_EQ(get_other_half(o0), o1);
    EXPECT_EQ(get_other_half(o1), o0);
    EXPECT_EQ(get_other_half(o2), nullptr);
}

TEST_F(HistPart, FeaturesOfFlag4HaveNoPairedHalves) {
    fixes_off off({531});
    geom_record* a = reg(CYLINDER, 201, 6, 4);
    geom_record* b = reg(CYLINDER, 201, 6, 5);
    EXPECT_EQ(get_other_half(a), b);
    feat->feat_type_ptr->form = 4;
    EXPECT_EQ(get_other_half(a), nullptr);
    {
        fixes_off no_flag_rule({531, 518});
        EXPECT_EQ(get_other_half(a), b);
    }
    feat->feat_type_ptr->form = 0;
}

TEST_F(HistPart, RevolvedHalvesAreTheSameSurface) {
    fixes_off off({531, 170});
    geom_record* a = reg(SRF_REV, 201, 2, 6);
    geom_record* b = reg(moved(SRF_REV), feat, 201, 2, 7);
    geom_record* c = reg(moved(SRF_REV), feat, 201, 2, 9);
    EXPECT_EQ(get_other_half(a), b);
    EXPECT_EQ(is_same_srf(a, b), 1);
    EXPECT_EQ(is_same_srf(a, c), 0);
    // A SRF_REV does not pair by ref1.
    geom_record* d = reg(SRF_REV, 202, 3, 8);
    geom_record* e = reg(SRF_REV, 202, -4, 8);
    EXPECT_EQ(get_other_half(d), nullptr);
    EXPECT_EQ(get_other_half(e), nullptr);
}

TEST_F(HistPart, NoHalvesForPlanesAndOpenTabCyls) {
    fixes_off off({531});
    geom_record* a = reg(PLANE, 201, 6, 4);
    geom_record* b = reg(PLANE, 201, 6, 5);
    EXPECT_EQ(get_other_half(a), nullptr);
    EXPECT_EQ(get_other_half(b), nullptr);
    // A TAB_CYL along a line has no halves; one along an arc has, but only with fix 1307, and
    // its halves pair by ref1 alone.
    auto tab_cyl = [](sec_entity* curve) {
        auto* h = new proc_test::srf_holder(TAB_CYL);
        const geometry_test::frame f = tilt();
        proc_test::frame pf({f.x[0], f.x[1], f.x[2]}, {f.y[0], f.y[1], f.y[2]},
                            {f.z[0], f.z[1], f.z[2]}, {f.o[0], f.o[1], f.o[2]});
        proc_test::make_tab_cyl(*h, pf, curve, -1, 1);
        geom_record* g = h->g;
        h->g = nullptr;
        delete h;
        return srf_handle(g);
    };
    geom_record* c = reg(tab_cyl(proc_test::line_ent({0, 0, 0}, {2, 1, 0})), feat, 202, 3, 8);
    geom_record* d = reg(tab_cyl(proc_test::line_ent({0, 0, 0}, {2, 1, 0})), feat, 202, -4, 8);
    EXPECT_EQ(srf_has_halves(c), 0);
    EXPECT_EQ(get_other_half(c), nullptr);
    EXPECT_EQ(get_other_half(d), nullptr);
    geom_record* g = reg(TAB_CYL, 204, 5, 8);
    geom_record* h = reg(TAB_CYL, 204, -6, 8);
    geom_record* i = reg(TAB_CYL, 205, 5, 8);
    geom_record* j = reg(TAB_CYL, 205, 5, 9); // a ref2 partner does not count for a TAB_CYL
    EXPECT_EQ(srf_has_halves(g), 1);
    EXPECT_EQ(get_other_half(g), h);
    EXPECT_EQ(get_other_half(h), g);
    EXPECT_EQ(get_other_half(i), nullptr);
    EXPECT_EQ(get_other_half(j), nullptr);
    fixes_off no_closed_tab({531, 1307});
    EXPECT_EQ(srf_has_halves(g), 0);
    EXPECT_EQ(get_other_half(g), nullptr);
}

geom_record* host_half_answer = nullptr;
geom_record* host_other_half(const geom_record*, int) {
    return host_half_answer;
}

TEST_F(HistPart, CopyDifHalvesAreTheHostsToAnswer) {
    fixes_off off({531});
    geom_record* a = reg(CYLINDER, 218, 6, 4);
    geom_record* b = reg(CYLINDER, 218, 6, 5);
    const tal_func before = tal_call("dif_other_srev_half");
    const bool was_bound = tal_is_bound("dif_other_srev_half") != 0;
    if (was_bound)
        tal_bind("dif_other_srev_half", tal_call_get_default());
    EXPECT_EQ(get_other_half(a), nullptr); // unbound: no answer, though ref2 pairs
    tal_bind("dif_other_srev_half", reinterpret_cast<tal_func>(&host_other_half));
    host_half_answer = b;
    EXPECT_EQ(get_other_half(a), b);
    tal_bind("dif_other_srev_half", was_bound ? before : tal_call_get_default());
}

TEST_F(HistPart, CopiedHalvesPairThroughTheirSources) {
    fixes_off off({531});
    geom_record* s0 = reg(CYLINDER, 201, 6, 4);
    geom_record* s1 = reg(CYLINDER, 201, 6, 5);
    ASSERT_EQ(get_other_half(s0), s1);
    // Copies of both halves in another feature.
    geom_record* c0 = reg(make_type(CYLINDER), feat2, 214, s0->geom_id, 0);
    geom_record* c1 = reg(make_type(CYLINDER), feat2, 214, s1->geom_id, 1);
    EXPECT_EQ(get_other_half(c0), c1);
    EXPECT_EQ(get_other_half(c1), c0);
    EXPECT_EQ(dif_other_srev_half(c0, 1), nullptr); // copies skipped
}

// ---- Halves by their sources (fix 531 on)

TEST_F(HistPart, HalvesOfCopiesByTheirSourcesHalves) {
    sld_part* const before = get_cur_part();
    geom_record* s0 = reg(CYLINDER, 201, 6, 4);
    geom_record* s1 = reg(CYLINDER, 201, 6, 5);
    geom_record* c0 = reg(make_type(CYLINDER), feat2, 214, s0->geom_id, 0);
    geom_record* c1 = reg(make_type(CYLINDER), feat2, 214, s1->geom_id, 1);
    geom_record* other = reg(make_type(CYLINDER), feat2, 214, s0->geom_id, 2);
    geom_list({c0, c1, s0, s1, other});
    // Every fix on: the copies pair through their sources' halves.
    EXPECT_EQ(get_other_half(c0), c1);
    EXPECT_EQ(get_other_half(c1), c0);
    EXPECT_EQ(get_cur_part(), before); // the current part is restored
    // A source half finds the first record of the list whose source is its other half: the copy
    // of that half when it comes first, else the other half itself.
    EXPECT_EQ(get_other_half(s0), c1);
    geom_list({s0, s1, other, c0, c1});
    EXPECT_EQ(get_other_half(s0), s1);
    // The source's other half before the copy: with fix 1716 and no transforming features it is
    // the answer; without the fix it is discarded, and only the fallback to it (refused under
    // fix 809 for histories without transforming features) is left.
    EXPECT_EQ(get_other_half(c0), s1);
    {
        fixes_off off({1716});
        EXPECT_EQ(get_other_half(c0), nullptr);
    }
    {
        fixes_off off({1716, 809});
        EXPECT_EQ(get_other_half(c0), s1);
    }
    // Nothing in the list: the source's other half stands in, but only when fix 809 does not
    // refuse it for histories without transforming features.
    geom_list({c0});
    EXPECT_EQ(get_other_half(c0), nullptr);
    {
        fixes_off off({809});
        EXPECT_EQ(get_other_half(c0), s1);
    }
    // A plane never has halves.
    geom_record* p = reg(PLANE, 201, 7, 4);
    EXPECT_EQ(get_other_half(p), nullptr);
}

TEST_F(HistPart, HiddenHalfIsTheSurfaceItWasMergedInto) {
    fixes_off off({809});
    geom_record* s0 = reg(CYLINDER, 201, 6, 4);
    geom_record* s1 = reg(CYLINDER, 201, 6, 5);
    geom_record* m = reg(CYLINDER, -1, 0, 0);
    geom_list({s0, s1, m});
    s1->boundary_type = BOUNDARY_INVISIBLE;
    EXPECT_EQ(get_other_half(s0), nullptr); // hidden, and merged into nothing
    merged_srf group[2] = {{s1->geom_id, feat->id, {{0, 0}, {0, 0}}},
                           {m->geom_id, feat->id, {{0, 0}, {0, 0}}}};
    merged_srf* g = static_cast<merged_srf*>(xar_alloc(0, sizeof(merged_srf), 2));
    (void)xar_append(&g, 2, group);
    part->merged_srfs = static_cast<merged_srf**>(xar_alloc(0, sizeof(merged_srf*), 1));
    (void)xar_append(&part->merged_srfs, 1, &g);
    EXPECT_EQ(get_other_half(s0), m);
}

geom_record* host_parent_answer = nullptr;
int host_copy_parent(const geom_record*, geom_record** next, sld_part** part) {
    *next = host_parent_answer;
    *part = host_parent_answer ? host_parent_answer->model_ptr : nullptr;
    return host_parent_answer ? K_OK : K_FAILED;
}

TEST_F(HistPart, SourcesThroughDraftsOffsetsAndHostCopies) {
    geom_record* a = reg(CYLINDER, 201, 1, 0);
    geom_record* b = reg(CYLINDER, 209, a->geom_id, 0);
    geom_record* c = reg(make_type(CYLINDER), feat2, 210, b->geom_id, 0);
    int32_t* list = nullptr;
    sld_part* reached = nullptr;
    EXPECT_EQ(osh_get_diff_copy_parent(c, &list, &reached), a);
    EXPECT_EQ(reached, part);
    const std::vector<int32_t> steps(list, list + xar_count(&list));
    EXPECT_EQ(steps, (std::vector<int32_t>{210, b->geom_id, 209, a->geom_id}));
    xar_free(&list);
    // The source of a removed surface is none.
    geom_record* lost = reg(make_type(CYLINDER), feat2, 250, 9999, 0);
    EXPECT_EQ(osh_get_diff_copy_parent(lost, nullptr, nullptr), nullptr);
    // "COPY DIF" is the host's: unbound, none; bound, the walk goes on from its answer.
    geom_record* d = reg(make_type(CYLINDER), feat2, 218, 0, 0);
    const bool was_bound = tal_is_bound("osh_get_diff_copy_parent") != 0;
    const tal_func before = tal_call("osh_get_diff_copy_parent");
    if (was_bound)
        tal_bind("osh_get_diff_copy_parent", tal_call_get_default());
    EXPECT_EQ(osh_get_diff_copy_parent(d, nullptr, nullptr), nullptr);
    tal_bind("osh_get_diff_copy_parent", reinterpret_cast<tal_func>(&host_copy_parent));
    host_parent_answer = b;
    EXPECT_EQ(osh_get_diff_copy_parent(d, nullptr, nullptr), a);
    host_parent_answer = nullptr;
    EXPECT_EQ(osh_get_diff_copy_parent(d, nullptr, nullptr), nullptr);
    tal_bind("osh_get_diff_copy_parent", was_bound ? before : tal_call_get_default());
    EXPECT_EQ(osh_get_diff_copy_parent(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(HistPart, FilletDefiningSurfacesAndWhatCountsAsAFillet) {
    geom_record* p = reg(PLANE, -1, 0, 0);
    geom_record* q = reg(CYLINDER, -1, 0, 0);
    edge_record* e = edge_between(p, q);
    geom_record* t = reg(TORUS, 208, e->crv_id, 0);
    geom_record* pair[2] = {nullptr, nullptr};
    EXPECT_EQ(fillet_def_srfs(t, 208, e->crv_id, 0, pair), 1);
    EXPECT_EQ(pair[0], p);
    EXPECT_EQ(pair[1], q);
    EXPECT_EQ(fillet_def_srfs(t, 254, q->geom_id, p->geom_id, pair), 1);
    EXPECT_EQ(pair[0], q);
    EXPECT_EQ(pair[1], p);
    EXPECT_EQ(fillet_def_srfs(t, 208, 9999, 0, pair), 0);
    EXPECT_EQ(pair[0], nullptr);
    EXPECT_EQ(fillet_def_srfs(t, 200, e->crv_id, 0, pair), 0);
    // (surface type, history type, fixes off, counts)
    struct row {
        int32_t srf, hist;
        std::vector<int32_t> off;
        int counts;
    };
    const row rows[] = {
        {TORUS, 208, {809}, 1},  {CONE, 208, {}, 1},     {CONE, 208, {809}, 0},
        {TORUS, 254, {}, 1},     {TORUS, 254, {809}, 0}, {CONE, 259, {}, 1},
        {CONE, 2004, {3784}, 0}, {TORUS, 200, {}, 0},    {CYLINDER, 208, {}, 0},
    };
    for (const row& r : rows) {
        srf_handle g = make_type(r.srf);
        if (r.off.empty()) {
            EXPECT_EQ(fillet_hist_counts(g.get(), r.hist), r.counts) << r.srf << " " << r.hist;
        } else {
            fixes_off off({r.off[0]});
            EXPECT_EQ(fillet_hist_counts(g.get(), r.hist), r.counts) << r.srf << " " << r.hist;
        }
    }
    const int32_t a3[] = {1, 2, 3};
    int32_t* l1 = nullptr;
    int32_t* l2 = nullptr;
    EXPECT_EQ(same_feat_lists(l1, l2), 1);
    l1 = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 4));
    l2 = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 4));
    EXPECT_EQ(same_feat_lists(l1, l2), 1); // empty and absent alike
    (void)xar_append(&l1, 3, a3);
    EXPECT_EQ(same_feat_lists(l1, l2), 0);
    (void)xar_append(&l2, 3, a3);
    EXPECT_EQ(same_feat_lists(l1, l2), 1);
    l2[2] = 4;
    EXPECT_EQ(same_feat_lists(l1, l2), 0);
    xar_free(&l1);
    xar_free(&l2);
}

} // namespace
