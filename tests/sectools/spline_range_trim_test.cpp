// Trimming interpolating splines to a parameter range: a spline that reproduces the cubic
// (u, u^2, u^3) exactly keeps reproducing it after the cut; breakpoints near a new end are
// dropped; reversal; periodic and translated splines unrolled over the periods the range reaches;
// the cylindrical spline through its inner spline.
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_trim.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct srt_free {
    void operator()(sec_entity* e) const { release_sec_entity(e); }
};
using srt_ptr = std::unique_ptr<sec_entity, srt_free>;

srt_ptr srt_new(int32_t type) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(type, &e), K_OK);
    return srt_ptr(e);
}

// The spline through (u, u^2, u^3) at the knots with the curve's own tangents: its cubic segments
// are the curve itself.
srt_ptr cubic_curve_spline(const std::vector<double>& knots) {
    srt_ptr e = srt_new(SEC_ENT_SPLINE);
    const int32_t n = static_cast<int32_t>(knots.size());
    resize_spline(e.get(), n);
    auto* s = reinterpret_cast<sec_spline*>(e.get());
    s->tan_cond = SEC_TAN_START | SEC_TAN_END;
    for (int32_t i = 0; i < n; ++i) {
        const double u = knots[i];
        s->params[i] = u;
        s->i_pnts[i][0] = u, s->i_pnts[i][1] = u * u, s->i_pnts[i][2] = u * u * u;
        s->tangts[i][0] = 1, s->tangts[i][1] = 2 * u, s->tangts[i][2] = 3 * u * u;
    }
    return e;
}

std::vector<double> srt_params(const sec_entity* e) {
    const auto* s = reinterpret_cast<const sec_spline*>(e);
    return std::vector<double>(s->params, s->params + xar_count(&s->params));
}

void expect_cubic_at(const sec_entity* e, double x, double u) {
    double p[3];
    ASSERT_EQ(eval_section_entity(e, x, p, nullptr, nullptr), K_OK);
    EXPECT_NEAR(p[0], u, 1e-12) << x;
    EXPECT_NEAR(p[1], u * u, 1e-12) << x;
    EXPECT_NEAR(p[2], u * u * u, 1e-12) << x;
}

TEST(TrimSplineRange, CubicKeepsItsShapeAndInnerBreakpoints) {
    struct row {
        double a, b;
        std::vector<double> params;
    };
    const row rows[] = {
        {0.3, 0.8, {0.6, 1.0, 1.5, 1.6}},
        {0.249, 0.8, {0.498, 1.0, 1.5, 1.6}}, // 0.5 lies within 1 % of its span of 0.498
        {0.0, 1.0, {0.0, 0.5, 1.0, 1.5, 2.0}},
        {0.1, 0.2, {0.2, 0.4}},
        {0.5, 0.7502, {1.0, 1.5004}}, // 1.5 within 1 % of 1.5004: dropped too
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.a << " " << r.b);
        srt_ptr in = cubic_curve_spline({0, 0.5, 1, 1.5, 2});
        srt_ptr out = srt_new(SEC_ENT_SPLINE);
        ASSERT_EQ(trim_spline_range(in.get(), r.a, r.b, 0, out.get()), K_OK);
        const std::vector<double> got = srt_params(out.get());
        ASSERT_EQ(got.size(), r.params.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], r.params[i], 1e-12) << i;
        const double u0 = 2 * r.a, u1 = 2 * r.b;
        for (double x : {0.0, 0.17, 0.5, 0.83, 1.0})
            expect_cubic_at(out.get(), x, u0 + x * (u1 - u0));
    }
}

TEST(TrimSplineRange, InPlaceReversedAndThroughTheGeneralTrim) {
    srt_ptr s = cubic_curve_spline({0, 0.5, 1, 1.5, 2});
    ASSERT_EQ(trim_spline_range(s.get(), 0.8, 0.3, 1, s.get()), K_OK);
    EXPECT_EQ(s->flip, 1);
    for (double x : {0.0, 0.4, 1.0})
        expect_cubic_at(s.get(), x, 1.6 - x); // from u = 1.6 back to 0.6
    // Swapped without reversal: the same stretch in its own direction.
    srt_ptr t = cubic_curve_spline({0, 0.5, 1, 1.5, 2});
    ASSERT_EQ(trim_spline_range_std(t.get(), 0.8, 0.3, t.get()), K_OK);
    expect_cubic_at(t.get(), 0.0, 0.6);
    // trim_sec_entity reaches it, a new spline made for the cut.
    srt_ptr g = cubic_curve_spline({0, 0.5, 1, 1.5, 2});
    sec_entity* raw = nullptr;
    ASSERT_EQ(trim_sec_entity(g.get(), 0.25, 0.75, &raw), K_OK);
    srt_ptr cut(raw);
    ASSERT_EQ(cut->type & SEC_TYPE_CODE_MASK, SEC_ENT_SPLINE);
    expect_cubic_at(cut.get(), 0.5, 1.0);
    expect_cubic_at(cut.get(), 1.0, 1.5);
}

