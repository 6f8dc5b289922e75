// The same place of an edge on its other side.
#include <topology/edge_other_side.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <kernel/status.h>
#include <qb/vec.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/srf_periodic.h>
#include <topology/srf_projection.h>
#include <topology/srf_sing_find.h>

#include <cmath>

namespace {

constexpr int32_t FIX_OTHER_SIDE_SING =
    884; // a point on a singular line takes the edge's direction

} // namespace

int edge_uv_other_side(const edge_record* edge, double t, int side_a, const double uv[2],
                       double uv_out[2]) {
    if (!edge || !uv || !uv_out || (side_a != 0 && side_a != 1) || !std::isfinite(t) ||
        !std::isfinite(uv[0]) || !std::isfinite(uv[1]))
        return K_INVALID_INPUT;
    const geom_record* own = edge->crv_hdr_geom_ptr[side_a];
    if (own == nullptr)
        return K_INVALID_INPUT;
    const int b = 1 - side_a;
    double both[4];
    eval_uv_edge(edge, t, both, nullptr, nullptr);
    const double guess[2] = {both[2 * b], both[2 * b + 1]};
    uv_out[0] = guess[0];
    uv_out[1] = guess[1];
    const geom_record* other = edge->crv_hdr_geom_ptr[b];
    if (other == nullptr)
        return K_OK;
    double P[3];
    int st = eval_srf(own, uv, P, nullptr, nullptr, nullptr);
    if (st != K_OK)
        return st;
    if (cur_fix_is_on(FIX_OTHER_SIDE_SING)) {
        double param = 0.0;
        int index = 0;
        if (pnt_at_srf_sing(other, nullptr, P, get_model_eps(), &param, &index) == 1 &&
            (index == 0 || index == 1)) {
            double pnt[3], tan[3];
            st = eval_xyz_edge_on_geom(edge, own, t, pnt, nullptr, nullptr, tan);
            if (st != K_OK)
                return st;
            const int free = 1 - index;
            double scale = other->envlp[1][free] - other->envlp[0][free];
            if (scale < 1e-9)
                scale = 0.1;
            double out[2];
            out[index] = param;
            out[free] = guess[free];
            st = sing_line_param_for_dir(other, tan, index, param, scale, &out[free]);
            if (st != K_OK)
                return st;
            int32_t flags[2];
            double periods[2];
            periodic_srf(other, flags, periods);
            for (int k = 0; k < 2; ++k)
                if (flags[k] && periods[k] > 0.0)
                    adjust_mod_period(guess[k], &out[k], periods[k]);
            uv_out[0] = out[0];
            uv_out[1] = out[1];
            return K_OK;
        }
    }
    double out[2] = {guess[0], guess[1]};
    st = project_pnt_on_srf(P, other, guess, out);
    if (st != K_OK)
        return st;
    uv_out[0] = out[0];
    uv_out[1] = out[1];
    return K_OK;
}

int edge_uv_both_sides(const edge_record* edge, double t, const geom_record* srf,
                       const double uv[2], double out[4]) {
    if (!edge || !uv || !out)
        return K_INVALID_INPUT;
    const int a = edge->crv_hdr_geom_ptr[0] == srf ? 0 : 1;
    double other[2];
    const int st = edge_uv_other_side(edge, t, a, uv, other);
    if (st != K_OK)
        return st;
    out[2 * a] = uv[0];
    out[2 * a + 1] = uv[1];
    out[2 * (1 - a)] = other[0];
    out[2 * (1 - a) + 1] = other[1];
    return K_OK;
}
