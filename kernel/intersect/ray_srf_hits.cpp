// Hits of a straight line with a surface: closed forms for the analytic and revolved types, a
// grid of triangles for the others, and for every candidate a few Newton steps on the surface
// itself (unknowns u, v and the line parameter t) so that the hit lies on the record that is
// evaluated, not only on its closed form.
#include <intersect/ray_srf_hits.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <sectools/ent_eval.h>
#include <store/geom_records.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

constexpr double RAYX_TWO_PI = 6.283185307179586476925287;
constexpr double RAYX_PI = 3.14159265358979323846;
// A line counts as parallel to a plane below this |unit direction . normal|.
constexpr double RAYX_PLANE_PARALLEL = 0.0001;
// Chords of a revolved profile, and grid cells per direction of the sampled surfaces.
constexpr int RAYX_PROFILE_CHORDS = 64;
constexpr int RAYX_GRID_CELLS = 24;

struct rayx_hit {
    double t;
    double uv[2];
    double pnt[3];
};

// The line in a frame's local coordinates (the frame's axes taken as orthonormal; the Newton
// polish removes what that leaves).
void rayx_to_local(const srf_local_sys ls, const double ray[2][3], double p[3], double d[3]) {
    double w[3];
    vsub3(ray[0], ls[3], w);
    for (int j = 0; j < 3; ++j) {
        p[j] = ls[0][j] * w[0] + ls[1][j] * w[1] + ls[2][j] * w[2];
        d[j] = ls[0][j] * ray[1][0] + ls[1][j] * ray[1][1] + ls[2][j] * ray[1][2];
    }
}

// 3 x 3 solve by Cramer's rule of [a b c] x = r; false when singular.
bool rayx_solve3(const double* a, const double* b, const double* c, const double* r, double* x) {
    const double det = vol(a, b, c);
    const double scale = vector_length(a) * vector_length(b) * vector_length(c);
    if (!(std::fabs(det) > 1e-14 * scale) || scale == 0.0)
        return false;
    x[0] = vol(r, b, c) / det;
    x[1] = vol(a, r, c) / det;
    x[2] = vol(a, b, r) / det;
    return true;
}

// Newton on S(u, v) - (P + t D) = 0 from (uv, t). True with the polished values when the residual
// ends below tol; on a singular step the last values stand and only the residual decides.
bool rayx_polish(const geom_record* srf, const double ray[2][3], double uv[2], double* t,
                 double pnt[3], double tol) {
    double der1[6], s[3];
    for (int it = 0; it < 30; ++it) {
        if (eval_srf(srf, uv, s, der1, nullptr, nullptr) != K_OK)
            return false;
        double r[3];
        for (int j = 0; j < 3; ++j)
            r[j] = ray[0][j] + *t * ray[1][j] - s[j];
        const double res = vector_length(r);
        copy_vector(s, pnt);
        if (res <= 1e-3 * tol)
            return true;
        double nd[3] = {-ray[1][0], -ray[1][1], -ray[1][2]}, x[3];
        if (!rayx_solve3(der1, der1 + 3, nd, r, x))
            return res <= tol;
        uv[0] += x[0];
        uv[1] += x[1];
        *t += x[2];
        if (!std::isfinite(uv[0]) || !std::isfinite(uv[1]) || !std::isfinite(*t))
            return false;
        if (std::fabs(x[0]) + std::fabs(x[1]) < 1e-15 &&
            std::fabs(x[2]) < 1e-15 * (1 + std::fabs(*t))) {
            if (eval_srf(srf, uv, s, nullptr, nullptr, nullptr) != K_OK)
                return false;
            for (int j = 0; j < 3; ++j)
                r[j] = ray[0][j] + *t * ray[1][j] - s[j];
            copy_vector(s, pnt);
            return vector_length(r) <= tol;
        }
    }
    if (eval_srf(srf, uv, s, nullptr, nullptr, nullptr) != K_OK)
        return false;
    double r[3];
    for (int j = 0; j < 3; ++j)
        r[j] = ray[0][j] + *t * ray[1][j] - s[j];
    copy_vector(s, pnt);
    return vector_length(r) <= tol;
}

bool rayx_is_angular_u(int32_t type) {
    return type == CYLINDER || type == CONE || type == OFFSET_CONE || type == TORUS ||
           type == SRF_REV;
}

