// Index arithmetic of periodic B-spline windows, shared by the span evaluators and the entity
// evaluator. A periodic curve of m knots has m-1 control points and period P (last knot minus
// first knot); its knot vector extends by whole periods on both sides.
#pragma once

// Knot i of the extended vector; `knot(j)` reads stored knot j (0 <= j < m).
template <typename Knot>
double periodic_knot(Knot knot, int m, double P, int i) {
    double shift = 0.0;
    while (i < 0) {
        i += m - 1;
        shift -= P;
    }
    while (i > m - 1) {
        i -= m - 1;
        shift += P;
    }
    return knot(i) + shift;
}

// Index i brought into [0, n) by whole multiples of n.
inline int wrap_index(int i, int n) {
    const int r = i % n;
    return r < 0 ? r + n : r;
}
