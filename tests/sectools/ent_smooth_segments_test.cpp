// Smooth segments of section entities: the segment counts and ranges of splines (plain and
// flipped), B-splines with repeated knots, polylines and multilines, the boundary array with its
// report of segments that do not meet, the boundary points of a spline (its own data points), and
// the uniform parameter start and step.
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_smooth_segments.h>
#include <sectools/spline.h>

#include <qb_test/stderr_capture.h>
#include <sectools_test/bspline_entities.h>
#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using ent_test::ent_ptr;

ent_ptr alloc_code(int32_t code) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(code, &e), K_OK);
    return ent_ptr(e);
}

// A spline through (p, p^2, 0) at the parameters given (tangents do not matter for the segments).
ent_ptr spline_at(const std::vector<double>& params) {
    ent_ptr o = alloc_code(SEC_ENT_SPLINE);
    auto* s = reinterpret_cast<sec_spline*>(o.get());
    s->flip = 1;
    resize_spline(o.get(), static_cast<int32_t>(params.size()));
    for (size_t i = 0; i < params.size(); ++i) {
        s->params[i] = params[i];
        s->i_pnts[i][0] = params[i];
        s->i_pnts[i][1] = params[i] * params[i];
        s->tangts[i][0] = 1.0;
        s->tangts[i][1] = 2.0 * params[i];
    }
    return o;
}

std::vector<double> range_of(const sec_entity* e, int32_t i) {
    double r[2] = {-7, -7};
    ent_smooth_piece_range(e, i, r);
    return {r[0], r[1]};
}

std::vector<double> array_of(const sec_entity* e) {
    double* a = get_entity_param_array(e);
    std::vector<double> v(a, a + xar_count(&a));
    xar_free(&a);
    return v;
}

