// Outlines of surfaces: the closed forms of the analytic and swept types, the cross-section arcs
// of fillet surfaces and the refinement of sampling cells.
#include <topology/srf_outline.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_eval_fillet.h>
#include <geometry/srf_eval_hermite.h>
#include <geometry/srf_prim.h>
#include <sectools/ent_outline.h>
#include <sectools/ent_polyline.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>

#include <qb/geom_small.h>
#include <qb/mem.h>
#include <qb/vec.h>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

constexpr double OUTL_PI = std::numbers::pi;
constexpr double OUTL_TWO_PI = 2.0 * std::numbers::pi;
constexpr double OUTL_AXIS_EPS = 1e-9; // a direction shorter than this has no extreme angle
constexpr double OUTL_CELL_MIN = 1e-9; // the narrowest cell that is still split
constexpr int32_t OUTL_REV_MAX_PARAMS = 1000;
constexpr double OUTL_TURN_STEPS = 13.0; // samples a full turn of a cylindrical spline surface

// The surface point at uv mapped by the transform; false when the evaluation fails.
bool outl_point(const geom_record* srf, double u, double v, const double (*transform)[3],
                double out[3]) {
    const double uv[2] = {u, v};
    double p[3];
    if (eval_srf(srf, uv, p, nullptr, nullptr, nullptr) != 0)
        return false;
    trfxpnt(transform, p, out);
    return true;
}

// Adds the surface point at uv to the box; `init` is cleared once a point went in.
void outl_add_uv(const geom_record* srf, double u, double v, const double (*transform)[3],
                 double box[2][3], int* init) {
    double p[3];
    if (!outl_point(srf, u, v, transform, p))
        return;
    update_box(&box[0][0], p, *init);
    *init = 0;
}

// The local system of a placed surface composed with the transform (transform after the system).
void outl_placement(const srf_local_sys& sys, const double (*transform)[3], double out[4][3]) {
    trfxtrf(transform, sys, out);
}

// `angle` moved by whole turns next to the middle of [lo, hi].
double outl_towards(double angle, double lo, double hi) {
    adjust_angle(0.5 * (lo + hi), &angle);
    return angle;
}

// The placement of a placed type, or null.
const srf_local_sys* outl_local_sys(const geom_record* srf) {
    if (srf == nullptr || srf->srf_prim_ptr == nullptr)
        return nullptr;
    const srf_prim* prim = srf->srf_prim_ptr;
    switch (srf->geom_type) {
    case PLANE:
        return &prim->plane.local_sys;
    case CYLINDER:
        return &prim->cylinder.local_sys;
    case CONE:
        return &prim->cone.local_sys;
    case OFFSET_CONE:
        return &prim->offset_cone.local_sys;
    case TORUS:
        return &prim->torus.local_sys;
    case SRF_REV:
        return &prim->srf_rev.local_sys;
    case TAB_CYL:
        return &prim->tab_cyl.local_sys;
    default:
        return nullptr;
    }
}

// The cell's evaluated point (surface coordinates); false when the evaluation fails.
bool outl_cell_eval(const geom_record* srf, double u, double v, double out[3]) {
    const double uv[2] = {u, v};
    return eval_srf(srf, uv, out, nullptr, nullptr, nullptr) == 0;
}

void outl_cell_add(const double p[3], const double (*transform)[3], double box[2][3]) {
    double q[3];
    trfxpnt(transform, p, q);
    update_box(&box[0][0], q, 0);
}

void outl_mid(const double* a, const double* b, double out[3]) {
    for (int k = 0; k < 3; ++k)
        out[k] = 0.5 * (a[k] + b[k]);
}

} // namespace

void plane_outline(const geom_record* srf, const double uv_box[4], const double (*transform)[3],
                   double box[2][3]) {
    const srf_local_sys* sys = outl_local_sys(srf);
    if (sys == nullptr || uv_box == nullptr || box == nullptr)
        return;
    double place[4][3];
    outl_placement(*sys, transform, place);
    int init = 1;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const double local[3] = {uv_box[2 * i], uv_box[1 + 2 * j], 0.0};
            double p[3];
            trfxpnt(place, local, p);
            update_box(&box[0][0], p, init);
            init = 0;
        }
}

