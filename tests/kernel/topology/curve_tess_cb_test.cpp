// The callbacks of the adaptive curve tessellation on surfaces, against curves whose lengths,
// turns and chord deviations are known by hand: quarter and full circles on a cylinder and a
// plane, straight uv lines, a circular arc entity.
#include <topology/curve_tess_cb.h>

#include <geometry/srf_prim.h>
#include <intersect/cntr_crv.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/sec_entity.h>
#include <store/fid_tab.h>
#include <store/fix_bits.h>
#include <store/id_context.h>
#include <store/part_accuracy.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "geometry_test/analytic.h"
#include "geometry_test/edges.h"
#include "qb_test/stderr_capture.h"
#include "sectools_test/ent_registry_env.h"
#include "store_test/id_context.h"

using namespace geometry_test;

namespace {

constexpr double kPi = 3.141592653589793;

// A uv curve given by a function of t.
struct uv_curve {
    std::function<void(double, double*, double*, double*)> f;
    int fail_at_or_above = 1 << 30; // the sample index from which evaluation fails
    int calls = 0;
};

int uv_curve_eval(double t, void* data, double uv[2], double d1[2], double d2[2]) {
    auto* c = static_cast<uv_curve*>(data);
    if (c->calls++ >= c->fail_at_or_above)
        return 77;
    double a[2], b[2], p[2];
    c->f(t, p, a, b);
    if (uv) {
        uv[0] = p[0];
        uv[1] = p[1];
    }
    if (d1) {
        d1[0] = a[0];
        d1[1] = a[1];
    }
    if (d2) {
        d2[0] = b[0];
        d2[1] = b[1];
    }
    return 0;
}

// uv = centre + r (cos wt, sin wt).
uv_curve circle_uv(double r, double w, double cu = 0, double cv = 0) {
    return {[=](double t, double* p, double* d1, double* d2) {
        const double c = std::cos(w * t), s = std::sin(w * t);
        p[0] = cu + r * c;
        p[1] = cv + r * s;
        d1[0] = -r * w * s;
        d1[1] = r * w * c;
        d2[0] = -r * w * w * c;
        d2[1] = -r * w * w * s;
    }};
}

// uv = a + t (b - a).
uv_curve line_uv(double au, double av, double bu, double bv) {
    return {[=](double t, double* p, double* d1, double* d2) {
        p[0] = au + t * (bu - au);
        p[1] = av + t * (bv - av);
        d1[0] = bu - au;
        d1[1] = bv - av;
        d2[0] = d2[1] = 0;
    }};
}

// A work record over a surface with samples at the given parameters, reached through a contour
// curve as the tessellation reaches it.
struct tess_fixture {
    srf_handle srf;
    uv_curve curve;
    tess_curve_work work{};
    cntr_crv* crv = nullptr;

    tess_fixture(srf_handle s, uv_curve c, const std::vector<double>& params)
        : srf(std::move(s)), curve(std::move(c)) {
        work.spl.dim = TESS_SAMPLE_SIZE;
        const int32_t n = static_cast<int32_t>(params.size());
        work.spl.pnts = static_cast<double*>(xar_alloc(n * TESS_SAMPLE_SIZE, sizeof(double), 23));
        work.spl.params = static_cast<double*>(xar_alloc(0, sizeof(double), 4));
        xar_append(&work.spl.params, n, params.data());
        EXPECT_EQ(init_tess_samples(TESS_SAMPLE_SIZE, n, work.spl.pnts), K_OK);
        for (int32_t k = 0; k < n; ++k)
            sample(k)[TESS_S_PARAM] = params[k];
        work.srf = srf.get();
        work.eval = uv_curve_eval;
        work.eval_data = &curve;
        crv = cntr_crv_alloc(&work.spl);
    }
    ~tess_fixture() {
        cntr_crv_free(&crv);
        xar_free(&work.spl.pnts);
        xar_free(&work.spl.params);
        xar_free(&work.params2);
        xar_free(&work.lengths);
    }
    double* sample(int k) { return work.spl.pnts + k * TESS_SAMPLE_SIZE; }
    int n() const { return tess_sample_count(&work); }
};

std::vector<double> uniform(int n) {
    std::vector<double> t;
    for (int i = 0; i < n; ++i)
        t.push_back(static_cast<double>(i) / (n - 1));
    return t;
}

// Runs the body with compatibility fix `fix` switched off for the current id table.
template <typename F>
void with_tess_fix_off(int32_t fix, F body) {
    store_test::fixes_off_scope off({fix});
    body();
}

// ---- Samples and arc length ---------------------------------------------------------------

TEST(TessSamples, InitZeroesAndSetsUnitLengthOnlyForTheSampleSize) {
    std::vector<double> buf(3 * TESS_SAMPLE_SIZE, 7.0);
    EXPECT_EQ(init_tess_samples(22, 3, buf.data()), K_FAILED);
    EXPECT_EQ(buf[0], 7.0);
    ASSERT_EQ(init_tess_samples(TESS_SAMPLE_SIZE, 3, buf.data()), K_OK);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < TESS_SAMPLE_SIZE; ++i)
            EXPECT_EQ(buf[k * TESS_SAMPLE_SIZE + i], i == TESS_S_LEN ? 1.0 : 0.0);
}

