#include <qb/har.h>
#include <qb/linalg.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

const double pi = 3.141592653589793;

TEST(DenseSolve, ThreeByThreeNeedingARowExchange) {
    // a[0][0] = 0 forces a pivot; x = (1, 2, 3) by hand: b = (0+2+3, 1+6+6, 2+0+3).
    std::vector<double> a = {0, 1, 1, 1, 3, 2, 2, 0, 1};
    std::vector<double> b = {5, 13, 5};
    ASSERT_EQ(solvelin(3, a.data(), b.data()), QB_SOLVE_OK);
    EXPECT_NEAR(b[0], 1.0, 1e-14);
    EXPECT_NEAR(b[1], 2.0, 1e-14);
    EXPECT_NEAR(b[2], 3.0, 1e-14);
}

TEST(DenseSolve, SingularSystemsAreReportedAsSuch) {
    std::vector<double> a = {1, 2, 2, 4};
    std::vector<double> b = {1, 2};
    EXPECT_EQ(solvelin(2, a.data(), b.data()), QB_SOLVE_SINGULAR);
    std::vector<double> zero(9, 0.0), z3(3, 1.0);
    EXPECT_EQ(solvelin(3, zero.data(), z3.data()), QB_SOLVE_SINGULAR);
    // Regular, but its pivot (1e-6 after elimination) is below the caller's tolerance.
    std::vector<double> c = {1, 1, 1, 1 + 1e-6};
    std::vector<double> d = {2, 2};
    EXPECT_EQ(solvelin_tol(2, c.data(), d.data(), 1e-3), QB_SOLVE_SINGULAR);
    c = {1, 1, 1, 1 + 1e-6};
    d = {2, 2 + 1e-6};
    ASSERT_EQ(solvelin_tol(2, c.data(), d.data(), 1e-9), QB_SOLVE_OK);
    EXPECT_NEAR(d[0], 1.0, 1e-8);
    EXPECT_NEAR(d[1], 1.0, 1e-8);
}

TEST(DenseSolve, SeveralRightHandSidesAndTheDeterminant) {
    // A = [[2, 1], [1, 3]], det 5; right-hand sides are the columns of A itself and of 5 I,
    // so the solutions are I and 5 A^-1 = [[3, -1], [-1, 2]].
    std::vector<double> a = {2, 1, 1, 3};
    std::vector<double> b = {2, 1, 5, 0, 1, 3, 0, 5}; // row i: (A e1, A e2, 5 e1, 5 e2)_i
    double det = 0;
    ASSERT_EQ(solvelin_tol_m_with_det(2, 4, a.data(), b.data(), 1e-12, &det), QB_SOLVE_OK);
    EXPECT_NEAR(det, 5.0, 1e-14);
    const double want[8] = {1, 0, 3, -1, 0, 1, -1, 2};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(b[i], want[i], 1e-14) << i;
    std::vector<double> a2 = {4, 2, 2, 3}, b2 = {6, 5};
    ASSERT_EQ(lusimpos_solve(2, a2.data(), b2.data()), QB_SOLVE_OK);
    EXPECT_NEAR(b2[0], 1.0, 1e-14);
    EXPECT_NEAR(b2[1], 1.0, 1e-14);
}

TEST(DenseSolve, BadArgumentsAreRefused) {
    double a[4] = {1, 0, 0, 1}, b[2] = {1, 1};
    EXPECT_EQ(solvelin(0, a, b), QB_SOLVE_BAD_INPUT);
    EXPECT_EQ(solvelin(2, nullptr, b), QB_SOLVE_BAD_INPUT);
    EXPECT_EQ(solvelin_tol_m(2, 0, a, b, 0.0), QB_SOLVE_BAD_INPUT);
}

// A grid of 2 curves x 5 knots of 2 components; the known solution x(i, j, c) and the
// right-hand sides built from it by multiplying with the tridiagonal (optionally cyclic) matrix.
struct tri_case {
    int direction;
    int non_cyclic;
};

void PrintTo(const tri_case& c, std::ostream* os) {
    *os << "direction " << c.direction << " non_cyclic " << c.non_cyclic;
}

