// Entities the equality tests compare, with and without host functions bound, and the check
// that one entity maps onto another by its parameter map.
#pragma once
#include <kernel/status.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/spline.h>

#include <gtest/gtest.h>

#include "ent_owned.h"

namespace ent_equal_cases {

using ent_test::set3;

// The cubic (t, t^2, t^3) sampled with its exact derivatives.
inline sec_entity* spline() {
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

inline sec_entity* ellipse(int32_t code, double t0, double t1, double ra, double rb) {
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
inline void expect_map_by_evaluation(const sec_entity* a, const sec_entity* b, const double m[4][3],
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

} // namespace ent_equal_cases
