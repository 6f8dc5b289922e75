// Building blocks of the marching equations of a surface pair.
#include <intersect/nint_march.h>

#include <intersect/nint_fcn.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/vec.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <cmath>
#include <cstring>

#include "nint_reach.h"

namespace {

// Fixes of the projection back onto the pair: 2327 keeps the master surface's parameters for
// proj_mode 1 and 2; 4437 accepts an input whose two points already coincide.
constexpr int32_t fix_proj_master = 2327;
constexpr int32_t fix_proj_keep_close = 4437;

int32_t g_march_mode = 0;

// Iteration stages at which scale factors and normal lengths are still recomputed every time.
constexpr int nmar_settle_iterations = 5;

bool nmar_recompute(int iteration, double resid, double half_acc, bool flagged) {
    return iteration < nmar_settle_iterations || half_acc < resid || flagged;
}

bool nmar_is_plane(const geom_record* s) {
    return s->geom_type == PLANE;
}
bool nmar_is_cylinder(const geom_record* s) {
    return s->geom_type == CYLINDER && s->srf_prim_ptr != nullptr;
}

void nmar_zero(double* v) {
    v[0] = v[1] = v[2] = 0.0;
}

} // namespace

extern "C" void nint_set_march_mode(int32_t word) {
    g_march_mode = word;
}

extern "C" int32_t nint_march_mode(void) {
    return g_march_mode;
}

extern "C" int nint_unit_derivs(double raw[4][3], double unit[4][3], double par_speed[4],
                                const geom_record* srf1, const geom_record* srf2, int iteration,
                                int zero_flag, double resid, double half_acc,
                                int32_t par_singular[4]) {
    if (raw == nullptr || unit == nullptr || par_speed == nullptr || srf1 == nullptr ||
        srf2 == nullptr || par_singular == nullptr)
        return K_INVALID_INPUT;
    const geom_record* srfs[2] = {srf1, srf2};
    for (int s = 0; s < 2; ++s) {
        const geom_record* g = srfs[s];
        const int k0 = 2 * s;
        if (nmar_is_plane(g)) {
            // A plane's derivatives are its unit axes.
            if (iteration == 0)
                par_speed[k0] = par_speed[k0 + 1] = 1.0;
            copy_vector(raw[k0], unit[k0]);
            copy_vector(raw[k0 + 1], unit[k0 + 1]);
            continue;
        }
        if (nmar_is_cylinder(g)) {
            // The angle's speed is the radius, the height's is 1.
            if (iteration == 0) {
                par_speed[k0 + 1] = 1.0;
                par_speed[k0] = std::fabs(g->srf_prim_ptr->cylinder.radius);
            }
            if (!(std::fabs(g->srf_prim_ptr->cylinder.radius) >= NINT_MIN_SPEED)) {
                par_singular[k0] = NINT_PAR_SING_BAND;
                if (zero_flag)
                    nmar_zero(raw[k0]);
                par_speed[k0] = NINT_MIN_SPEED;
            }
            scvec(1.0 / par_speed[k0], raw[k0], unit[k0]);
            copy_vector(raw[k0 + 1], unit[k0 + 1]);
            continue;
        }
        for (int k = k0; k < k0 + 2; ++k) {
            if (nmar_recompute(iteration, resid, half_acc, par_singular[k] != 0)) {
                const double len = vector_length(raw[k]);
                if (len > NINT_MAX_SPEED)
                    return NINT_SPEED_TOO_LONG;
                if (!(len >= NINT_MIN_SPEED)) {
                    par_singular[k] = NINT_PAR_SING_BAND;
                    if (zero_flag)
                        nmar_zero(raw[k]);
                    par_speed[k] = NINT_MIN_SPEED;
                } else {
                    par_speed[k] = len;
                }
            }
            scvec(1.0 / par_speed[k], raw[k], unit[k]);
        }
    }
    return 0;
}