// Moves an angle by whole turns into [lo - eps, hi + eps] when it can; true when it lies there.
bool rayx_angle_into(double* a, double lo, double hi, double eps) {
    if (*a >= lo - eps && *a <= hi + eps)
        return true;
    const double base = *a - RAYX_TWO_PI * std::floor((*a - lo) / RAYX_TWO_PI); // [lo, lo + 2 pi)
    for (double c : {base - RAYX_TWO_PI, base, base + RAYX_TWO_PI})
        if (c >= lo - eps && c <= hi + eps) {
            *a = c;
            return true;
        }
    return false;
}

// The uv of a candidate inside the surface's box (angles by whole turns, and for the torus its
// second representation), unless the extended surface is asked for.
bool rayx_in_domain(const geom_record* srf, double uv[2], bool extend) {
    if (extend)
        return true;
    const double umin = srf->envlp[0][0], vmin = srf->envlp[0][1];
    const double umax = srf->envlp[1][0], vmax = srf->envlp[1][1];
    const double eu = 1e-9 * (1.0 + std::fabs(umin) + std::fabs(umax));
    const double ev = 1e-9 * (1.0 + std::fabs(vmin) + std::fabs(vmax));
    const int32_t type = srf->geom_type;
    double u = uv[0], v = uv[1];
    bool u_ok = rayx_is_angular_u(type) ? rayx_angle_into(&u, umin, umax, eu)
                                        : (u >= umin - eu && u <= umax + eu);
    bool v_ok =
        type == TORUS ? rayx_angle_into(&v, vmin, vmax, ev) : (v >= vmin - ev && v <= vmax + ev);
    if (u_ok && v_ok) {
        uv[0] = u;
        uv[1] = v;
        return true;
    }
    return false;
}

// Keeps a polished hit that lies in the domain and is not already listed (same point).
void rayx_add(std::vector<rayx_hit>& hits, const geom_record* srf, const double ray[2][3], double u,
              double v, double t, double tol, bool extend, bool polish) {
    rayx_hit h;
    h.uv[0] = u;
    h.uv[1] = v;
    h.t = t;
    if (polish) {
        if (!rayx_polish(srf, ray, h.uv, &h.t, h.pnt, tol))
            return;
    } else {
        if (eval_srf(srf, h.uv, h.pnt, nullptr, nullptr, nullptr) != K_OK)
            return;
    }
    if (!rayx_in_domain(srf, h.uv, extend))
        return;
    for (const rayx_hit& o : hits)
        if (dist(o.pnt, h.pnt) <= tol && std::fabs(o.t - h.t) * vector_length(ray[1]) <= tol)
            return;
    hits.push_back(h);
}

// ---- Polynomial roots --------------------------------------------------------------------------

double rayx_poly(const double* c, int n, double x) { // c[0] + c[1] x + ... + c[n] x^n
    double r = c[n];
    for (int i = n - 1; i >= 0; --i)
        r = r * x + c[i];
    return r;
}

// Real roots in [lo, hi] of a polynomial of degree n (leading coefficient non-zero): the roots
// of its derivative cut the interval into monotone stretches, each bisected; a critical point where
// the value is zero within `zero` counts as a (double) root.
void rayx_poly_roots(const double* c, int n, double lo, double hi, double zero,
                     std::vector<double>& roots) {
    roots.clear();
    if (n == 1) {
        const double x = -c[0] / c[1];
        if (x >= lo && x <= hi)
            roots.push_back(x);
        return;
    }
    double dc[8];
    for (int i = 1; i <= n; ++i)
        dc[i - 1] = i * c[i];
    std::vector<double> crit;
    rayx_poly_roots(dc, n - 1, lo, hi, 0.0, crit);
    std::vector<double> ends;
    ends.push_back(lo);
    for (double x : crit)
        ends.push_back(x);
    ends.push_back(hi);
    for (size_t k = 0; k + 1 < ends.size(); ++k) {
        double a = ends[k], b = ends[k + 1];
        double fa = rayx_poly(c, n, a), fb = rayx_poly(c, n, b);
        if (fa == 0.0) {
            roots.push_back(a);
            continue;
        }
        if ((fa < 0) == (fb < 0))
            continue;
        for (int it = 0; it < 200 && b - a > 1e-15 * (1 + std::fabs(a)); ++it) {
            const double m = 0.5 * (a + b), fm = rayx_poly(c, n, m);
            if (fm == 0.0) {
                a = b = m;
                break;
            }
            if ((fm < 0) == (fa < 0)) {
                a = m;
                fa = fm;
            } else {
                b = m;
            }
        }
        roots.push_back(0.5 * (a + b));
    }
    if (rayx_poly(c, n, hi) == 0.0)
        roots.push_back(hi);
    // Touching roots: critical points where the polynomial vanishes within `zero`.
    for (double x : crit)
        if (std::fabs(rayx_poly(c, n, x)) <= zero)
            roots.push_back(x);
    // Roots closer than a millionth of a percent of the interval are one (a touching root is
    // found as a critical point and often as a pair of crossings beside it).
    std::sort(roots.begin(), roots.end());
    const double merge = 1e-8 * (hi - lo);
    std::vector<double> kept;
    for (size_t i = 0; i < roots.size();) {
        size_t j = i;
        double best = roots[i], fbest = std::fabs(rayx_poly(c, n, roots[i]));
        while (j + 1 < roots.size() && roots[j + 1] - roots[j] <= merge) {
            ++j;
            const double fj = std::fabs(rayx_poly(c, n, roots[j]));
            if (fj < fbest) {
                best = roots[j];
                fbest = fj;
            }
        }
        kept.push_back(best);
        i = j + 1;
    }
    roots.swap(kept);
}