TEST(TessArcLengths, QuarterCircleOnACylinderSumsItsChords) {
    // u from 0 to pi/2 at v = 0.5 on the cylinder of radius 2: chords of pi/8 each.
    const double R = 2.0;
    tess_fixture f(make_cylinder(identity_frame(), R, 0, 1), line_uv(0, 0.5, kPi / 2, 0.5),
                   uniform(5));
    ASSERT_EQ(tess_arc_lengths(&f.work, nullptr), K_OK);
    const double chord = 2 * R * std::sin(kPi / 16);
    ASSERT_EQ(xar_count(&f.work.lengths), 5);
    for (int k = 0; k < 5; ++k) {
        const double* s = f.sample(k);
        const double a = k * kPi / 8;
        EXPECT_NEAR(f.work.lengths[k], k * chord, 1e-12);
        EXPECT_NEAR(s[TESS_S_LEN], k * chord, 1e-12);
        EXPECT_EQ(s[TESS_S_FLAG], 1.0);
        EXPECT_NEAR(s[TESS_S_PNT], R * std::cos(a), 1e-12);
        EXPECT_NEAR(s[TESS_S_PNT + 1], R * std::sin(a), 1e-12);
        EXPECT_NEAR(s[TESS_S_PNT + 2], 0.5, 1e-12);
        // Su = R (-sin u, cos u, 0), Sv = (0, 0, 1), Suu = -R (cos u, sin u, 0).
        EXPECT_NEAR(s[TESS_S_SU], -R * std::sin(a), 1e-12);
        EXPECT_NEAR(s[TESS_S_SV + 2], 1.0, 1e-12);
        EXPECT_NEAR(s[TESS_S_SUU + 1], -R * std::sin(a), 1e-12);
    }
    // Kept samples are not evaluated again; with the parameter stored the slot holds it.
    const int calls = f.curve.calls;
    f.work.store_param = 1;
    ASSERT_EQ(tess_arc_lengths(&f.work, nullptr), K_OK);
    EXPECT_EQ(f.curve.calls, calls);
    EXPECT_EQ(f.sample(3)[TESS_S_LEN], 0.75);
    EXPECT_NEAR(f.work.lengths[3], 3 * chord, 1e-12);
}

TEST(TessArcLengths, FailuresOfTheCurveAndCoincidingSamples) {
    tess_fixture f(make_plane(identity_frame()), line_uv(0, 0, 1, 0), uniform(4));
    f.curve.fail_at_or_above = 2;
    EXPECT_EQ(tess_arc_lengths(&f.work, nullptr), 77);
    // Two samples at one point in a curve of three: no length to measure.
    tess_fixture g(make_plane(identity_frame()), line_uv(0, 0, 1, 0), {0, 0.5, 0.5});
    EXPECT_EQ(tess_arc_lengths(&g.work, nullptr), K_FAILED);
}