extern "C" int nint_unit_normals(const geom_record* srf1, const geom_record* srf2, int iteration,
                                 int zero_flag, const double unit[4][3], double resid,
                                 double half_acc, const int32_t par_singular[4], double lengths[2],
                                 double normals[2][3]) {
    if (srf1 == nullptr || srf2 == nullptr || unit == nullptr || par_singular == nullptr ||
        lengths == nullptr || normals == nullptr)
        return K_INVALID_INPUT;
    const geom_record* srfs[2] = {srf1, srf2};
    for (int s = 0; s < 2; ++s) {
        const geom_record* g = srfs[s];
        const double* tu = unit[2 * s];
        const double* tv = unit[2 * s + 1];
        const double o = g->orient < 0 ? -1.0 : 1.0;
        const bool flagged = par_singular[2 * s] != 0 || par_singular[2 * s + 1] != 0;
        double n[3];
        cross(tu, tv, n);
        if (nmar_recompute(iteration, resid, half_acc, flagged)) {
            if (nmar_is_plane(g) || nmar_is_cylinder(g) ||
                (!flagged && std::fabs(dot(tu, tv)) < 1e-9)) {
                lengths[s] = 1.0;
            } else {
                lengths[s] = vector_length(n);
                if (!(lengths[s] >= NINT_MIN_SPEED))
                    lengths[s] = NINT_MIN_SPEED;
            }
        }
        if (!(lengths[s] >= NINT_MIN_SPEED))
            lengths[s] = NINT_MIN_SPEED;
        if (zero_flag && lengths[s] == NINT_MIN_SPEED && vector_length(n) < NINT_MIN_SPEED)
            nmar_zero(n);
        scvec(o / lengths[s], n, normals[s]);
    }
    return 0;
}

extern "C" int nint_mark_singular(const double raw[4][3], const nint_fcn* rec, int iteration,
                                  const double x[4], const double der2[2][3][3],
                                  const double par_speed[4], double part_eps,
                                  int32_t par_singular[4]) {
    if (raw == nullptr || rec == nullptr || x == nullptr || der2 == nullptr ||
        par_speed == nullptr || par_singular == nullptr)
        return K_INVALID_INPUT;
    for (int k = 0; k < 4; ++k) {
        const int s = k / 2, own = k % 2;
        if (rec->n_sing[s] <= 0)
            continue;
        if (par_singular[k] != 0 && iteration >= nmar_settle_iterations)
            continue;
        if (nint_param_degenerate(rec, s, own, x + 2 * s)) {
            par_singular[k] = NINT_PAR_SING_BAND;
            continue;
        }
        if (iteration != nmar_settle_iterations)
            continue;
        // Second-order test: the derivative is short against its turning along the other
        // parameter, and turns nearly along itself.
        const double* d = raw[k];
        const double* m = der2[s][1];
        const double e = dot(d, d);
        const double f = std::fabs(dot(d, m));
        const double other_speed = par_speed[2 * s + 1 - own];
        const double q = f / (e + 1e-9);
        if ((f + 1e-9) * part_eps > other_speed * e &&
            !(1e-8 * (e + 1e-9) < (e * dot(m, m) - f * f) * q * q))
            par_singular[k] = NINT_PAR_SECOND_ORDER;
    }
    return 0;
}

extern "C" int nint_flagged_in_range(const geom_record* srf1, const double x[4],
                                     const int32_t par_singular[4], const geom_record* srf2) {
    if (srf1 == nullptr || srf2 == nullptr || x == nullptr || par_singular == nullptr)
        return 1;
    const geom_record* srfs[2] = {srf1, srf2};
    for (int k = 0; k < 4; ++k) {
        if (par_singular[k] == 0)
            continue;
        const geom_record* g = srfs[k / 2];
        const double a = g->envlp[0][k % 2], b = g->envlp[1][k % 2];
        if (!(x[k] >= 3 * a - 2 * b && x[k] <= 3 * b - 2 * a))
            return 1;
    }
    return 0;
}

