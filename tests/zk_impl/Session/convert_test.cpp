// Conversions between interface values and kernel data against hand-computed values: a rotated
// coordinate system and its kernel 4 x 3 form, a matrix product, conics filled from a system in
// both senses, arcs re-expressed in world angles, composite curves and their member senses and
// tolerances, splines from points, the length check and the model accuracy.
#include <zk/KWSession_i.h>
#include <zk/kkConvert.h>

#include <geometry/geom_transform.h>
#include <kernel/status.h>
#include <qb/kfactories.h>
#include <qb/registry.h>
#include <qb/xar.h>
#include <qb_test/kx_thrown.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <sectools/spline_params.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/part_subrecords.h>
#include <units/model_units.h>
#include <units/units.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

constexpr double kPi = 3.14159265358979323846;

struct ent_deleter {
    void operator()(sec_entity* e) const { release_sec_entity(e); }
};
using ent_ptr = std::unique_ptr<sec_entity, ent_deleter>;

template <class R>
R* make(int32_t code, ent_ptr& owner) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(code, &e), K_OK);
    owner.reset(e);
    return reinterpret_cast<R*>(e);
}

ent_ptr line(double ax, double ay, double az, double bx, double by, double bz, int32_t flip = 1) {
    ent_ptr o;
    sec_line* l = make<sec_line>(SEC_ENT_LINE, o);
    l->flip = flip;
    l->end1[0] = ax, l->end1[1] = ay, l->end1[2] = az;
    l->end2[0] = bx, l->end2[1] = by, l->end2[2] = bz;
    return o;
}

void expect_point(const double* p, double x, double y, double z, double tol = 1e-12) {
    EXPECT_NEAR(p[0], x, tol);
    EXPECT_NEAR(p[1], y, tol);
    EXPECT_NEAR(p[2], z, tol);
}

class Convert : public ::testing::Test {
protected:
    void SetUp() override { session_ = new KWSession_i(); }
    void TearDown() override {
        session_ = nullptr;
        set_cur_part(nullptr);
    }
    xrchandle<KWSession_i> session_;
};