TEST(TessArcLengths, OneSpanLoopIsMeasuredThroughItsMiddle) {
    // A full turn around the cylinder in one span: both samples at (R, 0, 0.5).
    const double R = 2.0;
    tess_fixture f(make_cylinder(identity_frame(), R, 0, 1), line_uv(0, 0.5, 2 * kPi, 0.5), {0, 1});
    ASSERT_EQ(tess_arc_lengths(&f.work, nullptr), K_OK);
    // Through the point at u = pi: twice the diameter.
    EXPECT_NEAR(f.sample(1)[TESS_S_LEN], 4 * R, 1e-12);
    with_tess_fix_off(3921, [&] {
        tess_fixture g(make_cylinder(identity_frame(), R, 0, 1), line_uv(0, 0.5, 2 * kPi, 0.5),
                       {0, 1});
        EXPECT_EQ(tess_arc_lengths(&g.work, nullptr), K_FAILED);
    });
    // A curve that does not move at all fails even through its middle.
    tess_fixture h(make_plane(identity_frame()), line_uv(0.3, 0.3, 0.3, 0.3), {0, 1});
    EXPECT_EQ(tess_arc_lengths(&h.work, nullptr), K_FAILED);
}

TEST(TessArcLengths, TheCallbackFormWorksOnTheCurvesRecord) {
    tess_fixture f(make_plane(identity_frame()), line_uv(0, 0, 3, 4), uniform(3));
    ASSERT_EQ(tess_arc_lengths_cb(f.crv, nullptr), K_OK);
    EXPECT_NEAR(f.sample(2)[TESS_S_LEN], 5.0, 1e-12);
    EXPECT_EQ(is_arc_length_tess(TESS_SAMPLE_SIZE, tess_arc_lengths_cb), 1);
    EXPECT_EQ(is_arc_length_tess(22, tess_arc_lengths_cb), 0);
    EXPECT_EQ(is_arc_length_tess(TESS_SAMPLE_SIZE, nullptr), 0);
    with_tess_fix_off(
        2962, [] { EXPECT_EQ(is_arc_length_tess(TESS_SAMPLE_SIZE, tess_arc_lengths_cb), 0); });
}

// ---- Length to parameter ----------------------------------------------------------------------

TEST(TessParamAtLength, InterpolatesInsideAndClampsOnlyJustBeyondTheEnd) {
    tess_fixture f(make_plane(identity_frame()), line_uv(0, 0, 1, 0), {0, 0.5, 1});
    const double lengths[3] = {0, 1, 3};
    for (int k = 0; k < 3; ++k)
        f.sample(k)[TESS_S_LEN] = lengths[k];
    struct row {
        double s;
        int status;
        double param, ratio;
    } rows[] = {
        {0.0, K_OK, 0.0, 0.5},        {0.5, K_OK, 0.25, 0.5},  {1.0, K_OK, 0.5, 0.25},
        {2.0, K_OK, 0.75, 0.25},      {3.0, K_OK, 1.0, 0.25},  {3.0 + 5e-10, K_OK, 1.0, 0.25},
        {3.0 + 1e-9, K_FAILED, 0, 0}, {-1e-9, K_FAILED, 0, 0}, {NAN, K_FAILED, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.s);
        double p = -1, q = -1;
        ASSERT_EQ(tess_param_at_length(&f.work, r.s, &p, &q), r.status);
        if (r.status == K_OK) {
            EXPECT_NEAR(p, r.param, 1e-15);
            EXPECT_NEAR(q, r.ratio, 1e-15);
        }
    }
    // The sample's parameter follows its length, and it is to be evaluated again.
    double s[TESS_SAMPLE_SIZE] = {};
    s[TESS_S_LEN] = 2.0;
    s[TESS_S_FLAG] = 1;
    ASSERT_EQ(tess_reparam_sample(f.crv, s, nullptr, nullptr), K_OK);
    EXPECT_DOUBLE_EQ(s[TESS_S_PARAM], 0.75);
    EXPECT_EQ(s[TESS_S_FLAG], -1.0);
}

// ---- Steps ------------------------------------------------------------------------------------

