// The Newton residual of the closest points of two edges (see topology/edges_closest.h).
#include <topology/edges_closest.h>

#include <geometry/edge_eval.h>
#include <kernel/status.h>
#include <qb/vec.h>
#include <store/part_accuracy.h>

#include <cmath>

extern "C" {

int edges_closest_newton_cb(const double* params, void* edges, int evaluate, int iteration,
                            double* steps, double* residuals, double* jac) {
    if (!params)
        return K_INVALID_INPUT;
    if (!evaluate) {
        if (!steps)
            return K_INVALID_INPUT;
        for (int i = 0; i < 2; ++i) {
            const double after = params[i] - steps[i];
            if (!(std::fabs(steps[i]) <= 1.0) || after < EDGES_CLOSEST_PARAM_LOW ||
                after > EDGES_CLOSEST_PARAM_HIGH)
                return -1;
        }
        if (iteration >= EDGES_CLOSEST_MAX_ITERATION)
            return -1;
        return std::fabs(steps[0]) <= 1e-9 && std::fabs(steps[1]) <= 1e-9 ? 1 : 0;
    }
    edge_record* const* e = static_cast<edge_record* const*>(edges);
    if (!e || !e[0] || !e[1] || !residuals || !jac)
        return K_INVALID_INPUT;
    double p[2][3], d1[2][3], d2[2][3];
    for (int i = 0; i < 2; ++i)
        eval_xyz_edge(e[i], params[i], p[i], d1[i], d2[i], nullptr);
    double w[3];
    vsub3(p[1], p[0], w);
    const double ww = dot(w, w);
    const double cross_term = dot(d1[0], d1[1]);
    const double eps = get_new_part_eps();
    const double ratio = eps > 0.0 ? ww / (eps * eps) : 1.0;
    const double weight = ratio < 0.01 ? 2.0 : ratio < 1.0 ? 2.0 - ratio : 1.0;
    // The gradient of w . w by (t0, t1).
    const double g0 = -2.0 * dot(w, d1[0]), g1 = 2.0 * dot(w, d1[1]);
    for (int i = 0; i < 2; ++i) {
        const double r = dot(w, d1[i]);
        const double tt = dot(d1[i], d1[i]);
        double* row = jac + 2 * i;
        if (r * r + 1e-9 > 0.1 * ww * tt) {
            // w is far from normal to the tangent: this row solves w . w = 0 instead, its step
            // lengthened by the weight where the two points nearly meet (a double root there).
            residuals[i] = ww;
            row[0] = g0 / weight;
            row[1] = g1 / weight;
        } else {
            residuals[i] = r;
            row[0] = i == 0 ? dot(w, d2[0]) - tt : -cross_term;
            row[1] = i == 0 ? cross_term : dot(w, d2[1]) + tt;
        }
    }
    if (std::fabs(residuals[0]) <= 1e-9 && std::fabs(residuals[1]) <= 1e-9) {
        residuals[0] = residuals[1] = 0.0;
        return 1;
    }
    return 0;
}

} // extern "C"
