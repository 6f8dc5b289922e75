// The sketcher's relation functions: residuals against values worked out by hand, the documented
// degenerate cases, and every row's Jacobian against central differences of its own residuals.
#include <geometry_test/bspline.h>
#include <kernel/status.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_list.h>
#include <sectools/gsec_ops.h>
#include <sectools/nsket_fcn.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct nf_result {
    int status = 0;
    std::vector<double> res;
    std::vector<double> jac;
};

nf_result nf_call(int32_t row, const std::vector<double>& a, int32_t extra = 0) {
    const nsket_fcn_row* r = nsket_relation_row(row);
    EXPECT_NE(r, nullptr);
    nf_result out;
    const size_t nres = r->num_res > 0 ? r->num_res : 1;
    out.res.assign(nres, 12345.0);
    out.jac.assign(nres * a.size(), 12345.0);
    out.status = r->fcn(a.data(), extra, out.res.data(), out.jac.data());
    return out;
}

// Segment 0 a line from (1, 2) to (4, 6), segment 1 a quarter arc about (1, 1) of radius 2 from
// (3, 1) to (1, 3); segment 2 has no entity and is known, segment 3 has none and is not. The
// shadow entities are the same curves.
class NsketFcn : public ::testing::Test {
protected:
    static void SetUpTestSuite() { geometry_test::ensure_sec_ent_types(); }
    void SetUp() override {
        sec_entity* e = nullptr;
        ASSERT_EQ(alloc_entity(SEC_ENT_LINE, &e), K_OK);
        auto* l = reinterpret_cast<sec_line*>(e);
        l->end1[0] = 1, l->end1[1] = 2;
        l->end2[0] = 4, l->end2[1] = 6;
        line = e;
        ASSERT_EQ(alloc_entity(SEC_ENT_ARC, &e), K_OK);
        auto* a = reinterpret_cast<sec_arc*>(e);
        a->center[0] = 1, a->center[1] = 1;
        a->radius = 2;
        a->t0 = 0, a->t1 = kPi / 2;
        a->end1[0] = 3, a->end1[1] = 1;
        a->end2[0] = 1, a->end2[1] = 3;
        arc = e;
        segs = static_cast<Segtab*>(xar_alloc(4, sizeof(Segtab), 4));
        segs[0].entity = line;
        segs[0].type = SEC_ENT_LINE;
        segs[1].entity = arc;
        segs[1].type = SEC_ENT_ARC;
        segs[2].type = SEC_ENT_ARC | SEGM_KNOWN_FLAG;
        segs[3].type = SEC_ENT_ARC;
        shadows = static_cast<sec_entity**>(xar_alloc(2, sizeof(sec_entity*), 2));
        shadows[0] = line;
        shadows[1] = arc;
        nsket_set_solve_context(segs, shadows, nullptr);
    }
    void TearDown() override {
        nsket_set_solve_context(nullptr, nullptr, nullptr);
        xar_free(&segs);
        xar_free(&shadows);
        release_sec_entities(line);
        release_sec_entities(arc);
    }
    sec_entity* line = nullptr;
    sec_entity* arc = nullptr;
    Segtab* segs = nullptr;
    sec_entity** shadows = nullptr;
};

} // namespace

TEST(NsketTable, RowsHaveTheirDocumentedShapes) {
    // (row, arguments, residuals, degree, entity)
    const int32_t rows[][5] = {{0, 6, 2, 1, 0},   {4, 5, 1, 0, 0},    {9, 3, 2, 1, 1},
                               {22, 5, 2, 2, 1},  {29, 6, 0, 0, 0},   {32, -1, 1, 1, 1},
                               {34, 6, 1, 2, 0},  {39, 11, 1, -2, 0}, {40, 8, 1, -1, 0},
                               {52, 11, 2, 1, 0}, {53, 7, 2, 1, 1},   {58, 8, 2, 1, 0},
                               {60, 8, 1, 0, 1}};
    for (const auto& r : rows) {
        const nsket_fcn_row* row = nsket_relation_row(r[0]);
        ASSERT_NE(row, nullptr) << r[0];
        EXPECT_EQ(row->num_args, r[1]) << r[0];
        EXPECT_EQ(row->num_res, r[2]) << r[0];
        EXPECT_EQ(row->degree, r[3]) << r[0];
        EXPECT_EQ(row->uses_entity, r[4]) << r[0];
    }
    // Rows 31 and 36, and 2 and 54, share their function.
    EXPECT_EQ(nsket_relation_row(31)->fcn, nsket_relation_row(36)->fcn);
    EXPECT_EQ(nsket_relation_row(2)->fcn, nsket_relation_row(54)->fcn);
    EXPECT_EQ(nsket_relation_row(61), nullptr);
    EXPECT_EQ(nsket_relation_row(-1), nullptr);
    EXPECT_EQ(nsket_relation_arg_count(34), 6);
    EXPECT_EQ(nsket_relation_arg_count(70), -2);
}