TEST(TessTurns, ChordsMoreThanThirtyDegreesOffTheTangent) {
    const double q[3] = {0, 0, 0}, r[3] = {2, 0, 0};
    struct row {
        double deg, len, m;
        int turns;
    } rows[] = {
        {0, 1, 0, 0}, {29, 1, 0, 0}, {31, 1, 0, 1}, {90, 1, 0, 1}, {150, 1, 0, 0}, {90, 1, 4, 0},
    };
    for (const row& x : rows) {
        SCOPED_TRACE(x.deg);
        const double a = x.deg * kPi / 180;
        const double p[3] = {x.len * std::cos(a), x.len * std::sin(a), 0};
        EXPECT_EQ(tess_turns(p, q, r, x.m), x.turns);
    }
}

sec_entity* unit_arc(double t0, double t1) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_ARC, &e), K_OK);
    auto* a = reinterpret_cast<sec_arc*>(e);
    a->flip = 1;
    a->radius = 1.0;
    a->t0 = t0;
    a->t1 = t1;
    return e;
}

TEST(TessEntitySteps, CurvatureStepsAndTurnMarksOfAnArc) {
    sec_entity* half = unit_arc(0, kPi);
    // Fine samples (10 degrees apart): no turn, the step of the unit circle everywhere.
    {
        tess_fixture f(make_plane(identity_frame()), line_uv(0, 0, 1, 0), uniform(19));
        std::vector<double> steps(19);
        ASSERT_EQ(tess_entity_steps(f.crv, half, steps.data()), K_OK);
        // d1 = pi (-sin, cos), d2 = -pi^2 (cos, sin) at any sample of the half circle.
        const double d1[3] = {0, kPi, 0}, d2[3] = {-kPi * kPi, 0, 0};
        const double expect = std::min(calc_deriv_step(d1, d2), calc_chord_step(d1, d2));
        for (double s : steps)
            EXPECT_NEAR(s, expect, 1e-9 * expect);
    }
    // Three samples 90 degrees apart: every chord leaves its tangents by 45 degrees.
    {
        tess_fixture f(make_plane(identity_frame()), line_uv(0, 0, 1, 0), uniform(3));
        std::vector<double> steps(3);
        ASSERT_EQ(tess_entity_steps(f.crv, half, steps.data()), K_OK);
        for (double s : steps)
            EXPECT_LT(s, 0);
    }
    release_sec_entity(half);
}

TEST(TessSrfCurveSteps, CircleStepsAreThoseOfItsArcLengthDerivatives) {
    // A circle of radius 3 in the uv plane of the xy plane, 65 samples.
    const double r = 3.0;
    tess_fixture f(make_plane(identity_frame()), circle_uv(r, 2 * kPi), uniform(65));
    ASSERT_EQ(tess_arc_lengths(&f.work, nullptr), K_OK);
    std::vector<double> steps(65);
    tess_curve_opts opts{uv_curve_eval, &f.curve, 1.0};
    ASSERT_EQ(tess_srf_curve_steps(f.crv, &opts, steps.data()), K_OK);
    // By arc length the circle has a unit tangent and the curvature 1/r.
    const double c1[3] = {0, 1, 0}, c2[3] = {-1 / r, 0, 0};
    const double expect = std::min(calc_deriv_step(c1, c2), calc_chord_step(c1, c2));
    for (double s : steps)
        EXPECT_NEAR(s, expect, 2e-3 * expect); // chords are 4e-4 shorter than the arcs
    // The factor scales every step.
    opts.step_factor = 0.5;
    std::vector<double> half(65);
    ASSERT_EQ(tess_srf_curve_steps(f.crv, &opts, half.data()), K_OK);
    for (int k = 0; k < 65; ++k)
        EXPECT_DOUBLE_EQ(half[k], 0.5 * steps[k]);
    // Four samples around the circle: every chord turns 45 degrees off the tangent.
    tess_fixture g(make_plane(identity_frame()), circle_uv(r, 2 * kPi), uniform(5));
    ASSERT_EQ(tess_arc_lengths(&g.work, nullptr), K_OK);
    std::vector<double> coarse(5);
    opts = {uv_curve_eval, &g.curve, 1.0};
    ASSERT_EQ(tess_srf_curve_steps(g.crv, &opts, coarse.data()), K_OK);
    for (double s : coarse)
        EXPECT_LT(s, 0);
}

