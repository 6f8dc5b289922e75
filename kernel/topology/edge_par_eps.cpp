// Parameter tolerances on edges.
#include <topology/edge_par_eps.h>

#include <geometry/edge_eval.h>
#include <store/part_accuracy.h>

#include <qb/report.h>

#include <cmath>

namespace {

double par_eps_vec_len(const double v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace

double edge_par_eps_low(const edge_record* edge, double t, double eps) {
    if (edge == nullptr || !std::isfinite(t))
        return EDGE_PAR_EPS_MAX;
    double d1[3] = {0, 0, 0};
    eval_xyz_edge(edge, t, nullptr, d1, nullptr, nullptr);
    const double s = par_eps_vec_len(d1);
    if (s < 2.5 * eps) {
        // Near a standing point the curve moves like k t^2 / 2: the step that covers eps.
        double d2[3] = {0, 0, 0};
        eval_xyz_edge(edge, t, nullptr, nullptr, d2, nullptr);
        const double k = std::fmax(par_eps_vec_len(d2), 1e-9);
        const double r = std::sqrt(2.0 * eps / k);
        if (eps > r * s)
            return std::fmin(r, EDGE_PAR_EPS_MAX);
    }
    return s > 1e-15 ? std::fmin(eps / s, EDGE_PAR_EPS_MAX) : EDGE_PAR_EPS_MAX;
}

double edge_par_eps(const edge_record* edge, double t) {
    return edge_par_eps_low(edge, t, get_new_part_eps());
}

double trim_par_eps_new(const edge_record* edge, double t) {
    const double eps = get_new_part_eps();
    double r = edge_par_eps_low(edge, t, eps);
    if (r <= 0.05)
        return r;
    if (r > 0.45) {
        if (get_run_mode() == 99)
            iqel_printf("trim_par_eps_new - par_eps is too large \n");
        r = 0.45;
    }
    double h = r / 2;
    double direction = 1.0, c = t + h;
    if (t + h > 1.0) {
        direction = -1.0;
        c = t - h;
    }
    double q = 0.0;
    // Each pass halves the step; from 0.45 it is at most 0.05 after four halvings.
    for (int pass = 0; pass < 64; ++pass) {
        if (r <= 0.05 || q >= 0.05)
            return r;
        q = edge_par_eps_low(edge, c, eps);
        if (q >= h)
            return std::fmin(r, q);
        r = h;
        h /= 2;
        c = t + direction * h;
    }
    return r;
}