void cyl_cone_outline(const geom_record* srf, const double uv_box[4], const double (*transform)[3],
                      double box[2][3]) {
    const srf_local_sys* sys = outl_local_sys(srf);
    if (sys == nullptr || uv_box == nullptr || box == nullptr)
        return;
    const double umin = uv_box[0], vmin = uv_box[1], umax = uv_box[2], vmax = uv_box[3];
    double axis_x[3], axis_y[3];
    const double ex[3] = {(*sys)[0][0], (*sys)[1][0], (*sys)[2][0]};
    const double ey[3] = {(*sys)[0][1], (*sys)[1][1], (*sys)[2][1]};
    trfxpntcs(transform, ex, axis_x);
    trfxpntcs(transform, ey, axis_y);
    double angles[8];
    int n = 0;
    angles[n++] = umin;
    angles[n++] = umax;
    // Coordinate j of cos u X + sin u Y is c cos(u - a): extreme at a and a + pi.
    for (int j = 0; j < 3; ++j) {
        const double c = std::hypot(axis_x[j], axis_y[j]);
        if (c < OUTL_AXIS_EPS)
            continue;
        const double a = std::atan2(axis_y[j] / c, axis_x[j] / c);
        for (const double cand : {a, a + OUTL_PI}) {
            const double moved = outl_towards(cand, umin, umax);
            if (moved >= umin && moved <= umax)
                angles[n++] = moved;
        }
    }
    int init = 1;
    for (int i = 0; i < n; ++i) {
        outl_add_uv(srf, angles[i], vmin, transform, box, &init);
        outl_add_uv(srf, angles[i], vmax, transform, box, &init);
    }
}

void torus_outline(const geom_record* srf, const double uv_box[4], const double (*transform)[3],
                   double box[2][3]) {
    const srf_local_sys* sys = outl_local_sys(srf);
    if (sys == nullptr || uv_box == nullptr || box == nullptr)
        return;
    const double umin = uv_box[0], vmin = uv_box[1], umax = uv_box[2], vmax = uv_box[3];
    double ax[3][3];
    for (int k = 0; k < 3; ++k) {
        const double e[3] = {(*sys)[0][k], (*sys)[1][k], (*sys)[2][k]};
        trfxpntcs(transform, e, ax[k]);
    }
    int init = 1;
    for (int j = 0; j < 3; ++j) {
        double us[4];
        int nu = 0;
        us[nu++] = umin;
        us[nu++] = umax;
        const double l = std::hypot(ax[0][j], ax[1][j]);
        double phi = 0.0;
        if (l > OUTL_AXIS_EPS) {
            phi = std::atan2(ax[1][j] / l, ax[0][j] / l);
            for (const double cand : {phi, phi + OUTL_PI}) {
                const double moved = outl_towards(cand, umin, umax);
                if (moved > umin && moved < umax)
                    us[nu++] = moved;
            }
        }
        for (int a = 0; a < nu; ++a) {
            // Coordinate j at u: (R1 + r2 cos v) o / l + r2 sin v t, extreme where tan v = t / o.
            const double o = l * std::cos(us[a] - phi), t = ax[2][j];
            double vs[4];
            int nv = 0;
            vs[nv++] = vmin;
            vs[nv++] = vmax;
            const double len = std::hypot(o, t);
            if (len > OUTL_AXIS_EPS) {
                const double w = std::atan2(t / len, o / len);
                for (const double cand : {w, w + OUTL_PI}) {
                    const double moved = outl_towards(cand, vmin, vmax);
                    if (moved > vmin && moved < vmax)
                        vs[nv++] = moved;
                }
            }
            for (int b = 0; b < nv; ++b) {
                // The four corners are the same for every coordinate: once is enough.
                if (j > 0 && a < 2 && b < 2)
                    continue;
                outl_add_uv(srf, us[a], vs[b], transform, box, &init);
            }
        }
    }
}