TEST(NsketRows, CollinearityIsZeroOnALineAndChangesSignWhenTwoPointsSwap) {
    // (0, 0), (1, 1), (3, 3) on one line.
    EXPECT_EQ(nf_call(34, {0, 0, 1, 1, 3, 3}).res[0], 0.0);
    // (0, 0), (1, 0), (0, 1): twice the signed area, +1; swapped P2 and P3: -1.
    EXPECT_EQ(nf_call(34, {0, 0, 1, 0, 0, 1}).res[0], 1.0);
    EXPECT_EQ(nf_call(34, {0, 0, 0, 1, 1, 0}).res[0], -1.0);
}

TEST(NsketRows, AngleOfASegmentAndItsDegenerateCase) {
    nf_result r = nf_call(4, {0, 0, 1, 1, kPi / 4});
    EXPECT_EQ(r.status, 0);
    EXPECT_NEAR(r.res[0], 0.0, 1e-15);
    // d(angle)/dP2 = (-dy, dx)/|d|^2 = (-1/2, 1/2).
    EXPECT_NEAR(r.jac[2], -0.5, 1e-15);
    EXPECT_NEAR(r.jac[3], 0.5, 1e-15);
    // Wrapped: an angle of 2 pi + pi/4 reads as the same direction.
    EXPECT_NEAR(nf_call(4, {0, 0, 1, 1, kPi / 4 + 2 * kPi}).res[0], 0.0, 1e-12);
    r = nf_call(4, {2, 3, 2, 3, 0.5});
    EXPECT_EQ(r.status, NSKET_ST_DEGENERATE_DIR);
    EXPECT_EQ(r.res[0], 0.0);
    const double expected[5] = {0, 0, 0, 0, -1};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(r.jac[k], expected[k]);
    // Row 15's degenerate case answers 0 with its fixed Jacobian.
    r = nf_call(15, {2, 3, 2, 3, 0.5, 0.1});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.res[0], 0.0);
    const double h = std::sqrt(0.5);
    const double fixed[6] = {h, -h, -h, h, -1, -1};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(r.jac[k], fixed[k]);
}

TEST(NsketRows, ParallelLinesTreatOppositeDirectionsAsParallel) {
    // Angles 0.3 and 0.3 + pi: the first residual is 0; the second measures the offset of
    // (a2, a3) from the line through (a0, a1) at 0.3 + pi minus a6 a7.
    const nf_result r = nf_call(43, {0, 0, 1, 2, 0.3 + kPi, 0.3, 0, 0});
    EXPECT_NEAR(r.res[0], 0.0, 1e-15);
    const double c = std::cos(0.3 + kPi), s = std::sin(0.3 + kPi);
    EXPECT_NEAR(r.res[1], 2 * c - 1 * s, 1e-15);
    // Angles 0.2 apart are 0.2 apart, and pi - 0.2 apart are -0.2 apart.
    EXPECT_NEAR(nf_call(43, {0, 0, 0, 0, 1.2, 1.0, 0, 0}).res[0], 0.2, 1e-15);
    EXPECT_NEAR(nf_call(43, {0, 0, 0, 0, 1.0 + kPi - 0.2, 1.0, 0, 0}).res[0], -0.2, 1e-12);
}

