// Plane, line and circle fitting of point sets.
#include <sectools/pnt_fit.h>
#include <sectools/pnt_stats.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/eigen3.h>
#include <qb/linalg.h>
#include <qb/mem.h>
#include <qb/minimize.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <math.h>

#include <vector>

namespace {

// Eigenvalues closer than this, relatively, are one (their eigenvectors are then made
// well-defined).
constexpr double FIT_EIG_REPEAT = 1e-10;
// Consecutive plane points closer than this are one point for the starting circle.
constexpr double FIT_CLOSE_PNTS = 1e-9;
// Smallest initial step of the circle minimisation.
constexpr double FIT_MIN_STEP = 1e-8;
// Fractional tolerance of the minimised sum.
constexpr double FIT_POWELL_TOL = 1e-14;
// Cosine squared above which three points are collinear.
constexpr double FIT_COLLINEAR_COS2 = 0.99999902;
// A chord component below this is horizontal or vertical.
constexpr double FIT_TINY = 1e-9;
// The development run mode under which the three-point circle keeps an older ordinate.
constexpr int FIT_OLD_ORDINATE_RUN_MODE = 5729;

int fit_count(sec_vec3* const* points) {
    return points ? xar_count(points) : 0;
}

// The points in plane coordinates.
std::vector<double> fit_to_plane(sec_vec3* const* points, const sec_sys43 plane) {
    const int n = fit_count(points);
    double x[3], y[3], o[3];
    get_vectors(plane, x, y, nullptr, o);
    std::vector<double> out(2 * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        double d[3];
        vsub3((*points)[k], o, d);
        out[2 * k] = dot(d, x);
        out[2 * k + 1] = dot(d, y);
    }
    return out;
}

void fit_outputs(const arc_fit_request* req, const sec_sys43 plane, const double* pts2, int n,
                 const double c2[2], double r) {
    double x[3], y[3], z[3], o[3];
    get_vectors(plane, x, y, z, o);
    if (req->radius)
        *req->radius = r;
    if (req->centre)
        for (int i = 0; i < 3; ++i)
            req->centre[i] = o[i] + c2[0] * x[i] + c2[1] * y[i];
    if (req->normal)
        copy_vector(z, req->normal);
    if (req->max_dev) {
        double dev = 0.0;
        for (int k = 0; k < n; ++k)
            dev = fmax(dev, fabs(dist2d(&pts2[2 * k], c2) - r));
        *req->max_dev = dev;
    }
}

// The circle minimisation: points in the plane and the first call's steps.
struct arc_powell_data {
    const double* pts;
    int n;
    int mid;
};

int best_arc_powell_cb(const double* x, void* data, int mode, int, double* value, double* vec) {
    const arc_powell_data* d = static_cast<const arc_powell_data*>(data);
    double sum = 0.0;
    for (int k = 0; k < d->n; ++k) {
        const double dx = d->pts[2 * k] - x[0], dy = d->pts[2 * k + 1] - x[1];
        const double e = dx * dx + dy * dy - x[2] * x[2];
        sum += e * e;
    }
    *value = sum;
    if (mode == 2 && vec) {
        for (int k = 0; k < 2; ++k)
            vec[k] = fmax(fabs(d->pts[k] - d->pts[2 * d->mid + k]), FIT_MIN_STEP) * 0.5 / d->n;
        vec[2] = 0.5 * (vec[0] + vec[1]);
    }
    return 0;
}

} // namespace