void srf_rev_outline(const double uv_box[4], double box[2][3], const geom_record* srf,
                     const double (*transform)[3]) {
    if (srf == nullptr || srf->geom_type != SRF_REV || srf->srf_prim_ptr == nullptr ||
        uv_box == nullptr || box == nullptr)
        return;
    const prim_srf_rev& rev = srf->srf_prim_ptr->srf_rev;
    if (rev.curve == nullptr)
        return;
    const double umin = uv_box[0], vmin = uv_box[1], umax = uv_box[2], vmax = uv_box[3];
    const double eps = get_part_eps();
    auto* params = static_cast<double*>(getmem(sizeof(double) * OUTL_REV_MAX_PARAMS));
    auto* points = static_cast<sec_vec3*>(getmem(sizeof(sec_vec3) * OUTL_REV_MAX_PARAMS));
    const int32_t n =
        entity_to_polyline_farr(rev.curve, eps, vmin, vmax, params, points, OUTL_REV_MAX_PARAMS);
    double place[4][3];
    outl_placement(rev.local_sys, transform, place);
    double axis_x[3], axis_y[3], axis_z[3], origin[3];
    get_vectors(place, axis_x, axis_y, axis_z, origin);
    int init = 1;
    for (int32_t i = 0; i < n; ++i) {
        const double* q = &points[i][0];
        const double radius = std::hypot(q[0], q[1]);
        double centre[3];
        for (int k = 0; k < 3; ++k)
            centre[k] = origin[k] + q[2] * axis_z[k];
        if (radius < OUTL_AXIS_EPS) {
            update_box(&box[0][0], centre, init);
            init = 0;
            continue;
        }
        double U[3], V[3];
        lincom(radius, axis_x, 0.0, axis_y, U);
        lincom(0.0, axis_x, radius, axis_y, V);
        const double start = std::atan2(q[1], q[0]);
        const double a = start + umin, b = start + umax;
        double first[3], last[3];
        for (int k = 0; k < 3; ++k) {
            first[k] = centre[k] + std::cos(a) * U[k] + std::sin(a) * V[k];
            last[k] = centre[k] + std::cos(b) * U[k] + std::sin(b) * V[k];
        }
        arc_range_outline(centre, U, V, a, b, first, last, &box[0][0], init);
        init = 0;
    }
    rlsmem(points);
    rlsmem(params);
    if (init)
        return; // no profile point: nothing to widen
    for (int k = 0; k < 3; ++k) {
        box[0][k] -= eps;
        box[1][k] += eps;
    }
}

void tab_cyl_outline(const geom_record* srf, double box[2][3], const double uv_box[4],
                     const double (*transform)[3]) {
    if (srf == nullptr || srf->geom_type != TAB_CYL || srf->srf_prim_ptr == nullptr ||
        uv_box == nullptr || box == nullptr)
        return;
    const prim_tab_cyl& tab = srf->srf_prim_ptr->tab_cyl;
    if (tab.curve == nullptr)
        return;
    const double umin = uv_box[0], vmin = uv_box[1], umax = uv_box[2], vmax = uv_box[3];
    double shifted[4][3];
    copy_matrix(tab.local_sys, shifted);
    for (int k = 0; k < 3; ++k)
        shifted[3][k] += vmin * tab.local_sys[k][2];
    double place[4][3];
    trfxtrf(transform, shifted, place);
    entity_outline_range(tab.curve, umin, umax, place, &box[0][0], 1);
    const double z[3] = {0.0, 0.0, vmax - vmin};
    double sweep[3];
    trfxpntcs(place, z, sweep);
    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = box[0][k] + sweep[k];
        hi[k] = box[1][k] + sweep[k];
    }
    update_box(&box[0][0], lo, 0);
    update_box(&box[0][0], hi, 0);
}

void fillsrf_section_outline(const double uv_box[4], int first, const double (*transform)[3],
                             double box[2][3], const geom_record* srf, double v) {
    if (srf == nullptr || srf->geom_type != FILLET_SRF || srf->srf_prim_ptr == nullptr ||
        uv_box == nullptr || box == nullptr)
        return;
    double P[3], Ctr[3], A[3];
    if (eval_filsrf(&srf->srf_prim_ptr->fillet_srf, v, P, Ctr, A, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr) != 0)
        return;
    double R[3], AR[3], r_unit[3], ar_unit[3];
    vsub3(P, Ctr, R);
    cross(A, R, AR);
    double centre[3];
    trfxpnt(transform, Ctr, centre);
    if (normalize_vector(R, r_unit) != 0 || normalize_vector(AR, ar_unit) != 0) {
        update_box(&box[0][0], centre, first);
        return;
    }
    const double radius = vector_length(R);
    double u_axis[3], v_axis[3], U[3], V[3];
    scvec(radius, r_unit, u_axis);
    scvec(radius, ar_unit, v_axis);
    trfxpntcs(transform, u_axis, U);
    trfxpntcs(transform, v_axis, V);
    const double a = uv_box[0], b = uv_box[2];
    double p0[3], p1[3];
    for (int k = 0; k < 3; ++k) {
        p0[k] = centre[k] + std::cos(a) * U[k] + std::sin(a) * V[k];
        p1[k] = centre[k] + std::cos(b) * U[k] + std::sin(b) * V[k];
    }
    arc_range_outline(centre, U, V, a, b, p0, p1, &box[0][0], first);
}

