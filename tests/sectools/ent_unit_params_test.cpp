// Parameters brought back into the period of closed entities, member parameters carried to their
// sketcher train, and intersections sorted with their points.
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_unit_params.h>
#include <sectools/ent_x_sort.h>

#include <sectools_test/bspline_entities.h>
#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace ent_test;

ent_ptr xy_arc(double t0, double t1) {
    ent_ptr o;
    auto* a = make<sec_arc>(SEC_ENT_ARC, o);
    a->radius = 1;
    a->t0 = t0;
    a->t1 = t1;
    set3(a->end1, std::cos(t0), std::sin(t0), 0);
    set3(a->end2, std::cos(t1), std::sin(t1), 0);
    a->flip = 1;
    return o;
}

TEST(EntUnitParams, ParametersComeBackIntoThePeriod) {
    ent_ptr circle = xy_circle(0, 0, 1);
    ent_ptr quarter = xy_arc(0, kPi / 2); // period 4 in unit parameters
    ent_ptr line = xy_line(0, 0, 1, 0);
    bspl_test::b_spline_ent open(1, {0, 0, 1, 1}, {0, 0, 0, 1, 0, 0});
    struct norm {
        const sec_entity* ent;
        double t, expected;
    };
    const norm cases[] = {
        {circle.get(), -0.25, 0.75}, {circle.get(), 1.25, 0.25}, {circle.get(), 3.4, 0.4},
        {circle.get(), 0.6, 0.6},    {quarter.get(), 1.2, 1.2},  {quarter.get(), 3.0, -1.0},
        {quarter.get(), -2.0, 2.0},  {line.get(), 7.0, 7.0},     {open.ent(), -0.5, -0.5},
    };
    for (const auto& c : cases) {
        double t = c.t;
        normalize_ent_param(c.ent, &t);
        EXPECT_NEAR(t, c.expected, 1e-12) << c.t;
    }
    double t = std::numeric_limits<double>::infinity();
    normalize_ent_param(circle.get(), &t);
    EXPECT_TRUE(std::isinf(t));
    normalize_ent_param(nullptr, &t);
}

TEST(EntUnitParams, MemberParameterCarriedToTheTrain) {
    // Trains have no row in the type table: a stack record, as the train code reads it.
    sec_train tr{};
    tr.type = SEC_ENT_TRAIN;
    tr.flip = 1;
    // Three members starting at 0, 0.2 and 0.7, the second reversed. The members themselves
    // are not evaluated here.
    const sec_train_comp comps[3] = {{nullptr, 1, 0.0}, {nullptr, -1, 0.2}, {nullptr, 1, 0.7}};
    tr.components = static_cast<sec_train_comp*>(xar_alloc(0, sizeof(sec_train_comp), 4));
    xar_append(&tr.components, 3, comps);
    const sec_entity* train = reinterpret_cast<const sec_entity*>(&tr);
    struct member {
        int index;
        double t, expected;
    };
    const member cases[] = {
        {0, 0.5, 0.1}, {1, 0.0, 0.7}, {1, 1.0, 0.2}, {1, 0.4, 0.5}, {2, 1.0, 1.0}, {2, 0.5, 0.85},
    };
    for (const auto& c : cases) {
        double t = c.t;
        ASSERT_EQ(train_member_param(train, c.index, &t), K_OK);
        EXPECT_NEAR(t, c.expected, 1e-15);
    }
    tr.flip = -1;
    double t = 0.5;
    ASSERT_EQ(train_member_param(train, 0, &t), K_OK);
    EXPECT_NEAR(t, 0.9, 1e-15);
    t = 0.5;
    EXPECT_EQ(train_member_param(train, 3, &t), K_INVALID_INPUT);
    EXPECT_EQ(t, 0.5);
    ent_ptr line = xy_line(0, 0, 1, 0);
    EXPECT_EQ(train_member_param(line.get(), 0, &t), K_INVALID_INPUT);
    xar_resize(&tr.components, 0);
    EXPECT_EQ(train_member_param(train, 0, &t), K_EMPTY_ENTITY);
    xar_free(&tr.components);
}

struct sorted_arrays {
    sec_par2* pairs = static_cast<sec_par2*>(xar_alloc(0, sizeof(sec_par2), 4));
    sec_vec3* points = static_cast<sec_vec3*>(xar_alloc(0, sizeof(sec_vec3), 4));
    ~sorted_arrays() {
        xar_free(&pairs);
        xar_free(&points);
    }
    void add(double t1, double t2) {
        const double pr[2] = {t1, t2}, pt[3] = {t1, t2, t1 + t2};
        xar_append(&pairs, 1, pr);
        xar_append(&points, 1, pt);
    }
};

int descending(double a, double b, void*) {
    return a > b ? -1 : 1;
}

TEST(EntXSort, PairsAndPointsSortTogether) {
    for (int n : {3, 45}) { // on the stack and in a block
        sorted_arrays s;
        for (int i = 0; i < n; ++i)
            s.add(std::fmod(i * 0.37, 1.0), 0.01 * i);
        sort_ent_intersections(&s.pairs, &s.points, 0, nullptr, nullptr);
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                EXPECT_LE(s.pairs[i - 1][0], s.pairs[i][0]);
            EXPECT_EQ(s.points[i][0], s.pairs[i][0]);
            EXPECT_EQ(s.points[i][1], s.pairs[i][1]);
            EXPECT_EQ(s.points[i][2], s.pairs[i][0] + s.pairs[i][1]);
        }
        sort_ent_intersections(&s.pairs, &s.points, 1, &descending, nullptr);
        for (int i = 1; i < n; ++i)
            EXPECT_GE(s.pairs[i - 1][1], s.pairs[i][1]);
    }
    // Equal values keep their order; 0.5 goes last.
    sorted_arrays s;
    s.add(0.5, 0.1);
    s.add(0.2, 0.9);
    s.add(0.2, 0.3);
    sort_ent_intersections(&s.pairs, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(s.pairs[0][1], 0.9);
    EXPECT_EQ(s.pairs[1][1], 0.3);
    EXPECT_EQ(s.pairs[2][0], 0.5);
    // Points not with the pairs: nothing sorted.
    EXPECT_EQ(s.points[0][0], 0.5);
    xar_shrink(&s.points, 1);
    sort_ent_intersections(&s.pairs, &s.points, 1, nullptr, nullptr);
    EXPECT_EQ(s.pairs[0][1], 0.9);
}

} // namespace
