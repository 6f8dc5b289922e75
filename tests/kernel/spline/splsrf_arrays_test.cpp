// Grid lines of a spline surface as spline entities: which array and which tangents each name
// and direction read, the statuses of the lines that have no derivative, and a line of points
// that is the surface's own iso-curve.
#include <spline/splsrf_arrays.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>

#include <geometry_test/hermite.h>
#include <qb_test/stderr_capture.h>

#include <qb/xar.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class ent_types_built : public testing::Environment {
public:
    void SetUp() override {
        register_all_ent_types();
        build_ent_type_table();
    }
};
testing::Environment* const ent_env = testing::AddGlobalTestEnvironment(new ent_types_built);

struct spline_holder {
    sec_entity* e = alloc_spline();
    ~spline_holder() { release_spline(e); }
    sec_spline* s() const { return reinterpret_cast<sec_spline*>(e); }
    int32_t count() const { return xar_count(&s()->params); }
};

// Array a (0 points, 1 u tangents, 2 v tangents, 3 twists) holds (iu, iv, a) at knot (iu, iv),
// so that every vector read says where it came from. Three u knots, four v knots.
const std::vector<double> kUs = {0.0, 0.5, 2.0}, kVs = {-1.0, 0.0, 1.5, 4.0};

geom_test::srf_ptr labelled_grid() {
    auto index_of = [](const std::vector<double>& knots, double x) {
        for (size_t i = 0; i < knots.size(); ++i)
            if (knots[i] == x)
                return static_cast<double>(i);
        return -1.0;
    };
    return geom_test::make_splsrf(kUs, kVs, [&](double u, double v) {
        const double iu = index_of(kUs, u), iv = index_of(kVs, v);
        return geom_test::hermite_sample{{iu, iv, 0}, {iu, iv, 1}, {iu, iv, 2}, {iu, iv, 3}};
    });
}

TEST(SplsrfGetArrayByName, EachNameReadsItsArrayWithItsTangents) {
    const geom_test::srf_ptr srf = labelled_grid();
    struct row {
        const char* name;
        int32_t dir, index;
        double source, tangents; // the labels of the arrays read
    };
    const row rows[] = {
        {"i_points", SPLSRF_LINE_IN_U, 2, 0, 1}, // column v = 1.5, running in u
        {"i_points", SPLSRF_LINE_IN_V, 1, 0, 2}, // row u = 0.5, running in v
        {"u_tangts", SPLSRF_LINE_IN_V, 2, 1, 3},
        {"v_tangts", SPLSRF_LINE_IN_U, 0, 2, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.name << " dir " << r.dir << " line " << r.index);
        spline_holder sp;
        ASSERT_EQ(splsrf_get_array_by_name(&srf->prim()->splsrf, r.dir, r.index, r.name, sp.e),
                  K_OK);
        const bool in_u = r.dir == SPLSRF_LINE_IN_U;
        const std::vector<double>& params = in_u ? kUs : kVs;
        ASSERT_EQ(sp.count(), static_cast<int32_t>(params.size()));
        EXPECT_EQ(xar_count(&sp.s()->i_pnts), sp.count());
        EXPECT_EQ(xar_count(&sp.s()->tangts), sp.count());
        EXPECT_EQ(sp.s()->tan_cond, 3);
        for (int32_t k = 0; k < sp.count(); ++k) {
            const double iu = in_u ? k : r.index, iv = in_u ? r.index : k;
            EXPECT_EQ(sp.s()->params[k], params[k]);
            EXPECT_EQ(sp.s()->i_pnts[k][0], iu);
            EXPECT_EQ(sp.s()->i_pnts[k][1], iv);
            EXPECT_EQ(sp.s()->i_pnts[k][2], r.source);
            EXPECT_EQ(sp.s()->tangts[k][0], iu);
            EXPECT_EQ(sp.s()->tangts[k][1], iv);
            EXPECT_EQ(sp.s()->tangts[k][2], r.tangents);
        }
    }
}

