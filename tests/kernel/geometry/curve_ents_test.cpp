// The section entity kinds evaluated by the geometry, reached through eval_section_entity once
// installed: uv curves on a plane and a cylinder (a line and a helix), a piece of an edge under a
// placement, and a chain of lines.
#include <geometry/curve_ents.h>
#include <geometry/edge_eval.h>

#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <spline/uv_curve_ref.h>

#include <geometry_test/edges.h>
#include <math_expect.h>
#include <sectools_test/bspline_entities.h>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

using geom_test::kPi;

class types_installed : public testing::Environment {
public:
    void SetUp() override {
        register_all_ent_types();
        build_ent_type_table();
        ASSERT_EQ(install_geometry_ent_evaluators(), K_OK);
    }
};
testing::Environment* const types_env = testing::AddGlobalTestEnvironment(new types_installed);

struct ent_deleter {
    void operator()(sec_entity* e) const { release_sec_entity(e); }
};
using ent_ptr = std::unique_ptr<sec_entity, ent_deleter>;

ent_ptr make_ent(int32_t type) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(type, &e), K_OK);
    return ent_ptr(e);
}

sec_entity* line(double x0, double y0, double z0, double x1, double y1, double z1) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), K_OK);
    auto* l = reinterpret_cast<sec_line*>(e);
    const double a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
    for (int i = 0; i < 3; ++i) {
        l->end1[i] = a[i];
        l->end2[i] = b[i];
    }
    return e;
}

// A uv curve along the 2D line from (u0, v0) to (u1, v1) on `srf`.
ent_ptr uv_line(geom_record* srf, double u0, double v0, double u1, double v1) {
    ent_ptr e = make_ent(SEC_ENT_UV_CURVE);
    reinterpret_cast<sec_uv_curve*>(e.get())->crv2d = line(u0, v0, 0, u1, v1, 0);
    set_uv_curve_ref_geom(e.get(), srf);
    return e;
}

TEST(CurveEnts, InstalledInTheTypeTable) {
    EXPECT_EQ(get_ent_eval_fcn(SEC_ENT_EDGE_CURVE), &eval_edge_piece);
    EXPECT_EQ(get_ent_eval_fcn(SEC_ENT_UV_CURVE), &eval_uv_curve);
    EXPECT_EQ(get_ent_eval_fcn(SEC_ENT_CRV_SET), &eval_chain_entity);
    testing::internal::CaptureStderr();
    EXPECT_EQ(set_ent_eval_fcn(200, &eval_uv_curve), K_NOT_FOUND);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("inadmissible"), std::string::npos);
}

// A plane with axes X = (0, 1, 0), Y = (0, 0, 1) at (1, 2, 3): the uv line (2x, x) is the point
// (1, 2 + 2x, 3 + x).
TEST(UvCurve, LineOnAPlane) {
    geom_test::part_records keep;
    const double X[3] = {0, 1, 0}, Y[3] = {0, 0, 1}, O[3] = {1, 2, 3};
    geom_record* plane = keep.keep(geom_test::make_plane(7, X, Y, O));
    ent_ptr c = uv_line(plane, 0, 0, 2, 1);
    for (double x : {0.0, 0.4, 1.0}) {
        double p[3], d1[3], d2[3];
        ASSERT_EQ(eval_section_entity(c.get(), x, p, d1, d2), K_OK);
        const double want[3] = {1, 2 + 2 * x, 3 + x}, want1[3] = {0, 2, 1}, zero[3] = {0, 0, 0};
        EXPECT_VEC3_NEAR(p, want, 1e-14);
        EXPECT_VEC3_NEAR(d1, want1, 1e-14);
        EXPECT_VEC3_NEAR(d2, zero, 1e-14);
    }
    // Its placement moves the whole curve; a flip runs it backward.
    auto* uvc = reinterpret_cast<sec_uv_curve*>(c.get());
    uvc->local_sys[3][2] = 10;
    c->flip = -1;
    double p[3], d1[3];
    ASSERT_EQ(eval_section_entity(c.get(), 0.25, p, d1, nullptr), K_OK);
    const double want[3] = {1, 2 + 1.5, 13 + 0.75}, back[3] = {0, -2, -1};
    EXPECT_VEC3_NEAR(p, want, 1e-14);
    EXPECT_VEC3_NEAR(d1, back, 1e-14);
}