extern "C" int nint_coincidence_rows(const double p1[3], const double p2[3], const double t1[2][3],
                                     const double t2[2][3], const double der2_1[3][3],
                                     const double der2_2[3][3], const double speed1[2],
                                     const double speed2[2], double resid[3], double* jac,
                                     int32_t tangency[2], const double normal[3], double* second,
                                     double* resid_sum, double tol, int row_stride, int col1,
                                     int col2) {
    if (p1 == nullptr || p2 == nullptr || t1 == nullptr || t2 == nullptr || resid == nullptr ||
        jac == nullptr || row_stride < 4 || col1 < 0 || col1 + 1 >= row_stride || col2 < 0 ||
        col2 + 1 >= row_stride)
        return 0;
    double sum = 0.0;
    for (int c = 0; c < 3; ++c) {
        resid[c] = p1[c] - p2[c];
        sum += std::fabs(resid[c]);
        double* row = jac + c * row_stride;
        for (int j = 0; j < row_stride; ++j)
            row[j] = 0.0;
        row[col1] = t1[0][c];
        row[col1 + 1] = t1[1][c];
        row[col2] = -t2[0][c];
        row[col2 + 1] = -t2[1][c];
    }
    if (resid_sum != nullptr)
        *resid_sum = sum;
    if (tangency != nullptr && tangency[0] == NINT_TANGENTIAL && normal != nullptr) {
        tangency[1] = NINT_ROWS_ROTATED;
        // The frame (e1, e2, N): e1 along T1u, or T1v when T1u hardly has a length.
        double e[3][3];
        copy_vector(dot(t1[0], t1[0]) > 0.0001 ? t1[0] : t1[1], e[0]);
        cross(normal, e[0], e[1]);
        copy_vector(normal, e[2]);
        double rot_res[3], rot_rows[3][4];
        const int cols[4] = {col1, col1 + 1, col2, col2 + 1};
        for (int r = 0; r < 3; ++r) {
            rot_res[r] = dot(e[r], resid);
            for (int j = 0; j < 4; ++j)
                rot_rows[r][j] = e[r][0] * jac[cols[j]] + e[r][1] * jac[row_stride + cols[j]] +
                                 e[r][2] * jac[2 * row_stride + cols[j]];
        }
        for (int r = 0; r < 3; ++r) {
            resid[r] = rot_res[r];
            for (int j = 0; j < 4; ++j)
                jac[r * row_stride + cols[j]] = rot_rows[r][j];
        }
        if (second != nullptr && der2_1 != nullptr && der2_2 != nullptr && speed1 != nullptr &&
            speed2 != nullptr) {
            for (int i = 0; i < 16; ++i)
                second[i] = 0.0;
            // The blocks sit in the columns of each surface, in the 4 x 4 order (u1, v1, u2, v2).
            const double(*dd[2])[3] = {der2_1, der2_2};
            const double* sp[2] = {speed1, speed2};
            for (int s = 0; s < 2; ++s) {
                const double sign = s == 0 ? -0.5 : 0.5;
                const int b = 2 * s;
                // In scaled unknowns (s_u u, s_v v) the second derivatives are divided by the
                // products of the scale factors.
                const double uu = sign * dot(normal, dd[s][0]) / (sp[s][0] * sp[s][0]);
                const double uv = sign * dot(normal, dd[s][1]) / (sp[s][0] * sp[s][1]);
                const double vv = sign * dot(normal, dd[s][2]) / (sp[s][1] * sp[s][1]);
                second[b * 4 + b] = uu;
                second[b * 4 + b + 1] = uv;
                second[(b + 1) * 4 + b] = uv;
                second[(b + 1) * 4 + b + 1] = vv;
            }
        }
    }
    return tol > sum ? 1 : 0;
}

namespace {

// All of the first n components below a in absolute value.
bool nmar_small(const double* s, int n, double a) {
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(s[i]) < a))
            return false;
    return true;
}

