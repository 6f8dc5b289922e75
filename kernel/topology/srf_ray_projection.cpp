// Points carried along rays onto surfaces, the corners of sub-boxes of a surface's uv box, and
// the bilinear map between the uv of two surfaces of similar shape.
#include <topology/srf_ray_projection.h>
#include <topology/uv_box_margins.h>

#include <geometry/bilinear_uv_map.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <intersect/ray_srf_hits.h>
#include <kernel/status.h>
#include <qb/linalg.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/srf_domain.h>
#include <topology/srf_periodic.h>
#include <topology/srf_projection.h>
#include <topology/srf_sing_lines.h>
#include <topology/uv_envelope.h>

#include <cmath>
#include <initializer_list>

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
        // The box widening takes its box as (umin, umax, vmin, vmax).
        double ranges[4] = {box[0], box[2], box[1], box[3]};
        if (adjust_uv_box_w_srf(srf, ranges, RPROJ_BOX_MARGIN, RPROJ_BOX_MARGIN) == K_OK) {
            box[0] = ranges[0];
            box[2] = ranges[1];
            box[1] = ranges[2];
            box[3] = ranges[3];
        }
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

namespace {

constexpr int32_t FIX_UVMAP_TIGHT_SOLVE = 3812;
constexpr int32_t FIX_UVMAP_ALL_FRACTIONS = 3205;
constexpr int32_t FIX_UVMAP_NO_HIT_GOES_ON = 3108;
constexpr int32_t FIX_UVMAP_MID_GUESS = 634;
constexpr int32_t FIX_UVMAP_RAY_NEW = 1231;
constexpr int32_t FIX_UVMAP_PREV_GUESS = 1873;
constexpr int32_t FIX_UVMAP_CYL_OFFSET = 2439;
constexpr int32_t FIX_UVMAP_SAME_SENSE = 3502;
constexpr int32_t FIX_UVMAP_RAY_RETRY = 3524;
constexpr int32_t FIX_UVMAP_SIDE_CHECK = 1333;
constexpr int32_t FIX_UVMAP_BOX_FROM_MID = 2800;
constexpr int32_t FIX_UVMAP_CNTR_NO_OPEN = 3748;
constexpr int32_t FIX_UVMAP_OPEN_V = 3954;
constexpr int32_t FIX_UVMAP_SCALED_ROWS = 2106;
constexpr int32_t FIX_UVMAP_NO_GROW_W_RAY = 1902;
constexpr int32_t FIX_UVMAP_UPPER_HALF = 3955;

// Fractions of the box sides near a singular line, and after a failed solve.
constexpr double UVMAP_SING_FRACTION = 0.9;
constexpr double UVMAP_RETRY_FRACTION = 0.8;
// A mapped corner this many singular-line tolerances from a line of the old surface.
constexpr double UVMAP_SING_NEAR = 5.0;
// Share of the way to (and from) the middle a corner is moved when its ray misses.
constexpr double UVMAP_RAY_NUDGE = 0.05;
// Points either side of the middle from which wrong-side corners are carried again.
constexpr double UVMAP_SIDE_SHARE = 0.35;

struct uvmap_ctx {
    geom_record* nsrf;
    geom_record* osrf;
    const double (*ray)[3];
    int option;
    bool traced; // the middle point was carried along the normal
    double mid_xyz[3];
    double mid_uv[2]; // the middle's uv on the old surface
    bool have_mid;
    int32_t per[2];
    double period[2];
};

// The uv of the nearest hit (to p) of the line through p along dir with the surface whose normal
// agrees with dir by at least 1e-9. false when none.
bool uvmap_facing_hit(geom_record* srf, const double p[3], const double dir[3], double uv[2]) {
    double line[2][3];
    for (int j = 0; j < 3; ++j) {
        line[0][j] = p[j];
        line[1][j] = dir[j];
    }
    double huv[RPROJ_MAX_HITS][2], hp[RPROJ_MAX_HITS][3];
    const int n = ray_x_srf_by_type(srf, line, RPROJ_MAX_HITS, 0, huv, hp);
    double udir[3];
    if (n <= 0 || normalize_vector(dir, udir) != 0)
        return false;
    int best = -1;
    double best_d = 0.0;
    for (int i = 0; i < n; ++i) {
        if (rproj_normal_dot(srf, huv[i], udir) < RPROJ_DOT_ZERO)
            continue;
        double d[3];
        vsub3(hp[i], p, d);
        const double len = vector_length(d);
        if (best < 0 || len < best_d) {
            best = i;
            best_d = len;
        }
    }
    if (best < 0)
        return false;
    uv[0] = huv[best][0];
    uv[1] = huv[best][1];
    return true;
}

// The old surface's uv of the new surface's point k along the given ray direction.
int uvmap_along_ray(const uvmap_ctx& c, const double k[3], double uv[2]) {
    double r[2][3];
    for (int j = 0; j < 3; ++j) {
        r[0][j] = k[j];
        r[1][j] = c.ray[1][j];
    }
    if (cur_fix_is_on(FIX_RPROJ_NEW))
        return project_pnt_along_ray_new(k, c.osrf, r, uv, nullptr, 0, 0, c.option);
    return line_hits_srf_param(k, c.osrf, r, uv);
}

// Whether the previous carried point is a good start for the next one: both surfaces of one
// type, for cylinders lying within each other's radius, and (fix 3502) the normals at the
// middle parallel to the offset between the surfaces with the same sense.
bool uvmap_prev_guess_ok(const uvmap_ctx& c) {
    if (!cur_fix_is_on(FIX_UVMAP_PREV_GUESS) || c.nsrf->geom_type != c.osrf->geom_type)
        return false;
    if (c.nsrf->geom_type == CYLINDER && cur_fix_is_on(FIX_UVMAP_CYL_OFFSET)) {
        const prim_cylinder& a = c.nsrf->srf_prim_ptr->cylinder;
        const prim_cylinder& b = c.osrf->srf_prim_ptr->cylinder;
        double off[3], axis[3] = {a.local_sys[0][2], a.local_sys[1][2], a.local_sys[2][2]};
        for (int j = 0; j < 3; ++j)
            off[j] = b.local_sys[3][j] - a.local_sys[3][j];
        const double along = dot(off, axis);
        for (int j = 0; j < 3; ++j)
            off[j] -= along * axis[j];
        if (!(vector_length(off) < std::fabs(a.radius)))
            return false;
    }
    if (cur_fix_is_on(FIX_UVMAP_SAME_SENSE) && c.have_mid) {
        double pn[3], nn[3], po[3], no[3];
        const double nmid[2] = {0.5 * (c.nsrf->envlp[0][0] + c.nsrf->envlp[1][0]),
                                0.5 * (c.nsrf->envlp[0][1] + c.nsrf->envlp[1][1])};
        if (eval_srf(c.nsrf, nmid, pn, nullptr, nullptr, nn) != K_OK ||
            eval_srf(c.osrf, c.mid_uv, po, nullptr, nullptr, no) != K_OK)
            return false;
        double off[3], uo[3], un[3], uo2[3];
        vsub3(po, pn, off);
        if (normalize_vector(off, uo) != 0)
            return dot(nn, no) > 0.0; // the surfaces meet at the middle
        if (normalize_vector(nn, un) != 0 || normalize_vector(no, uo2) != 0)
            return false;
        const double a = dot(un, uo), b = dot(uo2, uo);
        if (std::fabs(std::fabs(a) - 1.0) > 1e-6 || std::fabs(std::fabs(b) - 1.0) > 1e-6 ||
            a * b < 0.0)
            return false;
    }
    return true;
}

// Carries the new surface's uv point nuv to the old surface: uv out. prev (or null) is the
// previous carried point.
int uvmap_carry(const uvmap_ctx& c, const double nuv[2], const double* prev, double uv[2]) {
    double k[3], n[3];
    if (eval_srf(c.nsrf, nuv, k, nullptr, nullptr, n) != K_OK)
        return K_FAILED;
    if (!c.ray) {
        double hit[2];
        const double* guess = nullptr;
        if (c.traced) {
            if (uvmap_facing_hit(c.osrf, k, n, hit))
                guess = hit;
        } else if (prev && uvmap_prev_guess_ok(c)) {
            guess = prev;
        }
        return project_pnt_on_srf(k, c.osrf, guess, uv);
    }
    int st = uvmap_along_ray(c, k, uv);
    if (st == RAY_PROJ_NO_HIT && cur_fix_is_on(FIX_UVMAP_RAY_RETRY)) {
        for (double share : {UVMAP_RAY_NUDGE, -UVMAP_RAY_NUDGE}) {
            double q[3];
            for (int j = 0; j < 3; ++j)
                q[j] = k[j] + share * (c.mid_xyz[j] - k[j]);
            st = uvmap_along_ray(c, q, uv);
            if (st != RAY_PROJ_NO_HIT)
                break;
        }
    }
    return st;
}

// The sign of the agreement of the two surfaces' normals at nuv and its carried uv (0 when a
// normal cannot be evaluated or they are perpendicular).
int uvmap_side(const uvmap_ctx& c, const double nuv[2], const double ouv[2]) {
    double p[3], nn[3], no[3];
    if (eval_srf(c.nsrf, nuv, p, nullptr, nullptr, nn) != K_OK ||
        eval_srf(c.osrf, ouv, p, nullptr, nullptr, no) != K_OK)
        return 0;
    const double d = dot(nn, no);
    return d > 0.0 ? 1 : (d < 0.0 ? -1 : 0);
}

// The bilinear fit through the four corners (new uv -> old uv). 0 when solved.
int uvmap_fit(const double nc[8], const double oc[8], double tol, double map[8]) {
    const bool scaled = cur_fix_is_on(FIX_UVMAP_SCALED_ROWS);
    double mu = 0.0, mv = 0.0;
    if (scaled) {
        for (int k = 0; k < 4; ++k) {
            mu += 0.25 * nc[2 * k];
            mv += 0.25 * nc[2 * k + 1];
        }
    }
    double a[16], b[8];
    for (int k = 0; k < 4; ++k) {
        const double du = nc[2 * k] - mu, dv = nc[2 * k + 1] - mv;
        double row[4] = {du, dv, du * dv, 1.0};
        double rhs[2] = {oc[2 * k], oc[2 * k + 1]};
        if (scaled) {
            double big = 0.0;
            for (double x : row)
                big = std::fmax(big, std::fabs(x));
            if (big < 1e-9)
                return UV_MAP_NOT_SOLVED;
            for (double& x : row)
                x /= big;
            rhs[0] /= big;
            rhs[1] /= big;
        }
        for (int j = 0; j < 4; ++j)
            a[4 * k + j] = row[j];
        b[2 * k] = rhs[0];
        b[2 * k + 1] = rhs[1];
    }
    if (solvelin_tol_m(4, 2, a, b, tol) != 0)
        return UV_MAP_NOT_SOLVED;
    for (int i = 0; i < 2; ++i) {
        const double c0 = b[0 + i], c1 = b[2 + i], c2 = b[4 + i], c3 = b[6 + i];
        double* m = map + 4 * i;
        m[0] = c0 - c2 * mv;
        m[1] = c1 - c2 * mu;
        m[2] = c2;
        m[3] = c3 - c0 * mu - c1 * mv + c2 * mu * mv;
    }
    return K_OK;
}

} // namespace