TEST(NsketRows, RangeCheckAnswersByTheDistance) {
    EXPECT_EQ(nf_call(29, {0, 0, 6, 8, 0, 5}).status, NSKET_ST_RANGE);
    EXPECT_EQ(nf_call(29, {0, 0, 6, 8, 5, 15}).status, 0);
    EXPECT_EQ(nf_call(29, {0, 0, 6, 8, 11, 15}).status, NSKET_ST_RANGE);
}

TEST(NsketRows, AngleArgumentsBeyondSixHundredFiftyAreRefused) {
    EXPECT_EQ(nf_call(44, {0, 1, 2, 700}).status, NSKET_ST_ANGLE_RANGE);
    EXPECT_EQ(nf_call(45, {0, 1, 2, -651}).status, NSKET_ST_ANGLE_RANGE);
    EXPECT_EQ(nf_call(0, {0, 0, 1, 1, 2, 650.5}).status, NSKET_ST_ANGLE_RANGE);
    // Within the range: a1 - a0 - a2 cos a3 = 1 - 0 - 2 cos(pi/3) = 0.
    EXPECT_NEAR(nf_call(44, {0, 1, 2, kPi / 3}).res[0], 0.0, 1e-15);
    EXPECT_NEAR(nf_call(45, {0, 1, 2, kPi / 6}).res[0], 0.0, 1e-15);
}

TEST(NsketRows, ResidualsOfPlainRowsMatchHandValues) {
    struct hand_case {
        int32_t row;
        std::vector<double> a;
        std::vector<double> res;
    };
    const double r2 = std::sqrt(2.0);
    const std::vector<hand_case> cases = {
        // P2 - P1 - 5 (cos 0, sin 0) with P1 = (1, 1), P2 = (6, 2).
        {0, {1, 1, 6, 2, 5, 0}, {0, 1}},
        {1, {1, 2, 3, 4, 5, 6, 7, 8}, {2 + 12 + 30 + 56}},
        {2, {5, 3}, {2}},
        {3, {5, 3, 1}, {1}},
        {6, {0, 0, 3, 4, 5}, {0}},
        // P2 = (0, 1) is 1 left of the x axis through the origin: 1 - 2 * 0.5 = 0.
        {7, {0, 0, 0, 1, 0, 2, 0.5}, {0}},
        {10, {1, 2, 3, 4, 5, 6, 7}, {1 + 2 - 6 + 4, 5 - 6 + 7}},
        {13, {1, 2, 3}, {2}},
        {14, {1, 2, 3, 4}, {0}},
        {17, {0, 0, 3, 4, 5, 1}, {1}},
        {21, {0, 1, 0, 0, 0, -1}, {0}},
        {30, {1, 2, 3, 4}, {4 - 6}},
        {31, {1, 2, 4, 6}, {-3, -4}},
        {33, {0, 0, 3, 4, 0, 0, 0, 2, 1}, {5 - 2 + 1}},
        {37, {2, 3, kPi / 2, kPi / 2, 0}, {2}},
        // (3, 0) on the ellipse of semi-axes 3 and 1 about the origin.
        {38, {3, 0, 3, 1, 0, 0, 0}, {0}},
        {42, {1, 5, 3}, {0}},
        // P1 + (1 + 2 * 0.5)(cos 0, sin 0) - P2 with P1 = (1, 1), P2 = (3, 1).
        {27, {1, 1, 3, 1, 2, 1, 0.5, 0}, {0, 0}},
        // Unit circle: (cos 45, sin 45) and its normal direction 45 degrees.
        {40, {r2 / 2, r2 / 2, 1, 1, 0, 0, kPi / 4, 0}, {1}},
        // P2 - P1 - 2 R(90)(1, 3 * 1) = (0, 0) - 2 (-3, 1) = (6, -2).
        {52, {0, 0, 0, 0, 0, 0, 1, 1, kPi / 2, 2, 3}, {6, -2}},
    };
    for (const hand_case& c : cases) {
        const nf_result r = nf_call(c.row, c.a);
        EXPECT_EQ(r.status, 0) << "row " << c.row;
        for (size_t k = 0; k < c.res.size(); ++k)
            EXPECT_NEAR(r.res[k], c.res[k], 1e-14) << "row " << c.row << " residual " << k;
    }
}