TEST(TessSrfCurveSteps, StraightCurveIsNotLimited) {
    tess_fixture f(make_plane(identity_frame()), line_uv(0, 0, 3, 4), uniform(4));
    ASSERT_EQ(tess_arc_lengths(&f.work, nullptr), K_OK);
    std::vector<double> steps(4);
    tess_curve_opts opts{uv_curve_eval, &f.curve, 1.0};
    ASSERT_EQ(tess_srf_curve_steps(f.crv, &opts, steps.data()), K_OK);
    for (double s : steps)
        EXPECT_GE(s, 5.0); // nothing bounds a straight line's step below its length
}

TEST(TessCheckMidpoints, StrayingSpansRaiseTheFlagAndLimitStepsWhenFine) {
    // Radius 30: the midpoints lie 30 (1 - cos 45 deg) = 8.8 off their chords, well beyond the
    // accuracy (1 without a part).
    const double r = 30.0;
    ASSERT_LT(get_cur_part_eps(), 8.0);
    tess_fixture f(make_plane(identity_frame()), circle_uv(r, 2 * kPi), uniform(5));
    ASSERT_EQ(tess_arc_lengths(&f.work, nullptr), K_OK);
    tess_curve_opts opts{uv_curve_eval, &f.curve, 1.0};
    const std::vector<double> start = {100, -100, 100, 100, 100};
    // Not fine yet: the first straying span raises the flag and stops the check.
    std::vector<double> steps = start;
    ASSERT_EQ(tess_check_midpoints(f.crv, &opts, steps.data()), K_OK);
    EXPECT_EQ(f.crv->extra_check_flag, 1);
    EXPECT_EQ(steps, start);
    // Fine: each straying span (chord r sqrt 2) limits its two end steps, signs kept; the span
    // that starts at a turn mark is not checked.
    f.crv->extra_fine_step_flag = 1;
    steps = start;
    ASSERT_EQ(tess_check_midpoints(f.crv, &opts, steps.data()), K_OK);
    const double limit = 0.499 * 0.5 * r * std::sqrt(2.0);
    EXPECT_DOUBLE_EQ(steps[0], limit);
    EXPECT_DOUBLE_EQ(steps[1], -limit);
    EXPECT_DOUBLE_EQ(steps[2], limit);
    EXPECT_DOUBLE_EQ(steps[3], limit);
    EXPECT_DOUBLE_EQ(steps[4], limit);
    // A step factor other than 1 skips the check, flag and all.
    opts.step_factor = 2.0;
    steps = start;
    ASSERT_EQ(tess_check_midpoints(f.crv, &opts, steps.data()), K_OK);
    EXPECT_EQ(steps, start);
    EXPECT_EQ(f.crv->extra_check_flag, 1);
    // A straight curve clears the flag and keeps its steps.
    tess_fixture g(make_plane(identity_frame()), line_uv(0, 0, 3, 4), uniform(4));
    ASSERT_EQ(tess_arc_lengths(&g.work, nullptr), K_OK);
    g.crv->extra_check_flag = 1;
    opts = {uv_curve_eval, &g.curve, 1.0};
    std::vector<double> straight = {1, 1, 1, 1};
    ASSERT_EQ(tess_check_midpoints(g.crv, &opts, straight.data()), K_OK);
    EXPECT_EQ(g.crv->extra_check_flag, 0);
    EXPECT_EQ(straight, std::vector<double>({1, 1, 1, 1}));
}

// ---- Evaluators and the chord sag ----------------------------------------------------------