void cyl_splsrf_step_fix(const double uv_max[2], const double uv_min[2], const geom_record* srf,
                         int32_t counts[2], double steps[2]) {
    if (srf == nullptr || srf->geom_type != CYL_SPLSRF || srf->srf_prim_ptr == nullptr ||
        uv_max == nullptr || uv_min == nullptr || counts == nullptr || steps == nullptr)
        return;
    const prim_splsrf* inner = &srf->srf_prim_ptr->cyl_splsrf.splsrf;
    // Angle (the second coordinate of the inner surface) at the corners [i][j]: u = i, v = j.
    double theta[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const double uv[2] = {i ? uv_max[0] : uv_min[0], j ? uv_max[1] : uv_min[1]};
            double p[3] = {0.0, 0.0, 0.0};
            if (eval_splsrf(inner, srf->orient, uv, p, nullptr, nullptr, nullptr) != 0)
                return;
            theta[i][j] = p[1];
        }
    const double change[2] = {
        std::fmax(std::fabs(theta[1][0] - theta[0][0]), std::fabs(theta[1][1] - theta[0][1])),
        std::fmax(std::fabs(theta[0][1] - theta[0][0]), std::fabs(theta[1][1] - theta[1][0]))};
    for (int d = 0; d < 2; ++d) {
        if (!(change[d] > OUTL_TWO_PI))
            continue;
        const double n = std::ceil(change[d] / OUTL_TWO_PI * OUTL_TURN_STEPS);
        const double step = (uv_max[d] - uv_min[d]) / n;
        if (step < steps[d]) {
            steps[d] = step;
            counts[d] = static_cast<int32_t>(n);
        }
    }
}

