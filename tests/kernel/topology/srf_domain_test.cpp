// Definition domains and spline point counts of surfaces, against the pieces read off hand-written
// knot vectors and composite curves.
#include <topology/srf_domain.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geometry_test/analytic.h"
#include "qb_test/stderr_capture.h"

using namespace geometry_test;

namespace {

class entity_types_built : public testing::Environment {
public:
    void SetUp() override {
        register_all_ent_types();
        build_ent_type_table();
    }
};
testing::Environment* const entity_env =
    testing::AddGlobalTestEnvironment(new entity_types_built);

constexpr double kPi = 3.141592653589793;

template <typename T>
T* new_xar(const std::vector<T>& values) {
    T* a = static_cast<T*>(xar_alloc(0, sizeof(T), 4));
    xar_append(&a, static_cast<int32_t>(values.size()), values.data());
    return a;
}

void set_doubles(double** holder, const std::vector<double>& values) {
    xar_free(holder);
    *holder = new_xar(values);
}

sec_entity* new_entity(int32_t code) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(code, &e), K_OK);
    return e;
}

// A code-19 curve of the degree over the knots, with as many control points as they carry.
sec_entity* new_b_spline_curve(int32_t degree, const std::vector<double>& knots, int flip = 1) {
    auto* b = reinterpret_cast<sec_b_spline*>(new_entity(SEC_ENT_B_SPLINE));
    b->degree = degree;
    b->flip = flip;
    set_doubles(&b->params, knots);
    const int32_t n = static_cast<int32_t>(knots.size()) - degree - 1;
    xar_free(&b->c_pnts);
    b->c_pnts = static_cast<sec_vec3*>(xar_alloc(n, sizeof(sec_vec3), 4));
    return reinterpret_cast<sec_entity*>(b);
}

// A composite curve of n pieces (the pieces themselves play no part in its domain).
sec_entity* new_composite(int32_t n) {
    auto* c = reinterpret_cast<sec_compcrv*>(new_entity(SEC_ENT_COMPCRV));
    xar_extend(&c->comprefs, n);
    return reinterpret_cast<sec_entity*>(c);
}

sec_entity* new_spline_curve(const std::vector<double>& params) {
    auto* s = reinterpret_cast<sec_spline*>(new_entity(SEC_ENT_SPLINE));
    set_doubles(&s->params, params);
    xar_extend(&s->i_pnts, static_cast<int32_t>(params.size()));
    xar_extend(&s->tangts, static_cast<int32_t>(params.size()));
    return reinterpret_cast<sec_entity*>(s);
}

srf_handle new_b_splsrf(int32_t type, const std::vector<double>& uk, int32_t du,
                        const std::vector<double>& vk, int32_t dv) {
    srf_handle g = new_surface(type, uk.front(), vk.front(), uk.back(), vk.back());
    prim_b_splsrf& b = g->srf_prim_ptr->b_splsrf;
    b.degree[0] = du;
    b.degree[1] = dv;
    set_doubles(&b.u_params, uk);
    set_doubles(&b.v_params, vk);
    return g;
}

struct range2 {
    double lo, hi;
};

range2 domain(const geom_record* g, double x, int side, int index) {
    double r[2] = {-99, -99};
    EXPECT_EQ(get_definition_domain(g, x, side, index, r), K_OK);
    return {r[0], r[1]};
}

#define EXPECT_RANGE(r, lo_, hi_)                                                                  \
    do {                                                                                           \
        const range2 r_ = (r);                                                                     \
        EXPECT_DOUBLE_EQ(r_.lo, (lo_));                                                            \
        EXPECT_DOUBLE_EQ(r_.hi, (hi_));                                                            \
    } while (0)

const std::vector<double> kClampedCubic = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};

