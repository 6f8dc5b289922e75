// The reference-surface services of UV-curves that the kernel library binds under their names,
// asked through those names as the section entities ask them: the copy of a private surface with
// the curve, the comparison of two curves under a transform, the move of a private surface with
// the scaling of the uv curve by the kind of surface, and the release of a private surface.
#include <hooks/hooks.h>
#include <hooks/kernel_library.h>

#include <kernel/status.h>
#include <qb/registry.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <sectools/special_ent.h>
#include <spline/uv_curve_ref.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <topology/uv_curve_period.h>

#include <geometry_test/analytic.h>
#include <store_test/id_context.h>

#include <gtest/gtest.h>

namespace {

using geometry_test::identity_frame;
using geometry_test::srf_handle;
using store_test::fixes_off_scope;

class UvCurveServices : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_geomtools_lib(); }
};

// A UV-curve over the uv line from (1, 0.5) to (3, 2), on `srf` with the id it has.
struct uv_curve {
    sec_entity* ent = nullptr;
    explicit uv_curve(geom_record* srf) {
        ent = alloc_uv_curve(SEC_ENT_LINE);
        EXPECT_NE(ent, nullptr);
        auto* l = reinterpret_cast<sec_line*>(rec()->crv2d);
        l->flip = 1;
        l->end1[0] = 1, l->end1[1] = 0.5, l->end1[2] = 0;
        l->end2[0] = 3, l->end2[1] = 2, l->end2[2] = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                rec()->local_sys[i][j] = i == j ? 1.0 : 0.0;
        set_uv_curve_ref_geom_g(ent, srf);
    }
    ~uv_curve() {
        // The private surface belongs to the test: the curve lets go of it first.
        rec()->loc_geom = nullptr;
        rec()->release_ref_geom = 0;
        release_sec_entity(ent);
    }
    sec_uv_curve* rec() const { return reinterpret_cast<sec_uv_curve*>(ent); }
    const double* uv(int end) const {
        auto* l = reinterpret_cast<const sec_line*>(rec()->crv2d);
        return end == 0 ? l->end1 : l->end2;
    }
};

// Scale 2 about the origin, then a move by (1, 2, 3): rows are the images of the axes, then the
// translation.
const double kScale2[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}};

struct scaling_case {
    const char* what;
    srf_handle (*make)();
    int32_t id;
    std::initializer_list<int32_t> fixes_off;
    int answer;
    double su, sv; // factors on the uv curve
};

srf_handle plane_srf() {
    return geometry_test::make_plane(identity_frame());
}
srf_handle cylinder_srf() {
    return geometry_test::make_cylinder(identity_frame(), 1.5);
}
srf_handle offset_cone_srf() {
    return geometry_test::make_offset_cone(identity_frame(), 0.3, -1.0);
}
srf_handle torus_srf() {
    return geometry_test::make_torus(identity_frame(), 4.0, 1.0);
}