// A quarter turn about z placed at (1, 2, 3): x axis (0, 1, 0), y axis (-1, 0, 0). In the kernel
// form the axes are the columns of rows 0 to 2 and the origin is row 3.
TEST_F(Convert, ACoordinateSystemGivesItsAxesAsColumnsAndItsOriginAsTheLastRow) {
    const double rows[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    const double expected[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    double from_csys[4][3], from_matrix[4][3];
    kkGetModelTransform(kkCsys::Create(rows), from_csys);
    kkGetModelTransform(kkMatrix3D::Create(rows), from_matrix);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(from_csys[r][c], expected[r][c]) << r << "," << c;
            EXPECT_EQ(from_matrix[r][c], expected[r][c]) << r << "," << c;
        }
    // The transform maps the local point (1, 0, 0) to origin + x axis.
    double world[3];
    for (int i = 0; i < 3; ++i)
        world[i] = from_csys[i][0] * 1.0 + from_csys[3][i];
    expect_point(world, 1, 3, 3);
}

TEST_F(Convert, AMatrixProductIsTheProductOfTheElements) {
    const double a[4][4] = {{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 4, 5, 1}};
    const double b[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}};
    // By hand, P[i][j] = sum over k of A[i][k] B[k][j].
    const double p[4][4] = {{-2, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {-3, 3, 5, 1}};
    xrchandle<KMatrix3D> m = kkMatrixProduct(kkMatrix3D::Create(a), kkMatrix3D::Create(b));
    ASSERT_FALSE(m.IsNull());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m->Get(r, c), p[r][c]) << r << "," << c;
    EXPECT_EQ(thrown_by([&] { kkMatrixProduct(nullptr, kkMatrix3D::Create(b)); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([&] { kkMatrixProduct(kkMatrix3D::Create(a), nullptr); }),
              kx_thrown::invalid_arg(2, KX_ARG_NULL));
}

// An ellipse with semi-axes 2 and 1 over a quarter turn, in the rotated system at (1, 2, 3):
// its End0 end is origin + 2 x = (1, 4, 3), its End1 end origin + 1 y = (0, 2, 3).
TEST_F(Convert, AConicTakesItsSystemAndAReversedOneStartsAtItsEnd1End) {
    const double rows[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    for (int32_t sense : {1, -1}) {
        SCOPED_TRACE(sense);
        ent_ptr o;
        sec_conic* c = make<sec_conic>(SEC_ENT_ELLIPSE, o);
        kkCsysToKernel(o.get(), kkCsys::Create(rows), 2.0, 1.0, 0.0, kPi / 2, sense);
        EXPECT_EQ(c->c1, 2.0);
        EXPECT_EQ(c->c2, 1.0);
        EXPECT_EQ(c->t0, 0.0);
        EXPECT_EQ(c->t1, kPi / 2);
        EXPECT_EQ(c->flip, sense);
        // The local system in the kernel's form: axes as columns, origin last.
        const double sys[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(c->local_sys[r][k], sys[r][k]) << r << "," << k;
        if (sense == 1) {
            expect_point(c->end1, 1, 4, 3);
            expect_point(c->end2, 0, 2, 3);
        } else {
            expect_point(c->end1, 0, 2, 3);
            expect_point(c->end2, 1, 4, 3);
        }
        // The first end point is where the curve starts in its own sense.
        double start[3];
        eval_section_entity(o.get(), 0.0, start, nullptr, nullptr);
        expect_point(start, c->end1[0], c->end1[1], c->end1[2]);
    }
    ent_ptr o;
    make<sec_conic>(SEC_ENT_ELLIPSE, o);
    EXPECT_EQ(thrown_by([&] { kkCsysToKernel(o.get(), nullptr, 1, 1, 0, 1, 1); }),
              kx_thrown::invalid_arg(2, KX_ARG_NULL));
}

// An arc of radius 2 about (1, 1, 0) from -0.5 to 1.0 rad: re-expressed, its start angle is
// 2 pi - 0.5 and its sweep 1.5; reversed, the sweep runs down and the angles come swapped with
// sense -1. Either way the new arc starts where the old one did.
TEST_F(Convert, AnArcReExpressedKeepsItsStartPointAndSweep) {
    struct Case {
        double b0; // second direction's x: 1 same way, -1 opposed
        int32_t old_flip;
        double t0, t1; // expected angles
        int32_t flip;  // expected sense
    };
    const Case cases[] = {
        {1.0, 1, 2 * kPi - 0.5, 2 * kPi + 1.0, 1},
        {-1.0, 1, 2 * kPi - 2.0, 2 * kPi - 0.5, -1},
        // An old arc run backwards starts at its 1.0 end and sweeps -1.5.
        {1.0, -1, 1.0 - 1.5, 1.0, -1},
        {-1.0, -1, 1.0, 1.0 + 1.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b0 << " " << c.old_flip);
        sec_entity* e = nullptr;
        ASSERT_EQ(alloc_entity(SEC_ENT_ARC, &e), K_OK);
        auto* old = reinterpret_cast<sec_arc*>(e);
        old->center[0] = 1, old->center[1] = 1, old->center[2] = 0;
        old->radius = 2.0;
        old->t0 = -0.5;
        old->t1 = 1.0;
        old->flip = c.old_flip;
        double old_start[3];
        eval_section_entity(e, 0.0, old_start, nullptr, nullptr);
        const double a[3] = {1, 0, 0}, b[3] = {c.b0, 0, 0};
        kkCircleToArc(&e, a, b);
        ent_ptr held(e);
        auto* arc = reinterpret_cast<sec_arc*>(e);
        EXPECT_EQ(e->type & SEC_TYPE_CODE_MASK, SEC_ENT_ARC);
        EXPECT_NEAR(arc->t0, c.t0, 1e-12);
        EXPECT_NEAR(arc->t1, c.t1, 1e-12);
        EXPECT_EQ(arc->flip, c.flip);
        EXPECT_EQ(arc->radius, 2.0);
        expect_point(arc->center, 1, 1, 0);
        const double angle = c.flip == 1 ? arc->t0 : arc->t1;
        const double expected_start[3] = {1 + 2 * std::cos(angle), 1 + 2 * std::sin(angle), 0};
        expect_point(old_start, expected_start[0], expected_start[1], 0, 1e-12);
        double new_start[3];
        eval_section_entity(e, 0.0, new_start, nullptr, nullptr);
        expect_point(new_start, old_start[0], old_start[1], old_start[2], 1e-12);
    }
}

// Member senses and the composite's run: each member goes on from where the one before ended.
TEST_F(Convert, ACompositeChoosesMemberSensesFromTheEnds) {
    struct Case {
        const char* name;
        std::vector<std::array<double, 6>> lines;
        int32_t first_flip;
        std::vector<int32_t> senses;
        std::array<double, 3> end; // the composite at parameter 1 (NaN: not checked)
        int32_t closed;
    };
    const Case cases[] = {
        {"one curve keeps its own sense", {{0, 0, 0, 1, 0, 0}}, -1, {-1}, {NAN, NAN, NAN}, 0},
        {"second stored backwards",
         {{0, 0, 0, 1, 0, 0}, {2, 0, 0, 1, 0, 0}},
         1,
         {1, -1},
         {2, 0, 0},
         0},
        {"starts coincide", {{0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0}}, 1, {-1, 1}, {0, 1, 0}, 0},
        {"closed triangle",
         {{0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 0}},
         1,
         {1, 1, -1},
         {0, 0, 0},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ent_ptr> owned;
        std::vector<sec_entity*> raw;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const auto& l = c.lines[i];
            owned.push_back(line(l[0], l[1], l[2], l[3], l[4], l[5], i == 0 ? c.first_flip : 1));
            raw.push_back(owned.back().get());
        }
        ent_ptr oc;
        auto* comp = make<sec_compcrv>(SEC_ENT_COMPCRV, oc);
        kkBuildCompositeCurve(oc.get(), raw.data(), static_cast<int32_t>(raw.size()), 0.0);
        ASSERT_EQ(xar_count(&comp->comprefs), static_cast<int32_t>(c.senses.size()));
        for (size_t i = 0; i < c.senses.size(); ++i) {
            EXPECT_EQ(comp->comprefs[i].component_flip, c.senses[i]) << i;
            EXPECT_EQ(comp->comprefs[i].copied, 1);
            EXPECT_NE(comp->comprefs[i].component_ptr, raw[i]); // a copy
        }
        EXPECT_EQ(comp->closed, c.closed);
        if (!std::isnan(c.end[0])) {
            double end[3];
            eval_section_entity(oc.get(), 1.0, end, nullptr, nullptr);
            expect_point(end, c.end[0], c.end[1], c.end[2]);
        }
    }
}

// Two lines with a gap of 5e-6: they touch at the session tolerance (1e-5, taken for 0 and for
// 1e-9) but not at 2e-9, used as given; the failure leaves no member behind.
TEST_F(Convert, ACompositeToleranceAtOrBelow1e9IsTheSessionTolerance) {
    ent_ptr a = line(0, 0, 0, 1, 0, 0);
    ent_ptr b = line(1 + 5e-6, 0, 0, 2, 0, 0);
    sec_entity* raw[2] = {a.get(), b.get()};
    for (double tol : {0.0, 1e-9}) {
        ent_ptr oc;
        auto* comp = make<sec_compcrv>(SEC_ENT_COMPCRV, oc);
        EXPECT_EQ(thrown_by([&] { kkBuildCompositeCurve(oc.get(), raw, 2, tol); }), kx_thrown{});
        EXPECT_EQ(xar_count(&comp->comprefs), 2);
    }
    ent_ptr oc;
    auto* comp = make<sec_compcrv>(SEC_ENT_COMPCRV, oc);
    EXPECT_EQ(thrown_by([&] { kkBuildCompositeCurve(oc.get(), raw, 2, 2e-9); }),
              kx_thrown::kernel_error(10026));
    EXPECT_EQ(xar_count(&comp->comprefs), 0);
    // A larger session tolerance is taken up as well.
    session_->SetLinearTolerance(1e-4);
    ent_ptr far = line(1 + 5e-5, 0, 0, 2, 0, 0);
    sec_entity* raw2[2] = {a.get(), far.get()};
    EXPECT_EQ(thrown_by([&] { kkBuildCompositeCurve(oc.get(), raw2, 2, 0.0); }), kx_thrown{});
    EXPECT_EQ(xar_count(&comp->comprefs), 2);
}

// Points (0,0,0), (3,4,0), (3,4,12): chord lengths 5 and 12, so the parameters are 0, 5/17, 1.
TEST_F(Convert, ASplineFromPointsAloneGetsChordParametersOnTheUnitRange) {
    const double pts[9] = {0, 0, 0, 3, 4, 0, 3, 4, 12};
    for (bool reversed : {false, true}) {
        ent_ptr o;
        auto* s = make<sec_spline>(SEC_ENT_SPLINE, o);
        kkFillSpline(o.get(), pts, 3, nullptr, nullptr, 0, reversed);
        EXPECT_EQ(s->flip, reversed ? -1 : 1);
        ASSERT_EQ(xar_count(&s->params), 3);
        EXPECT_DOUBLE_EQ(s->params[0], 0.0);
        EXPECT_DOUBLE_EQ(s->params[1], 5.0 / 17.0);
        EXPECT_DOUBLE_EQ(s->params[2], 1.0);
        // The curve passes through its points at their parameters.
        const sec_entity* e = o.get();
        double p[3];
        s->flip = 1;
        eval_section_entity(e, 5.0 / 17.0, p, nullptr, nullptr);
        expect_point(p, 3, 4, 0, 1e-9);
    }
}

TEST_F(Convert, ASplineWithGivenDataKeepsItAndTooClosePointsThrow10028) {
    const double pts[6] = {0, 0, 0, 2, 0, 0};
    const double tans[6] = {1, 1, 0, 1, -1, 0};
    const double params[2] = {0.0, 2.0};
    ent_ptr o;
    auto* s = make<sec_spline>(SEC_ENT_SPLINE, o);
    kkFillSpline(o.get(), pts, 2, tans, params, 2, false);
    EXPECT_EQ(s->params[1], 2.0);
    EXPECT_EQ(s->tangts[0][1], 1.0);
    EXPECT_EQ(s->tangts[1][1], -1.0);
    // Parameters without tangents: the chord of two points over the span 2 has tangent (1, 0, 0).
    kkFillSpline(o.get(), pts, 2, nullptr, params, 2, false);
    expect_point(s->tangts[0], 1, 0, 0);
    expect_point(s->tangts[1], 1, 0, 0);

    // Closer than the session tolerance: the spline is released and 10028 thrown.
    const double close[6] = {0, 0, 0, 5e-6, 0, 0};
    sec_entity* doomed = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_SPLINE, &doomed), K_OK);
    EXPECT_EQ(thrown_by([&] { kkFillSpline(doomed, close, 2, nullptr, nullptr, 0, false); }),
              kx_thrown::kernel_error(10028));
}

TEST_F(Convert, ACurveExactlyAsLongAsTheSessionTolerancePassesTheLengthCheck) {
    ent_ptr exact = line(0, 0, 0, 0.5, 0, 0);
    session_->SetLinearTolerance(0.5);
    EXPECT_EQ(thrown_by([&] { kkCheckEntityLength(exact.get()); }), kx_thrown{});
    ent_ptr shorter = line(0, 0, 0, 0.4999, 0, 0);
    EXPECT_EQ(thrown_by([&] { kkCheckEntityLength(shorter.get()); }), kx_thrown::kernel_error(3));
    ent_ptr op;
    make<sec_point>(SEC_ENT_POINT, op);
    EXPECT_EQ(thrown_by([&] { kkCheckEntityLength(op.get()); }), kx_thrown::kernel_error(26));
}

TEST_F(Convert, TheModelAccuracyIsAbsoluteOrRelative) {
    const double saved_eps = get_model_eps();
    sld_part part{};
    part.type = MODEL_TYPE_PART;
    kkSetModelAccuracy(&part, 1, 0.002);
    EXPECT_EQ(part.model_eps, 0.002);
    EXPECT_EQ(part.fixed_model_eps, 1);
    EXPECT_DOUBLE_EQ(get_model_eps(), 0.002);
    kkSetModelAccuracy(&part, 0, 0.0012);
    EXPECT_EQ(part.rel_part_eps, 0.0012);
    EXPECT_EQ(part.fixed_model_eps, 0);
    EXPECT_EQ(part.model_eps, 0.002); // the absolute value stays as it was
    set_fixed_accuracy(0);
    set_new_model_eps(saved_eps);
}

// ---- Surfaces moved by a coordinate system ---------------------------------------------------

double conv_test_seen[4][3];
int conv_test_moves = 0;

int conv_test_record_move(geom_record* /*geom*/, const double transform[4][3]) {
    ++conv_test_moves;
    std::memcpy(conv_test_seen, transform, sizeof conv_test_seen);
    return K_OK;
}

TEST_F(Convert, SurfacesAreMovedByTheKernelFormOfTheCoordinateSystem) {
    ASSERT_TRUE(tal_bind("transform_geom", reinterpret_cast<tal_func>(&conv_test_record_move)));
    conv_test_moves = 0;
    // The quarter turn about z placed at (1, 2, 3): axes as columns, the origin as the last row.
    const double rows[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    const double expected[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    geom_record a{}, b{};
    a.next_geom_ptr = &b;
    EXPECT_EQ(kkTransformGeomsByCsys(&a, kkCsys::Create(rows)), &a);
    tal_bind("transform_geom", tal_call_get_default());
    EXPECT_EQ(conv_test_moves, 2);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(conv_test_seen[r][c], expected[r][c]) << r << "," << c;
}

TEST_F(Convert, SurfacesThatCannotBeMovedThrowAndANullSystemIsRefused) {
    geom_record a{};
    // No surface transform is bound.
    testing::internal::CaptureStderr();
    EXPECT_EQ(thrown_by([&] { kkTransformGeomsByCsys(&a, kkCsys::Create()); }),
              kx_thrown::kernel_error(K_FAILED));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(thrown_by([&] { kkTransformGeomsByCsys(&a, nullptr); }),
              kx_thrown::invalid_arg(2, KX_ARG_NULL));
}

// ---- Entities moved by a transform ----------------------------------------------------------

TEST_F(Convert, AChainOfALineAndAnArcIsMovedByTheTransform) {
    // x axis to (0, 1, 0), y axis to (-1, 0, 0) (the axes as columns), origin (1, 2, 3): a point
    // (x, y, z) goes to (1 - y, 2 + x, 3 + z).
    const double turn[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    ent_ptr first = line(0, 0, 0, 2, 0, 1);
    // The quarter of the unit circle about (1, 0) from (2, 0) to (1, 1).
    ent_ptr second;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, second);
    a->flip = 1;
    a->center[0] = 1;
    a->radius = 1;
    a->t0 = 0;
    a->t1 = kPi / 2;
    a->end1[0] = 2;
    a->end2[0] = 1, a->end2[1] = 1;
    first->next_line_ptr = second.get();
    kkTransformEntities(first.get(), turn);
    first->next_line_ptr = nullptr;

    const auto* l = reinterpret_cast<const sec_line*>(first.get());
    expect_point(l->end1, 1, 2, 3);
    expect_point(l->end2, 1, 4, 4);
    // The arc stays an arc in its plane: centre (1, 3), from (1, 4) to (0, 3).
    EXPECT_EQ(second->type & SEC_TYPE_CODE_MASK, SEC_ENT_ARC);
    EXPECT_NEAR(a->radius, 1.0, 1e-12);
    EXPECT_NEAR(a->center[0], 1.0, 1e-12);
    EXPECT_NEAR(a->center[1], 3.0, 1e-12);
    double p[3];
    ASSERT_EQ(eval_section_entity(second.get(), 0.0, p, nullptr, nullptr), K_OK);
    EXPECT_NEAR(p[0], 1.0, 1e-12);
    EXPECT_NEAR(p[1], 4.0, 1e-12);
    ASSERT_EQ(eval_section_entity(second.get(), 1.0, p, nullptr, nullptr), K_OK);
    EXPECT_NEAR(p[0], 0.0, 1e-12);
    EXPECT_NEAR(p[1], 3.0, 1e-12);
}

TEST_F(Convert, AnArcThatCannotStayAnArcThrowsAndANullTransformIsRefused) {
    ent_ptr owner;
    sec_arc* a = make<sec_arc>(SEC_ENT_ARC, owner);
    a->flip = 1;
    a->radius = 1;
    a->t1 = kPi / 2;
    a->end1[0] = 1;
    a->end2[1] = 1;
    // A quarter turn about x would stand the arc upright.
    const double tilt[4][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, 0, 0}};
    EXPECT_EQ(thrown_by([&] { kkTransformEntities(owner.get(), tilt); }).kind,
              kx_thrown::KERNEL_ERROR);
    EXPECT_EQ(a->radius, 1.0);
    EXPECT_EQ(a->t1, kPi / 2);
    EXPECT_EQ(thrown_by([&] { kkTransformEntities(owner.get(), nullptr); }),
              kx_thrown::invalid_arg(2, KX_ARG_NULL));
}

// ---- Parameters near a ray -------------------------------------------------------------------

TEST_F(Convert, ARayCrossingALineGivesTheParameterOfTheCrossing) {
    ent_ptr o = line(-1, 0, 0, 1, 0, 0);
    // Down the z axis through x = 0.5 (a direction of any length): t = 0.75.
    xrchandle<KRay> ray = KRay::Create(KCreatePoint3D(0.5, 0, 5), KCreateVector3D(0, 0, -2));
    xrchandle<xrealsequence> params = kkRayCurveParameters(ray, o.get(), 1e-6);
    ASSERT_FALSE(params.IsNull());
    ASSERT_EQ(params->GetCount(), 1);
    EXPECT_NEAR(params->Get(0), 0.75, 1e-9);
}

TEST_F(Convert, ARayThatMissesGivesAnEmptyHandle) {
    ent_ptr o = line(-1, 0, 0, 1, 0, 0);
    xrchandle<KRay> ray = KRay::Create(KCreatePoint3D(0.5, 1, 5), KCreateVector3D(0, 0, 1));
    EXPECT_TRUE(kkRayCurveParameters(ray, o.get(), 1e-3).IsNull());
}

TEST_F(Convert, ARayWithoutDirectionOrEntityIsRefused) {
    ent_ptr o = line(-1, 0, 0, 1, 0, 0);
    xrchandle<KRay> still = KRay::Create(KCreatePoint3D(0, 0, 0), KCreateVector3D(0, 0, 0));
    xrchandle<KRay> ray = KRay::Create(KCreatePoint3D(0, 0, 0), KCreateVector3D(0, 0, 1));
    EXPECT_EQ(thrown_by([&] { kkRayCurveParameters(nullptr, o.get(), 1e-3); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([&] { kkRayCurveParameters(still, o.get(), 1e-3); }),
              kx_thrown::invalid_arg(1, KX_ARG_OUT_OF_RANGE));
    EXPECT_EQ(thrown_by([&] { kkRayCurveParameters(ray, nullptr, 1e-3); }),
              kx_thrown::invalid_arg(2, KX_ARG_NULL));
}

// ---- Interpolated splines --------------------------------------------------------------------

TEST_F(Convert, AChordLengthSplineIsRescaledToTheUnitRangeAndTakesItsSense) {
    // Chords 1 and 2: parameters 0, 1/3, 1; along the line x = 3 t every tangent is (3, 0, 0).
    const double pts[9] = {0, 0, 0, 1, 0, 0, 3, 0, 0};
    sec_entity* made = nullptr;
    kkInterpolateSpline(&made, pts, 3, nullptr, 0, false, nullptr, nullptr, true);
    ASSERT_NE(made, nullptr);
    ent_ptr owner(made);
    auto* s = reinterpret_cast<sec_spline*>(made);
    EXPECT_EQ(s->flip, -1);
    EXPECT_NEAR(s->params[0], 0.0, 1e-15);
    EXPECT_NEAR(s->params[1], 1.0 / 3.0, 1e-15);
    EXPECT_NEAR(s->params[2], 1.0, 1e-15);
    for (int i = 0; i < 3; ++i)
        expect_point(s->tangts[i], 3, 0, 0);
}

TEST_F(Convert, GivenParametersAreKeptAsTheyAre) {
    // y = x^2 at x = 0 .. 3, parameters x: the tangent at x is (1, 2x, 0).
    const double pts[12] = {0, 0, 0, 1, 1, 0, 2, 4, 0, 3, 9, 0};
    const double params[4] = {0, 1, 2, 3};
    sec_entity* made = nullptr;
    kkInterpolateSpline(&made, pts, 4, params, 2, false, nullptr, nullptr, false);
    ent_ptr owner(made);
    auto* s = reinterpret_cast<sec_spline*>(made);
    EXPECT_EQ(s->flip, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->params[i], params[i]);
        expect_point(s->tangts[i], 1, 2.0 * i, 0);
    }
}

TEST_F(Convert, PointsTooCloseForTheSessionToleranceThrowTheSplineError) {
    // The session tolerance is 0.00001.
    const double pts[9] = {0, 0, 0, 5e-6, 0, 0, 1, 0, 0};
    sec_entity* made = nullptr;
    EXPECT_EQ(thrown_by([&] {
                  kkInterpolateSpline(&made, pts, 3, nullptr, 1, false, nullptr, nullptr, false);
              }),
              kx_thrown::kernel_error(10028));
    EXPECT_EQ(made, nullptr);
}

TEST_F(Convert, AnInterpolationKindOutsideTheThreeIsRefused) {
    const double pts[6] = {0, 0, 0, 1, 0, 0};
    sec_entity* made = nullptr;
    EXPECT_EQ(thrown_by([&] {
                  kkInterpolateSpline(&made, pts, 2, nullptr, 3, false, nullptr, nullptr, false);
              }),
              kx_thrown::invalid_arg(4, KX_ARG_OUT_OF_RANGE));
    EXPECT_EQ(thrown_by([&] {
                  kkInterpolateSpline(&made, pts, 2, nullptr, -1, false, nullptr, nullptr, false);
              }),
              kx_thrown::invalid_arg(4, KX_ARG_OUT_OF_RANGE));
    EXPECT_EQ(made, nullptr);
}

// ---- Units and density -----------------------------------------------------------------------

struct part_deleter {
    void operator()(sld_part* p) const { free_g_model(p); }
};

TEST_F(Convert, LengthUnitsInMetres) {
    std::unique_ptr<sld_part, part_deleter> part(alloc_part_model());
    unit_rec* length = get_model_length_unit(part.get());
    ASSERT_NE(length, nullptr);
    struct row {
        int32_t type;
        double metres;
    };
    // An inch is 0.0254 m exactly; a millimetre 0.001.
    for (const row& r :
         {row{UNIT_INCH, 0.0254}, row{UNIT_MM, 0.001}, row{UNIT_M, 1.0}, row{UNIT_FOOT, 0.3048}}) {
        build_unit_rec(length, r.type);
        EXPECT_NEAR(kkLengthUnitInMeters(part.get()), r.metres, 1e-15 * (1 + r.metres)) << r.type;
    }
}

TEST_F(Convert, MassUnitsInKilograms) {
    std::unique_ptr<sld_part, part_deleter> part(alloc_part_model());
    unit_rec* mass = get_model_mass_unit(part.get());
    ASSERT_NE(mass, nullptr);
    build_mass_units(mass, UNIT_POUND);
    EXPECT_NEAR(kkMassUnitInKilograms(part.get()), 0.45359, 1e-15);
    build_mass_units(mass, UNIT_KILOGRAM);
    EXPECT_NEAR(kkMassUnitInKilograms(part.get()), 1.0, 1e-15);
}

TEST_F(Convert, DensityComesFromTheMassPropertiesWhenSetElseIsOne) {
    std::unique_ptr<sld_part, part_deleter> part(alloc_part_model());
    mass_prop* saved = part->mass_prop_ptr;
    part->mass_prop_ptr = nullptr;
    EXPECT_EQ(kkModelDensity(part.get()), 1.0);
    mass_prop props{};
    part->mass_prop_ptr = &props;
    EXPECT_EQ(kkModelDensity(part.get()), 1.0); // a density of 0 is not set
    props.density = 7.85;
    EXPECT_EQ(kkModelDensity(part.get()), 7.85);
    part->mass_prop_ptr = saved;
}

TEST_F(Convert, UnitsAndDensityRefuseANullModelOrItem) {
    EXPECT_EQ(thrown_by([&] { kkLengthUnitInMeters(static_cast<sld_part*>(nullptr)); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([&] { kkMassUnitInKilograms(static_cast<sld_part*>(nullptr)); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([&] { kkModelDensity(static_cast<sld_part*>(nullptr)); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([&] { kkLengthUnitInMeters(xrchandle<KItem>()); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([&] { kkMassUnitInKilograms(xrchandle<KItem>()); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([&] { kkModelDensity(xrchandle<KItem>()); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
    EXPECT_EQ(thrown_by([&] { kkCheckCurveLength(nullptr); }),
              kx_thrown::invalid_arg(1, KX_ARG_NULL));
}

} // namespace