TEST(DefinitionDomain, BSplineSurfaceSpansAroundTheParameter) {
    srf_handle g = new_b_splsrf(B_SPLSRF, kClampedCubic, 3, {-2, -2, 0, 4, 4}, 1);
    EXPECT_RANGE(domain(g.get(), 0.7, 0, 0), 0, 1);   // side 0: the whole knot range
    EXPECT_RANGE(domain(g.get(), 0.7, 1, 0), 0.5, 1); // from the last knot at or before 0.7
    EXPECT_RANGE(domain(g.get(), 0.3, -1, 0), 0, 0.5); // to the first knot after 0.3
    EXPECT_RANGE(domain(g.get(), 0.3, 1, 0), 0, 1);
    // v: degree 1 over knots -2, -2, 0, 4, 4, unnormalised.
    EXPECT_RANGE(domain(g.get(), 1.0, 1, 1), 0, 4);
    EXPECT_RANGE(domain(g.get(), -1.0, -1, 1), -2, 0);
    EXPECT_RANGE(domain(g.get(), 1.0, 0, 1), -2, 4);
}

TEST(DefinitionDomain, SecondBSplineCodeKeepsItsBox) {
    srf_handle g = new_b_splsrf(HUGE_B_SPLSRF, kClampedCubic, 3, {0, 0, 1, 1}, 1);
    g->envlp[0][0] = 0.1;
    g->envlp[1][0] = 0.8;
    EXPECT_RANGE(domain(g.get(), 0.7, 1, 0), 0.1, 0.8);
}

TEST(DefinitionDomain, CompositeProfilePiecesAroundAJoint) {
    srf_handle tab = new_surface(TAB_CYL, 0, -5, 1, 5);
    tab->srf_prim_ptr->tab_cyl.curve = new_composite(4);
    EXPECT_RANGE(domain(tab.get(), 0.5, 0, 0), 0.25, 0.5); // the piece before the joint
    EXPECT_RANGE(domain(tab.get(), 0.5, 1, 0), 0.5, 0.75); // the piece after it
    EXPECT_RANGE(domain(tab.get(), 0.6, 0, 0), 0.5, 0.75);
    EXPECT_RANGE(domain(tab.get(), 0.6, 1, 0), 0.5, 0.75);
    EXPECT_RANGE(domain(tab.get(), 0.0, 0, 0), 0, 0.25); // no piece before the start
    EXPECT_RANGE(domain(tab.get(), 1.0, 1, 0), 0.75, 1);
    EXPECT_RANGE(domain(tab.get(), 0.5, 1, 1), -5, 5); // v: the box

    srf_handle rev = new_surface(SRF_REV, 0, 0, 2 * kPi, 1);
    rev->srf_prim_ptr->srf_rev.curve = new_composite(4);
    EXPECT_RANGE(domain(rev.get(), 0.5, 0, 1), 0, 1); // side 0: the whole profile
    EXPECT_RANGE(domain(rev.get(), 0.5, 1, 1), 0.5, 0.75);
    EXPECT_RANGE(domain(rev.get(), 0.5, -1, 1), 0.25, 0.5);
}

TEST(DefinitionDomain, FlippedProfileFindsItsPieceInItsOwnParameter) {
    // Knots 0, 0, 0, 0, 0.25, 1, 1, 1, 1 run backwards: the break lies at t = 0.75.
    srf_handle tab = new_surface(TAB_CYL, 0, 0, 1, 1);
    tab->srf_prim_ptr->tab_cyl.curve =
        new_b_spline_curve(3, {0, 0, 0, 0, 0.25, 1, 1, 1, 1}, -1);
    EXPECT_RANGE(domain(tab.get(), 0.7, -1, 0), 0, 0.75);
    EXPECT_RANGE(domain(tab.get(), 0.8, 1, 0), 0.75, 1);
}

