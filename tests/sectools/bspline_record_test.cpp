// B-spline records: initialisation, sizing, copying and release (leak-free under the sanitizer),
// the support test of a basis function and the Bernstein basis.
#include <sectools/bspline_record.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <sectools_test/bspline_entities.h>
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/xar.h>
#include <sectools/bspline_basis.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_type.h>

namespace {

using bspl_test::b_spline_ent;

// The type table, built once for the process as the library's start-up does.
class BsplineTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const bool built = [] {
            register_all_ent_types();
            build_ent_type_table();
            return true;
        }();
        (void)built;
    }
};

TEST_F(BsplineTable, AllocatedThroughTheTableAndReleasedWhole) {
    sec_entity* e = alloc_b_spline();
    ASSERT_NE(e, nullptr);
    auto* b = reinterpret_cast<sec_b_spline*>(e);
    EXPECT_EQ(b->type, SEC_ENT_B_SPLINE);
    EXPECT_EQ(b->id, -1);
    EXPECT_EQ(b->flip, 1);
    EXPECT_EQ(b->degree, 3);
    EXPECT_EQ(b->max_deg_fast_eval, -1);
    EXPECT_EQ(b->tan_cond, 0);
    EXPECT_EQ(xar_count(&b->params), 0);
    EXPECT_EQ(b->weights, nullptr);
    ASSERT_EQ(resize_b_spline(e, 2), K_OK);
    b->weights = static_cast<double*>(xar_alloc(4, sizeof(double), 4));
    b->params[5] = 7.0;

    // A deep copy through the table owns arrays of its own.
    sec_entity* c = curve_copy(e);
    ASSERT_NE(c, nullptr);
    auto* cb = reinterpret_cast<sec_b_spline*>(c);
    ASSERT_EQ(xar_count(&cb->params), 8);
    EXPECT_EQ(cb->params[5], 7.0);
    EXPECT_NE(cb->params, b->params);
    EXPECT_EQ(xar_count(&cb->weights), 4);
    EXPECT_EQ(release_sec_entity(c), K_OK);
    EXPECT_EQ(release_sec_entity(e), K_OK);

    sec_entity* h = alloc_huge_b_spline();
    ASSERT_NE(h, nullptr);
    auto* hb = reinterpret_cast<sec_huge_b_spline*>(h);
    EXPECT_EQ(hb->type, SEC_ENT_HUGE_B_SPLINE);
    EXPECT_EQ(har_total(hb->params), 0);
    ASSERT_EQ(resize_b_spline(h, 3), K_OK);
    sec_entity* hc = curve_copy(h);
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(har_total(reinterpret_cast<sec_huge_b_spline*>(hc)->c_pnts), 5);
    release_sec_entity(hc);
    release_huge_b_spline(h);
}

TEST(BsplineRecord, DeclaredRecordInitialisation) {
    sec_b_spline b;
    std::memset(&b, 0x5A, sizeof b);
    init_b_spline_entity(reinterpret_cast<sec_entity*>(&b));
    EXPECT_EQ(b.id, -1);
    EXPECT_EQ(b.db_type, SEC_ENT_DB_TYPE);
    EXPECT_EQ(b.next_line_ptr, nullptr);
    EXPECT_EQ(b.prev_line_ptr, nullptr);
    EXPECT_EQ(b.type, SEC_ENT_B_SPLINE);
    EXPECT_EQ(b.flip, 1);
    EXPECT_EQ(b.tan_cond, 0);
    EXPECT_EQ(b.max_deg_fast_eval, -1);
    EXPECT_EQ(b.degree, 3);
    EXPECT_EQ(b.params, nullptr);
    EXPECT_EQ(b.weights, nullptr);
    EXPECT_EQ(b.c_pnts, nullptr);
    EXPECT_EQ(b.gen_info.color, 0);
}