extern "C" {

double best_plane_of_points_low(sec_vec3* const* points, double* const* weights, sec_sys43 plane,
                                double tol, int32_t* status, int stable) {
    double cov[3][3], mean[3];
    if (weights)
        weighted_covariance(points, weights, cov, mean);
    else if (stable)
        covariance_two_pass(points, cov, mean);
    else
        covariance_one_pass(points, cov, mean);
    double w[3], v[3][3];
    jacobi3(cov, w, v);
    if (stable)
        set_degen_eig_vects(w, v, FIT_EIG_REPEAT);
    int s = 0, r = 0;
    for (int i = 1; i < 3; ++i) {
        if (w[i] < w[s])
            s = i;
        else if (w[i] > w[r])
            r = i;
    }
    const double dev = plane_from_eigvecs(points, mean, v, s, plane);
    if (status) {
        const int n = fit_count(points);
        if (tol <= dev) {
            *status = PNT_FIT_NOT_PLANAR;
        } else if (n <= 0) {
            *status = PNT_FIT_NO_POINTS;
        } else {
            bool on_point = true;
            for (int k = 1; k < n && on_point; ++k)
                on_point = dist((*points)[k], (*points)[0]) < tol;
            if (on_point) {
                *status = PNT_FIT_ON_POINT;
            } else {
                double dir[3];
                normalize_vector(v[r], dir);
                *status =
                    max_dist_from_line(points, mean, dir) < tol ? PNT_FIT_ON_LINE : PNT_FIT_PLANAR;
            }
        }
    }
    return dev;
}

double best_plane_of_points(sec_vec3* const* points, sec_sys43 plane, double tol, int32_t* status,
                            int stable) {
    return best_plane_of_points_low(points, nullptr, plane, tol, status, stable);
}

double best_line_of_points(sec_vec3* const* points, double mean[3], double direction[3],
                           int stable) {
    double cov[3][3], m[3];
    if (stable)
        covariance_two_pass(points, cov, m);
    else
        covariance_one_pass(points, cov, m);
    double w[3], v[3][3];
    jacobi3(cov, w, v);
    int r = 0;
    for (int i = 1; i < 3; ++i)
        if (w[i] > w[r])
            r = i;
    double dir[3];
    normalize_vector(v[r], dir);
    if (mean)
        copy_vector(m, mean);
    if (direction)
        copy_vector(dir, direction);
    return max_dist_from_line(points, m, dir);
}

double max_dist_from_line(sec_vec3* const* points, const double point[3],
                          const double direction[3]) {
    double dev = 0.0;
    const int n = fit_count(points);
    for (int k = 0; k < n; ++k) {
        double d[3], c[3];
        vsub3((*points)[k], point, d);
        cross(direction, d, c);
        dev = fmax(dev, vector_length(c));
    }
    return dev;
}

int circle_3pnts_2d(const double a[2], const double b[2], const double c[2], double centre[2]) {
    const double e1[2] = {b[0] - a[0], b[1] - a[1]};
    const double e2[2] = {c[0] - b[0], c[1] - b[1]};
    const double d12 = e1[0] * e2[0] + e1[1] * e2[1];
    const double l1 = e1[0] * e1[0] + e1[1] * e1[1], l2 = e2[0] * e2[0] + e2[1] * e2[1];
    if (!(l1 > 0.0) || !(l2 > 0.0) || d12 * d12 / (l1 * l2) > FIT_COLLINEAR_COS2)
        return 0;
    const double m1[2] = {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1])};
    const double m2[2] = {0.5 * (b[0] + c[0]), 0.5 * (b[1] + c[1])};
    double cx, cy;
    if (fabs(e1[1]) < FIT_TINY) {
        const double k2 = -e2[0] / e2[1];
        cx = m1[0];
        // An older release took the abscissa of the second midpoint here; its run mode keeps it.
        const double last = get_run_mode() == FIT_OLD_ORDINATE_RUN_MODE ? m2[0] : m2[1];
        cy = (cx - m2[0]) * k2 + last;
    } else if (fabs(e2[1]) < FIT_TINY) {
        const double k1 = -e1[0] / e1[1];
        cx = m2[0];
        cy = (cx - m1[0]) * k1 + m1[1];
    } else {
        const double k1 = -e1[0] / e1[1], k2 = -e2[0] / e2[1];
        cx = (m1[1] - m1[0] * k1 - (m2[1] - m2[0] * k2)) / (k2 - k1);
        cy = (cx - m1[0]) * k1 + m1[1];
    }
    if (centre) {
        centre[0] = cx;
        centre[1] = cy;
    }
    return 1;
}

