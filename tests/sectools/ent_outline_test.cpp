// Outlines of entities and parameter ranges, the section outlines of the type table and of
// entity lists with their filters, against boxes worked out by hand.
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_outline.h>
#include <sectools/ent_type.h>
#include <store/part_accuracy.h>

#include <sectools_test/bspline_entities.h>
#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>
#include <math_expect.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kBound = 999999999.9999999;

using namespace ent_test;

sec_line* line(ent_ptr& o, double x0, double y0, double z0, double x1, double y1, double z1) {
    sec_line* l = make<sec_line>(SEC_ENT_LINE, o);
    set3(l->end1, x0, y0, z0);
    set3(l->end2, x1, y1, z1);
    return l;
}

sec_arc* arc(ent_ptr& o, double r, double t0, double t1) {
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, o);
    a->radius = r;
    a->t0 = t0;
    a->t1 = t1;
    set3(a->end1, r * std::cos(t0), r * std::sin(t0), 0);
    set3(a->end2, r * std::cos(t1), r * std::sin(t1), 0);
    return a;
}

void expect_box(const double box[6], double x0, double y0, double z0, double x1, double y1,
                double z1, double tol) {
    const double lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    EXPECT_VEC3_NEAR(box, lo, tol);
    EXPECT_VEC3_NEAR(box + 3, hi, tol);
}

void link(sec_entity* a, sec_entity* b) {
    a->next_line_ptr = b;
    b->prev_line_ptr = a;
}

TEST(OutlineOfARange, ARigidGroupWithoutTheHostAddsNothing) {
    // Nothing bound under "rg_entity_outline" in this process: the box keeps what it had.
    // The host's record: only its type word is read here.
    sec_entity group{};
    group.type = SEC_ENT_RIGID_GROUP;
    double box[6] = {0, 0, 0, 1, 1, 1};
    get_ent_outline_low(&group, 0.0, 1.0, nullptr, box, 0, 1, 0);
    const double want[6] = {0, 0, 0, 1, 1, 1};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(box[k], want[k]) << k;
}

TEST(OutlineOfARange, ArcsByTheirExtremes) {
    ent_ptr q, h;
    arc(q, 1, 0, kPi / 2);
    double box[6];
    get_ent_outline_low(q.get(), 0, 1, nullptr, box, 0, 0, 1);
    expect_box(box, 0, 0, 0, 1, 1, 0, 1e-15);
    arc(h, 1, 0, kPi);
    get_ent_outline_low(h.get(), 0, 1, nullptr, box, 0, 0, 1);
    expect_box(box, -1, 0, 0, 1, 1, 0, 1e-15);
    // The first quarter of the half arc, then the same range of the reversed arc.
    get_ent_outline_low(h.get(), 0, 0.5, nullptr, box, 0, 0, 1);
    expect_box(box, 0, 0, 0, 1, 1, 0, 1e-15);
    h->flip = -1;
    get_ent_outline_low(h.get(), 0, 0.5, nullptr, box, 0, 0, 1);
    expect_box(box, -1, 0, 0, 0, 1, 0, 1e-15);
}