// The mean 3D displacement of a step: (s_u1 T1u + s_v1 T1v + s_u2 T2u + s_v2 T2v) / 2.
void nmar_mean_move(const double* s, int col1, int col2, const double t1[2][3],
                    const double t2[2][3], double out[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = 0.5 * (s[col1] * t1[0][i] + s[col1 + 1] * t1[1][i] + s[col2] * t2[0][i] +
                        s[col2 + 1] * t2[1][i]);
}

} // namespace

extern "C" int nint_step_check(double* step, const double* prev, const double t1[2][3],
                               const double t2[2][3], const double speed1[2],
                               const double speed2[2], double resid, int n, int col1, int col2,
                               double tol, double part_eps, int status) {
    if (step == nullptr || t1 == nullptr || t2 == nullptr || speed1 == nullptr ||
        speed2 == nullptr || n < 4 || n > 32 || col1 < 0 || col1 + 1 >= n || col2 < 0 ||
        col2 + 1 >= n)
        return 0;
    const double a = tol;
    double s[32];
    std::memcpy(s, step, sizeof(double) * n);
    int conv = 0;
    if (prev == nullptr) {
        conv = nmar_small(s, n, a);
    } else {
        bool repeated = true;
        for (int i = 0; i < n; ++i)
            if (!(std::fabs(s[i] - prev[i]) <= a))
                repeated = false;
        if (repeated || status == 3) {
            for (int i = 0; i < n; ++i)
                s[i] = 0.5 * (s[i] + prev[i]);
            conv = nmar_small(s, n, a);
        } else {
            double m[3], q[3], z[3];
            nmar_mean_move(s, col1, col2, t1, t2, m);
            nmar_mean_move(prev, col1, col2, t1, t2, q);
            vsub3(m, q, z);
            double nn = dot(m, m), oo = dot(q, q);
            const double r = dot(z, z);
            bool s_small = nmar_small(s, n, a);
            const bool p_small = nmar_small(prev, n, a);
            conv = s_small;
            bool combined = false;
            const int32_t mode = nint_march_mode();
            if (part_eps > resid && (mode == 0 || (mode == 2 && status != 4))) {
                // Where the last two steps bracket the solution, take the point between them
                // that the two steps agree on.
                const int cols[4] = {col1, col1 + 1, col2, col2 + 1};
                double num = 0.0, den = 0.0;
                for (int j : cols) {
                    const double d = prev[j] - s[j];
                    num += d * prev[j];
                    den += d * d;
                }
                const double b = den > 0.0 ? num / den : 0.0;
                if (b > 0.3 && b < 0.7 && (0.5 - b) * (0.5 - b) * r < part_eps * part_eps) {
                    double w[3];
                    for (int i = 0; i < 3; ++i)
                        w[i] = m[i] + (1.0 - b) * z[i];
                    double l = 0.5, k = 0.5;
                    if (0.1 * dot(w, w) > r) {
                        l = b;
                        k = 1.0 - b;
                    }
                    for (int i = 0; i < n; ++i)
                        s[i] = l * s[i] + k * prev[i];
                    conv = nmar_small(s, n, a);
                    combined = true;
                }
            }
            if (!combined && nn > oo + 0.01 * a) {
                // The new step is longer than the last: retake the last one.
                std::memcpy(s, prev, sizeof(double) * n);
                s_small = p_small;
                conv = s_small;
                const double t = nn;
                nn = oo;
                oo = t;
            }
            if (r < 2.0 * nn) {
                for (int i = 0; i < n; ++i)
                    s[i] *= 0.65;
            } else if (!combined && r > 1.9 * (nn + oo) && oo < 1.1 * nn) {
                for (int i = 0; i < n; ++i)
                    s[i] *= 0.4;
            }
        }
    }
    s[col1] /= speed1[0];
    s[col1 + 1] /= speed1[1];
    s[col2] /= speed2[0];
    s[col2 + 1] /= speed2[1];
    std::memcpy(step, s, sizeof(double) * n);
    return conv;
}