// Roots of a t^2 + b t + c (a may vanish: the linear root), touching roots included.
void rayx_quadratic(double a, double b, double c, double scale, std::vector<double>& ts) {
    ts.clear();
    const double big = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
    if (big == 0.0)
        return;
    if (std::fabs(a) <= 1e-14 * big) {
        if (std::fabs(b) > 1e-14 * big)
            ts.push_back(-c / b);
        return;
    }
    const double disc = b * b - 4 * a * c;
    const double dtol = 1e-12 * std::max(b * b, std::fabs(4 * a * c)) + 1e-24 * scale;
    if (disc < -dtol)
        return;
    if (disc <= dtol) {
        ts.push_back(-b / (2 * a));
        return;
    }
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    ts.push_back(q / a);
    if (q != 0.0)
        ts.push_back(c / q);
}

// ---- Closed forms
// --------------------------------------------------------------------------------

void rayx_cylinder(const geom_record* srf, const double ray[2][3], double tol, bool extend,
                   std::vector<rayx_hit>& hits) {
    const prim_cylinder& c = srf->srf_prim_ptr->cylinder;
    double p[3], d[3];
    rayx_to_local(c.local_sys, ray, p, d);
    const double r = c.radius;
    std::vector<double> ts;
    const double a = d[0] * d[0] + d[1] * d[1];
    if (a <= 1e-24 * dot(d, d))
        return; // along the axis: on the surface everywhere or nowhere
    rayx_quadratic(a, 2 * (p[0] * d[0] + p[1] * d[1]), p[0] * p[0] + p[1] * p[1] - r * r, r * r,
                   ts);
    for (double t : ts) {
        const double x = p[0] + t * d[0], y = p[1] + t * d[1], z = p[2] + t * d[2];
        const double u = r >= 0 ? std::atan2(y, x) : std::atan2(-y, -x);
        rayx_add(hits, srf, ray, u, z, t, tol, extend, true);
    }
}

void rayx_cone(const geom_record* srf, const double ray[2][3], double tol, bool extend,
               std::vector<rayx_hit>& hits) {
    const bool off = srf->geom_type == OFFSET_CONE;
    const srf_local_sys& ls =
        off ? srf->srf_prim_ptr->offset_cone.local_sys : srf->srf_prim_ptr->cone.local_sys;
    const double ha =
        off ? srf->srf_prim_ptr->offset_cone.half_angle : srf->srf_prim_ptr->cone.half_angle;
    const double pole = off ? srf->srf_prim_ptr->offset_cone.pole_v : 0.0;
    double p[3], d[3];
    rayx_to_local(ls, ray, p, d);
    // The apex sits at local height 0; the point of parameter v at height w = v - pole.
    const double k = std::tan(ha), k2 = k * k;
    std::vector<double> ts;
    const double a = d[0] * d[0] + d[1] * d[1] - k2 * d[2] * d[2];
    const double b = 2 * (p[0] * d[0] + p[1] * d[1] - k2 * p[2] * d[2]);
    const double cc = p[0] * p[0] + p[1] * p[1] - k2 * p[2] * p[2];
    rayx_quadratic(a, b, cc, 1.0 + dot(p, p), ts);
    const double umid = 0.5 * (srf->envlp[0][0] + srf->envlp[1][0]);
    for (double t : ts) {
        const double x = p[0] + t * d[0], y = p[1] + t * d[1], w = p[2] + t * d[2];
        double u;
        if (std::hypot(x, y) <= 1e-12 * (1 + std::fabs(w)))
            u = umid; // the apex: any angle
        else
            u = w * k >= 0 ? std::atan2(y, x) : std::atan2(-y, -x);
        rayx_add(hits, srf, ray, u, w + pole, t, tol, extend, true);
    }
}

