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

#include "ent_equal_cases.h"
#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace ent_test;
using namespace ent_equal_cases;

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
