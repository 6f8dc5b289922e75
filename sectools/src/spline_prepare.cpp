// Parameters of interpolating splines before their tangents are computed.
#include <sectools/spline_prepare.h>

#include <sectools/spline.h>

#include <qb/har.h>
#include <qb/mass.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPrepEigenFloor = 1e-9;
constexpr double kPrepPi = 3.141592653589793;
// The largest turning angle counted: a sharper corner lengthens its spans no more.
constexpr double kPrepAngleCap = 1.5707963267947966;
constexpr double kPrepHalfPi = 1.5707963267948966;
// A chord-length start or end vector is scaled by 1 / L^2 only for a tangent with a length.
constexpr double kPrepBigFactor = 999999999.9999999;
constexpr double kPrepSmallLength = 1e-9;

// Chord-length end tangent: the vector (when asked) by 1 / L^2, the tangent made unit.
void prep_chord_end(double* tangent, bool rescale, double* vec) {
    const double length = vector_length(tangent);
    if (rescale && vec != nullptr) {
        if (kPrepBigFactor * length >= kPrepSmallLength)
            scvec(1.0 / (length * length), vec, vec);
        else
            vec[0] = vec[1] = vec[2] = 0.0;
    }
    double unit[3];
    if (normalize_vector(tangent, unit) == 0)
        copy_vector(unit, tangent);
}

// Foley-Nielson end tangent: length chord / step; the vector (when asked) by s^2 / L^2.
void prep_foley_end(double* tangent, double chord, double step, bool rescale, double* vec) {
    const double length = vector_length(tangent);
    const double s = chord / step;
    double unit[3];
    normalize_vector(tangent, unit);
    scvec(s, unit, tangent);
    if (rescale && vec != nullptr)
        scvec(s * s / (length * length), vec, vec);
}

// The inverse of the scatter matrix of the points, with vanishing spreads taken as 1.
void prep_foley_metric(const sec_vec3* p, int32_t n, double metric[9]) {
    double mean[3] = {0, 0, 0};
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            mean[k] += p[i][k] / n;
    double scatter[3][3] = {};
    for (int32_t i = 0; i < n; ++i)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                scatter[r][c] += (p[i][r] - mean[r]) * (p[i][c] - mean[c]);
    double axes[3][3], moments[3];
    if (mom_principal_axes(scatter, axes, moments) != 0) {
        for (int k = 0; k < 9; ++k)
            metric[k] = k % 4 == 0 ? 1.0 : 0.0;
        return;
    }
    for (int k = 0; k < 3; ++k)
        if (moments[k] < kPrepEigenFloor)
            moments[k] = 1.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += axes[k][r] * axes[k][c] / moments[k];
            metric[3 * r + c] = sum;
        }
}

} // namespace

void metric_sq_dists(const double* metric, const double* a, const double* b, int32_t count,
                     double* out) {
    for (int32_t k = 0; k < count; ++k) {
        const double d[3] = {b[3 * k] - a[3 * k], b[3 * k + 1] - a[3 * k + 1],
                             b[3 * k + 2] - a[3 * k + 2]};
        double sum = 0.0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                sum += d[r] * metric[3 * r + c] * d[c];
        out[k] = sum;
    }
}

void metric_sq_dists_huge(const double* metric, const void* points, int32_t a_start,
                          int32_t b_start, int32_t count, double* out) {
    if (metric == nullptr || points == nullptr || out == nullptr)
        return;
    for (int32_t k = 0; k < count; ++k) {
        const auto* pa = static_cast<const double*>(har_access(points, a_start + k));
        const auto* pb = static_cast<const double*>(har_access(points, b_start + k));
        if (pa == nullptr || pb == nullptr) {
            out[k] = 0.0;
            continue;
        }
        metric_sq_dists(metric, pa, pb, 1, &out[k]);
    }
}