void rayx_torus(const geom_record* srf, const double ray[2][3], double tol, bool extend,
                std::vector<rayx_hit>& hits) {
    const prim_torus& tr = srf->srf_prim_ptr->torus;
    double p0[3], d0[3];
    rayx_to_local(tr.local_sys, ray, p0, d0);
    const double dl = vector_length(d0);
    if (!(dl > 0))
        return;
    double d[3] = {d0[0] / dl, d0[1] / dl, d0[2] / dl};
    // Start from the line's point nearest the centre, so that the coefficients stay small.
    const double s0 = -dot(p0, d);
    double p[3] = {p0[0] + s0 * d[0], p0[1] + s0 * d[1], p0[2] + s0 * d[2]};
    const double R = tr.radius1, r = tr.radius2;
    std::vector<double> ss;
    if (std::fabs(R) <= 1e-12 * std::fabs(r)) {
        // A sphere: |p + s d|^2 = r^2.
        rayx_quadratic(1.0, 2 * dot(p, d), dot(p, p) - r * r, r * r, ss);
    } else {
        // (|x|^2 + R^2 - r^2)^2 = 4 R^2 (x^2 + y^2) with x = p + s d, |d| = 1.
        const double pp = dot(p, p), pd = dot(p, d);
        const double k = pp + R * R - r * r;
        const double dxy = d[0] * d[0] + d[1] * d[1];
        const double pdxy = p[0] * d[0] + p[1] * d[1];
        const double pxy = p[0] * p[0] + p[1] * p[1];
        double c[5];
        c[4] = 1.0;
        c[3] = 4 * pd;
        c[2] = 2 * k + 4 * pd * pd - 4 * R * R * dxy;
        c[1] = 4 * pd * k - 8 * R * R * pdxy;
        c[0] = k * k - 4 * R * R * pxy;
        const double bound = std::sqrt(std::max(pp, 0.0)) + std::fabs(R) + std::fabs(r) + 1.0;
        const double scale = (std::fabs(R) + std::fabs(r)) * (std::fabs(R) + std::fabs(r));
        rayx_poly_roots(c, 4, -bound, bound, 1e-10 * scale * scale, ss);
    }
    for (double s : ss) {
        const double x = p[0] + s * d[0], y = p[1] + s * d[1], z = p[2] + s * d[2];
        const double t = (s - s0) / dl;
        const double u = std::atan2(y, x);
        const double rho = std::hypot(x, y);
        const double v = r >= 0 ? std::atan2(z, rho - R) : std::atan2(-z, R - rho);
        const size_t before = hits.size();
        rayx_add(hits, srf, ray, u, v, t, tol, extend, true);
        // A torus whose tube crosses its axis (R < r), and the sphere, reach a point twice: the
        // other representation lies half a turn away in u.
        if (hits.size() == before) {
            const double v2 = r >= 0 ? std::atan2(z, -rho - R) : std::atan2(-z, R + rho);
            rayx_add(hits, srf, ray, u + RAYX_PI, v2, t, tol, extend, true);
        }
    }
}

