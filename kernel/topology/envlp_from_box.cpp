// Setting a surface's uv box from the box a modelling step wants covered, the singular-line
// params that place a periodic range, and the corners of a bilinear map from a surface's contours.
#include <topology/brep_model.h>
#include <topology/srf_domain.h>
#include <topology/srf_periodic.h>
#include <topology/srf_sing_lines.h>

#include <geometry/bilinear_uv_map.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_type_tests.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>

#include <algorithm>
#include <cmath>

namespace {

// Compatibility fix: a periodic range is placed against the singular lines fixing its
// coordinate, instead of starting at the box's low end.
constexpr int32_t FIX_PERIOD_AT_SING_LINES = 1615;
// A direction that can be extended freely grows by this many box widths on each side.
constexpr double ENVLP_BOX_WIDENING = 10.0;
// A lone singular line above this fraction of the box's middle ends the period instead of
// starting it (the factor keeps a line at the middle itself on the starting side).
constexpr double ENVLP_MIDDLE_FACTOR = 0.500000001;

bool curve_param_in_u(int32_t type) {
    return type == RULED_SRF || type == TAB_CYL;
}

void full_knot_ranges(geom_record* srf) {
    const prim_splsrf& s = srf->srf_prim_ptr->splsrf;
    double* const params[2] = {s.u_params, s.v_params};
    for (int c = 0; c < 2; ++c) {
        const int32_t n = xar_count(&params[c]);
        if (n > 0) {
            srf->envlp[0][c] = params[c][0];
            srf->envlp[1][c] = params[c][n - 1];
        }
    }
}

// The range of a direction that is not periodic.
void open_range(const geom_record* srf, const srf_sing_lines& lines, int c, double lo, double hi,
                double out[2]) {
    const double w = hi - lo;
    double nlo = lo, nhi = hi;
    if (curve_param_in_u(srf->geom_type) && c == 0) {
        nlo = std::min(lo, 0.0);
        nhi = std::max(hi, 1.0);
    } else if (is_analytic_or_linear_ruled(srf) || curve_param_in_u(srf->geom_type)) {
        nlo = lo - ENVLP_BOX_WIDENING * w;
        nhi = hi + ENVLP_BOX_WIDENING * w;
    }
    // A singular line beyond the box ends the widening on its side: the surface folds there.
    for (int k = 0; k < lines.count && k < SRF_SING_LINES_MAX; ++k) {
        if (lines.dir[k] != 1 - c)
            continue;
        const double p = lines.param[k];
        if (p > lo && p < nhi)
            nhi = p;
        else if (p > nlo && p < hi)
            nlo = p;
    }
    out[0] = nlo;
    out[1] = nhi;
}

// The range of a periodic direction: one period.
void periodic_range(const srf_sing_lines& lines, int c, double lo, double hi, double period,
                    double out[2]) {
    out[0] = lo;
    out[1] = lo + period;
    if (!cur_fix_is_on(FIX_PERIOD_AT_SING_LINES))
        return;
    double q[2];
    const int n = sing_params_of_dir(&lines, c, q);
    const double mid = 0.5 * (lo + hi);
    for (int k = 0; k < n; ++k)
        adjust_mod_period(mid, &q[k], period);
    if (n == 2) {
        out[0] = std::min(q[0], q[1]);
        out[1] = std::max(q[0], q[1]);
    } else if (n == 1) {
        if (q[0] > ENVLP_MIDDLE_FACTOR * (lo + hi)) {
            out[0] = q[0] - period;
            out[1] = q[0];
        } else {
            out[0] = q[0];
            out[1] = q[0] + period;
        }
    }
}

} // namespace

int sing_params_of_dir(const srf_sing_lines* lines, int c, double values[2]) {
    if (lines == nullptr || values == nullptr)
        return 0;
    int n = 0;
    for (int k = 0; k < lines->count && k < SRF_SING_LINES_MAX && n < 2; ++k)
        if (lines->dir[k] == 1 - c)
            values[n++] = lines->param[k];
    return n;
}

int set_envlp_from_box(geom_record* srf, const double box[2][2]) {
    if (srf == nullptr || box == nullptr ||
        (srf->srf_prim_ptr == nullptr && srf_prim_size(srf->geom_type) != 0)) {
        dbg_err_crash("set_envlp_from_box", "NULL pointer");
        return K_INVALID_INPUT;
    }
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 2; ++c)
            if (!std::isfinite(box[i][c])) {
                dbg_err_crash("set_envlp_from_box", "box is not finite");
                return K_INVALID_INPUT;
            }
    srf_sing_lines lines{};
    if (srf->geom_type != SPLSRF)
        calc_sing_bound(srf, nullptr, &lines);
    return set_envlp_from_box_lines(srf, box, &lines);
}

int set_envlp_from_box_lines(geom_record* srf, const double box[2][2], const srf_sing_lines* sing) {
    if (srf == nullptr || box == nullptr || sing == nullptr ||
        (srf->srf_prim_ptr == nullptr && srf_prim_size(srf->geom_type) != 0)) {
        dbg_err_crash("set_envlp_from_box_lines", "NULL pointer");
        return K_INVALID_INPUT;
    }
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 2; ++c)
            if (!std::isfinite(box[i][c])) {
                dbg_err_crash("set_envlp_from_box_lines", "box is not finite");
                return K_INVALID_INPUT;
            }
    if (srf->geom_type == SPLSRF && srf->srf_prim_ptr != nullptr) {
        full_knot_ranges(srf);
        return K_OK;
    }
    const srf_sing_lines& lines = *sing;
    int32_t flags[2];
    double periods[2];
    periodic_srf(srf, flags, periods);
    double ranges[2][2];
    for (int c = 0; c < 2; ++c) {
        const double lo = box[0][c], hi = box[1][c];
        if (flags[c] && periods[c] > 0)
            periodic_range(lines, c, lo, hi, periods[c], ranges[c]);
        else
            open_range(srf, lines, c, lo, hi, ranges[c]);
    }
    for (int c = 0; c < 2; ++c) {
        srf->envlp[0][c] = ranges[c][0];
        srf->envlp[1][c] = ranges[c][1];
    }
    return K_OK;
}

int box_corners_from_cntrs(const double box[4], bilin_corner corners[4], const geom_record* srf) {
    if (box == nullptr || corners == nullptr || srf == nullptr) {
        dbg_err_crash("box_corners_from_cntrs", "NULL pointer");
        return K_INVALID_INPUT;
    }
    const double centre[2] = {0.5 * (box[0] + box[2]), 0.5 * (box[1] + box[3])};
    for (int i = 0; i < 4; ++i) {
        corners[i].uv[0] = centre[0];
        corners[i].uv[1] = centre[1];
    }
    for (const contour_record* c = srf->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        // The count bounds the walk on a ring that cycles without coming back to its start.
        const int n = cntr_edge_count(c, srf);
        const edge_record* e = c->frst_cntr_crv_hdr_ptr;
        for (int k = 0; k < n && e != nullptr; ++k) {
            bilinear_corners_from_edge(box, srf, e, corners);
            e = ring_next_edge(e, srf);
        }
    }
    return K_OK;
}