namespace {

// The arrays of a spline of the type-12 layout (growable arrays).
struct prep_flat {
    sec_spline* s;
    int32_t points() const { return xar_count(&s->i_pnts); }
    int32_t tangents() const { return xar_count(&s->tangts); }
    bool resize(int32_t n) const {
        return xar_resize(&s->tangts, n) == 0 && xar_resize(&s->params, n) == 0;
    }
    const double* pnt(int32_t i) const { return s->i_pnts[i]; }
    double* tan(int32_t i) const { return s->tangts[i]; }
    double& u(int32_t i) const { return s->params[i]; }
    void seg_dists(const double* m, int32_t gap, int32_t count, double* out) const {
        metric_sq_dists(m, &s->i_pnts[0][0], &s->i_pnts[gap][0], count, out);
    }
};

// The arrays of a huge spline (chunked arrays).
struct prep_chunked {
    sec_huge_spline* s;
    int32_t points() const { return har_total(s->i_pnts); }
    int32_t tangents() const { return har_total(s->tangts); }
    bool resize(int32_t n) const {
        return har_resize(s->tangts, n) == HAR_OK && har_resize(s->params, n) == HAR_OK;
    }
    const double* pnt(int32_t i) const {
        return static_cast<const double*>(har_access(s->i_pnts, i));
    }
    double* tan(int32_t i) const { return static_cast<double*>(har_access(s->tangts, i)); }
    double& u(int32_t i) const { return *static_cast<double*>(har_access(s->params, i)); }
    void seg_dists(const double* m, int32_t gap, int32_t count, double* out) const {
        metric_sq_dists_huge(m, s->i_pnts, 0, gap, count, out);
    }
};

template <typename V>
void prep_spline(const V& v, int32_t tan_cond, int32_t rescale, int32_t mode, double* start_vec,
                 double* end_vec) {
    const int32_t n = v.points();
    if (n < 2 || mode == SPL_PARAM_KEEP)
        return;
    // Prescribed tangents that are missing: nothing to rescale, nothing done.
    const int32_t have = v.tangents();
    if (((tan_cond & SPL_COND_TAN_START) != 0 && have < 1) ||
        ((tan_cond & SPL_COND_TAN_END) != 0 && have < n))
        return;
    if (!v.resize(n))
        return;
    v.u(0) = 0.0;
    const bool chord = (mode & SPL_PARAM_CHORD) != 0;
    const bool foley = mode == SPL_PARAM_FOLEY;
    if (!chord && !foley)
        return;
    const bool start_given = (tan_cond & SPL_COND_TAN_START) != 0;
    const bool end_given = (tan_cond & SPL_COND_TAN_END) != 0;
    if (!foley || n == 2) {
        for (int32_t i = 1; i < n; ++i)
            v.u(i) = v.u(i - 1) + dist(v.pnt(i), v.pnt(i - 1));
        if (start_given)
            prep_chord_end(v.tan(0), (rescale & SPL_RESCALE_START) != 0, start_vec);
        if (end_given)
            prep_chord_end(v.tan(n - 1), (rescale & SPL_RESCALE_END) != 0, end_vec);
        return;
    }
    double metric[9];
    std::vector<double> pts(size_t(n) * 3);
    for (int32_t i = 0; i < n; ++i)
        copy_vector(v.pnt(i), &pts[size_t(i) * 3]);
    prep_foley_metric(reinterpret_cast<const sec_vec3*>(pts.data()), n, metric);
    std::vector<double> seg(n - 1), span(n - 2), turn(n - 1, 0.0);
    v.seg_dists(metric, 1, n - 1, seg.data());
    v.seg_dists(metric, 2, n - 2, span.data());
    std::vector<double> d(n - 1);
    for (int32_t i = 0; i < n - 1; ++i)
        d[i] = std::sqrt(seg[i]);
    // turn[i] is the turning angle at the interior point i (1 .. n-2).
    for (int32_t i = 1; i < n - 1; ++i) {
        double k = ((seg[i] + seg[i - 1] - span[i - 1]) / 2.0) / d[i - 1] / d[i];
        k = k < -1.0 ? -1.0 : (k > 1.0 ? 1.0 : k);
        double theta = kPrepPi - kdm_acos(k);
        if (theta > kPrepAngleCap)
            theta = kPrepHalfPi;
        turn[i] = theta;
    }
    for (int32_t i = 0; i < n - 1; ++i) {
        const double left = i > 0 ? 1.5 * turn[i] * d[i - 1] / (d[i - 1] + d[i]) : 0.0;
        const double right = i < n - 2 ? 1.5 * turn[i + 1] * d[i + 1] / (d[i + 1] + d[i]) : 0.0;
        v.u(i + 1) = v.u(i) + d[i] * (1.0 + left + right);
    }
    if (start_given)
        prep_foley_end(v.tan(0), dist(v.pnt(1), v.pnt(0)), v.u(1) - v.u(0),
                       (rescale & SPL_RESCALE_START) != 0, start_vec);
    if (end_given)
        prep_foley_end(v.tan(n - 1), dist(v.pnt(n - 1), v.pnt(n - 2)), v.u(n - 1) - v.u(n - 2),
                       (rescale & SPL_RESCALE_END) != 0, end_vec);
}

} // namespace

void prepare_spline_to_compute(sec_entity* spline, int32_t rescale, int32_t mode, double* start_vec,
                               double* end_vec) {
    if (spline == nullptr)
        return;
    const int32_t code = spline->type & SEC_TYPE_CODE_MASK;
    if (code == SEC_ENT_SPLINE || code == SEC_ENT_SPLINE2ND) {
        auto* s = reinterpret_cast<sec_spline*>(spline);
        prep_spline(prep_flat{s}, s->tan_cond, rescale, mode, start_vec, end_vec);
    } else if (code == SEC_ENT_HUGE_SPLINE) {
        auto* s = reinterpret_cast<sec_huge_spline*>(spline);
        if (s->i_pnts == nullptr || s->tangts == nullptr || s->params == nullptr)
            return;
        prep_spline(prep_chunked{s}, s->tan_cond, rescale, mode, start_vec, end_vec);
    }
}