class Tridiagonal : public ::testing::TestWithParam<tri_case> {
protected:
    static constexpr int n = 5, curves = 2, dim = 2;
    std::vector<double> sub = {0.7, 1, 1, 1, 1}, diag = {4, 4.5, 4, 5, 4},
                        super = {1, 1, 0.5, 1, 0.3};
    int n_a = 0, n_b = 0;
    std::vector<double> x, rhs;

    void SetUp() override {
        const tri_case tc = GetParam();
        n_a = tc.direction ? n : curves;
        n_b = tc.direction ? curves : n;
        auto at = [&](int knot, int curve, int c) {
            int i = tc.direction ? knot : curve, j = tc.direction ? curve : knot;
            return (j * n_a + i) * dim + c;
        };
        x.assign(n_a * n_b * dim, 0.0);
        rhs.assign(x.size(), 0.0);
        for (int s = 0; s < curves; ++s)
            for (int c = 0; c < dim; ++c)
                for (int k = 0; k < n; ++k)
                    x[at(k, s, c)] = std::sin(1.0 + k + 3.0 * s + 7.0 * c);
        for (int s = 0; s < curves; ++s)
            for (int c = 0; c < dim; ++c)
                for (int k = 0; k < n; ++k) {
                    double r = diag[k] * x[at(k, s, c)];
                    if (k > 0)
                        r += sub[k] * x[at(k - 1, s, c)];
                    else if (!tc.non_cyclic)
                        r += sub[0] * x[at(n - 1, s, c)];
                    if (k < n - 1)
                        r += super[k] * x[at(k + 1, s, c)];
                    else if (!tc.non_cyclic)
                        r += super[n - 1] * x[at(0, s, c)];
                    rhs[at(k, s, c)] = r;
                }
    }
};

TEST_P(Tridiagonal, RecoversAKnownSolutionOnEveryCurveAndComponent) {
    const tri_case tc = GetParam();
    ASSERT_EQ(solve_3_diago_lin(n_a, n_b, dim, sub.data(), diag.data(), super.data(), tc.direction,
                                tc.non_cyclic, rhs.data()),
              QB_SOLVE_OK);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(rhs[i], x[i], 1e-13) << i;
    EXPECT_EQ(sub[0], 0.7) << "coefficients must stay as given";
}

TEST_P(Tridiagonal, ChunkedGridRecoversTheSameSolution) {
    const tri_case tc = GetParam();
    // Blocks of 3 points: every system straddles a block boundary.
    void* grid = har_alloc(dim * sizeof(double), 3);
    ASSERT_NE(har_append(grid, n_a * n_b, rhs.data()), nullptr);
    EXPECT_EQ(solve_huge_3_diago_lin(n_a, n_b, dim, sub.data(), diag.data(), super.data(),
                                     tc.direction, tc.non_cyclic, grid),
              QB_SOLVE_OK);
    for (int e = 0; e < n_a * n_b; ++e) {
        const double* p = static_cast<const double*>(har_access(grid, e));
        for (int c = 0; c < dim; ++c)
            EXPECT_NEAR(p[c], x[e * dim + c], 1e-13) << e;
    }
    har_free(&grid);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Tridiagonal,
                         ::testing::Values(tri_case{1, 1}, tri_case{0, 1}, tri_case{1, 0},
                                           tri_case{0, 0}));

TEST(Tridiagonal, ZeroPivotIsSingular) {
    double sub[3] = {0, 1, 1}, diag[3] = {0, 1, 1}, super[3] = {1, 1, 0}, x[3] = {1, 1, 1};
    // Row 0 reads 0 x0 + x1: the first pivot of the elimination is 0.
    EXPECT_EQ(solve_3_diago_lin(3, 1, 1, sub, diag, super, 1, 1, x), QB_SOLVE_SINGULAR);
}