// The profile of a SRF_REV cut into chords; each chord revolved about Z is a cone (or a plane
// ring, or a cylinder), hit in closed form; the hit's share along the chord gives v.
void rayx_srf_rev(const geom_record* srf, const double ray[2][3], double tol, bool extend,
                  std::vector<rayx_hit>& hits) {
    const prim_srf_rev& sr = srf->srf_prim_ptr->srf_rev;
    if (!sr.curve)
        return;
    double p[3], d[3];
    rayx_to_local(sr.local_sys, ray, p, d);
    const double v0 = srf->envlp[0][1], v1 = srf->envlp[1][1];
    const int n = RAYX_PROFILE_CHORDS;
    double rho[RAYX_PROFILE_CHORDS + 1], zz[RAYX_PROFILE_CHORDS + 1], ang[RAYX_PROFILE_CHORDS + 1];
    for (int i = 0; i <= n; ++i) {
        double g[3];
        if (eval_section_entity(sr.curve, v0 + (v1 - v0) * i / n, g, nullptr, nullptr) != K_OK)
            return;
        rho[i] = std::hypot(g[0], g[1]);
        zz[i] = g[2];
        ang[i] = std::atan2(g[1], g[0]);
    }
    std::vector<double> ts;
    for (int i = 0; i < n; ++i) {
        const double dz = zz[i + 1] - zz[i], dr = rho[i + 1] - rho[i];
        ts.clear();
        if (std::fabs(dz) <= 1e-12 * (std::fabs(dr) + 1e-300)) {
            // A plane ring at height zz[i].
            if (std::fabs(d[2]) > 1e-14)
                ts.push_back((zz[i] - p[2]) / d[2]);
        } else {
            // x^2 + y^2 = (rho_i + k (z - z_i))^2.
            const double k = dr / dz;
            const double e0 = rho[i] - k * zz[i];
            const double a = d[0] * d[0] + d[1] * d[1] - k * k * d[2] * d[2];
            const double b = 2 * (p[0] * d[0] + p[1] * d[1] - k * d[2] * (e0 + k * p[2]));
            const double c = p[0] * p[0] + p[1] * p[1] - (e0 + k * p[2]) * (e0 + k * p[2]);
            rayx_quadratic(a, b, c, 1.0 + dot(p, p), ts);
        }
        for (double t : ts) {
            const double x = p[0] + t * d[0], y = p[1] + t * d[1], z = p[2] + t * d[2];
            const double rr = std::hypot(x, y);
            double s = std::fabs(dz) > std::fabs(dr) ? (z - zz[i]) / dz : (rr - rho[i]) / dr;
            if (!(s >= -0.05 && s <= 1.05))
                continue;
            // The cone of the chord continues through the axis: a hit on its far nappe has the
            // wrong side of the radius.
            if (rho[i] + s * dr < -1e-9 * (1 + rr))
                continue;
            s = std::clamp(s, 0.0, 1.0);
            const double v = v0 + (v1 - v0) * (i + s) / n;
            const double u = std::atan2(y, x) - (ang[i] + s * (ang[i + 1] - ang[i]));
            rayx_add(hits, srf, ray, u, v, t, tol, extend, true);
        }
    }
}

// Any other surface: the grid's triangles over the `envlp`, each crossing polished.
void rayx_grid(const geom_record* srf, const double ray[2][3], double tol, bool extend,
               std::vector<rayx_hit>& hits) {
    const int n = RAYX_GRID_CELLS;
    const double u0 = srf->envlp[0][0], v0 = srf->envlp[0][1];
    const double du = (srf->envlp[1][0] - u0) / n, dv = (srf->envlp[1][1] - v0) / n;
    if (!(du > 0) || !(dv > 0))
        return;
    std::vector<double> pts(static_cast<size_t>(n + 1) * (n + 1) * 3);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const double uv[2] = {u0 + i * du, v0 + j * dv};
            if (eval_srf(srf, uv, &pts[(static_cast<size_t>(i) * (n + 1) + j) * 3], nullptr,
                         nullptr, nullptr) != K_OK)
                return;
        }
    auto at = [&](int i, int j) { return &pts[(static_cast<size_t>(i) * (n + 1) + j) * 3]; };
    // Moeller-Trumbore with a small margin so that a hit on a shared edge is found once at least.
    auto tri = [&](const double* a, const double* b, const double* c, double ua, double va,
                   double ub, double vb, double uc, double vc) {
        double e1[3], e2[3], pv[3], tv[3], qv[3];
        vsub3(b, a, e1);
        vsub3(c, a, e2);
        cross(ray[1], e2, pv);
        const double det = dot(e1, pv);
        if (std::fabs(det) <= 1e-30)
            return;
        vsub3(ray[0], a, tv);
        const double bu = dot(tv, pv) / det;
        cross(tv, e1, qv);
        const double bv = dot(ray[1], qv) / det;
        const double m = 1e-6;
        if (bu < -m || bv < -m || bu + bv > 1 + m)
            return;
        const double t = dot(e2, qv) / det;
        rayx_add(hits, srf, ray, ua + bu * (ub - ua) + bv * (uc - ua),
                 va + bu * (vb - va) + bv * (vc - va), t, tol, extend, true);
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double ua = u0 + i * du, va = v0 + j * dv;
            tri(at(i, j), at(i + 1, j), at(i + 1, j + 1), ua, va, ua + du, va, ua + du, va + dv);
            tri(at(i, j), at(i + 1, j + 1), at(i, j + 1), ua, va, ua + du, va + dv, ua, va + dv);
        }
}