TEST(TrimSplineRange, PeriodicAndTranslatedSplinesUnrolled) {
    // A closed spline through four points of the unit circle, parameters 0 to 4.
    srt_ptr c = srt_new(SEC_ENT_SPLINE);
    resize_spline(c.get(), 5);
    auto* s = reinterpret_cast<sec_spline*>(c.get());
    const double pts[5][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}};
    const double tans[5][3] = {{0, 1.5, 0}, {-1.5, 0, 0}, {0, -1.5, 0}, {1.5, 0, 0}, {0, 1.5, 0}};
    for (int i = 0; i < 5; ++i) {
        s->params[i] = i;
        for (int k = 0; k < 3; ++k) {
            s->i_pnts[i][k] = pts[i][k];
            s->tangts[i][k] = tans[i][k];
        }
    }
    s->tan_cond = SEC_TAN_PERIODIC;
    srt_ptr out = srt_new(SEC_ENT_SPLINE);
    // 0.8 to 1.3 periods: u from 3.2 to 5.2, over the seam.
    ASSERT_EQ(trim_spline_range(c.get(), 0.8, 1.3, 0, out.get()), K_OK);
    const std::vector<double> got = srt_params(out.get());
    const std::vector<double> want = {3.2, 4.0, 5.0, 5.2};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12);
    EXPECT_EQ(reinterpret_cast<sec_spline*>(out.get())->tan_cond, SEC_TAN_START | SEC_TAN_END);
    for (double x : {0.0, 0.3, 0.5, 0.9, 1.0}) {
        const double u = 3.2 + 2 * x;
        double p[3], q[3];
        ASSERT_EQ(eval_section_entity(out.get(), x, p, nullptr, nullptr), K_OK);
        ASSERT_EQ(eval_section_entity(c.get(), std::fmod(u, 4.0) / 4.0, q, nullptr, nullptr), K_OK);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], q[k], 1e-12) << x;
    }

    // A translated zigzag: every copy moves by the last point minus the first, (2, 0, 0).
    srt_ptr z = srt_new(SEC_ENT_SPLINE);
    resize_spline(z.get(), 3);
    auto* zs = reinterpret_cast<sec_spline*>(z.get());
    const double zp[3][3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        zs->params[i] = i;
        for (int k = 0; k < 3; ++k)
            zs->i_pnts[i][k] = zp[i][k];
        zs->tangts[i][0] = 1.0;
    }
    zs->tan_cond = SPL_COND_TRANSLATED;
    ASSERT_EQ(trim_spline_range(z.get(), 0.5, 1.5, 0, out.get()), K_OK);
    const auto* o = reinterpret_cast<const sec_spline*>(out.get());
    ASSERT_EQ(xar_count(&o->i_pnts), 3);
    const double wantp[3][3] = {{1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(o->i_pnts[i][k], wantp[i][k], 1e-12) << i;
}

TEST(TrimSplineRange, CylindricalSplineAndBadInput) {
    srt_ptr c = srt_new(SEC_ENT_CYL_SPLINE);
    auto* cs = reinterpret_cast<sec_cyl_spline*>(c.get());
    resize_cyl_spline(c.get(), 3);
    for (int i = 0; i < 3; ++i) {
        cs->params[i] = i;
        cs->i_pnts[i][0] = 2.0;     // radius
        cs->i_pnts[i][1] = 0.5 * i; // angle
        cs->i_pnts[i][2] = i;       // height
        cs->tangts[i][1] = 0.5;
        cs->tangts[i][2] = 1.0;
    }
    cs->local_sys[3][2] = 7.0;
    srt_ptr out = srt_new(SEC_ENT_CYL_SPLINE);
    ASSERT_EQ(trim_cyl_spline(c.get(), 0.25, 1.0, out.get()), K_OK);
    const auto* o = reinterpret_cast<const sec_cyl_spline*>(out.get());
    ASSERT_EQ(xar_count(&o->params), 3);
    EXPECT_NEAR(o->params[0], 0.5, 1e-15);
    EXPECT_NEAR(o->i_pnts[0][1], 0.25, 1e-12); // the linear angle and height at u = 0.5
    EXPECT_NEAR(o->i_pnts[0][2], 0.5, 1e-12);
    EXPECT_EQ(o->local_sys[3][2], 7.0);

    srt_ptr spl = cubic_curve_spline({0, 1});
    srt_ptr bsp = srt_new(SEC_ENT_B_SPLINE);
    EXPECT_EQ(trim_spline_range(bsp.get(), 0.2, 0.4, 0, spl.get()), K_FAILED);
    EXPECT_EQ(trim_spline_range(spl.get(), NAN, 0.4, 0, spl.get()), K_FAILED);
    srt_ptr lone = srt_new(SEC_ENT_SPLINE);
    resize_spline(lone.get(), 1);
    EXPECT_EQ(trim_spline_range(lone.get(), 0.2, 0.4, 0, spl.get()), K_FAILED);
    expect_cubic_at(spl.get(), 0.5, 0.5); // left as it was
}

} // namespace