TEST(DefinitionDomain, RuledSurfaceTakesThePieceOfItsBSpline) {
    srf_handle g = new_surface(RULED_SRF, 0, 0, 1, 1);
    g->srf_prim_ptr->ruled_srf.curve_1 = new_entity(SEC_ENT_LINE);
    g->srf_prim_ptr->ruled_srf.curve_2 = new_b_spline_curve(3, kClampedCubic);
    EXPECT_RANGE(domain(g.get(), 0.7, 1, 0), 0.5, 1);
    EXPECT_RANGE(domain(g.get(), 0.3, -1, 0), 0, 0.5);
    // Two B-splines: the common part of their pieces.
    sec_entity* first = g->srf_prim_ptr->ruled_srf.curve_1;
    release_sec_entity(first);
    g->srf_prim_ptr->ruled_srf.curve_1 = new_b_spline_curve(1, {0, 0, 0.6, 0.8, 1, 1});
    EXPECT_RANGE(domain(g.get(), 0.7, 1, 0), 0.6, 1);
    EXPECT_RANGE(domain(g.get(), 0.3, -1, 0), 0, 0.5);
}

TEST(DefinitionDomain, NaturalRangesOfTheOtherTypes) {
    srf_handle spl = new_surface(SPLSRF, 0, 0, 1, 1);
    set_doubles(&spl->srf_prim_ptr->splsrf.u_params, {0.5, 1, 2.5});
    set_doubles(&spl->srf_prim_ptr->splsrf.v_params, {-1, 3});
    EXPECT_RANGE(domain(spl.get(), 1.2, 1, 0), 0.5, 2.5);
    EXPECT_RANGE(domain(spl.get(), 1.2, 0, 1), -1, 3);

    srf_handle cyl = new_surface(CYL_SPLSRF, 0, 0, 1, 1);
    set_doubles(&cyl->srf_prim_ptr->cyl_splsrf.splsrf.v_params, {2, 4, 7});
    EXPECT_RANGE(domain(cyl.get(), 5, 1, 1), 2, 7);

    srf_handle coons = new_surface(COONS, 0.2, 0.3, 0.6, 0.7);
    EXPECT_RANGE(domain(coons.get(), 0.5, 1, 0), 0, 1);
    EXPECT_RANGE(domain(coons.get(), 0.5, 1, 1), 0, 1);

    srf_handle fillet = new_surface(FILLET_SRF, -0.5, 0.3, 0.5, 0.7);
    EXPECT_RANGE(domain(fillet.get(), 0.5, 1, 0), -0.5, 0.5);
    EXPECT_RANGE(domain(fillet.get(), 0.5, 1, 1), 0, 1);

    srf_handle cone = make_cone(identity_frame(), 0.3, -1, 4);
    EXPECT_RANGE(domain(cone.get(), 0.5, 1, 1), -1, 4);
    EXPECT_RANGE(domain(cone.get(), 0.5, 1, 0), 0, 2 * kPi);
}

TEST(DefinitionDomain, BadArgumentsAreRefused) {
    srf_handle g = make_plane(identity_frame());
    double r[2];
    qb_test::stderr_of([&] {
        EXPECT_EQ(get_definition_domain(nullptr, 0, 0, 0, r), K_INVALID_INPUT);
        EXPECT_EQ(get_definition_domain(g.get(), 0, 0, 2, r), K_INVALID_INPUT);
        EXPECT_EQ(get_definition_domain(g.get(), 0, 0, 0, nullptr), K_INVALID_INPUT);
    });
}

// ---- Patch counts ---------------------------------------------------------------------------

TEST(SrfNumPatches, BSplineSurfaceCountsKnotsOrDistinctKnots) {
    srf_handle g = new_b_splsrf(B_SPLSRF, {0, 0, 0, 0, 1, 1, 1, 1}, 3, {0, 0, 0.5, 1, 1}, 1);
    int32_t c1 = -1, c2 = -1;
    // Without an id context the newest behaviour holds: distinct values.
    EXPECT_EQ(srf_num_patches(g.get(), &c1, &c2), K_OK);
    EXPECT_EQ(c1, 2);
    EXPECT_EQ(c2, 3);
    // A feature made before the fix counts every knot.
    fid_tab* t = alloc_fid_tab(nullptr, 1);
    ASSERT_EQ(fidtab_fix_bits_ensure(t, nullptr), K_OK);
    fidtab_fix_bit_set(t, 3168, 0);
    set_fid_mode(KEY_NO_FID, t, K_NOT_USED);
    ASSERT_EQ(cur_fix_is_on(3168), 0);
    EXPECT_EQ(srf_num_patches(g.get(), &c1, &c2), K_OK);
    EXPECT_EQ(c1, 8);
    EXPECT_EQ(c2, 5);
    set_fid_mode(KEY_NONE, nullptr, K_NOT_USED);
    free_fid_tab(t);
}