bool rayx_bad_input(const char* routine, const geom_record* srf, const double ray[2][3], int max) {
    if (!srf || !ray) {
        dbg_err_crash(routine, "NULL pointer");
        return true;
    }
    if (!srf->srf_prim_ptr) {
        dbg_err_crash(routine, "surface %d without data", srf->geom_id);
        return true;
    }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(ray[i][j])) {
                dbg_err_crash(routine, "line values are not finite");
                return true;
            }
    if (!(vector_length(ray[1]) > 0.0)) {
        dbg_err_crash(routine, "line direction of zero length");
        return true;
    }
    if (max < 1) {
        dbg_err_crash(routine, "room for %d hits", max);
        return true;
    }
    return false;
}

} // namespace

int ray_plane_x(const geom_record* srf, const double ray[2][3], int max, double (*uv)[2],
                double (*pnt)[3]) {
    if (rayx_bad_input("ray_plane_x", srf, ray, max) || srf->geom_type != PLANE)
        return 0;
    const srf_local_sys& ls = srf->srf_prim_ptr->plane.local_sys;
    const double x[3] = {ls[0][0], ls[1][0], ls[2][0]};
    const double y[3] = {ls[0][1], ls[1][1], ls[2][1]};
    double n[3], dn[3];
    cross(x, y, n);
    if (normalize_vector(n, n) != 0 || normalize_vector(ray[1], dn) != 0)
        return 0;
    if (std::fabs(dot(dn, n)) <= RAYX_PLANE_PARALLEL)
        return 0;
    // O + u X + v Y = P + t D.
    double r[3], nd[3] = {-ray[1][0], -ray[1][1], -ray[1][2]}, s[3];
    vsub3(ray[0], ls[3], r);
    if (!rayx_solve3(x, y, nd, r, s))
        return 0;
    if (uv) {
        uv[0][0] = s[0];
        uv[0][1] = s[1];
    }
    if (pnt)
        for (int j = 0; j < 3; ++j)
            pnt[0][j] = ls[3][j] + s[0] * x[j] + s[1] * y[j];
    return 1;
}

int ray_x_srf_by_type(const geom_record* srf, const double ray[2][3], int max, int options,
                      double (*uv)[2], double (*pnt)[3]) {
    if (rayx_bad_input("ray_x_srf_by_type", srf, ray, max))
        return 0;
    const bool extend = (options & RAY_X_EXTEND_SRF) != 0;
    // Length tolerance of a hit: relative to the size of the numbers involved.
    const double size = 1.0 + vector_length(ray[0]) +
                        std::fabs(srf->outline[1][0] - srf->outline[0][0]) +
                        std::fabs(srf->outline[1][1] - srf->outline[0][1]) +
                        std::fabs(srf->outline[1][2] - srf->outline[0][2]);
    const double tol = 1e-9 * size;
    std::vector<rayx_hit> hits;
    switch (srf->geom_type) {
    case PLANE: {
        double huv[1][2], hp[1][3];
        if (ray_plane_x(srf, ray, 1, huv, hp) == 1) {
            rayx_hit h;
            h.uv[0] = huv[0][0];
            h.uv[1] = huv[0][1];
            copy_vector(hp[0], h.pnt);
            double w[3];
            vsub3(hp[0], ray[0], w);
            h.t = dot(w, ray[1]) / dot(ray[1], ray[1]);
            if (rayx_in_domain(srf, h.uv, extend))
                hits.push_back(h);
        }
        break;
    }
    case CYLINDER:
        rayx_cylinder(srf, ray, tol, extend, hits);
        break;
    case CONE:
    case OFFSET_CONE:
        rayx_cone(srf, ray, tol, extend, hits);
        break;
    case TORUS:
        rayx_torus(srf, ray, tol, extend, hits);
        break;
    case SRF_REV:
        rayx_srf_rev(srf, ray, tol, extend, hits);
        break;
    default:
        rayx_grid(srf, ray, tol, extend, hits);
        break;
    }
    std::sort(hits.begin(), hits.end(),
              [](const rayx_hit& a, const rayx_hit& b) { return a.t < b.t; });
    const int n = std::min(static_cast<int>(hits.size()), max);
    for (int i = 0; i < n; ++i) {
        if (uv) {
            uv[i][0] = hits[i].uv[0];
            uv[i][1] = hits[i].uv[1];
        }
        if (pnt)
            copy_vector(hits[i].pnt, pnt[i]);
    }
    return n;
}
