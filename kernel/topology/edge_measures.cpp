// Measures of edges.
#include <topology/edge_measures.h>

#include <geometry/edge_eval.h>
#include <qb/report.h>

#include <cmath>

extern "C" double edge_mid_deriv_length(const edge_record* edge) {
    if (edge == nullptr) {
        dbg_err_crash("edge_mid_deriv_length", "NULL pointer");
        return 0.0;
    }
    double d1[3] = {0.0, 0.0, 0.0};
    eval_xyz_edge(edge, 0.5, nullptr, d1, nullptr, nullptr);
    return std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
}