// On the cylinder of radius 2 the uv line from (0, 0) to (pi, 2) is half a turn of a helix.
TEST(UvCurve, HelixOnACylinder) {
    geom_test::part_records keep;
    geom_record* cyl = keep.keep(geom_test::make_cylinder(8, 2.0));
    ent_ptr c = uv_line(cyl, 0, 0, kPi, 2);
    for (double x : {0.0, 0.3, 0.5, 1.0}) {
        double p[3], d1[3], d2[3];
        ASSERT_EQ(eval_uv_curve(c.get(), x, p, d1, d2), K_OK);
        const double a = kPi * x;
        const double want[3] = {2 * std::cos(a), 2 * std::sin(a), 2 * x};
        const double want1[3] = {-2 * kPi * std::sin(a), 2 * kPi * std::cos(a), 2};
        const double want2[3] = {-2 * kPi * kPi * std::cos(a), -2 * kPi * kPi * std::sin(a), 0};
        EXPECT_VEC3_NEAR(p, want, 1e-13) << x;
        EXPECT_VEC3_NEAR(d1, want1, 1e-12) << x;
        EXPECT_VEC3_NEAR(d2, want2, 1e-11) << x;
    }
    // Flag 0 takes only splines and B-splines by their one-sided evaluators; a line is evaluated
    // all the same, after a report.
    double p[3];
    testing::internal::CaptureStderr();
    ASSERT_EQ(eval_uv_curve_low(c.get(), 0.5, 0, p, nullptr, nullptr), K_OK);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("wrong entity type"), std::string::npos);
    const double top[3] = {0, 2, 1};
    EXPECT_VEC3_NEAR(p, top, 1e-13);
}

// The same helix from a quadratic B-spline in uv with evenly spaced collinear control points:
// its uv is (pi x, 2 x) whichever evaluator runs it, and flag 0 takes it without a report.
TEST(UvCurve, BSplineCurveOnACylinder) {
    geom_test::part_records keep;
    geom_record* cyl = keep.keep(geom_test::make_cylinder(8, 2.0));
    bspl_test::b_spline_ent bs(2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, kPi / 2, 1, 0, kPi, 2, 0});
    ent_ptr c = make_ent(SEC_ENT_UV_CURVE);
    reinterpret_cast<sec_uv_curve*>(c.get())->crv2d = bs.ent();
    set_uv_curve_ref_geom(c.get(), cyl);
    for (int flag : {0, 1}) {
        for (double x : {0.0, 0.3, 1.0}) {
            double p[3], d1[3], d2[3];
            testing::internal::CaptureStderr();
            ASSERT_EQ(eval_uv_curve_low(c.get(), x, flag, p, d1, d2), K_OK);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            const double a = kPi * x;
            const double want[3] = {2 * std::cos(a), 2 * std::sin(a), 2 * x};
            const double want1[3] = {-2 * kPi * std::sin(a), 2 * kPi * std::cos(a), 2};
            const double want2[3] = {-2 * kPi * kPi * std::cos(a), -2 * kPi * kPi * std::sin(a), 0};
            EXPECT_VEC3_NEAR(p, want, 1e-13) << flag << " " << x;
            EXPECT_VEC3_NEAR(d1, want1, 1e-12) << flag << " " << x;
            EXPECT_VEC3_NEAR(d2, want2, 1e-11) << flag << " " << x;
        }
    }
    // The builder keeps the B-spline: the uv curve lets go of it before it is released.
    reinterpret_cast<sec_uv_curve*>(c.get())->crv2d = nullptr;
}

TEST(UvCurve, WithoutAReferenceSurfaceZeros) {
    ent_ptr c = make_ent(SEC_ENT_UV_CURVE);
    reinterpret_cast<sec_uv_curve*>(c.get())->crv2d = line(0, 0, 0, 1, 1, 0);
    double p[3] = {7, 7, 7}, d1[3] = {7, 7, 7};
    const double zero[3] = {0, 0, 0};
    testing::internal::CaptureStderr();
    ASSERT_EQ(eval_uv_curve(c.get(), 0.5, p, d1, nullptr), K_OK);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ref_geom is NULL"), std::string::npos);
    EXPECT_VEC3_NEAR(p, zero, 0);
    EXPECT_VEC3_NEAR(d1, zero, 0);
}