TEST(TessEvaluators, UvEntityThroughItsBoundaryMapAndEdgeSides) {
    sec_entity* line = nullptr;
    ASSERT_EQ(alloc_entity(SEC_ENT_LINE, &line), K_OK);
    auto* l = reinterpret_cast<sec_line*>(line);
    l->flip = 1;
    l->end2[0] = 1.0;
    // u' = -v + 2, v' = u + 3: a quarter turn and a shift.
    const double map[6] = {0, -1, 1, 0, 2, 3};
    tess_uv_entity data{line, map};
    double p[3], d1[3], d2[3];
    ASSERT_EQ(uv_entity_ratio_eval(0.5, &data, p, d1, d2), 0);
    EXPECT_NEAR(p[0], 2.0, 1e-15);
    EXPECT_NEAR(p[1], 3.5, 1e-15);
    EXPECT_NEAR(d1[0], 0.0, 1e-15);
    EXPECT_NEAR(d1[1], 1.0, 1e-15);
    data.bnd_xform = nullptr;
    ASSERT_EQ(uv_entity_ratio_eval(1.0, &data, p, d1, nullptr), 0);
    EXPECT_NEAR(p[0], 1.0, 1e-15);
    release_sec_entity(line);

    geom_test::plane_cylinder pc;
    tess_edge_side side{pc.circle, 1};
    double uv[2], a[2], b[2];
    ASSERT_EQ(tess_edge_side_eval(0.25, &side, uv, a, b), 0);
    EXPECT_NEAR(uv[0], 2.0 * std::cos(kPi / 2), 1e-9);
    EXPECT_NEAR(uv[1], 2.0 * std::sin(kPi / 2), 1e-9);
}

TEST(EdgeMidSag, CircleSagOfOnePointStep) {
    // An edge on a cylinder of radius 2 only, its uv points (angle, 0) evenly spaced: the edge is
    // the circle at constant speed, C' = 2 pi R, C'' = (2 pi)^2 R, so the sag is R a^2 / 8 for the
    // point step a.
    for (int n : {9, 33}) {
        SCOPED_TRACE(n);
        geom_test::part_records recs;
        geom_record* cyl = recs.keep(geom_test::make_cylinder(1, 2.0));
        std::vector<std::vector<double>> pts;
        for (int i = 0; i < n; ++i)
            pts.push_back({2 * kPi * i / (n - 1), 0.0});
        edge_record* e = recs.keep(geom_test::make_edge(10, cyl, nullptr, 1, 0, pts));
        const double a = 2 * kPi / (n - 1);
        EXPECT_NEAR(edge_mid_sag(e), 2.0 * a * a / 8, 1e-9);
    }
    // A straight edge has no sag; an edge without points or speed answers the accuracy.
    geom_test::part_records recs;
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, o[3] = {0, 0, 0};
    geom_record* pl = recs.keep(geom_test::make_plane(2, x, y, o));
    edge_record* line = recs.keep(geom_test::make_edge(11, pl, nullptr, 1, 0, {{0, 0}, {1, 1}}));
    EXPECT_NEAR(edge_mid_sag(line), 0.0, 1e-15);
    edge_record* still = recs.keep(geom_test::make_edge(12, pl, nullptr, 1, 0, {{1, 1}, {1, 1}}));
    EXPECT_EQ(edge_mid_sag(still), get_cur_part_eps());
    EXPECT_EQ(edge_mid_sag(nullptr), get_cur_part_eps());
}

TEST(TessCallbacks, NullCurvesAreReported) {
    const std::string err = qb_test::stderr_of([] {
        EXPECT_EQ(copy_tess_params(nullptr), K_INVALID_INPUT);
        EXPECT_EQ(tess_arc_lengths_cb(nullptr, nullptr), K_INVALID_INPUT);
        EXPECT_EQ(tess_arc_lengths(nullptr, nullptr), K_INVALID_INPUT);
        double steps[1];
        EXPECT_EQ(tess_srf_curve_steps(nullptr, nullptr, steps), K_INVALID_INPUT);
        EXPECT_EQ(tess_check_midpoints(nullptr, nullptr, steps), K_INVALID_INPUT);
    });
    EXPECT_NE(err.find("cntr_crv_get_spl"), std::string::npos);
}

TEST(TessCallbacks, SecondParameterArrayCopiesTheFirst) {
    tess_fixture f(make_plane(identity_frame()), line_uv(0, 0, 1, 0), {0, 0.2, 0.7, 1});
    ASSERT_EQ(copy_tess_params(f.crv), K_OK);
    ASSERT_EQ(xar_count(&f.work.params2), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.work.params2[i], f.work.spl.params[i]);
}

} // namespace