TEST(BsplineRecord, ResizeForBreakParameters) {
    // A cubic over n = 4 breaks: 4 + 6 knots, 4 + 2 control points, as many weights.
    b_spline_ent r(3, {}, {}, {1.0});
    ASSERT_EQ(resize_b_spline(r.ent(), 4), K_OK);
    EXPECT_EQ(xar_count(&r.b->params), 10);
    EXPECT_EQ(xar_count(&r.b->c_pnts), 6);
    EXPECT_EQ(xar_count(&r.b->weights), 6);
    b_spline_ent plain(2, {}, {});
    ASSERT_EQ(resize_b_spline(plain.ent(), 3), K_OK);
    EXPECT_EQ(xar_count(&plain.b->params), 7);
    EXPECT_EQ(xar_count(&plain.b->c_pnts), 4);
    EXPECT_EQ(plain.b->weights, nullptr);
    EXPECT_EQ(resize_b_spline(nullptr, 3), K_DEGENERATE);
    EXPECT_EQ(resize_b_spline(plain.ent(), 0), K_DEGENERATE);
}

TEST(BsplineRecord, CopyReplacesArraysAndDropsWeights) {
    b_spline_ent rational(2, {0, 0, 0, 1, 1, 1}, {1, 0, 0, 1, 1, 0, 0, 1, 0}, {1, 0.5, 1});
    rational.b->id = 17;
    rational.b->flip = -1;
    rational.b->tan_cond = 2;
    rational.b->gen_info.color = 9;
    b_spline_ent plain(3, {0, 0, 0, 0, 1, 1, 1, 1}, std::vector<double>(12, 4.0));
    plain.b->next_line_ptr = plain.ent(); // links stay the target's

    copy_b_spline_ent(rational.ent(), plain.ent());
    EXPECT_EQ(plain.b->id, 17);
    EXPECT_EQ(plain.b->flip, -1);
    EXPECT_EQ(plain.b->tan_cond, 2);
    EXPECT_EQ(plain.b->degree, 2);
    EXPECT_EQ(plain.b->gen_info.color, 9);
    EXPECT_EQ(plain.b->next_line_ptr, plain.ent());
    plain.b->next_line_ptr = nullptr;
    ASSERT_EQ(xar_count(&plain.b->params), 6);
    ASSERT_EQ(xar_count(&plain.b->c_pnts), 3);
    ASSERT_EQ(xar_count(&plain.b->weights), 3);
    EXPECT_EQ(plain.b->weights[1], 0.5);
    EXPECT_NE(plain.b->weights, rational.b->weights); // a copy, not shared

    b_spline_ent other(1, {0, 0, 1, 1}, {0, 0, 0, 1, 1, 1});
    copy_b_spline_data(other.ent(), plain.ent());
    EXPECT_EQ(plain.b->weights, nullptr);
    EXPECT_EQ(plain.b->degree, 1);
    EXPECT_EQ(xar_count(&plain.b->c_pnts), 2);
    copy_b_spline_ent(nullptr, plain.ent()); // nothing happens
    copy_b_spline_ent(plain.ent(), plain.ent());
    EXPECT_EQ(xar_count(&plain.b->c_pnts), 2);
}

