// Parameters of interpolating splines before their tangents are computed.
#include <sectools/spline_prepare.h>

#include <sectools/spline.h>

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

void prepare_spline_to_compute(sec_entity* spline, int32_t rescale, int32_t mode, double* start_vec,
                               double* end_vec) {
    if (spline == nullptr)
        return;
    // The type-12 layout only: a huge spline keeps its arrays in two levels.
    const int32_t code = spline->type & SEC_TYPE_CODE_MASK;
    if (code != SEC_ENT_SPLINE && code != SEC_ENT_SPLINE2ND)
        return;
    auto* s = reinterpret_cast<sec_spline*>(spline);
    const int32_t n = xar_count(&s->i_pnts);
    if (n < 2 || mode == SPL_PARAM_KEEP)
        return;
    // Prescribed tangents that are missing: nothing to rescale, nothing done.
    const int32_t have = xar_count(&s->tangts);
    if (((s->tan_cond & SPL_COND_TAN_START) != 0 && have < 1) ||
        ((s->tan_cond & SPL_COND_TAN_END) != 0 && have < n))
        return;
    if (xar_resize(&s->tangts, n) != 0 || xar_resize(&s->params, n) != 0)
        return;
    double* u = s->params;
    const sec_vec3* p = s->i_pnts;
    u[0] = 0.0;
    const bool chord = (mode & SPL_PARAM_CHORD) != 0;
    const bool foley = mode == SPL_PARAM_FOLEY;
    if (!chord && !foley)
        return;
    const bool start_given = (s->tan_cond & SPL_COND_TAN_START) != 0;
    const bool end_given = (s->tan_cond & SPL_COND_TAN_END) != 0;
    if (!foley || n == 2) {
        for (int32_t i = 1; i < n; ++i)
            u[i] = u[i - 1] + dist(p[i], p[i - 1]);
        if (start_given)
            prep_chord_end(s->tangts[0], (rescale & SPL_RESCALE_START) != 0, start_vec);
        if (end_given)
            prep_chord_end(s->tangts[n - 1], (rescale & SPL_RESCALE_END) != 0, end_vec);
        return;
    }
    double metric[9];
    prep_foley_metric(p, n, metric);
    std::vector<double> seg(n - 1), span(n - 2), turn(n - 1, 0.0);
    metric_sq_dists(metric, &p[0][0], &p[1][0], n - 1, seg.data());
    metric_sq_dists(metric, &p[0][0], &p[2][0], n - 2, span.data());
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
        u[i + 1] = u[i] + d[i] * (1.0 + left + right);
    }
    if (start_given)
        prep_foley_end(s->tangts[0], dist(p[1], p[0]), u[1] - u[0],
                       (rescale & SPL_RESCALE_START) != 0, start_vec);
    if (end_given)
        prep_foley_end(s->tangts[n - 1], dist(p[n - 1], p[n - 2]), u[n - 1] - u[n - 2],
                       (rescale & SPL_RESCALE_END) != 0, end_vec);
}
