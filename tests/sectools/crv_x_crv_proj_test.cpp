// The end projection of the intersection, with a projection bound under "project_pnt_on_entity"
// for the whole process (this executable's own): a line that stops short of another by less than
// the tolerance has no crossing for Newton to find, and is recovered by projecting its end.
#include <qb/registry.h>
#include <qb/xar.h>
#include <sectools/crv_x_crv.h>

#include <sectools_test/ent_registry_env.h>

#include "ent_owned.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace ent_test;

int projections = 0;

// The foot of a point on a line entity (clamped to its ends), its parameter and distance.
double project_on_line(const double* point, const sec_entity* ent, const double* /*guess*/,
                       double* param, double* distance) {
    ++projections;
    const sec_line* l = reinterpret_cast<const sec_line*>(ent);
    double d[3], r[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = l->end2[k] - l->end1[k];
        r[k] = point[k] - l->end1[k];
    }
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double t = (r[0] * d[0] + r[1] * d[1] + r[2] * d[2]) / dd;
    t = std::min(1.0, std::max(0.0, t));
    double q = 0;
    for (int k = 0; k < 3; ++k) {
        const double e = l->end1[k] + t * d[k] - point[k];
        q += e * e;
    }
    *param = t;
    *distance = std::sqrt(q);
    return *distance;
}

class CrvXCrvProjection : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(tal_bind("project_pnt_on_entity", reinterpret_cast<tal_func>(&project_on_line)),
                  0);
    }
};

constexpr double kTol = 1e-6;

TEST_F(CrvXCrvProjection, EndShortOfAnotherLine) {
    // The first line stops 0.4 tol before the vertical line x = 1, at its middle.
    ent_ptr a = xy_line(0, 0, 1 - 0.4 * kTol, 0), b = xy_line(1, -1, 1, 1);
    projections = 0;
    double* s = nullptr;
    ASSERT_EQ(crv_x_crv_3d(a.get(), b.get(), nullptr, nullptr, &s, kTol), 1);
    EXPECT_GT(projections, 0);
    EXPECT_NEAR(s[0], 1.0, 1e-12);
    EXPECT_NEAR(s[1], 0.5, 1e-12);
    // The other way round the second entity's end is projected.
    ASSERT_EQ(crv_x_crv_3d(b.get(), a.get(), nullptr, nullptr, &s, kTol), 1);
    EXPECT_NEAR(s[0], 0.5, 1e-12);
    EXPECT_NEAR(s[1], 1.0, 1e-12);
    xar_free(&s);
}

TEST_F(CrvXCrvProjection, FartherThanTheToleranceStaysApart) {
    // 1.5 tol short: the projected pair is too far apart to keep.
    ent_ptr a = xy_line(0, 0, 1 - 1.5 * kTol, 0), b = xy_line(1, -1, 1, 1);
    double* s = nullptr;
    EXPECT_EQ(crv_x_crv_3d(a.get(), b.get(), nullptr, nullptr, &s, kTol), 0);
    xar_free(&s);
}

} // namespace