TEST(EntSmoothSegments, SplineSegmentsFollowTheirParametersInEitherDirection) {
    ent_ptr s5 = spline_at({0, 1, 2, 3, 4});
    EXPECT_EQ(ent_num_smooth_pieces(s5.get()), 4);

    ent_ptr s = spline_at({0, 1, 3, 4});
    EXPECT_EQ(ent_num_smooth_pieces(s.get()), 3);
    EXPECT_EQ(range_of(s.get(), 1), (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(range_of(s.get(), 0), (std::vector<double>{0.0, 0.25}));
    // Flipped, the segments are counted from the stored end: lengths 1, 2, 1 in reverse.
    s->flip = -1;
    EXPECT_EQ(range_of(s.get(), 1), (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(range_of(s.get(), 0), (std::vector<double>{0.0, 0.25}));
    ent_ptr u = spline_at({0, 1, 2, 6});
    u->flip = -1;
    EXPECT_EQ(range_of(u.get(), 0), (std::vector<double>{0.0, 4.0 / 6.0}));
    EXPECT_EQ(array_of(u.get()), (std::vector<double>{0.0, 4.0 / 6.0, 5.0 / 6.0, 1.0}));
    // An index outside the segments keeps the whole range.
    EXPECT_EQ(range_of(s.get(), 3), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(range_of(s.get(), -1), (std::vector<double>{0.0, 1.0}));
}

TEST(EntSmoothSegments, BSplineSegmentsRunBetweenDistinctKnots) {
    std::vector<double> cp(7 * 3, 0.0);
    for (int i = 0; i < 7; ++i)
        cp[3 * i] = i;
    bspl_test::b_spline_ent b(3, {0, 0, 0, 0, 1, 2, 2, 3, 3, 3, 3}, cp);
    EXPECT_EQ(ent_num_smooth_pieces(b.ent()), 3);
    EXPECT_EQ(range_of(b.ent(), 0), (std::vector<double>{0.0, 1.0 / 3.0}));
    EXPECT_EQ(range_of(b.ent(), 1), (std::vector<double>{1.0 / 3.0, 2.0 / 3.0}));
    EXPECT_EQ(range_of(b.ent(), 2), (std::vector<double>{2.0 / 3.0, 1.0}));
    EXPECT_EQ(array_of(b.ent()), (std::vector<double>{0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}));

    // Uneven knots 0, 1, 4 (range 4) flipped: the first segment is the stored last one, 3/4 long.
    bspl_test::b_spline_ent c(2, {0, 0, 0, 1, 4, 4, 4}, std::vector<double>(4 * 3, 0.0));
    c.b->flip = -1;
    EXPECT_EQ(ent_num_smooth_pieces(c.ent()), 2);
    EXPECT_EQ(range_of(c.ent(), 0), (std::vector<double>{0.0, 0.75}));
    EXPECT_EQ(range_of(c.ent(), 1), (std::vector<double>{0.75, 1.0}));

    // Knots equal within 1e-9 of their range are one value.
    bspl_test::b_spline_ent d(1, {0, 0, 0.5, 0.5 + 1e-12, 1, 1}, std::vector<double>(4 * 3, 0.0));
    EXPECT_EQ(ent_num_smooth_pieces(d.ent()), 2);
}

TEST(EntSmoothSegments, PolylinesMultilinesAndSmoothKinds) {
    ent_ptr pl = alloc_code(SEC_ENT_POLYLINE);
    auto* p = reinterpret_cast<sec_polyline*>(pl.get());
    xar_extend(&p->pnts, 4);
    p->n_pnts = 4;
    EXPECT_EQ(ent_num_smooth_pieces(pl.get()), 3);
    EXPECT_EQ(range_of(pl.get(), 1), (std::vector<double>{1.0 / 3.0, 2.0 / 3.0}));

    ent_ptr ml = alloc_code(SEC_ENT_MULTILINE);
    auto* m = reinterpret_cast<sec_multiline*>(ml.get());
    m->n_segs = 2;
    EXPECT_EQ(ent_num_smooth_pieces(ml.get()), 2);
    EXPECT_EQ(range_of(ml.get(), 0), (std::vector<double>{1e-9, 0.5 - 1e-9}));
    EXPECT_EQ(range_of(ml.get(), 1), (std::vector<double>{0.5 + 1e-9, 1.0 - 1e-9}));
    // The segments do not share their ends, which the boundary array reports.
    std::vector<double> a;
    const std::string err = qb_test::stderr_of([&] { a = array_of(ml.get()); });
    EXPECT_NE(err.find("wrong segments"), std::string::npos) << err;
    EXPECT_EQ(a.size(), 3u);

    for (int32_t code : {SEC_ENT_LINE, SEC_ENT_ARC, SEC_ENT_CIRCLE}) {
        ent_ptr e = alloc_code(code);
        EXPECT_EQ(ent_num_smooth_pieces(e.get()), 1);
        EXPECT_EQ(range_of(e.get(), 0), (std::vector<double>{0.0, 1.0}));
        const std::string quiet = qb_test::stderr_of([&] {
            EXPECT_EQ(array_of(e.get()), (std::vector<double>{0.0, 1.0}));
        });
        EXPECT_EQ(quiet, "");
    }
    EXPECT_EQ(get_entity_param_array(nullptr), nullptr);
}

// The boundaries of a spline are its data points, (p, p^2, 0) at its parameters.
TEST(EntSmoothSegments, BoundaryEvaluationGivesTheSplineDataPoints) {
    ent_ptr s = spline_at({0, 1, 3, 4});
    sec_vec3* pts = nullptr;
    sec_vec3* ders = nullptr;
    ASSERT_EQ(eval_ent_at_param_array(s.get(), &pts, &ders), 4);
    ASSERT_EQ(xar_count(&pts), 4);
    ASSERT_EQ(xar_count(&ders), 4);
    const double xs[4] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(pts[i][0], xs[i], 1e-12);
        EXPECT_NEAR(pts[i][1], xs[i] * xs[i], 1e-12);
        // d/dt of the normalised parameter: the tangent times the span 4.
        EXPECT_NEAR(ders[i][0], 4.0, 1e-12);
        EXPECT_NEAR(ders[i][1], 8.0 * xs[i], 1e-12);
    }
    xar_free(&pts);
    xar_free(&ders);
    // Either output may be skipped.
    EXPECT_EQ(eval_ent_at_param_array(s.get(), nullptr, nullptr), 4);
}

TEST(EntSmoothSegments, UniformStartAndStep) {
    double start = -1, step = -1;
    uniform_param_start_step(0, 5, &start, &step);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(step, 0.25);
    uniform_param_start_step(1, 5, &start, &step);
    EXPECT_EQ(start, 1.0);
    EXPECT_EQ(step, -0.25);
    uniform_param_start_step(0, 1, &start, &step);
    EXPECT_EQ(step, 0.0);
}

} // namespace