TEST(Tridiagonal, ChunkedShortSystems) {
    // Two knots, cyclic: the corners fold in, rows (diag0, super0 + sub0), (sub1 + super1, diag1)
    // = (4, 3), (1, 5); x = (1, -2) gives right-hand sides (-2, -9). One knot, cyclic: the row is
    // (diag0 + sub0 + super0) x = 7 x.
    double sub[2] = {2, 0.5}, diag[2] = {4, 5}, super[2] = {1, 0.5};
    void* grid = har_alloc(sizeof(double), 1);
    const double rhs[2] = {-2, -9};
    har_append(grid, 2, rhs);
    ASSERT_EQ(solve_huge_3_diago_lin(2, 1, 1, sub, diag, super, 1, 0, grid), QB_SOLVE_OK);
    EXPECT_NEAR(*static_cast<double*>(har_access(grid, 0)), 1.0, 1e-15);
    EXPECT_NEAR(*static_cast<double*>(har_access(grid, 1)), -2.0, 1e-15);
    *static_cast<double*>(har_access(grid, 0)) = 14.0;
    ASSERT_EQ(solve_huge_3_diago_lin(1, 1, 1, sub, diag, super, 1, 0, grid), QB_SOLVE_OK);
    EXPECT_NEAR(*static_cast<double*>(har_access(grid, 0)), 2.0, 1e-15);
    // A singular 2 x 2 (rows (4, 2), (2, 1)) is reported.
    double s2[2] = {0, 2}, d2[2] = {4, 1}, u2[2] = {2, 0};
    EXPECT_EQ(solve_huge_3_diago_lin(2, 1, 1, s2, d2, u2, 1, 1, grid), QB_SOLVE_SINGULAR);
    har_free(&grid);
}

TEST(Tridiagonal, ChunkedGridThatDoesNotFitIsRefused) {
    double sub[3] = {0, 1, 1}, diag[3] = {4, 4, 4}, super[3] = {1, 1, 0};
    void* points3 = har_alloc(3 * sizeof(double), 4);
    har_append(points3, 3, nullptr);
    // Elements of 3 doubles are not points of dimension 2; 3 points do not fill a 3 x 2 grid.
    EXPECT_EQ(solve_huge_3_diago_lin(3, 1, 2, sub, diag, super, 1, 1, points3), QB_SOLVE_BAD_INPUT);
    EXPECT_EQ(solve_huge_3_diago_lin(3, 2, 3, sub, diag, super, 1, 1, points3), QB_SOLVE_BAD_INPUT);
    EXPECT_EQ(solve_huge_3_diago_lin(3, 1, 3, nullptr, diag, super, 1, 1, points3),
              QB_SOLVE_BAD_INPUT);
    EXPECT_EQ(solve_huge_3_diago_lin(3, 1, 3, sub, diag, super, 1, 1, nullptr), QB_SOLVE_BAD_INPUT);
    const double* p = static_cast<const double*>(har_access(points3, 0));
    EXPECT_EQ(p[0], 0.0) << "a refused call leaves the grid alone";
    har_free(&points3);
}

TEST(Tridiagonal, QuasiSystemWithDenseEndRows) {
    const int n = 6;
    double sub[n] = {0, 1, 1, 1, 1, 0}, diag[n] = {0, 4, 4, 4, 4, 0}, super[n] = {0, 1, 1, 1, 1, 0};
    double first[n] = {3, 1, 0.5, 0.25, 0.1, 0.2}, last[n] = {0.3, 0.1, 0.2, 0.3, 1, 5};
    double want[n], x[n];
    for (int k = 0; k < n; ++k)
        want[k] = 1.0 + 0.5 * k * k;
    for (int k = 0; k < n; ++k) {
        double r = 0;
        if (k == 0 || k == n - 1) {
            for (int j = 0; j < n; ++j)
                r += (k == 0 ? first[j] : last[j]) * want[j];
        } else {
            r = sub[k] * want[k - 1] + diag[k] * want[k] + super[k] * want[k + 1];
        }
        x[k] = r;
    }
    ASSERT_EQ(solve_quasi_3_diag_lin(n, 1, 1, sub, diag, super, first, last, 1, x), QB_SOLVE_OK);
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR(x[k], want[k], 1e-12) << k;
}