extern "C" {

int transf_srf_uv_midpar_n_ray(geom_record* nsrf, geom_record* osrf, double map[8],
                               const double* guess, int trace, const double (*ray)[3],
                               geom_record* third, int option) {
    (void)third;
    if (!nsrf || !osrf || !map) {
        dbg_err_crash("transf_srf_uv_midpar_n_ray", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (ray &&
        (!rproj_finite3(ray[0]) || !rproj_finite3(ray[1]) || !(vector_length(ray[1]) > 0.0))) {
        dbg_err_crash("transf_srf_uv_midpar_n_ray", "ray direction of zero length");
        return K_INVALID_INPUT;
    }
    double tol = cur_fix_is_on(FIX_UVMAP_TIGHT_SOLVE) ? 1e-13 : 1e-9;
    uvmap_ctx c = {};
    c.nsrf = nsrf;
    c.osrf = osrf;
    c.ray = ray;
    c.option = option;
    periodic_srf(osrf, c.per, c.period);
    const bool periodic = c.per[0] || c.per[1];
    const double nmid[2] = {0.5 * (nsrf->envlp[0][0] + nsrf->envlp[1][0]),
                            0.5 * (nsrf->envlp[0][1] + nsrf->envlp[1][1])};
    double mid_n[3];
    if (eval_srf(nsrf, nmid, c.mid_xyz, nullptr, nullptr, mid_n) != K_OK)
        return K_FAILED;
    const double omid[2] = {0.5 * (osrf->envlp[0][0] + osrf->envlp[1][0]),
                            0.5 * (osrf->envlp[0][1] + osrf->envlp[1][1])};

    // The middle point's uv on the old surface, where that surface is periodic.
    if (periodic) {
        if (guess) {
            c.mid_uv[0] = guess[0];
            c.mid_uv[1] = guess[1];
        } else {
            double hit[2];
            const double* start = nullptr;
            if (trace) {
                c.traced = true;
                if (uvmap_facing_hit(osrf, c.mid_xyz, mid_n, hit)) {
                    start = hit;
                } else {
                    double line[2][3];
                    for (int j = 0; j < 3; ++j) {
                        line[0][j] = c.mid_xyz[j];
                        line[1][j] = mid_n[j];
                    }
                    const int any = ray_x_srf_by_type(osrf, line, 1, 0, nullptr, nullptr);
                    if (any > 0 || !cur_fix_is_on(FIX_UVMAP_NO_HIT_GOES_ON))
                        return UV_MAP_NO_MID_HIT;
                }
            }
            if (!start && cur_fix_is_on(FIX_UVMAP_MID_GUESS))
                start = omid;
            int st;
            if (ray) {
                double r[2][3];
                for (int j = 0; j < 3; ++j) {
                    r[0][j] = c.mid_xyz[j];
                    r[1][j] = ray[1][j];
                }
                st = cur_fix_is_on(FIX_UVMAP_RAY_NEW)
                         ? project_pnt_along_ray_new(c.mid_xyz, osrf, r, c.mid_uv, nullptr, 0, 0,
                                                     option)
                         : project_pnt_along_ray(c.mid_xyz, osrf, r, c.mid_uv, nullptr, option);
            } else {
                st = project_pnt_on_srf(c.mid_xyz, osrf, start, c.mid_uv);
            }
            if (st != K_OK)
                return st;
        }
        c.have_mid = true;
    }

    // Sides of the new surface's box on a singular line are pulled in.
    double frac[4] = {1.0, 1.0, 1.0, 1.0}; // x (umin side), a (vmin), b (umax), c (vmax)
    const double nbox[4] = {nsrf->envlp[0][0], nsrf->envlp[0][1], nsrf->envlp[1][0],
                            nsrf->envlp[1][1]};
    srf_sing_lines nl = {}, ol = {};
    const int nn = calc_sing_bound(nsrf, nbox, &nl);
    const double obox[4] = {osrf->envlp[0][0], osrf->envlp[0][1], osrf->envlp[1][0],
                            osrf->envlp[1][1]};
    const int on = calc_sing_bound(osrf, obox, &ol);
    for (int i = 0; i < nn; ++i) {
        const int fixed = 1 - nl.dir[i];
        if (fixed != 0 && fixed != 1)
            continue;
        if (std::fabs(nl.param[i] - nbox[fixed]) <= nl.tol[i])
            frac[fixed] = UVMAP_SING_FRACTION;
        if (std::fabs(nl.param[i] - nbox[fixed + 2]) <= nl.tol[i])
            frac[fixed + 2] = UVMAP_SING_FRACTION;
    }
    if (nn == 0 && on > 0 && cur_fix_is_on(FIX_UVMAP_ALL_FRACTIONS))
        for (double& f : frac)
            f = UVMAP_SING_FRACTION;
    const int from_cntrs = ray && !(nsrf->geom_type == PLANE && osrf->geom_type == PLANE);

    for (int attempt = 0; attempt < 2; ++attempt) {
        double nc[8], oc[8];
        int st = uv_box_corners(nc, nsrf, frac[0], frac[1], frac[2], frac[3], from_cntrs);
        if (st != K_OK)
            return st;
        bool used[SRF_SING_LINES_MAX] = {};
        for (int k = 0; k < 4; ++k) {
            for (;;) {
                st = uvmap_carry(c, nc + 2 * k, k > 0 ? oc + 2 * (k - 1) : nullptr, oc + 2 * k);
                if (st != K_OK)
                    return st;
                int near_line = -1;
                for (int i = 0; i < on && near_line < 0; ++i) {
                    const int fixed = 1 - ol.dir[i];
                    if (!used[i] && (fixed == 0 || fixed == 1) &&
                        std::fabs(oc[2 * k + fixed] - ol.param[i]) < UVMAP_SING_NEAR * ol.tol[i])
                        near_line = i;
                }
                if (near_line < 0)
                    break;
                used[near_line] = true;
                for (double& f : frac)
                    f *= UVMAP_SING_FRACTION;
                st = uv_box_corners(nc, nsrf, frac[0], frac[1], frac[2], frac[3], from_cntrs);
                if (st != K_OK)
                    return st;
            }
            if (c.have_mid)
                for (int j = 0; j < 2; ++j)
                    if (c.per[j])
                        adjust_mod_period(c.mid_uv[j], &oc[2 * k + j], c.period[j]);
        }

        // Corners whose normals disagree with the middle's are carried again along the new
        // surface's normal from points 0.35 of the box either side of the middle, towards the
        // corner; a second disagreement gives up.
        if (periodic && c.have_mid && cur_fix_is_on(FIX_UVMAP_SIDE_CHECK)) {
            const int want = uvmap_side(c, nmid, c.mid_uv);
            for (int k = 0; k < 4 && want != 0; ++k) {
                if (uvmap_side(c, nc + 2 * k, oc + 2 * k) == want)
                    continue;
                bool fixed = false;
                for (double share : {UVMAP_SIDE_SHARE, -UVMAP_SIDE_SHARE}) {
                    const double q[2] = {nmid[0] + share * (nc[2 * k] - nmid[0]) * 2.0,
                                         nmid[1] + share * (nc[2 * k + 1] - nmid[1]) * 2.0};
                    double qp[3], qn[3], uv[2];
                    if (eval_srf(nsrf, q, qp, nullptr, nullptr, qn) != K_OK)
                        continue;
                    if (!uvmap_facing_hit(osrf, qp, qn, uv))
                        continue;
                    if (project_pnt_on_srf(qp, osrf, uv, uv) != K_OK)
                        continue;
                    for (int j = 0; j < 2; ++j)
                        if (c.per[j])
                            adjust_mod_period(c.mid_uv[j], &uv[j], c.period[j]);
                    if (uvmap_side(c, q, uv) == want) {
                        nc[2 * k] = q[0];
                        nc[2 * k + 1] = q[1];
                        oc[2 * k] = uv[0];
                        oc[2 * k + 1] = uv[1];
                        fixed = true;
                        break;
                    }
                }
                if (!fixed)
                    return UV_MAP_WRONG_SIDE;
            }
        }

        // The old surface's box: the box of the carried points.
        double lo[2], hi[2];
        const double* first = c.have_mid && cur_fix_is_on(FIX_UVMAP_BOX_FROM_MID) ? c.mid_uv : oc;
        for (int j = 0; j < 2; ++j)
            lo[j] = hi[j] = first[j];
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 2; ++j) {
                lo[j] = std::fmin(lo[j], oc[2 * k + j]);
                hi[j] = std::fmax(hi[j], oc[2 * k + j]);
            }
        // A periodic direction whose carried points spread over more than half a period may
        // wrap: it is opened to the full period.
        for (int j = 0; j < 2; ++j) {
            if (!c.per[j] || (from_cntrs && cur_fix_is_on(FIX_UVMAP_CNTR_NO_OPEN)))
                continue;
            if (hi[j] - lo[j] > 0.5 * c.period[j]) {
                const double start = j == 1 && !cur_fix_is_on(FIX_UVMAP_OPEN_V) ? lo[0] : lo[j];
                lo[j] = start;
                hi[j] = start + c.period[j];
            }
        }
        osrf->envlp[0][0] = lo[0];
        osrf->envlp[0][1] = lo[1];
        osrf->envlp[1][0] = hi[0];
        osrf->envlp[1][1] = hi[1];

        if (!cur_fix_is_on(FIX_UVMAP_TIGHT_SOLVE))
            tol = 1e-7;
        st = uvmap_fit(nc, oc, tol, map);
        if (st == K_OK)
            break;
        if (attempt == 1)
            return UV_MAP_NOT_SOLVED;
        frac[1] = frac[3] = UVMAP_RETRY_FRACTION;
    }

    const bool fix1902 = cur_fix_is_on(FIX_UVMAP_NO_GROW_W_RAY);
    if (!(ray && fix1902))
        grow_envlp_by_bilinear(osrf, nsrf, map);
    if (periodic && fix1902 && c.have_mid) {
        for (int j = 0; j < 2; ++j) {
            if (!c.per[j])
                continue;
            const double ref = c.mid_uv[j];
            adjust_mod_period(ref, &osrf->envlp[0][j], c.period[j]);
            adjust_mod_period(cur_fix_is_on(FIX_UVMAP_UPPER_HALF) ? ref + 0.5 * c.period[j] : ref,
                              &osrf->envlp[1][j], c.period[j]);
        }
    }
    return K_OK;
}

int transf_srf_uv_midpar(geom_record* nsrf, geom_record* osrf, double map[8]) {
    return transf_srf_uv_midpar_n_ray(nsrf, osrf, map, nullptr, 0, nullptr, nullptr, 0);
}

} // extern "C"