int outline_cell_refine(const geom_record* srf, const double corners[4][3], double ulo, double uhi,
                        double vlo, double vhi, const double* const* mids,
                        const double (*transform)[3], double tol_sq, double box[2][3],
                        int anisotropic, int depth, int max_depth) {
    if (max_depth < 0)
        max_depth = OUTLINE_DEFAULT_MAX_DEPTH;
    if (depth > max_depth || uhi - ulo < OUTL_CELL_MIN || vhi - vlo < OUTL_CELL_MIN)
        return 0;
    if (srf == nullptr || corners == nullptr || box == nullptr)
        return 0;
    const double umid = 0.5 * (ulo + uhi), vmid = 0.5 * (vlo + vhi);
    double M[3];
    if (!outl_cell_eval(srf, umid, vmid, M))
        return 0;
    outl_cell_add(M, transform, box);
    double avg[3];
    for (int k = 0; k < 3; ++k)
        avg[k] = 0.25 * (corners[0][k] + corners[1][k] + corners[2][k] + corners[3][k]);
    if (!(dist_sqr(M, avg) > tol_sq))
        return 1;
    // Edge midpoints: [0] (umid, vlo), [1] (umid, vhi), [2] (ulo, vmid), [3] (uhi, vmid).
    double E[4][3];
    const double at[4][2] = {{umid, vlo}, {umid, vhi}, {ulo, vmid}, {uhi, vmid}};
    for (int e = 0; e < 4; ++e) {
        if (mids != nullptr && mids[e] != nullptr) {
            copy_vector(mids[e], E[e]);
            continue;
        }
        if (!outl_cell_eval(srf, at[e][0], at[e][1], E[e]))
            return 0;
        outl_cell_add(E[e], transform, box);
    }
    double mid_v[3], mid_u[3];
    outl_mid(E[0], E[1], mid_v); // along v through umid
    outl_mid(E[2], E[3], mid_u); // along u through vmid
    const double X = dist_sqr(M, mid_v), Y = dist_sqr(M, mid_u);
    const double* const none[4] = {nullptr, nullptr, nullptr, nullptr};
    int ok = 1;
    if (!anisotropic || (X < 16.0 * Y && Y < 16.0 * X)) {
        const double q00[4][3] = {{corners[0][0], corners[0][1], corners[0][2]},
                                  {E[0][0], E[0][1], E[0][2]},
                                  {E[2][0], E[2][1], E[2][2]},
                                  {M[0], M[1], M[2]}};
        const double q10[4][3] = {{E[0][0], E[0][1], E[0][2]},
                                  {corners[1][0], corners[1][1], corners[1][2]},
                                  {M[0], M[1], M[2]},
                                  {E[3][0], E[3][1], E[3][2]}};
        const double q01[4][3] = {{E[2][0], E[2][1], E[2][2]},
                                  {M[0], M[1], M[2]},
                                  {corners[2][0], corners[2][1], corners[2][2]},
                                  {E[1][0], E[1][1], E[1][2]}};
        const double q11[4][3] = {{M[0], M[1], M[2]},
                                  {E[3][0], E[3][1], E[3][2]},
                                  {E[1][0], E[1][1], E[1][2]},
                                  {corners[3][0], corners[3][1], corners[3][2]}};
        const int d = depth + 2;
        ok &= outline_cell_refine(srf, q00, ulo, umid, vlo, vmid, none, transform, tol_sq, box,
                                  anisotropic, d, max_depth);
        ok &= outline_cell_refine(srf, q10, umid, uhi, vlo, vmid, none, transform, tol_sq, box,
                                  anisotropic, d, max_depth);
        ok &= outline_cell_refine(srf, q01, ulo, umid, vmid, vhi, none, transform, tol_sq, box,
                                  anisotropic, d, max_depth);
        ok &= outline_cell_refine(srf, q11, umid, uhi, vmid, vhi, none, transform, tol_sq, box,
                                  anisotropic, d, max_depth);
        return ok;
    }
    const int d = depth + 1;
    if (Y < X) {
        // Curved along v: halves [vlo, vmid] and [vmid, vhi].
        const double lower[4][3] = {{corners[0][0], corners[0][1], corners[0][2]},
                                    {corners[1][0], corners[1][1], corners[1][2]},
                                    {E[2][0], E[2][1], E[2][2]},
                                    {E[3][0], E[3][1], E[3][2]}};
        const double upper[4][3] = {{E[2][0], E[2][1], E[2][2]},
                                    {E[3][0], E[3][1], E[3][2]},
                                    {corners[2][0], corners[2][1], corners[2][2]},
                                    {corners[3][0], corners[3][1], corners[3][2]}};
        const double* const lower_mids[4] = {E[0], M, nullptr, nullptr};
        const double* const upper_mids[4] = {M, E[1], nullptr, nullptr};
        ok &= outline_cell_refine(srf, lower, ulo, uhi, vlo, vmid, lower_mids, transform, tol_sq,
                                  box, anisotropic, d, max_depth);
        ok &= outline_cell_refine(srf, upper, ulo, uhi, vmid, vhi, upper_mids, transform, tol_sq,
                                  box, anisotropic, d, max_depth);
        return ok;
    }
    // Curved along u: halves [ulo, umid] and [umid, uhi].
    const double left[4][3] = {{corners[0][0], corners[0][1], corners[0][2]},
                               {E[0][0], E[0][1], E[0][2]},
                               {corners[2][0], corners[2][1], corners[2][2]},
                               {E[1][0], E[1][1], E[1][2]}};
    const double right[4][3] = {{E[0][0], E[0][1], E[0][2]},
                                {corners[1][0], corners[1][1], corners[1][2]},
                                {E[1][0], E[1][1], E[1][2]},
                                {corners[3][0], corners[3][1], corners[3][2]}};
    const double* const left_mids[4] = {nullptr, nullptr, E[2], M};
    const double* const right_mids[4] = {nullptr, nullptr, M, E[3]};
    ok &= outline_cell_refine(srf, left, ulo, umid, vlo, vhi, left_mids, transform, tol_sq, box,
                              anisotropic, d, max_depth);
    ok &= outline_cell_refine(srf, right, umid, uhi, vlo, vhi, right_mids, transform, tol_sq, box,
                              anisotropic, d, max_depth);
    return ok;
}