TEST(NsketRows, MirrorPointOfRowFiftyEightLiesOnTheBisector) {
    // A = (1, 0), B = (0, 1), Q = (0, 0): u along (1, 1)/sqrt 2, |Q - A| = 1, the cross product
    // (Q - A) x (B - A) = (-1)(1) - 0 = -1, so sigma = +1: the point is (1, 1)/sqrt 2.
    const double h = 1.0 / std::sqrt(2.0);
    const nf_result r = nf_call(58, {1, 0, 0, 1, 0, 0, h, h});
    EXPECT_NEAR(r.res[0], 0.0, 1e-15);
    EXPECT_NEAR(r.res[1], 0.0, 1e-15);
    // A degenerate corner (A + B = 2Q) takes the fixed form.
    const nf_result d = nf_call(58, {1, 0, -1, 0, 0, 0, 0.5, 0.25});
    EXPECT_NEAR(d.res[0], (0 - 0) + 0 - 0.5, 1e-15);
    EXPECT_NEAR(d.res[1], -(0 - 1) + 0 - 0.25, 1e-15);
}

// Every row's Jacobian is the derivative of its residuals: central differences at a point away
// from degenerate cases agree to 1e-6 relative.
TEST_F(NsketFcn, JacobianOfEveryRowMatchesCentralDifferences) {
    struct row_case {
        int32_t row;
        std::vector<double> a;
        int32_t seg;
    };
    const std::vector<row_case> cases = {
        {0, {0.1, 0.2, 1.3, 0.7, 1.1, 0.4}, 0},
        {1, {1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {3, {1, 2, 3}, 0},
        {4, {0.1, 0.2, 1.3, 0.7, 0.3}, 0},
        {5, {1, 0.2, 0.3}, 0},
        {6, {0.1, 0.2, 1.3, 0.7, 0.3}, 0},
        {7, {0.1, 0.2, 1.3, 0.7, 0.3, 0.5, 0.6}, 0},
        {8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0},
        {9, {1.5, 2.5, 0.3}, 1},
        {10, {1, 2, 3, 4, 5, 6, 7}, 0},
        {11, {0.1, 0.2, 1.3, 0.7, 0.5, -0.4, 0.3, 0.2, 0.1}, 0},
        {12, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
        {15, {0.1, 0.2, 1.3, 0.7, 0.3, 0.1}, 0},
        {16, {1, 0.2, 0.3, 0.1}, 0},
        {17, {0.1, 0.2, 1.3, 0.7, 0.3, 0.2}, 0},
        {18, {0.1, 0.2, 1.3, 0.7, 0.3, 0.5, 0.6, 0.7}, 0},
        {19, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 0},
        {20, {0.1, 0.2, 1.3, 0.7, 0.5, -0.4, 0.3, 0.2, 0.1}, 0},
        {21, {0.1, 0.2, 1.3, 0.7, 0.3, 0.5}, 0},
        {22, {0.3, 0.4, 0.35, 0.5, 0.7}, 1},
        {23, {0.3, 0.4, 0.35, 0.5, 0.7}, 1},
        {24, {0.3, 0.4, 0.35, 0.5, 0.7}, 1},
        {25, {0.4, 0.35}, 1},
        {26, {0.1, 0.2, 1.3, 0.7, 0.5, -0.4, 0.3, 0.2, 0.4}, 0},
        {27, {0.1, 0.2, 1.3, 0.7, 0.5, -0.4, 0.3, 0.2}, 0},
        {28, {0.3, 0.4, 0.35, 0.9, 0.5, 0.7, 0.2}, 1},
        {30, {1, 2, 3, 4}, 0},
        {31, {1, 2, 3, 4}, 0},
        {33, {0.1, 0.2, 1.3, 0.7, 0.5, -0.4, 0.3, 0.2, 0.1}, 0},
        {34, {0.1, 0.2, 1.3, 0.7, 0.5, -0.4}, 0},
        {35, {0.1, 0.2, 1.3, 0.7, 0.5, -0.4, 0.3, 0.2, 0.1}, 0},
        {37, {0.7, 1.3, 0.4, 0.9, 0.2}, 0},
        {38, {1.1, 0.4, 1.5, 0.8, 0.1, 0.2, 0.3}, 0},
        {39, {1.1, 0.4, 1.5, 0.8, 0.1, 0.2, 0.9, 1.2, 0.3, 0.5, 0.7}, 0},
        {40, {1.1, 0.4, 1.5, 0.8, 0.1, 0.2, 0.3, 0.4}, 0},
        {41, {1.1, 0.4, 1.5, 0.8, 0.1, 0.2, 0.3, 0.4}, 1},
        {42, {1, 2, 3}, 0},
        {43, {0.1, 0.2, 1.3, 0.7, 0.5, 0.4, 0.3, 0.2}, 0},
        {44, {0.1, 0.2, 1.3, 0.7}, 0},
        {45, {0.1, 0.2, 1.3, 0.7}, 0},
        {46, {1.5, 2.5, 0.3}, 1},
        {47, {0.3, 0.4, 0.35, 0.5, 0.7}, 1},
        {48, {0.3, 0.4, 0.35, 0.5, 0.7}, 1},
        {49, {0.3, 0.4, 0.35, 0.9, 0.5, 0.7, 0.2}, 1},
        {50, {0.4, 0.35}, 1},
        {51, {1.1, 0.4, 1.5, 0.8, 0.1, 0.2, 0.3, 0.4}, 1},
        {52, {0.1, 0.2, 1.3, 0.7, 0.5, -0.4, 0.3, 0.2, 0.4, 1.3, 0.8}, 0},
        {53, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.8}, 1},
        {55, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}, 0},
        {56, {0.2, 0.3, 0.4, 1}, 1},
        {57, {0.2, 0.3, 0.4, 1}, 1},
        {58, {1.0, 0.1, 0.2, 1.1, 0.1, 0.2, 0.5, 0.6}, 0},
        {59, {0.3, 0.4, 0.5, 0.1, 0.8}, 1},
        {60, {0.1, 0.2, 0.3, 0.4, 2.5, 1.6, 1, 0.8}, 1},
        {2, {5, 3}, 0},
        {13, {1, 2, 3}, 0},
        {14, {1, 2, 3, 4}, 0},
    };
    // The scale arguments of rows 53 and 60 and the offset of 59 have a zero derivative by
    // design; they are left out of the comparison.
    auto skipped = [](int32_t row, size_t k) {
        return (row == 53 && k == 6) || (row == 60 && k == 7) || (row == 59 && k >= 3);
    };
    for (const row_case& c : cases) {
        const nf_result base = nf_call(c.row, c.a, c.seg);
        ASSERT_EQ(base.status, 0) << "row " << c.row;
        const size_t n = c.a.size();
        const size_t m = base.res.size();
        for (size_t k = 0; k < n; ++k) {
            if (skipped(c.row, k))
                continue;
            const double h = 1e-6 * std::fmax(1.0, std::fabs(c.a[k]));
            std::vector<double> up = c.a, down = c.a;
            up[k] += h;
            down[k] -= h;
            const nf_result ru = nf_call(c.row, up, c.seg), rd = nf_call(c.row, down, c.seg);
            for (size_t i = 0; i < m; ++i) {
                const double fd = (ru.res[i] - rd.res[i]) / (2 * h);
                EXPECT_NEAR(base.jac[i * n + k], fd, 1e-6 * std::fmax(1.0, std::fabs(fd)))
                    << "row " << c.row << " residual " << i << " argument " << k;
            }
        }
    }
}

TEST_F(NsketFcn, PointOnTheLineSegmentHasZeroResidualAndTheDocumentedJacobian) {
    // E(0.5) of the line from (1, 2) to (4, 6) is (2.5, 4); E' = (3, 4).
    const nf_result r = nf_call(9, {2.5, 4, 0.5}, 0);
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(r.res[0], 0.0, 1e-15);
    EXPECT_NEAR(r.res[1], 0.0, 1e-15);
    const double expected[6] = {-1, 0, 3, 0, -1, 4};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(r.jac[k], expected[k], 1e-14);
    // The point (2.5, 4) + 5 (-4/5, 3/5) lies 5 to the left of the line, normal coordinate
    // 5 |E'| = 25; with height 2 * 2.5 the residual is 0.
    const nf_result n = nf_call(24, {2.5 - 4, 4 + 3, 0.5, 2, 2.5}, 0);
    ASSERT_EQ(n.status, 0);
    EXPECT_NEAR(n.res[0], 25.0 - 5.0 * 5.0, 1e-13);
    // Tangent angle of the line: atan2(4, 3).
    EXPECT_NEAR(nf_call(25, {std::atan2(4.0, 3.0), 0.3}, 0).res[0], 0.0, 1e-15);
    // Distance from (1, 2) + (0, 0) to the train point at 0 is 0; from (5, 2) it is 4.
    EXPECT_NEAR(nf_call(57, {5, 2, 0, 4}, 0).res[0], 0.0, 1e-15);
}

TEST_F(NsketFcn, MissingEntitiesAnswerTwentySix) {
    EXPECT_EQ(nf_call(9, {0, 0, 0.5}, 2).status, NSKET_ST_FAILED);
    EXPECT_EQ(nf_call(9, {0, 0, 0.5}, 3).status, NSKET_ST_FAILED);
    EXPECT_EQ(nf_call(24, {0, 0, 0.5, 1, 1}, 7).status, NSKET_ST_FAILED);
    EXPECT_EQ(nf_call(46, {0, 0, 0.5}, 3).status, NSKET_ST_FAILED);
    EXPECT_EQ(nf_call(51, {0, 0, 1, 1, 0, 0, 0.5, 0}, 3).status, NSKET_ST_FAILED);
    // A control curve is the segment's shadow entity: none for segment 2.
    EXPECT_EQ(nf_call(53, {0, 0, 0, 0.5, 0, 0, 1}, 2).status, NSKET_ST_FAILED);
    // Row 56 with the point on the curve: degenerate, residual 0, only the quarter-turn term.
    const nf_result d = nf_call(56, {3, 1, 0, 1}, 1);
    EXPECT_EQ(d.status, NSKET_ST_FAILED);
    EXPECT_EQ(d.res[0], 0.0);
    const double expected[4] = {0, 0, 0, -kPi / 2};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(d.jac[k], expected[k]);
}

TEST_F(NsketFcn, ControlCurveIsPlacedFromItsOwnFrame) {
    // The line's own frame: origin (1, 2), x axis along (3, 4)/5; at t = 1 it is (5, 0) there.
    // Placed at (10, 20), turned by 90 degrees, scale 1: (10, 25).
    const nf_result r = nf_call(53, {10, 20, kPi / 2, 1.0, 10, 25, 1}, 0);
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(r.res[0], 0.0, 1e-13);
    EXPECT_NEAR(r.res[1], 0.0, 1e-13);
    double p[3] = {}, d[3] = {};
    ASSERT_EQ(eval_sket_rg_ctrl_crv_in_frame(line, 1.0, p, d, nullptr), 0);
    EXPECT_NEAR(p[0], 5.0, 1e-14);
    EXPECT_NEAR(p[1], 0.0, 1e-14);
    EXPECT_NEAR(d[0], 5.0, 1e-14);
    EXPECT_NEAR(d[1], 0.0, 1e-14);
    double angle = 0.0;
    ASSERT_EQ(get_sket_rg_ctrl_crv_start_angle(line, &angle), 0);
    EXPECT_NEAR(angle, std::atan2(4.0, 3.0), 1e-15);
    // The arc starts at (3, 1) going up: angle pi/2; a line going down-left is in [0, 2 pi).
    ASSERT_EQ(get_sket_rg_ctrl_crv_start_angle(arc, &angle), 0);
    EXPECT_NEAR(angle, kPi / 2, 1e-14);
    auto* l = reinterpret_cast<sec_line*>(line);
    l->end2[0] = 0, l->end2[1] = 1;
    ASSERT_EQ(get_sket_rg_ctrl_crv_start_angle(line, &angle), 0);
    EXPECT_NEAR(angle, 1.25 * kPi, 1e-14);
}