TEST(BsplineRecord, HugeRecordsCopyAndClean) {
    sec_huge_b_spline a{}, b{};
    a.type = b.type = SEC_ENT_HUGE_B_SPLINE;
    init_huge_b_spline_data(reinterpret_cast<sec_entity*>(&a));
    init_huge_b_spline_data(reinterpret_cast<sec_entity*>(&b));
    EXPECT_EQ(a.degree, 3);
    EXPECT_EQ(a.max_deg_fast_eval, -1);
    ASSERT_EQ(resize_b_spline(reinterpret_cast<sec_entity*>(&a), 5), K_OK);
    EXPECT_EQ(har_total(a.params), 11);
    EXPECT_EQ(har_total(a.c_pnts), 7);
    *static_cast<double*>(har_access(a.params, 10)) = 2.5;
    a.weights = har_alloc(sizeof(double), 4);
    har_resize(a.weights, 7);
    copy_huge_b_spline_data(reinterpret_cast<sec_entity*>(&a), reinterpret_cast<sec_entity*>(&b));
    EXPECT_EQ(har_total(b.params), 11);
    EXPECT_EQ(*static_cast<double*>(har_access(b.params, 10)), 2.5);
    EXPECT_EQ(har_total(b.weights), 7);
    clean_huge_b_spline(reinterpret_cast<sec_entity*>(&a));
    clean_huge_b_spline(reinterpret_cast<sec_entity*>(&b));
    EXPECT_EQ(a.params, nullptr);
    EXPECT_EQ(b.weights, nullptr);
}

TEST(BsplineRecord, SupportOfABasisFunctionMatchesItsValue) {
    const std::vector<double> k = {0, 0, 0, 1, 2, 2, 3, 3, 3};
    const int n = static_cast<int>(k.size());
    double* ka = static_cast<double*>(xar_alloc(0, sizeof(double), 8));
    xar_append(&ka, n, k.data());
    // Inside a span a function is supported exactly where it is non-zero.
    for (int i = 0; i < n - 3; ++i) {
        for (double x : {0.5, 1.5, 2.5}) {
            double v;
            basis_fun_recursive(ka, n, i, x, 2, &v, nullptr, nullptr);
            EXPECT_EQ(basis_fun_support(k.data(), n, i, x, 2), v > 1e-15 ? 1 : 0)
                << "i = " << i << ", x = " << x;
        }
    }
    // The support is closed on the left; on the right only at the last knot, for the functions
    // whose support ends there.
    struct {
        int i;
        double x;
        int yes;
    } ends[] = {{3, 1.0, 1}, {2, 2.0, 0}, {4, 2.0, 1},  {2, 3.0, 0},
                {3, 3.0, 1}, {5, 3.0, 1}, {0, -0.5, 0}, {5, 3.5, 0}};
    for (const auto& e : ends)
        EXPECT_EQ(basis_fun_support(k.data(), n, e.i, e.x, 2), e.yes) << e.i << " " << e.x;
    xar_free(&ka);
}

TEST(BsplineRecord, BernsteinBasis) {
    const double a = 1.0, b = 3.0;
    double v, d1, d2;
    bernstein_basis(a, a, b, 3, 0, &v, &d1, &d2);
    EXPECT_DOUBLE_EQ(v, 1.0);
    EXPECT_DOUBLE_EQ(d1, -3.0 / (b - a));
    EXPECT_DOUBLE_EQ(d2, 6.0 / ((b - a) * (b - a)));
    // B(2,3) = 3 u^2 (1-u) at u = 1/4 (x = 1.5): 9/64; d/dx = (6u - 9u^2)/2; d2/dx2 = (6 - 18u)/4.
    bernstein_basis(1.5, a, b, 3, 2, &v, &d1, &d2);
    EXPECT_NEAR(v, 9.0 / 64, 1e-15);
    EXPECT_NEAR(d1, (1.5 - 9.0 / 16) / 2, 1e-15);
    EXPECT_NEAR(d2, (6 - 4.5) / 4, 1e-15);
    // The basis sums to one.
    double sum = 0;
    for (int i = 0; i <= 4; ++i) {
        bernstein_basis(2.3, a, b, 4, i, &v, nullptr, nullptr);
        sum += v;
    }
    EXPECT_NEAR(sum, 1.0, 1e-15);
    for (auto [x, i] : {std::pair{0.5, 1}, std::pair{2.0, -1}, std::pair{2.0, 4}}) {
        bernstein_basis(x, a, b, 3, i, &v, &d1, &d2);
        EXPECT_EQ(v, 0.0);
        EXPECT_EQ(d1, 0.0);
    }
}

} // namespace
