// The numeric solvers run under the kernel's hottest loops: a call must not touch the heap.
#include <qb/integrate.h>
#include <qb/linalg.h>
#include <qb/mem.h>
#include <qb/minimize.h>
#include <qb/newton.h>
#include <qb_test/alloc_counter.h>
#include <qb_test/newton_systems.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using qb_test::circle_line;
using qb_test::poly4;

using qb_test::alloc_window;

int smooth(double t, void*, double* v) {
    v[0] = std::exp(-t * t);
    v[1] = std::cos(3 * t);
    return 0;
}

int nested(double t, void*, double* v) {
    double tol = 1e-10;
    return many_int(0.0, t, 2, &tol, smooth, nullptr, v, nullptr, 0);
}

int bowl(const double* x, void*, int mode, int, double* value, double* vec) {
    *value = (x[0] - 1) * (x[0] - 1) + 3 * (x[1] + 1) * (x[1] + 1);
    if (mode == 2 && vec) {
        vec[0] = 2 * (x[0] - 1);
        vec[1] = 6 * (x[1] + 1);
    }
    return 0;
}

int cos_root(double x, void*, int phase, double* v) {
    if (phase == 1)
        *v = std::cos(x);
    return phase == 1 ? 0 : (std::fabs(*v) < 1e-14 ? 0 : 1);
}

int quotient(double h, void*, int mode, int, double* v) {
    if (mode == 1)
        v[0] = std::expm1(h) / h;
    return mode == 1 ? 0 : (std::fabs(v[0]) < 1e-12 ? 0 : 33);
}

TEST(MathNoAlloc, TheCounterSeesAnAllocation) {
    alloc_window w;
    void* p = getmem(64);
    long seen = w.count();
    rlsmem(p);
    EXPECT_GT(seen, 0) << "the allocation counter is not working";
}

TEST(MathNoAlloc, SolversDoNotAllocate) {
    const double x0[4] = {1.3, 2.3, 3.3, 4.3};
    double x[4], a[36], b[6], w[6], v[36], re[4], im[4], out[2], r[2], f, t;
    const double poly[5] = {2, -3, 3, -3, 1};
    double tol = 1e-10, work[10];
    // Statuses are kept and checked after the window: a failing check would allocate.
    int st[12];
    int k = 0;
    long allocations = 0;
    {
        alloc_window win;
        st[k++] = newton_mn(4, 4, x0, nullptr, poly4, nullptr, x);
        st[k++] = newton_mn(2, 2, x0, nullptr, circle_line, nullptr, x);
        for (int i = 0; i < 36; ++i)
            a[i] = (i % 7 == 0 ? 10.0 : 1.0 / (1 + i));
        for (int i = 0; i < 6; ++i)
            b[i] = i;
        st[k++] = solvelin(6, a, b);
        for (int i = 0; i < 36; ++i)
            a[i] = std::sin(i + 1.0);
        st[k++] = singular_value_decomposition(a, 6, 6, w, v);
        st[k++] = poly_root_cmplx(4, poly, re, im);
        st[k++] = findroot(cos_root, &t, 0.0, 3.0, nullptr);
        st[k++] = many_int(0.0, 2.0, 2, &tol, smooth, nullptr, out, nullptr, 0);
        st[k++] = many_int(0.0, 1.0, 2, &tol, nested, nullptr, out, nullptr, 0);
        const double start[2] = {0, 0};
        st[k++] = powell(2, start, nullptr, bowl, nullptr, 1e-10, nullptr, r, &f);
        st[k++] = frprmn_mod(2, start, nullptr, bowl, work, 1e-10, nullptr, r, &f);
        st[k++] = limit(1, quotient, nullptr, 0.5, r);
        allocations = win.count();
    }
    for (int i = 0; i < k; ++i)
        EXPECT_EQ(st[i], QB_SOLVE_OK) << "call " << i;
    EXPECT_EQ(allocations, 0);
}

} // namespace