TEST_F(UvCurveServices, APrivateSurfaceMovesAndItsUvCurveScalesByTheKindOfSurface) {
    const scaling_case cases[] = {
        {"plane: both parameters", &plane_srf, -5, {}, 1, 2, 2},
        {"cylinder: the axial one", &cylinder_srf, -5, {}, 1, 1, 2},
        {"offset cone with fix 3241: the axial one", &offset_cone_srf, -5, {}, 1, 1, 2},
        {"offset cone without fix 3241: none", &offset_cone_srf, -5, {3241}, 1, 1, 1},
        {"torus: none", &torus_srf, -5, {}, 1, 1, 1},
        {"a part surface is never moved", &plane_srf, 7, {}, 0, 1, 1},
        {"without fix 2682 nothing moves", &plane_srf, -5, {2682}, 0, 1, 1},
    };
    using trf_fn = int (*)(sec_entity*, const double(*)[4]);
    const auto trf = reinterpret_cast<trf_fn>(tal_call("trf_uv_curve_local_geom"));
    ASSERT_EQ(reinterpret_cast<tal_func>(trf),
              reinterpret_cast<tal_func>(&trf_uv_curve_local_geom));
    for (const scaling_case& c : cases) {
        SCOPED_TRACE(c.what);
        srf_handle srf = c.make();
        srf->geom_id = c.id;
        double origin_before[3];
        for (int k = 0; k < 3; ++k)
            origin_before[k] = srf->srf_prim_ptr->plane.local_sys[3][k];
        uv_curve curve(srf.get());
        fixes_off_scope scope(c.fixes_off);
        EXPECT_EQ(trf(curve.ent, kScale2), c.answer);
        EXPECT_DOUBLE_EQ(curve.uv(0)[0], 1 * c.su);
        EXPECT_DOUBLE_EQ(curve.uv(0)[1], 0.5 * c.sv);
        EXPECT_DOUBLE_EQ(curve.uv(1)[0], 3 * c.su);
        EXPECT_DOUBLE_EQ(curve.uv(1)[1], 2 * c.sv);
        // The surface's placement moved with the matrix only when the answer is 1 (every
        // primitive here keeps its placement first).
        const double* o = srf->srf_prim_ptr->plane.local_sys[3];
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(o[k], c.answer ? 2 * origin_before[k] + (k + 1) : origin_before[k]);
    }
}

