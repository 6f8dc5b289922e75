// Knot-span search and knot multiplicity, written once over an accessor so that the plain and the
// segmented knot arrays share one algorithm.
#include <sectools/knot_span.h>

#include <math.h>

#include <qb/har.h>

namespace {

// Relative size of the knot tolerance and of the multiplicity tolerance.
constexpr double KNOT_REL_TOL = 1e-9;

struct plain_knots {
    const double* k;
    double operator[](int32_t i) const { return k[i]; }
};

struct huge_knots {
    const void* har;
    double operator[](int32_t i) const {
        const double* v = static_cast<const double*>(har_access(har, i));
        return v ? *v : 0.0;
    }
};

// Rounded down, so that a search that runs off the low end answers the span before the first.
int32_t midpoint(int32_t lo, int32_t hi) {
    const int32_t s = lo + hi;
    return s >= 0 ? s / 2 : -((-s + 1) / 2);
}

template <typename K>
int span_search(double x, const K& k, int32_t n, int32_t offset, int32_t side) {
    if (n < 1) {
        return -offset;
    }
    const double e = (k[n - 1] - k[0]) * KNOT_REL_TOL;
    int32_t lo = 0;
    int32_t hi = n - 1;
    int32_t mid = midpoint(lo, hi);
    while (lo < hi) {
        if (side >= 0) {
            if (k[mid] - e > x) {
                hi = mid - 1;
            } else if (k[mid + 1] - e > x) {
                lo = hi = mid;
            } else {
                lo = mid + 1;
            }
        } else {
            if (x <= k[mid] + e) {
                hi = mid - 1;
            } else if (x <= k[mid + 1] + e) {
                lo = hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        mid = midpoint(lo, hi);
    }
    return mid - offset;
}

template <typename K>
int multiplicity(double x, const K& k, int32_t start, double scale) {
    const double e = scale * KNOT_REL_TOL;
    int count = 0;
    while (start - count >= 0 && fabs(k[start - count] - x) < e) {
        ++count;
    }
    return count;
}

} // namespace

extern "C" {

int find_knot_span(double x, const double* knots, int32_t n, int32_t offset, int32_t side) {
    if (!knots) {
        return -offset;
    }
    return span_search(x, plain_knots{knots}, n, offset, side);
}

int find_knot_span_huge(const knot_span_huge_args* args) {
    if (!args || !args->knots) {
        return args ? -args->offset : 0;
    }
    return span_search(args->x, huge_knots{args->knots}, args->n, args->offset, args->side);
}

int knot_multiplicity(double x, const double* knots, int32_t start, double scale) {
    return knots ? multiplicity(x, plain_knots{knots}, start, scale) : 0;
}

int knot_multiplicity_huge(const knot_mult_huge_args* args) {
    if (!args || !args->knots) {
        return 0;
    }
    return multiplicity(args->x, huge_knots{args->knots}, args->start, args->scale);
}

int knot_interval_span(const double* knots, int32_t m, int32_t p, double q0, double q1,
                       int32_t* first, int32_t* second) {
    if (!knots || m <= 0 || p < 0) {
        if (first)
            *first = 0;
        if (second)
            *second = 0;
        return 0;
    }
    const int32_t end = m - p; // one past the last index looked at
    int32_t i1 = p;
    while (i1 < end && !(knots[i1] > q0))
        ++i1;
    int32_t i2 = i1;
    while (i2 < end && !(knots[i2] > q1))
        ++i2;
    if (i2 >= end)
        i2 = end - 1;
    if (first)
        *first = i1 == p ? 0 : i1 - p - 1;
    if (second)
        *second = i2;
    return 0;
}

double tiny_of(double x) {
    return 1e-9 * x;
}

} // extern "C"