TEST(SplsrfGetArrayByName, LinesWithoutADerivativeAndUnknownNames) {
    const geom_test::srf_ptr srf = labelled_grid();
    struct row {
        const char* name;
        int32_t dir;
        int status;
    };
    const row rows[] = {
        {"u_tangts", SPLSRF_LINE_IN_U, K_FAILED},    {"v_tangts", SPLSRF_LINE_IN_V, K_FAILED},
        {"uv_deriv", SPLSRF_LINE_IN_U, K_NOT_FOUND}, {"i_point", SPLSRF_LINE_IN_V, K_NOT_FOUND},
        {"", SPLSRF_LINE_IN_V, K_NOT_FOUND},
    };
    for (const row& r : rows) {
        spline_holder sp;
        EXPECT_EQ(splsrf_get_array_by_name(&srf->prim()->splsrf, r.dir, 0, r.name, sp.e), r.status)
            << r.name;
        EXPECT_EQ(sp.count(), 0) << "spline changed for " << r.name;
        EXPECT_EQ(sp.s()->tan_cond, 0);
    }
}

TEST(SplsrfGetArrayByName, BadInputIsReportedAndLeavesTheSpline) {
    const geom_test::srf_ptr srf = labelled_grid();
    const prim_splsrf* g = &srf->prim()->splsrf;
    spline_holder sp;
    sec_entity not_a_spline{};
    not_a_spline.type = SEC_ENT_LINE;
    const std::string err = qb_test::stderr_of([&] {
        EXPECT_EQ(splsrf_get_array_by_name(g, SPLSRF_LINE_IN_U, 4, "i_points", sp.e),
                  K_INVALID_INPUT); // four columns: 0 .. 3
        EXPECT_EQ(splsrf_get_array_by_name(g, SPLSRF_LINE_IN_V, 3, "i_points", sp.e),
                  K_INVALID_INPUT); // three rows
        EXPECT_EQ(splsrf_get_array_by_name(g, SPLSRF_LINE_IN_V, -1, "i_points", sp.e),
                  K_INVALID_INPUT);
        EXPECT_EQ(splsrf_get_array_by_name(g, SPLSRF_LINE_IN_V, 0, "i_points", &not_a_spline),
                  K_INVALID_INPUT);
        EXPECT_EQ(splsrf_get_array_by_name(nullptr, SPLSRF_LINE_IN_V, 0, "i_points", sp.e),
                  K_INVALID_INPUT);
        EXPECT_EQ(splsrf_get_array_by_name(g, SPLSRF_LINE_IN_V, 0, nullptr, sp.e), K_INVALID_INPUT);
    });
    EXPECT_NE(err.find("splsrf_get_array_by_name"), std::string::npos);
    EXPECT_EQ(sp.count(), 0);
}

// A line of points with its tangents is the surface's iso-curve: on a grid sampled from
// x = u^3 v + u, y = u v^2 - v^3, z = u^2 v^3 (cubic in each parameter) the spline through
// column v = 1.5 is the cubic u -> S(u, 1.5).
TEST(SplsrfGetArrayByName, APointLineIsTheIsoCurve) {
    auto f = [](double u, double v) {
        return geom_test::hermite_sample{
            {u * u * u * v + u, u * v * v - v * v * v, u * u * v * v * v},
            {3 * u * u * v + 1, v * v, 2 * u * v * v * v},
            {u * u * u, 2 * u * v - 3 * v * v, 3 * u * u * v * v},
            {3 * u * u, 2 * v, 6 * u * v * v}};
    };
    const geom_test::srf_ptr srf = geom_test::make_splsrf(kUs, kVs, f);
    spline_holder sp;
    ASSERT_EQ(splsrf_get_array_by_name(&srf->prim()->splsrf, SPLSRF_LINE_IN_U, 2, "i_points", sp.e),
              K_OK);
    for (double u : {0.1, 0.7, 1.3, 1.95}) {
        double p[3], d[3];
        ASSERT_EQ(eval_spline_ent(sp.e, u, 0, p, d, nullptr, nullptr), 0);
        const geom_test::hermite_sample w = f(u, 1.5);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(p[c], w.p[c], 1e-12) << u;
            EXPECT_NEAR(d[c], w.su[c], 1e-12) << u;
        }
    }
}

} // namespace