TEST_F(UvCurveServices, TwoCurvesAreEqualWhenTheFirstMovedByTheTransformIsTheSecond) {
    srf_handle srf = plane_srf();
    srf->geom_id = 3;
    uv_curve a(srf.get()), b(srf.get());
    // b's placement: a quarter turn about z and a move by (4, 0, -1).
    const double turn[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {4, 0, -1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            b.rec()->local_sys[i][j] = turn[i][j];
    using eq_fn = int (*)(const sec_entity*, const sec_entity*, const double(*)[3], double);
    const auto eq = reinterpret_cast<eq_fn>(tal_call("equal_uv_crv_trf"));
    EXPECT_EQ(eq(a.ent, b.ent, turn, 1e-9), 1);
    EXPECT_EQ(eq(a.ent, b.ent, nullptr, 1e-9), 0); // the placements differ
    EXPECT_EQ(eq(a.ent, a.ent, nullptr, 1e-9), 1);
    {
        fixes_off_scope old({2082});
        EXPECT_EQ(eq(a.ent, b.ent, turn, 1e-9), 0);
    }
    // Another uv curve: not equal.
    reinterpret_cast<sec_line*>(b.rec()->crv2d)->end2[0] += 1e-6;
    EXPECT_EQ(eq(a.ent, b.ent, turn, 1e-9), 0);
    // A line is no UV-curve.
    EXPECT_EQ(eq(a.ent, b.rec()->crv2d, turn, 1e-9), 0);
}

TEST_F(UvCurveServices, CopyingACurveCopiesAPrivateSurfaceAndSharesAPartSurface) {
    srf_handle part_srf = plane_srf();
    part_srf->geom_id = 4;
    srf_handle own = cylinder_srf();
    own->geom_id = -6;
    own->feat_id = 12;
    using copy_fn = void (*)(const sec_entity*, sec_entity*);
    const auto copy = reinterpret_cast<copy_fn>(tal_call("copy_uv_curve_ref_geom"));
    uv_curve from_part(part_srf.get()), from_own(own.get()), to(nullptr);

    copy(from_part.ent, to.ent);
    EXPECT_EQ(to.rec()->loc_geom, part_srf.get());
    EXPECT_EQ(to.rec()->ref_geom, 4);

    copy(from_own.ent, to.ent);
    auto* got = static_cast<geom_record*>(to.rec()->loc_geom);
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got, own.get());
    EXPECT_EQ(got->geom_id, -6);
    EXPECT_EQ(got->feat_id, 12);
    EXPECT_EQ(got->geom_type, CYLINDER);
    ASSERT_NE(got->srf_prim_ptr, nullptr);
    EXPECT_NE(got->srf_prim_ptr, own->srf_prim_ptr);
    EXPECT_EQ(got->srf_prim_ptr->cylinder.radius, 1.5);
    EXPECT_EQ(to.rec()->ref_geom, -6);
    EXPECT_EQ(to.rec()->release_ref_geom, 1);

    // The release frees that copy (the sanitizer sees a leak otherwise) and clears the pointer.
    using release_fn = void (*)(sec_entity*);
    const auto release = reinterpret_cast<release_fn>(tal_call("uvc_release_local_ref_geom"));
    release(to.ent);
    EXPECT_EQ(to.rec()->loc_geom, nullptr);
    // A part surface is left alone.
    release(from_part.ent);
    EXPECT_EQ(from_part.rec()->loc_geom, part_srf.get());

    // No source: the destination has no surface; a copy onto itself changes nothing.
    copy(nullptr, to.ent);
    EXPECT_EQ(to.rec()->loc_geom, nullptr);
    EXPECT_EQ(to.rec()->ref_geom, 0);
    EXPECT_EQ(to.rec()->release_ref_geom, 0);
    copy(from_own.ent, from_own.ent);
    EXPECT_EQ(from_own.rec()->loc_geom, own.get());
}

TEST_F(UvCurveServices, AUvLineClosesOverWholePeriodsOfItsSurface) {
    constexpr double kTwoPi = 6.283185307179586;
    srf_handle cyl = cylinder_srf(); // periodic in u (2 pi), not in v
    srf_handle pln = plane_srf();
    struct {
        const char* what;
        geom_record* srf;
        double u0, v0, u1, v1;
        int closed;
    } const cases[] = {
        {"once round the cylinder", cyl.get(), 0, 1, kTwoPi, 1, 1},
        {"twice round, backwards", cyl.get(), kTwoPi, 1, -kTwoPi, 1, 1},
        {"half round", cyl.get(), 0, 1, kTwoPi / 2, 1, 0},
        {"round and up", cyl.get(), 0, 1, kTwoPi, 2, 0},
        {"a point on a plane", pln.get(), 0.5, 0.5, 0.5, 0.5, 0},
    };
    using period_fn = int (*)(const sec_entity*, double*);
    ASSERT_EQ(tal_call("is_periodic_uv_crv"), reinterpret_cast<tal_func>(&is_periodic_uv_crv));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uv_curve curve(c.srf);
        auto* l = reinterpret_cast<sec_line*>(curve.rec()->crv2d);
        l->end1[0] = c.u0, l->end1[1] = c.v0;
        l->end2[0] = c.u1, l->end2[1] = c.v1;
        double period = 0.0;
        EXPECT_EQ(is_periodic_uv_crv_g(curve.ent, &period), c.closed);
        EXPECT_EQ(period, 1.0);
        EXPECT_EQ(reinterpret_cast<period_fn>(tal_call("is_periodic_uv_crv"))(curve.ent, nullptr),
                  c.closed);
    }
    // A closed spline in the uv plane closes whatever the surface; an open one does not.
    sec_entity* spl_curve = alloc_uv_curve(SEC_ENT_SPLINE);
    ASSERT_NE(spl_curve, nullptr);
    auto* spl = reinterpret_cast<sec_spline*>(reinterpret_cast<sec_uv_curve*>(spl_curve)->crv2d);
    spl->tan_cond = 4;
    EXPECT_EQ(is_periodic_uv_crv(spl_curve, nullptr), 1);
    spl->tan_cond = 3;
    EXPECT_EQ(is_periodic_uv_crv(spl_curve, nullptr), 0);
    release_sec_entity(spl_curve);
    // Not a UV-curve.
    EXPECT_EQ(is_periodic_uv_crv(nullptr, nullptr), 0);
}

} // namespace