TEST(OutlineOfARange, ReversedLineQuarterAtItsStoredEnd) {
    ent_ptr o;
    sec_line* l = line(o, 0, 0, 0, 4, 0, 0);
    l->flip = -1;
    double box[6];
    get_ent_outline_low(o.get(), 0, 0.25, nullptr, box, 0, 0, 1);
    expect_box(box, 3, 0, 0, 4, 0, 0, 0.0);
    // Placed by a matrix: a shift of (1, 2, 3).
    const double m4[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    get_ent_outline_low(o.get(), 0, 0.25, m4, box, 0, 0, 1);
    expect_box(box, 4, 2, 3, 5, 2, 3, 0.0);
    // Without init the box is widened.
    get_ent_outline_low(o.get(), 0.75, 1.0, nullptr, box, 0, 0, 0);
    expect_box(box, 0, 0, 0, 5, 2, 3, 0.0);
}

TEST(OutlineOfARange, CompositeRangeEndingOnAJoint) {
    ent_ptr c, a, b;
    line(a, 0, 0, 0, 1, 0, 0);
    line(b, 1, 0, 0, 1, 5, 0);
    sec_compcrv* cc = make<sec_compcrv>(SEC_ENT_COMPCRV, c);
    const sec_compref refs[2] = {{a.get(), 1, 0}, {b.get(), 1, 0}};
    xar_append(&cc->comprefs, 2, refs);
    double box[6];
    get_ent_outline_low(c.get(), 0, 0.5, nullptr, box, 0, 0, 1);
    expect_box(box, 0, 0, 0, 1, 0, 0, 0.0);
    get_ent_outline_low(c.get(), 0.25, 0.75, nullptr, box, 0, 0, 1);
    expect_box(box, 0.5, 0, 0, 1, 2.5, 0, 1e-15);
}

TEST(OutlineOfARange, SampledKindsWidenedByTenModelEpsilons) {
    // A straight degree-1 B-spline: its samples lie on the segment, the margin goes round it.
    bspl_test::b_spline_ent b(1, {0, 0, 1, 1}, {0, 0, 0, 2, 0, 0});
    double box[6];
    get_ent_outline_low(b.ent(), 0, 1, nullptr, box, 0, 1, 1);
    const double e = 10 * get_model_eps();
    expect_box(box, -e, -e, -e, 2 + e, e, e, 1e-15);
    get_ent_outline_low(b.ent(), 0, 0.5, nullptr, box, 0, 0, 1);
    expect_box(box, 0, 0, 0, 1, 0, 0, 1e-15);
    // The sampled outline boxes the whole entity whatever the range.
    get_ent_outline_low(b.ent(), 0, 0.5, nullptr, box, 1, 0, 1);
    expect_box(box, 0, 0, 0, 2, 0, 0, 1e-15);
    EXPECT_EQ(get_outline_sample_count(b.ent()), 4);
}

// A train of two lines, the second stored backwards and run by its flip -1: the range 0.25 to
// 0.75 runs from (0.5, 0) to (1, 0) and up to (1, 2).
TEST(OutlineOfARange, TrainPiecesInTrainDirection) {
    ent_ptr a, b;
    line(a, 0, 0, 0, 1, 0, 0);
    line(b, 1, 4, 0, 1, 0, 0);
    sec_train t{};
    t.type = SEC_ENT_TRAIN;
    t.flip = 1;
    t.components = static_cast<sec_train_comp*>(xar_alloc(0, sizeof(sec_train_comp), 2));
    const sec_train_comp comps[2] = {{a.get(), 1, 0.0}, {b.get(), -1, 0.5}};
    xar_append(&t.components, 2, comps);
    const sec_entity* train = reinterpret_cast<sec_entity*>(&t);
    double box[6];
    get_ent_outline_low(train, 0.25, 0.75, nullptr, box, 0, 0, 1);
    expect_box(box, 0.5, 0, 0, 1, 2, 0, 1e-15);
    // Within one component: its own parameters.
    train_outline_range(train, 0.6, 0.7, nullptr, box, 0, 0, 1);
    expect_box(box, 1, 0.8, 0, 1, 1.6, 0, 1e-15);
    xar_free(&t.components);
}

TEST(OutlineOfARange, PlacementOfARangeAndConics) {
    ent_ptr o;
    sec_conic* e = make<sec_conic>(SEC_ENT_FULL_ELLIPSE, o);
    e->c1 = 2;
    e->c2 = 1;
    e->t0 = 0;
    e->t1 = 2 * kPi;
    // A 4 x 3 placement: axes x -> y, y -> -x, origin (0, 0, 7).
    const double m[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 7}};
    double box[6];
    entity_outline_range(o.get(), 0, 0.25, m, box, 1);
    // The first quarter (2 cos, sin) for theta in [0, pi/2], mapped to (-sin, 2 cos, 7).
    expect_box(box, -1, 0, 7, 0, 2, 7, 1e-14);
}

TEST(OutlineOfARange, PolylineWithinItsToleranceOfTheTrueExtreme) {
    // The quadratic Bezier (0, 0), (1000, 2000), (2000, 0): y = 4000 t (1 - t), highest (1000)
    // at t = 0.5, which nine uniform samples of [0, 0.9] miss (990 at t = 0.45): the polyline's
    // vertices come within its tolerance e of the top, and its box is widened by e.
    bspl_test::b_spline_ent b(2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1000, 2000, 0, 2000, 0, 0});
    const double e = 10 * get_model_eps();
    ASSERT_LT(e, 10.0);
    double box[6];
    get_ent_outline_low(b.ent(), 0, 0.9, nullptr, box, 0, 1, 1);
    EXPECT_GE(box[4], 1000.0);
    EXPECT_LE(box[4], 1000.0 + e);
    EXPECT_NEAR(box[1], -e, 1e-12); // the start point, widened
}