TEST(SrfNumPatches, CurveTypesCountTheirSplinePoints) {
    srf_handle tab = new_surface(TAB_CYL, 0, 0, 1, 1);
    tab->srf_prim_ptr->tab_cyl.curve = new_spline_curve({0, 1, 2, 3, 4});
    srf_handle rev = new_surface(SRF_REV, 0, 0, 1, 1);
    rev->srf_prim_ptr->srf_rev.curve = new_b_spline_curve(3, kClampedCubic); // 5 control points
    srf_handle ruled = new_surface(RULED_SRF, 0, 0, 1, 1);
    ruled->srf_prim_ptr->ruled_srf.curve_1 = new_spline_curve({0, 1, 2});
    ruled->srf_prim_ptr->ruled_srf.curve_2 = new_entity(SEC_ENT_LINE);
    srf_handle coons = new_surface(COONS, 0, 0, 1, 1);
    coons->srf_prim_ptr->coons.p_le_ent = new_spline_curve({0, 1, 2, 3});
    coons->srf_prim_ptr->coons.p_ri_ent = new_b_spline_curve(1, {0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1});
    coons->srf_prim_ptr->coons.p_up_ent = new_spline_curve({0, 1});
    srf_handle spl = new_surface(SPLSRF, 0, 0, 1, 1);
    set_doubles(&spl->srf_prim_ptr->splsrf.u_params, {0, 1, 2});
    set_doubles(&spl->srf_prim_ptr->splsrf.v_params, {0, 1, 2, 3});
    struct row {
        const geom_record* g;
        int32_t c1, c2;
    } rows[] = {{tab.get(), 5, 0}, {rev.get(), 0, 5}, {ruled.get(), 3, 0}, {coons.get(), 6, 2},
                {spl.get(), 3, 4}};
    for (const row& r : rows) {
        int32_t c1 = -1, c2 = -1;
        EXPECT_EQ(srf_num_patches(r.g, &c1, &c2), K_OK);
        EXPECT_EQ(c1, r.c1) << "type " << r.g->geom_type;
        EXPECT_EQ(c2, r.c2) << "type " << r.g->geom_type;
    }
    srf_handle plane = make_plane(identity_frame());
    int32_t c1 = -1, c2 = -1;
    EXPECT_EQ(srf_num_patches(plane.get(), &c1, &c2), K_OK);
    EXPECT_EQ(c1, 0);
    EXPECT_EQ(c2, 0);
}

// ---- uv boxes widened for another surface ------------------------------------------------------

void expect_envlp(const geom_record* g, double umin, double vmin, double umax, double vmax) {
    EXPECT_DOUBLE_EQ(g->envlp[0][0], umin);
    EXPECT_DOUBLE_EQ(g->envlp[0][1], vmin);
    EXPECT_DOUBLE_EQ(g->envlp[1][0], umax);
    EXPECT_DOUBLE_EQ(g->envlp[1][1], vmax);
}

TEST(EnvlpFromOtherSrf, RuledSurfaceExtendsByItsCurvesEnds) {
    // A line allows 2 at either end; a spline with parameters 0, 2, 3, 4 allows 1 before its
    // start and 0.5 after its end: the smaller of each pair.
    srf_handle g = new_surface(RULED_SRF, 0, 0, 1, 1);
    g->srf_prim_ptr->ruled_srf.curve_1 = new_entity(SEC_ENT_LINE);
    g->srf_prim_ptr->ruled_srf.curve_2 = new_spline_curve({0, 2, 3, 4});
    srf_handle source = make_plane(identity_frame());
    EXPECT_EQ(envlp_from_other_srf(source.get(), g.get()), 0);
    expect_envlp(g.get(), -1, 0, 1.5, 1);
}