// e0 of the two planes is the x axis from 0 to 1. Its piece [0.25, 0.75], turned a quarter
// about z and lifted by 1, is the segment from (0, 0.25, 1) to (0, 0.75, 1).
TEST(EdgePiece, PieceOfAnEdgeUnderItsPlacement) {
    geom_test::two_planes f;
    ent_ptr e = make_ent(SEC_ENT_EDGE_CURVE);
    auto* piece = reinterpret_cast<sec_edge_curve*>(e.get());
    piece->edge = f.e0;
    piece->t0 = 0.25;
    piece->t1 = 0.75;
    const double m[4][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            piece->local_sys[i][j] = m[i][j];
    for (double x : {0.0, 0.5, 1.0}) {
        double p[3], d1[3], d2[3];
        ASSERT_EQ(eval_section_entity(e.get(), x, p, d1, d2), K_OK);
        const double want[3] = {0, 0.25 + 0.5 * x, 1}, want1[3] = {0, 0.5, 0}, zero[3] = {0, 0, 0};
        EXPECT_VEC3_NEAR(p, want, 1e-14) << x;
        EXPECT_VEC3_NEAR(d1, want1, 1e-13) << x;
        EXPECT_VEC3_NEAR(d2, zero, 1e-12) << x;
    }
    // Without an edge there is nothing to evaluate.
    piece->edge = nullptr;
    double p[3] = {7, 7, 7};
    testing::internal::CaptureStderr();
    EXPECT_EQ(eval_edge_piece(e.get(), 0.5, p, nullptr, nullptr), K_INVALID_INPUT);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(p[0], 0);
}

// The circle of the plane and the cylinder, its first quarter as a piece: the derivatives in x
// are those in t times 1/4, so they match differences of the piece's own points.
TEST(EdgePiece, DerivativesInThePiecesParameter) {
    geom_test::plane_cylinder f;
    ent_ptr e = make_ent(SEC_ENT_EDGE_CURVE);
    auto* piece = reinterpret_cast<sec_edge_curve*>(e.get());
    piece->edge = f.circle;
    piece->t0 = 0.0;
    piece->t1 = 0.25;
    const double h = 1e-5;
    for (double x : {0.2, 0.55, 0.8}) {
        double p0[3], p1[3], a[3], b[3], d1[3], d2[3];
        eval_edge_piece(e.get(), x, nullptr, d1, d2);
        eval_edge_piece(e.get(), x - h, p0, a, nullptr);
        eval_edge_piece(e.get(), x + h, p1, b, nullptr);
        double fd1[3], fd2[3];
        for (int i = 0; i < 3; ++i) {
            fd1[i] = (p1[i] - p0[i]) / (2 * h);
            fd2[i] = (b[i] - a[i]) / (2 * h);
        }
        EXPECT_VEC3_NEAR(d1, fd1, 1e-7) << x;
        EXPECT_VEC3_NEAR(d2, fd2, 1e-5) << x;
    }
    // Its start is the circle's point at angle 0.
    double p[3];
    eval_edge_piece(e.get(), 0.0, p, nullptr, nullptr);
    const double start[3] = {2, 0, 0};
    EXPECT_VEC3_NEAR(p, start, 1e-14);
}

// Two lines, (0,0,0)-(1,0,0) and (1,0,0)-(1,2,0): each takes half the chain's parameter.
TEST(ChainEntity, MembersShareTheParameter) {
    ent_ptr chain = make_ent(SEC_ENT_CRV_SET);
    auto* set = reinterpret_cast<sec_crv_set_ent*>(chain.get());
    sec_entity* a = line(0, 0, 0, 1, 0, 0);
    sec_entity* b = line(1, 0, 0, 1, 2, 0);
    a->next_line_ptr = b;
    b->prev_line_ptr = a;
    set->first_ent = a;
    set->last_ent = b;
    struct row {
        double x;
        double p[3], d1[3];
    } rows[] = {
        {0.0, {0, 0, 0}, {2, 0, 0}},  {0.25, {0.5, 0, 0}, {2, 0, 0}}, {0.5, {1, 0, 0}, {0, 4, 0}},
        {0.75, {1, 1, 0}, {0, 4, 0}}, {1.0, {1, 2, 0}, {0, 4, 0}},    {-0.5, {-1, 0, 0}, {2, 0, 0}},
    };
    for (const row& r : rows) {
        double p[3], d1[3], d2[3];
        ASSERT_EQ(eval_section_entity(chain.get(), r.x, p, d1, d2), K_OK);
        const double zero[3] = {0, 0, 0};
        EXPECT_VEC3_NEAR(p, r.p, 1e-14) << r.x;
        EXPECT_VEC3_NEAR(d1, r.d1, 1e-14) << r.x;
        EXPECT_VEC3_NEAR(d2, zero, 1e-14) << r.x;
    }
}

TEST(ChainEntity, WithoutMembersZeros) {
    ent_ptr chain = make_ent(SEC_ENT_CRV_SET);
    double p[3] = {7, 7, 7}, d1[3] = {7, 7, 7};
    const double zero[3] = {0, 0, 0};
    ASSERT_EQ(eval_chain_entity(chain.get(), 0.5, p, d1, nullptr), K_OK);
    EXPECT_VEC3_NEAR(p, zero, 0);
    EXPECT_VEC3_NEAR(d1, zero, 0);
}

} // namespace