TEST(Svd, ReconstructsTheMatrixWithOrthonormalFactors) {
    const int m = 4, n = 3;
    double a0[m * n] = {1, 2, 3, 4, 5, 6, 7, 8, 10, -1, 0.5, 2};
    double a[m * n], w[n], v[n * n];
    std::copy(a0, a0 + m * n, a);
    ASSERT_EQ(singular_value_decomposition(a, m, n, w, v), QB_SOLVE_OK);
    for (int j = 0; j + 1 < n; ++j)
        EXPECT_GE(w[j], w[j + 1]);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            double s = 0;
            for (int k = 0; k < n; ++k)
                s += a[i * n + k] * w[k] * v[j * n + k];
            EXPECT_NEAR(s, a0[i * n + j], 1e-12);
        }
    for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) {
            double uu = 0, vv = 0;
            for (int i = 0; i < m; ++i)
                uu += a[i * n + p] * a[i * n + q];
            for (int i = 0; i < n; ++i)
                vv += v[i * n + p] * v[i * n + q];
            EXPECT_NEAR(uu, p == q ? 1.0 : 0.0, 1e-12);
            EXPECT_NEAR(vv, p == q ? 1.0 : 0.0, 1e-12);
        }
}

TEST(Svd, KnownSingularValues) {
    // [[1, 1], [1, 1]] has singular values 2 and 0; diag(3, -2) padded with a zero row has 3, 2.
    double a[4] = {1, 1, 1, 1}, w[2], v[4];
    ASSERT_EQ(singular_value_decomposition(a, 2, 2, w, v), QB_SOLVE_OK);
    EXPECT_NEAR(w[0], 2.0, 1e-14);
    EXPECT_NEAR(w[1], 0.0, 1e-14);
    double b[6] = {0, 3, -2, 0, 0, 0}, w2[2], v2[4];
    ASSERT_EQ(singular_value_decomposition(b, 3, 2, w2, v2), QB_SOLVE_OK);
    EXPECT_NEAR(w2[0], 3.0, 1e-14);
    EXPECT_NEAR(w2[1], 2.0, 1e-14);
}

struct quad_case {
    double a, b, c, tol;
    int kind;
    double r0, r1;
};

void PrintTo(const quad_case& q, std::ostream* os) {
    *os << q.a << " x^2 + " << q.b << " x + " << q.c << " (tol " << q.tol << ")";
}

class Quadratic : public ::testing::TestWithParam<quad_case> {};

