// Equality of section entities with the host's functions bound before anything asks for them:
// the host's tangent comparison decides spline tangents, and the older ellipse comparison
// applies while the host's "full_ellipse_trf_bind_fixed" answers 0. A switch looks its function
// up once per process, so these bindings get an executable of their own.
#include <kernel/status.h>
#include <qb/registry.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_equal.h>
#include <sectools/ent_eval.h>
#include <sectools/spline.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace ent_test;

int abs_tangent_compare(double a, double b, double tol, double) {
    return std::fabs(a - b) <= tol ? 1 : 0;
}
int switch_off() {
    return 0;
}

class host_first : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_NE(tal_bind("float_equal_eps_zero_eps_g",
                           reinterpret_cast<tal_func>(&abs_tangent_compare)),
                  0);
        ASSERT_NE(tal_bind("full_ellipse_trf_bind_fixed", reinterpret_cast<tal_func>(&switch_off)),
                  0);
    }
};
[[maybe_unused]] testing::Environment* const env =
    testing::AddGlobalTestEnvironment(new host_first);

// The cubic (t, t^2, t^3) sampled with its exact derivatives.
sec_entity* spline() {
    sec_entity* e = nullptr;
    alloc_entity(SEC_ENT_SPLINE, &e);
    resize_spline(e, 4);
    auto* s = reinterpret_cast<sec_spline*>(e);
    for (int i = 0; i < 4; ++i) {
        const double t = i / 3.0;
        set3(s->i_pnts[i], t, t * t, t * t * t);
        set3(s->tangts[i], 1, 2 * t, 3 * t * t);
        s->params[i] = t;
    }
    return e;
}

sec_entity* ellipse(int32_t code, double t0, double t1, double ra, double rb) {
    sec_entity* e = nullptr;
    alloc_entity(code, &e);
    auto* c = reinterpret_cast<sec_conic*>(e);
    c->t0 = t0, c->t1 = t1, c->c1 = ra, c->c2 = rb;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c->local_sys[i][j] = i == j ? 1.0 : 0.0;
    set3(c->local_sys[3], 0.5, -1, 2);
    return e;
}

// Checks a(t) == b(map[0] t + map[1]) at parameters where the image lies on b.
void expect_map_by_evaluation(const sec_entity* a, const sec_entity* b, const double m[4][3],
                              const double map[2]) {
    int checked = 0;
    for (double t = 0.0; t <= 1.0; t += 0.125) {
        const double s = map[0] * t + map[1];
        if (s < -1e-12 || s > 1 + 1e-12)
            continue;
        double p[3], q[3], mp[3];
        ASSERT_EQ(eval_section_entity(a, t, p, nullptr, nullptr), K_OK);
        ASSERT_EQ(eval_section_entity(b, s, q, nullptr, nullptr), K_OK);
        for (int k = 0; k < 3; ++k)
            mp[k] = m ? m[3][k] + m[k][0] * p[0] + m[k][1] * p[1] + m[k][2] * p[2] : p[k];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(mp[k], q[k], 1e-12) << "t " << t;
        ++checked;
    }
    EXPECT_GE(checked, 3);
}

TEST(EqualSplineEnt, TolerancesOfParametersPointsAndTangents) {
    ent_ptr a(spline());
    struct change {
        const char* name;
        std::function<void(sec_spline*)> edit;
        int expected;
    };
    const change changes[] = {
        {"none", [](sec_spline*) {}, 1},
        {"parameter 2e-6", [](sec_spline* s) { s->params[1] += 2e-6; }, 0},
        {"parameter 5e-7", [](sec_spline* s) { s->params[1] += 5e-7; }, 1},
        {"point 2e-5", [](sec_spline* s) { s->i_pnts[2][1] += 2e-5; }, 0},
        {"tangent 2e-3", [](sec_spline* s) { s->tangts[3][2] += 2e-3; }, 0},
        {"tangent 5e-4", [](sec_spline* s) { s->tangts[3][2] += 5e-4; }, 1},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.name);
        ent_ptr b(curve_copy(a.get()));
        c.edit(reinterpret_cast<sec_spline*>(b.get()));
        EXPECT_EQ(equal_spline_ent(a.get(), b.get(), 1e-6, 1e-5, 1e-3, 1e-15), c.expected);
    }
}

// Models made before the newer ellipse comparison keep the old one: the same answers for a copy
// and for a half-turned full ellipse, whose map the old rules give as t + 1/2.
TEST(EllipseParamMap, OldComparisonWhileTheSwitchIsOff) {
    ent_ptr a(ellipse(SEC_ENT_FULL_ELLIPSE, 0, 2 * kPi, 3, 2));
    ent_ptr b(curve_copy(a.get()));
    double ac[2] = {0, 0};
    EXPECT_EQ(ellipse_param_map(a.get(), b.get(), nullptr, ac, 1e-9), 1);
    EXPECT_NEAR(ac[0], 1.0, 1e-12);
    EXPECT_NEAR(ac[1], 0.0, 1e-12);
    auto* c = reinterpret_cast<sec_conic*>(b.get());
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            c->local_sys[k][i] = -c->local_sys[k][i];
    EXPECT_EQ(ellipse_param_map(a.get(), b.get(), nullptr, ac, 1e-9), 1);
    EXPECT_NEAR(ac[0], 1.0, 1e-12);
    EXPECT_NEAR(ac[1], 0.5, 1e-12);
    expect_map_by_evaluation(a.get(), b.get(), nullptr, ac);
    c->c1 = 2.5; // another semi-axis: no match
    EXPECT_EQ(ellipse_param_map(a.get(), b.get(), nullptr, ac, 1e-9), 0);
}

} // namespace