int best_average_arc(const arc_fit_request* req) {
    if (!req || fit_count(req->points) < 3)
        return 0;
    sec_sys43 plane;
    const double dev = best_plane_of_points(req->points, plane, req->tol, nullptr, 1);
    if (dev > req->tol)
        return 0;
    std::vector<double> all = fit_to_plane(req->points, plane);
    const int n_all = fit_count(req->points);
    std::vector<double> work = all;
    int n = n_all;
    double c2[2];
    if (is_new_best_average_arc()) {
        n = remove_close_pnts2d(reinterpret_cast<double(*)[2]>(work.data()), n_all, FIT_CLOSE_PNTS);
        if (n < 3)
            return 0;
        const double* p0 = &work[0];
        const double* pm = &work[2 * (n / 2)];
        const double* pl = &work[2 * (n - 1)];
        if (!(dist2d(p0, pm) > 0.0) || !(dist2d(p0, pl) > 0.0) || !(dist2d(pm, pl) > 0.0))
            return 0;
        if (!circle_3pnts_2d(p0, pm, pl, c2))
            return 0;
    } else if (!circle_3pnts_2d(&work[0], &work[2 * (n / 2)], &work[2 * (n - 1)], c2)) {
        return 0;
    }
    double r = dist2d(&work[0], c2);
    if (n > 3) {
        arc_powell_data data{work.data(), n, n / 2};
        const double start[3] = {c2[0], c2[1], r};
        double result[3], value = 0.0;
        if (powell(3, start, &data, best_arc_powell_cb, nullptr, FIT_POWELL_TOL, nullptr, result,
                   &value) != 0)
            return 0;
        c2[0] = result[0];
        c2[1] = result[1];
        r = fabs(result[2]);
    }
    fit_outputs(req, plane, all.data(), n_all, c2, r);
    return 1;
}

int circle_lsq_2d(int32_t n, const double (*points)[2], double centre[2], double* radius) {
    if (!points || n < 1)
        return K_NONE_FOUND;
    double m[4] = {0, 0, 0, 0}, rhs[2] = {0, 0};
    for (int j = 1; j <= n; ++j) {
        const double* p = points[j - 1];
        const double* q = points[j % n];
        const double a[2] = {2.0 * (p[0] - q[0]), 2.0 * (p[1] - q[1])};
        const double s = (q[0] * q[0] + q[1] * q[1]) - (p[0] * p[0] + p[1] * p[1]);
        m[0] += a[0] * a[0];
        m[1] += a[0] * a[1];
        m[2] += a[1] * a[0];
        m[3] += a[1] * a[1];
        rhs[0] -= s * a[0];
        rhs[1] -= s * a[1];
    }
    if (solvelin(2, m, rhs) != QB_SOLVE_OK || !isfinite(rhs[0]) || !isfinite(rhs[1]))
        return K_NONE_FOUND;
    double sum = 0.0;
    for (int k = 0; k < n; ++k)
        sum += dist2d(points[k], rhs);
    if (centre) {
        centre[0] = rhs[0];
        centre[1] = rhs[1];
    }
    if (radius)
        *radius = sum / n;
    return 0;
}

int fit_circle_lsq_in_plane(const arc_fit_request* req, const sec_sys43 plane) {
    if (!req || fit_count(req->points) < 3)
        return 0;
    const int n = fit_count(req->points);
    std::vector<double> pts = fit_to_plane(req->points, plane);
    double c2[2], r = 0.0;
    if (circle_lsq_2d(n, reinterpret_cast<const double(*)[2]>(pts.data()), c2, &r) != 0)
        return 0;
    fit_outputs(req, plane, pts.data(), n, c2, r);
    return 1;
}

int fit_circle_lsq(const arc_fit_request* req) {
    if (!req || fit_count(req->points) < 3)
        return 0;
    sec_sys43 plane;
    const double dev = best_plane_of_points(req->points, plane, req->tol, nullptr, 1);
    if (req->tol > 0.0 && req->tol < dev)
        return 0;
    return fit_circle_lsq_in_plane(req, plane);
}

} // extern "C"