TEST_P(Quadratic, ClassifiesAndSolves) {
    const quad_case q = GetParam();
    double roots[2] = {-7, -7};
    int count = -1;
    EXPECT_EQ(solve_quadratic(q.a, q.b, q.c, q.tol, roots, &count), q.kind);
    EXPECT_EQ(count, q.kind);
    if (q.kind <= QB_QUAD_LINEAR) {
        EXPECT_NEAR(roots[0], q.r0, 1e-12 * std::max(1.0, std::fabs(q.r0)));
        if (q.kind != QB_QUAD_LINEAR) {
            EXPECT_NEAR(roots[1], q.r1, 1e-12 * std::max(1.0, std::fabs(q.r1)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Quadratic,
    ::testing::Values(quad_case{1, -3, 2, 1e-12, QB_QUAD_TWO, 1, 2},
                      quad_case{-2, 0, 8, 1e-12, QB_QUAD_TWO, -2, 2},
                      quad_case{1, -2, 1, 1e-12, QB_QUAD_DOUBLE, 1, 1},
                      // A line grazing a unit cylinder 1e-8 outside: complex roots 2e-4 apart,
                      // one double root within a tolerance of 1e-3.
                      quad_case{1, 0, 1e-8, 1e-3, QB_QUAD_DOUBLE, 0, 0},
                      quad_case{1, 0, 1e-8, 1e-12, QB_QUAD_COMPLEX, 0, 1e-4},
                      quad_case{0, 2, -4, 1e-12, QB_QUAD_LINEAR, 2, 2},
                      quad_case{1, 2, 5, 1e-12, QB_QUAD_COMPLEX, -1, 2},
                      quad_case{0, 0, 1, 1e-12, QB_QUAD_NO_ROOT, 0, 0},
                      quad_case{0, 0, 0, 1e-12, QB_QUAD_ANY, 0, 0},
                      // Cancellation: the small root 1e-8 must keep its digits.
                      quad_case{1, -1e8, 1, 0, QB_QUAD_TWO, 1e-8, 1e8}));

TEST(Quadratic, NonFiniteCoefficientsHaveNoRoots) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    const double bad[][3] = {{nan, 1, 1},  {1, nan, 1}, {1, 1, nan}, {inf, 1, 1},
                             {1, -inf, 1}, {1, 1, inf}, {0, nan, 1}, {0, 0, nan}};
    for (const auto& c : bad) {
        double roots[2] = {-7, -7};
        int count = -1;
        EXPECT_EQ(solve_quadratic(c[0], c[1], c[2], 1e-12, roots, &count), QB_QUAD_NO_ROOT)
            << c[0] << " " << c[1] << " " << c[2];
        EXPECT_EQ(count, QB_QUAD_NO_ROOT);
        EXPECT_FALSE(std::isnan(roots[0]) || std::isnan(roots[1]));
    }
    double roots[2];
    EXPECT_EQ(solve_quadratic(1, -3, 2, nan, roots, nullptr), QB_QUAD_NO_ROOT);
}

TEST(PolyRoots, QuarticWithRealAndComplexRoots) {
    // (x - 1)(x - 2)(x^2 + 1) = 2 - 3x + 3x^2 - 3x^3 + x^4.
    const double c[5] = {2, -3, 3, -3, 1};
    double re[4], im[4];
    ASSERT_EQ(poly_root_cmplx(4, c, re, im), QB_SOLVE_OK);
    const double want_re[4] = {1, 2, 0, 0}, want_im[4] = {0, 0, 1, -1};
    for (int w = 0; w < 4; ++w) {
        bool found = false;
        for (int k = 0; k < 4; ++k)
            found = found || (std::fabs(re[k] - want_re[w]) < 1e-10 &&
                              std::fabs(im[k] - want_im[w]) < 1e-10);
        EXPECT_TRUE(found) << want_re[w] << " + " << want_im[w] << "i";
    }
}

TEST(PolyRoots, ScaledCoefficientsAndBadInput) {
    // 3 (x - 10)(x + 0.5) = 3x^2 - 28.5x - 15.
    const double c[3] = {-15, -28.5, 3};
    double re[2], im[2];
    ASSERT_EQ(poly_root_cmplx(2, c, re, im), QB_SOLVE_OK);
    double lo = std::min(re[0], re[1]), hi = std::max(re[0], re[1]);
    EXPECT_NEAR(lo, -0.5, 1e-12);
    EXPECT_NEAR(hi, 10.0, 1e-12);
    EXPECT_NEAR(im[0], 0.0, 1e-12);
    const double no_lead[3] = {1, 2, 0};
    EXPECT_EQ(poly_root_cmplx(2, no_lead, re, im), QB_SOLVE_BAD_INPUT);
    EXPECT_EQ(poly_root_cmplx(0, c, re, im), QB_SOLVE_BAD_INPUT);
}

// Matches computed roots to wanted ones, each used once: every wanted root must have a
// computed root within rel * |wanted| (or rel when the root is 0).
::testing::AssertionResult roots_match(int n, const double* re, const double* im,
                                       const std::vector<std::complex<double>>& want, double rel) {
    std::vector<bool> used(static_cast<size_t>(n), false);
    for (const std::complex<double>& w : want) {
        double tol = rel * std::max(std::abs(w), 1e-300);
        int best = -1;
        for (int k = 0; k < n; ++k)
            if (!used[static_cast<size_t>(k)] &&
                std::abs(std::complex<double>(re[k], im[k]) - w) <= tol)
                best = k;
        if (best < 0) {
            ::testing::AssertionResult r = ::testing::AssertionFailure();
            r << "no computed root near " << w.real() << " + " << w.imag() << "i; got";
            for (int k = 0; k < n; ++k)
                r << " (" << re[k] << ", " << im[k] << ")";
            return r;
        }
        used[static_cast<size_t>(best)] = true;
    }
    return ::testing::AssertionSuccess();
}

struct poly_case {
    const char* name;
    std::vector<double> coeffs; // ascending
    std::vector<std::complex<double>> roots;
    double rel = 1e-12; // what the roots' condition allows
};

void PrintTo(const poly_case& p, std::ostream* os) {
    *os << p.name;
}

class PolyRootsSpread : public ::testing::TestWithParam<poly_case> {};

TEST_P(PolyRootsSpread, EveryRootIsFoundWhateverTheMagnitudes) {
    const poly_case& p = GetParam();
    int n = static_cast<int>(p.coeffs.size()) - 1;
    double re[QB_POLY_MAX_DEGREE], im[QB_POLY_MAX_DEGREE];
    ASSERT_EQ(poly_root_cmplx(n, p.coeffs.data(), re, im), QB_SOLVE_OK);
    EXPECT_TRUE(roots_match(n, re, im, p.roots, p.rel));
}

using cd = std::complex<double>;

INSTANTIATE_TEST_SUITE_P(
    Cases, PolyRootsSpread,
    ::testing::Values(
        // x^2 - (1e20 + 1e-20) x + 1 (the sum rounds to 1e20): roots 1e20 and 1 / 1e20.
        poly_case{"tiny_and_huge", {1, -1e20, 1}, {cd(1e-20, 0), cd(1e20, 0)}},
        // 1e-40 x^2 + 2x + 1: -0.5 (to 1e-40 relative) and -2e40 (the product is 1e40).
        poly_case{"small_leading", {1, 2, 1e-40}, {cd(-0.5, 0), cd(-2e40, 0)}},
        // (x - 1)(x^2 + (1 - 1e30) x + 1): 1, and 1e30 - 1 with its reciprocal.
        poly_case{
            "three_decades_apart", {-1, 1e30, -1e30, 1}, {cd(1e-30, 0), cd(1, 0), cd(1e30, 0)}},
        // (x^2 + 1e-40)(x^2 + 1e40): +-1e-20 i and +-1e20 i.
        poly_case{"imaginary_pairs",
                  {1, 0, 1e40, 0, 1},
                  {cd(0, 1e-20), cd(0, -1e-20), cd(0, 1e20), cd(0, -1e20)}},
        // x (x - 2)(x + 3) = x^3 + x^2 - 6x: an exact zero root.
        poly_case{"zero_root", {0, -6, 1, 1}, {cd(0, 0), cd(2, 0), cd(-3, 0)}},
        // (x - 1)(x - 2) ... (x - 8), the coefficients exact in doubles; its middle roots are
        // ill-conditioned (about 1e5 times the rounding of the coefficients).
        poly_case{"one_to_eight",
                  {40320, -109584, 118124, -67284, 22449, -4536, 546, -36, 1},
                  {cd(1, 0), cd(2, 0), cd(3, 0), cd(4, 0), cd(5, 0), cd(6, 0), cd(7, 0), cd(8, 0)},
                  1e-9}));

// f is negative below 0.3, undefined (NaN) between 0.3 and 0.6 and positive above: the sign
// change lies in the undefined stretch, and no point there is a root.
int nan_gap_fn(double x, void*, int phase, double* v) {
    if (phase == 1) {
        *v = x < 0.3 ? -1.0 : (x < 0.6 ? std::nan("") : 1.0);
        return 0;
    }
    return std::fabs(*v) < 1e-12 ? 0 : 1;
}

// NaN at the lower end, a test that (carelessly) accepts any value not above its tolerance.
int nan_end_fn(double x, void*, int phase, double* v) {
    if (phase == 1) {
        *v = x <= 0.0 ? std::nan("") : x - 0.5;
        return 0;
    }
    return !(std::fabs(*v) > 1e-12) ? 0 : 1;
}

TEST(FindRoot, UndefinedValuesAreNotRoots) {
    double x = -7;
    EXPECT_EQ(findroot(nan_gap_fn, &x, 0.0, 1.0, nullptr), QB_SOLVE_GAVE_UP);
    EXPECT_EQ(findroot(nan_end_fn, &x, 0.0, 1.0, nullptr), QB_SOLVE_GAVE_UP);
    // Upper end NaN, the order of the bracket reversed.
    EXPECT_EQ(findroot(nan_end_fn, &x, 1.0, 0.0, nullptr), QB_SOLVE_GAVE_UP);
}

TEST(RootsInInterval, UndefinedValuesStopTheSearch) {
    double roots[4];
    int count = -1;
    EXPECT_EQ(find_roots_in_interval(nan_gap_fn, nullptr, 0.0, 1.0, 0.05, 1e-9, 4, roots, nullptr,
                                     &count),
              QB_SOLVE_GAVE_UP);
    EXPECT_EQ(count, 0);
}

int cos_fn(double x, void*, int phase, double* v) {
    if (phase == 1)
        *v = std::cos(x);
    else
        return std::fabs(*v) < 1e-15 ? 0 : 1;
    return 0;
}

int no_root_fn(double x, void*, int phase, double* v) {
    if (phase == 1)
        *v = x * x + 1.0;
    return phase == 1 ? 0 : 1;
}

int stop_fn(double x, void* data, int phase, double* v) {
    ++*static_cast<int*>(data);
    if (phase == 1) {
        *v = x - 0.3;
        return 0;
    }
    return std::fabs(*v) < 0.25 ? 7 : 1;
}

TEST(FindRoot, BracketedRootNoBracketAndStopCodes) {
    double x = 0;
    ASSERT_EQ(findroot(cos_fn, &x, 0.0, 3.0, nullptr), QB_SOLVE_OK);
    EXPECT_NEAR(x, pi / 2, 1e-14);
    ASSERT_EQ(findroot(cos_fn, &x, 3.0, 0.0, nullptr), QB_SOLVE_OK);
    EXPECT_NEAR(x, pi / 2, 1e-14);
    EXPECT_EQ(findroot(no_root_fn, &x, -1.0, 1.0, nullptr), QB_SOLVE_NO_BRACKET);
    int calls = 0;
    EXPECT_EQ(findroot(stop_fn, &x, 0.0, 1.0, &calls), 7);
    EXPECT_GT(calls, 0);
}

int sin_fn(double x, void*, int phase, double* v) {
    if (phase == 1)
        *v = std::sin(x);
    return phase == 1 ? 0 : (std::fabs(*v) < 1e-14 ? 0 : 1);
}

TEST(RootsInInterval, SignChangesAreRefinedWithTheirDirection) {
    double roots[4];
    int flags[4], count = -1;
    ASSERT_EQ(
        find_roots_in_interval(sin_fn, nullptr, 0.5, 10.0, 0.2, 1e-9, 4, roots, flags, &count),
        QB_SOLVE_OK);
    ASSERT_EQ(count, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(roots[k], (k + 1) * pi, 1e-12);
        EXPECT_EQ(flags[k], k % 2 == 0 ? 1 : 0) << "sin falls through pi and 3 pi";
    }
    // A full output keeps the first roots, reports, and counts what it kept.
    ASSERT_EQ(
        find_roots_in_interval(sin_fn, nullptr, 0.5, 10.0, 0.2, 1e-9, 2, roots, nullptr, &count),
        QB_SOLVE_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(
        find_roots_in_interval(sin_fn, nullptr, 0.0, 1.0, 0.0, 1e-9, 2, roots, nullptr, &count),
        QB_SOLVE_BAD_INPUT);
}

} // namespace

namespace {

TEST(BinomialCoeff, SmallAndOutOfRange) {
    EXPECT_EQ(binomial_coeff(5, 2), 10.0);
    EXPECT_EQ(binomial_coeff(30, 15), 155117520.0);
    EXPECT_EQ(binomial_coeff(4, 0), 1.0);
    EXPECT_EQ(binomial_coeff(4, 5), 0.0);
    EXPECT_EQ(binomial_coeff(4, -1), 0.0);
}

TEST(MatrixMultiply, RowTimesMatrix) {
    const double a[2 * 3] = {1, 2, 3, 4, 5, 6};
    const double b[3 * 2] = {7, 8, 9, 10, 11, 12};
    double out[4];
    matrix_multiply(2, 3, 2, a, b, out);
    EXPECT_EQ(out[0], 58.0);
    EXPECT_EQ(out[1], 64.0);
    EXPECT_EQ(out[2], 139.0);
    EXPECT_EQ(out[3], 154.0);
}

} // namespace