extern "C" int nint_singular_correction(const geom_record* srf, const double uv[2],
                                        const double t[3], double speed, const double mixed[3],
                                        int index, const double dir[3], double* out) {
    if (srf == nullptr || uv == nullptr || t == nullptr || mixed == nullptr || dir == nullptr ||
        out == nullptr || (index != 0 && index != 1))
        return K_INVALID_INPUT;
    const int flagged = 1 - index;
    double r[3], b[3];
    cross(t, mixed, r);
    copy_vector(dir, b);
    if (dot(r, r) > 1e-8) {
        scvec(1.0 / vector_length(r), r, r);
        const double c = dot(b, r);
        for (int i = 0; i < 3; ++i)
            b[i] -= c * r[i];
    }
    cross(t, b, r);
    if (!(dot(r, r) >= 1e-8)) {
        *out = uv[flagged];
        return 0;
    }
    double rb[3];
    cross(r, b, rb);
    if (normalize_vector(rb, b) != 0) {
        *out = uv[flagged];
        return 0;
    }
    const double alen = vector_length(mixed);
    if (alen < 0.0001)
        return -1;
    double w = uv[flagged];
    const int st = nint_solve_srf_param_newton(srf, b, index, uv[index], speed / alen, &w);
    if (st == 0)
        *out = w;
    return st;
}

extern "C" int nint_project_pnt(const nint_fcn* rec, double x[4]) {
    if (rec == nullptr || x == nullptr || rec->srf1 == nullptr || rec->srf2 == nullptr)
        return K_INVALID_INPUT;
    const double t = get_cur_part_eps();
    const geom_record* srfs[2] = {rec->srf1, rec->srf2};
    const int mode = rec->proj_mode;
    if ((mode == 1 || mode == 2) && cur_fix_is_on(fix_proj_master)) {
        // The master surface keeps its parameters; its point goes onto the other surface.
        const int ms = mode - 1, os = 1 - ms;
        double pm[3], po[3], uv[2] = {x[2 * os], x[2 * os + 1]};
        int st = eval_srf(srfs[ms], x + 2 * ms, pm, nullptr, nullptr, nullptr);
        if (st != 0)
            return st;
        st = nint_xyz_to_uv_newton_low(srfs[os], pm, uv, -1);
        if (st != 0)
            return st;
        x[2 * os] = uv[0];
        x[2 * os + 1] = uv[1];
        st = eval_srf(srfs[os], uv, po, nullptr, nullptr, nullptr);
        if (st != 0)
            return st;
        return dist(pm, po) > t ? -1 : 0;
    }
    double saved[4], p[2][3], mid[3];
    std::memcpy(saved, x, sizeof saved);
    for (int s = 0; s < 2; ++s) {
        const int st = eval_srf(srfs[s], x + 2 * s, p[s], nullptr, nullptr, nullptr);
        if (st != 0)
            return st;
    }
    for (int i = 0; i < 3; ++i)
        mid[i] = 0.5 * (p[0][i] + p[1][i]);
    int held[2] = {-1, -1};
    if (mode >= 3 && mode <= 6) {
        held[0] = (mode - 3) / 2;
        held[1] = (mode - 3) % 2;
    }
    int fail = 0;
    for (int s = 0; s < 2 && fail == 0; ++s) {
        double uv[2] = {x[2 * s], x[2 * s + 1]};
        fail = nint_xyz_to_uv_newton_low(srfs[s], mid, uv, held[s]);
        if (fail != 0)
            break;
        x[2 * s] = uv[0];
        x[2 * s + 1] = uv[1];
        double q[3];
        fail = eval_srf(srfs[s], uv, q, nullptr, nullptr, nullptr);
        if (fail == 0 && dist(q, mid) > t)
            fail = -1;
    }
    if (fail == 0)
        return 0;
    if (cur_fix_is_on(fix_proj_keep_close) && dist(p[0], p[1]) < 0.1 * get_new_part_eps()) {
        std::memcpy(x, saved, sizeof saved);
        return 0;
    }
    return fail;
}