TEST(EntityOutline, ByTypeArcZTakesItsExtremeInside) {
    // An arc_z from 350 to 370 degrees: its ends, and the x extreme at 0 degrees.
    ent_ptr o;
    sec_arc_z* z = make<sec_arc_z>(SEC_ENT_ARC_Z, o);
    const double a0 = -10 * kPi / 180;
    set3(z->center, 0, 0, 0);
    set3(z->end1, std::cos(a0), std::sin(a0), 0);
    set3(z->end2, std::cos(-a0), std::sin(-a0), 0);
    set3(z->z_vec, 0, 0, 1);
    z->radius = 1;
    z->t0 = 0;
    z->t1 = 20 * kPi / 180;
    double box[6];
    ASSERT_EQ(entity_outline_by_type(o.get(), box), K_OK);
    expect_box(box, std::cos(a0), std::sin(a0), 0, 1, -std::sin(a0), 0, 1e-15);
    ASSERT_EQ(entity_outline(o.get(), box), K_OK);
    expect_box(box, std::cos(a0), std::sin(a0), 0, 1, -std::sin(a0), 0, 1e-15);
}

TEST(EntityOutline, ImageKeepsItsTypeWord) {
    sec_image img{};
    init_sec_ent_header(reinterpret_cast<sec_entity*>(&img));
    img.type = SEC_ENT_IMAGE | SEC_FLAG_SECONDARY | SEC_FLAG_MARKED;
    img.vertex = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 4));
    const double v[3][3] = {{0, 0, 0}, {2, 0, 1}, {2, 3, 0}};
    xar_append(&img.vertex, 3, v);
    double box[6];
    ASSERT_EQ(entity_outline_by_type(reinterpret_cast<sec_entity*>(&img), box), K_OK);
    EXPECT_EQ(img.type, SEC_ENT_IMAGE | SEC_FLAG_SECONDARY | SEC_FLAG_MARKED);
    expect_box(box, 0, 0, 0, 2, 3, 1, 0.0);
    xar_free(&img.vertex);
}

TEST(SectionOutline, LineFlatUnlessZIsKept) {
    ent_ptr o;
    line(o, 0, 0, 1, 2, 3, 4);
    double box[6];
    ASSERT_EQ(get_entity_2d_outline(o.get(), box), K_OK);
    expect_box(box, 0, 0, 0, 2, 3, 0, 0.0);
    ASSERT_EQ(get_entity_outline(o.get(), box, 1), K_OK);
    expect_box(box, 0, 0, 1, 2, 3, 4, 0.0);
    // The type table's own callback gives the same flat box.
    ASSERT_EQ(get_ent_outline_fcn(SEC_ENT_LINE)(o.get(), box), K_OK);
    expect_box(box, 0, 0, 0, 2, 3, 0, 0.0);
}

TEST(SectionOutline, InfiniteLineIsUnbounded) {
    ent_ptr o;
    sec_line* l = line(o, 0, 0, 0, 1, 0, 0);
    l->gen_info.attributes = SEC_ATTR_INFINITE_LINE;
    double box[6];
    ASSERT_EQ(get_entity_outline(o.get(), box, 0), K_OK);
    expect_box(box, -kBound, -kBound, -kBound, kBound, kBound, kBound, 0.0);
}

TEST(SectionOutline, CallbacksOfTheTypeTable) {
    ent_ptr c, a, t;
    sec_circle* ci = make<sec_circle>(SEC_ENT_CIRCLE, c);
    set3(ci->center, 1, 2, 3);
    ci->radius = 2;
    double box[6];
    ASSERT_EQ(get_ent_outline_fcn(SEC_ENT_CIRCLE)(c.get(), box), K_OK);
    expect_box(box, -1, 0, 0, 3, 4, 0, 0.0);
    sec_arrow* ar = make<sec_arrow>(SEC_ENT_ARROW, a);
    set3(ar->end1, 5, 0, 1);
    set3(ar->end2, 1, 2, 0);
    ASSERT_EQ(arrow_2d_outline(a.get(), box), K_OK);
    expect_box(box, 5, 0, 1, 1, 2, 0, 0.0); // copied as they stand, not sorted
    make<sec_trf_arc>(SEC_ENT_TRF_ARC, t);
    EXPECT_EQ(get_ent_outline_fcn(SEC_ENT_TRF_ARC), nullptr);
    EXPECT_EQ(get_entity_2d_outline(t.get(), box), K_FAILED);
}