TEST(EnvlpFromOtherSrf, FilletExtendsTwoStepsBeyondItsPointSpline) {
    srf_handle g = new_surface(FILLET_SRF, 0.2, 0, 0.8, 1);
    sec_spline* s = reinterpret_cast<sec_spline*>(g->srf_prim_ptr->fillet_srf.pnt_spline);
    set_doubles(&s->params, {0, 1, 3, 4});
    srf_handle source = make_plane(identity_frame());
    // Over the span 4: (3 * 4 - 2 * 3) / 4 = 1.5 and (3 * 0 - 2 * 1) / 4 = -0.5.
    EXPECT_EQ(envlp_from_other_srf(source.get(), g.get()), 0);
    expect_envlp(g.get(), 0.2, -0.5, 0.8, 1.5);
}

TEST(EnvlpFromOtherSrf, CylinderCoversTheOtherSurfacesHeight) {
    srf_handle g = make_cylinder(identity_frame(), 1.0, 0, 1);
    srf_handle source = make_plane(identity_frame());
    const double outline[2][3] = {{-1, -1, -2}, {1, 1, 3}};
    std::memcpy(source->outline, outline, sizeof outline);
    EXPECT_EQ(envlp_from_other_srf(source.get(), g.get()), 0);
    expect_envlp(g.get(), 0, -2, 2 * kPi, 3);
}

TEST(EnvlpFromOtherSrf, OtherTypesAreNotHandled) {
    srf_handle plane = make_plane(identity_frame(), 0, 0, 1, 1);
    srf_handle source = make_cylinder(identity_frame(), 1.0);
    EXPECT_EQ(envlp_from_other_srf(source.get(), plane.get()), 1);
    expect_envlp(plane.get(), 0, 0, 1, 1);
    qb_test::stderr_of([&] { EXPECT_EQ(envlp_from_other_srf(nullptr, plane.get()), K_INVALID_INPUT); });
}

// ---- Extension beyond curve ends ------------------------------------------------------------

TEST(EndSpeedRatio, TwoParameterStepsOrThirtyDegrees) {
    sec_entity* line = new_entity(SEC_ENT_LINE);
    sec_entity* spline = new_spline_curve({0, 2, 3, 4});
    sec_entity* arc = new_entity(SEC_ENT_ARC_Z);
    sec_entity* bspl = new_b_spline_curve(3, kClampedCubic);
    EXPECT_EQ(sec_entity_end_speed_ratio(line, 0), 2.0);
    EXPECT_DOUBLE_EQ(sec_entity_end_speed_ratio(spline, 0), 1.0); // 2 (2 - 0) / 4
    EXPECT_DOUBLE_EQ(sec_entity_end_speed_ratio(spline, 1), 0.5); // 2 (4 - 3) / 4
    auto* a = reinterpret_cast<sec_arc_z*>(arc);
    a->t0 = 0;
    a->t1 = kPi;
    EXPECT_DOUBLE_EQ(sec_entity_end_speed_ratio(arc, 1), 1.0 / 6);
    a->t1 = 0.1; // a short arc: at most twice itself
    EXPECT_EQ(sec_entity_end_speed_ratio(arc, 0), 2.0);
    EXPECT_EQ(sec_entity_end_speed_ratio(bspl, 0), 0.1);
    for (sec_entity* e : {line, spline, arc, bspl})
        release_sec_entity(e);
}

TEST(EntityPntCount, SplinePointsOrControlPoints) {
    sec_entity* spline = new_spline_curve({0, 1, 2});
    sec_entity* bspl = new_b_spline_curve(3, kClampedCubic);
    sec_entity* line = new_entity(SEC_ENT_LINE);
    EXPECT_EQ(entity_pnt_count(spline), 3);
    EXPECT_EQ(entity_pnt_count(bspl), 5);
    EXPECT_EQ(entity_pnt_count(line), 0);
    EXPECT_EQ(entity_pnt_count(nullptr), 0);
    for (sec_entity* e : {spline, bspl, line})
        release_sec_entity(e);
}

} // namespace
