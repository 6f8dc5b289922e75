// Points carried along rays onto surfaces, the corners of sub-boxes of a surface's uv box, and
// the bilinear map between the uv of two surfaces of similar shape.
#include <topology/srf_ray_projection.h>

#include <geometry/bilinear_uv_map.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <intersect/ray_srf_hits.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/srf_domain.h>
#include <topology/srf_periodic.h>
#include <topology/uv_envelope.h>

#include <cmath>

namespace {

// Hits of one line with the surface, at most.
constexpr int RPROJ_MAX_HITS = 10;
// Normal against direction products count as zero within this.
constexpr double RPROJ_DOT_ZERO = 1e-9;
// Margins of the surface's box adjustment for the search.
constexpr double RPROJ_BOX_MARGIN = 0.05;

constexpr int32_t FIX_RPROJ_CONE_NAPPE = 811;
constexpr int32_t FIX_RPROJ_NEW = 364;
constexpr int32_t FIX_RPROJ_BOX_ADJUST = 2676;
constexpr int32_t FIX_RPROJ_SAVED_ENVLP_SIDE = 2799;

bool rproj_finite3(const double* p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

void rproj_copy_envlp(const double from[2][2], double to[2][2]) {
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            to[i][j] = from[i][j];
}

// 1 when uv of the searched surface lies in the domain surface.
bool rproj_in_domain(const double uv[2], geom_record* dom, int no_dom_test) {
    if (!dom)
        return true;
    const double eps = get_new_part_eps();
    if (!no_dom_test && dom->frst_cntr_ptr)
        return uv_in_outer_cntrs(uv, dom, eps) != 0;
    return pnt_in_on_outside_envlp(uv, dom, eps) != 0;
}

// The dot product of the surface normal at uv with the unit direction (0 when the normal cannot
// be evaluated).
double rproj_normal_dot(const geom_record* srf, const double uv[2], const double dir[3]) {
    double p[3], n[3];
    if (eval_srf(srf, uv, p, nullptr, nullptr, n) != K_OK)
        return 0.0;
    double un[3];
    if (normalize_vector(n, un) != 0)
        return 0.0;
    return dot(un, dir);
}

} // namespace

extern "C" {

int project_pnt_along_ray_new(const double pnt[3], geom_record* srf, const double ray[2][3],
                              double uv[2], geom_record* dom, int no_dom_test, int sign, int mode) {
    if (!pnt || !srf || !ray || !uv) {
        dbg_err_crash("project_pnt_along_ray_new", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (!rproj_finite3(pnt) || !rproj_finite3(ray[0]) || !rproj_finite3(ray[1])) {
        dbg_err_crash("project_pnt_along_ray_new", "values that are not finite");
        return K_INVALID_INPUT;
    }
    const double dl = vector_length(ray[1]);
    if (!(dl > 0.0)) {
        dbg_err_crash("project_pnt_along_ray_new", "ray direction of zero length");
        return K_INVALID_INPUT;
    }
    const bool up_to = mode == RAY_PROJ_MODE_UP_TO;
    const double eps = get_new_part_eps();

    double saved[2][2];
    rproj_copy_envlp(srf->envlp, saved);
    double box[4];
    widen_envlp_for_ray(srf, box);
    if (cur_fix_is_on(FIX_RPROJ_BOX_ADJUST)) {
        const tal_func fn = tal_call(ADJUST_UV_BOX_W_SRF_NAME);
        if (fn != tal_call_get_default())
            reinterpret_cast<int (*)(geom_record*, double*, double, double)>(fn)(
                srf, box, RPROJ_BOX_MARGIN, RPROJ_BOX_MARGIN);
    }
    srf->envlp[0][0] = box[0];
    srf->envlp[0][1] = box[1];
    srf->envlp[1][0] = box[2];
    srf->envlp[1][1] = box[3];

    // The foot of the point on the ray's line; the search line runs from there.
    double dir[3], w[3], line[2][3];
    scvec(1.0 / dl, ray[1], dir);
    vsub3(pnt, ray[0], w);
    const double s = dot(w, dir);
    for (int j = 0; j < 3; ++j) {
        line[0][j] = ray[0][j] + s * dir[j];
        line[1][j] = dir[j];
    }
    double huv[RPROJ_MAX_HITS][2], hp[RPROJ_MAX_HITS][3];
    const int n = ray_x_srf_by_type(srf, line, RPROJ_MAX_HITS, 0, huv, hp);
    double widened[2][2];
    rproj_copy_envlp(srf->envlp, widened);
    rproj_copy_envlp(saved, srf->envlp);

    double t[RPROJ_MAX_HITS];
    for (int i = 0; i < n; ++i) {
        double d[3];
        vsub3(hp[i], line[0], d);
        t[i] = dot(d, dir);
    }

    int chosen = -1;
    // Two hits on the two nappes of a cone: the side of the surface's box picks the nappe.
    if (n == 2 && srf->geom_type == CONE && cur_fix_is_on(FIX_RPROJ_CONE_NAPPE) &&
        huv[0][1] * huv[1][1] < 0.0) {
        const double(*side_box)[2] = cur_fix_is_on(FIX_RPROJ_SAVED_ENVLP_SIDE) ? saved : widened;
        const double side = side_box[0][1] + side_box[1][1];
        if (side != 0.0)
            chosen = (huv[0][1] > 0.0) == (side > 0.0) ? 0 : 1;
    }
    // Two hits and a direction sign: the normal that agrees with the sign decides.
    if (chosen < 0 && n == 2 && sign != 0 && !up_to) {
        const double d1 = rproj_normal_dot(srf, huv[0], dir);
        const double d2 = rproj_normal_dot(srf, huv[1], dir);
        const bool z1 = std::fabs(d1) <= RPROJ_DOT_ZERO, z2 = std::fabs(d2) <= RPROJ_DOT_ZERO;
        if (d1 * d2 < -RPROJ_DOT_ZERO || (z2 && !z1))
            chosen = d1 * sign > RPROJ_DOT_ZERO ? 0 : 1;
        else if (z1 && !z2)
            chosen = d2 * sign > RPROJ_DOT_ZERO ? 1 : 0;
    }
    if (chosen < 0) {
        const double big = up_to ? 2.0 * get_part_size() : HUGE_VAL;
        double best = big, fall_best = big;
        int fallback = -1;
        for (int i = 0; i < n; ++i) {
            const double at = std::fabs(t[i]);
            if (up_to) {
                if (sign != 0 && rproj_normal_dot(srf, huv[i], dir) * sign < -RPROJ_DOT_ZERO)
                    continue;
            } else if (srf->geom_type != PLANE && !no_dom_test && t[i] < -eps) {
                continue;
            }
            if (!(at < best) && !(at < fall_best))
                continue;
            if (rproj_in_domain(huv[i], dom, no_dom_test)) {
                if (at < best) {
                    best = at;
                    chosen = i;
                }
            } else if (at < fall_best) {
                fall_best = at;
                fallback = i;
            }
        }
        if (chosen < 0)
            chosen = fallback;
    }
    if (chosen < 0)
        return RAY_PROJ_NO_HIT;
    uv[0] = huv[chosen][0];
    uv[1] = huv[chosen][1];
    return K_OK;
}

int project_pnt_along_ray(const double pnt[3], geom_record* srf, const double ray[2][3],
                          double uv[2], geom_record* dom, int mode) {
    if (cur_fix_is_on(FIX_RPROJ_NEW))
        return project_pnt_along_ray_new(pnt, srf, ray, uv, dom, 0, 0, mode);
    return line_hits_srf_param(pnt, srf, ray, uv);
}

int uv_box_corners(double corners[8], geom_record* srf, double x, double a, double b, double c,
                   int from_cntrs) {
    if (!corners || !srf) {
        dbg_err_crash("uv_box_corners", "NULL pointer");
        return K_INVALID_INPUT;
    }
    double saved[2][2];
    rproj_copy_envlp(srf->envlp, saved);
    const bool reversed = srf->boundary_type == K_REVERSED;
    if (reversed)
        recalc_srf_envlp(srf);
    const double umin = srf->envlp[0][0], vmin = srf->envlp[0][1];
    const double umax = srf->envlp[1][0], vmax = srf->envlp[1][1];
    if (reversed)
        rproj_copy_envlp(saved, srf->envlp);
    const double u1 = (1.0 - x) * umax + x * umin, v1 = (1.0 - a) * vmax + a * vmin;
    const double u2 = b * umax + (1.0 - b) * umin, v2 = c * vmax + (1.0 - c) * vmin;
    const double plain[8] = {u1, v1, u2, v2, u1, v2, u2, v1};
    for (int i = 0; i < 8; ++i)
        corners[i] = plain[i];
    if (!from_cntrs)
        return K_OK;
    const double box[4] = {std::fmin(u1, u2), std::fmin(v1, v2), std::fmax(u1, u2),
                           std::fmax(v1, v2)};
    bilin_corner cs[4];
    const int st = box_corners_from_cntrs(box, cs, srf);
    if (st != K_OK)
        return st;
    // Corner records are indexed i + 2 j (i: 0 at umin; j: 0 at vmin); corners 1 to 4 sit at
    // (low, low), (high, high), (low, high) and (high, low) of the box.
    const int order[4] = {0, 3, 2, 1};
    for (int k = 0; k < 4; ++k) {
        corners[2 * k] = cs[order[k]].uv[0];
        corners[2 * k + 1] = cs[order[k]].uv[1];
    }
    return K_OK;
}

} // extern "C"