TEST(SectionOutline, ListsOfAuxiliaryAndFilteredEntities) {
    ent_ptr a, b, p, q;
    sec_line* l1 = line(a, 0, 0, 0, 1, 0, 0);
    sec_line* l2 = line(b, 0, 0, 0, 0, 1, 0);
    for (sec_line* l : {l1, l2}) {
        l->type |= SEC_FLAG_CONSTRUCTION;
        l->gen_info.attributes = SEC_ATTR_INFINITE_LINE;
    }
    link(a.get(), b.get());
    double box[6];
    EXPECT_EQ(section_outline(a.get(), box), ENT_OUTLINE_ALL_AUX);
    a->next_line_ptr = nullptr;
    sec_point* pt = make<sec_point>(SEC_ENT_POINT, p);
    set3(pt->pnt, 1, 1, 0);
    EXPECT_EQ(section_outline_ex(p.get(), box, 1, 0, 1), K_FAILED);
    ASSERT_EQ(section_outline_ex(p.get(), box, 1, 1, 1), K_OK);
    expect_box(box, 1, 1, 0, 1, 1, 0, 0.0);
    // A secondary entity passes any filter.
    pt->type |= SEC_FLAG_SECONDARY;
    EXPECT_EQ(section_outline_ex(p.get(), box, 1, 0, 1), K_OK);
    EXPECT_EQ(section_outline(nullptr, box), ENT_OUTLINE_NULL_LIST);
    // An ordinary line and a point: the union.
    line(q, -1, 0, 0, 0, 2, 0);
    pt->type = SEC_ENT_POINT;
    link(q.get(), p.get());
    ASSERT_EQ(section_outline(q.get(), box), K_OK);
    expect_box(box, -1, 0, 0, 1, 2, 0, 0.0);
    q->next_line_ptr = nullptr;
}

TEST(SectionOutline, AuxiliaryListOutline) {
    ent_ptr k, c;
    sec_line* l = line(k, 0, 0, 0, 2, 0, 0);
    l->type |= SEC_FLAG_KNOWN;
    double box[6];
    ASSERT_EQ(aux_entity_list_outline(k.get(), box), ENT_OUTLINE_KNOWN_ONLY);
    expect_box(box, 0, 0, 0, 2, 0, 0, 0.0);
    sec_circle* ci = make<sec_circle>(SEC_ENT_CIRCLE, c);
    ci->type |= SEC_FLAG_CONSTRUCTION;
    ci->radius = 1;
    set3(ci->center, 5, 5, 0);
    link(k.get(), c.get());
    // With a construction entity the known ones no longer count.
    ASSERT_EQ(aux_entity_list_outline(k.get(), box), K_OK);
    expect_box(box, 4, 4, 0, 6, 6, 0, 0.0);
    k->next_line_ptr = nullptr;
    EXPECT_EQ(aux_entity_list_outline(nullptr, box), ENT_OUTLINE_NULL_LIST);
}

TEST(EntityListOutline, SkippingTypes) {
    double box[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(entity_list_outline_skip(nullptr, box, nullptr), 1);
    ent_ptr a, b;
    line(a, 0, 0, 0, 1, 1, 1);
    arc(b, 1, kPi, 3 * kPi / 2);
    link(a.get(), b.get());
    int32_t* types = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 2));
    const int32_t arc_code = SEC_ENT_ARC;
    xar_append(&types, 1, &arc_code);
    EXPECT_EQ(entity_list_outline_skip(a.get(), box, &types), 0);
    expect_box(box, 0, 0, 0, 1, 1, 1, 0.0);
    ASSERT_EQ(entity_list_outline(a.get(), box), 0);
    expect_box(box, -1, -1, 0, 1, 1, 1, 1e-15);
    EXPECT_EQ(entity_list_2d_outline(a.get(), box), K_OK);
    expect_box(box, -1, -1, 0, 1, 1, 0, 1e-15);
    a->next_line_ptr = nullptr;
    EXPECT_EQ(entity_list_outline_skip(b.get(), box, &types), 1);
    xar_free(&types);
}

TEST(HullOutline, RationalControlPointsDividedByWeights) {
    bspl_test::b_spline_ent b(2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 2, 4, 0, 4, 0, 0}, {1, 2, 1});
    double box[6];
    ASSERT_EQ(entity_hull_outline(b.ent(), box), 0);
    expect_box(box, 0, 0, 0, 4, 2, 0, 0.0);
    EXPECT_EQ(len_exceeds_outline(box, 4 * 1.4142136 + 1e-9), 1);
    EXPECT_EQ(len_exceeds_outline(box, 4 * 1.4142136), 0);
}

} // namespace
