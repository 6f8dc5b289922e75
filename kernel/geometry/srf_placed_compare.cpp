// Comparison of surfaces under placements of their own.
#include <geometry/srf_placed_compare.h>

#include <geometry/placed_compare.h>
#include <geometry/srf_compare.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_scale.h>
#include <geometry/srf_transform.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_equal.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>

#include <cmath>

namespace {

// Tolerance of the axis tangents of fillets.
constexpr double plcmp_fillet_tan_tol = 0.0014;
// Heights below this lift nothing.
constexpr double plcmp_height_eps = 1e-9;
// Knots of spline nets agree within this share of the first net's range.
constexpr double plcmp_knot_share = 0.0001;

// A curve copied into world space; released with the holder.
struct plcmp_curve {
    sec_entity* e = nullptr;
    plcmp_curve(const sec_entity* c, const double trf[4][3]) {
        if (curve_to_world(&e, c, trf) != K_OK)
            e = nullptr;
    }
    ~plcmp_curve() { release_sec_entity(e); }
    plcmp_curve(const plcmp_curve&) = delete;
    plcmp_curve& operator=(const plcmp_curve&) = delete;
};

// Two placed curves compared in world space: 1, -1 or 0 (also when a copy failed).
int plcmp_curves(const sec_entity* a, const double ta[4][3], const sec_entity* b,
                 const double tb[4][3], double tol) {
    if (!a || !b)
        return 0;
    plcmp_curve x(a, ta), y(b, tb);
    if (!x.e || !y.e)
        return 0;
    const int r = equal_ent(x.e, y.e, tol);
    return r == 1 || r == -1 ? r : 0;
}

// A primitive's copy moved by the placement; released with the holder.
struct plcmp_prim {
    int32_t type;
    srf_prim* p = nullptr;
    plcmp_prim(int32_t t, const srf_prim* source, const double trf[4][3]) : type(t) {
        if (copy_surface_prim(t, source, &p) != K_OK) {
            p = nullptr;
            return;
        }
        if (trf && trf_prim_srf(t, p, trf) != K_OK) {
            release_surface(t, p);
            p = nullptr;
        }
    }
    ~plcmp_prim() {
        if (p)
            release_surface(type, p);
    }
    plcmp_prim(const plcmp_prim&) = delete;
    plcmp_prim& operator=(const plcmp_prim&) = delete;
};

void plcmp_identity(double m[3][3]) {
    if (m)
        copy_matrix2(nullptr, m);
}

// The six-value map of the placed analytic tests into a 3 x 3 matrix.
void plcmp_put6(const double six[6], double m[3][3]) {
    if (!m)
        return;
    copy_matrix2(nullptr, m);
    for (int j = 0; j < 3; ++j) {
        m[0][j] = six[j];
        m[1][j] = six[3 + j];
    }
}

// A placement that can move a surface: none, or finite with axes that can be inverted. A
// singular one would press different surfaces onto one another.
bool plcmp_usable(const double m[4][3]) {
    if (!m)
        return true;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(m[i][j]))
                return false;
    double inv[4][3];
    return invtranf(m, inv) == 0;
}

int plcmp_orients(const geom_record* g1, const geom_record* g2) {
    return (g1->orient < 0 ? -1 : 1) * (g2->orient < 0 ? -1 : 1);
}

bool plcmp_is_cone(int32_t t) {
    return t == CONE || t == OFFSET_CONE;
}

// One net's tip points at knot (i, j): P + du Tu, P + dv Tv, P + (du dv / 2) Tuv.
void plcmp_tips(const prim_splsrf* d, int32_t nu, int32_t nv, int32_t i, int32_t j,
                double tips[3][3]) {
    auto step = [](const double* p, int32_t n, int32_t k) {
        if (n < 2)
            return 0.0;
        return k + 1 < n ? p[k + 1] - p[k] : p[k] - p[k - 1];
    };
    const double du = step(d->u_params, nu, i), dv = step(d->v_params, nv, j);
    const int32_t at = i * nv + j;
    lincom(1.0, d->i_points[at], du, d->u_tangts[at], tips[0]);
    lincom(1.0, d->i_points[at], dv, d->v_tangts[at], tips[1]);
    lincom(1.0, d->i_points[at], 0.5 * du * dv, d->uv_deriv[at], tips[2]);
}

bool plcmp_params_close(const double* a, const double* b, int32_t n) {
    if (n == 0)
        return true;
    const double tol = plcmp_knot_share * (a[n - 1] - a[0]);
    for (int32_t k = 0; k < n; ++k)
        if (!(std::fabs(a[k] - b[k]) <= std::fabs(tol)))
            return false;
    return true;
}

} // namespace

extern "C" {

int same_splsrf_data_scaled(const prim_splsrf* d1, const prim_splsrf* d2, double tol) {
    if (!d1 || !d2)
        return 0;
    const int32_t nu = xar_count(&d1->u_params), nv = xar_count(&d1->v_params);
    if (nu != xar_count(&d2->u_params) || nv != xar_count(&d2->v_params))
        return 0;
    if (!plcmp_params_close(d1->u_params, d2->u_params, nu) ||
        !plcmp_params_close(d1->v_params, d2->v_params, nv))
        return 0;
    const int32_t n = nu * nv;
    const prim_splsrf* d[2] = {d1, d2};
    for (const prim_splsrf* x : d)
        if (xar_count(&x->i_points) < n || xar_count(&x->u_tangts) < n ||
            xar_count(&x->v_tangts) < n || xar_count(&x->uv_deriv) < n)
            return 0;
    for (int32_t i = 0; i < nu; ++i) {
        for (int32_t j = 0; j < nv; ++j) {
            double t1[3][3], t2[3][3];
            plcmp_tips(d1, nu, nv, i, j, t1);
            plcmp_tips(d2, nu, nv, i, j, t2);
            for (int k = 0; k < 3; ++k)
                for (int c = 0; c < 3; ++c)
                    if (!(std::fabs(t1[k][c] - t2[k][c]) <= tol))
                        return 0;
            const bool boundary = i == 0 || i == nu - 1 || j == 0 || j == nv - 1;
            const int32_t at = i * nv + j;
            if (boundary && (isvecpar(d1->u_tangts[at], d2->u_tangts[at]) == 0 ||
                             isvecpar(d1->v_tangts[at], d2->v_tangts[at]) == 0))
                return 0;
        }
    }
    return 1;
}

int placed_same_ruled(const srf_prim* p1, const double placement1[4][3], const srf_prim* p2,
                      const double placement2[4][3], double tol, double uv_map[3][3]) {
    if (!p1 || !p2)
        return 0;
    const prim_ruled_srf& a = p1->ruled_srf;
    const prim_ruled_srf& b = p2->ruled_srf;
    double pa[4][3], pb[4][3], ra[4][3], rb[4][3];
    trfxtrf(placement1, a.local_sys, pa);
    trfxtrf(placement2, b.local_sys, pb);
    // The second curve sits `height` up the local z axis.
    auto lifted = [](const double p[4][3], double h, double r[4][3]) {
        copy_matrix(p, r);
        if (std::fabs(h) > plcmp_height_eps)
            for (int k = 0; k < 3; ++k)
                r[3][k] += h * p[k][2];
    };
    lifted(pa, a.height, ra);
    lifted(pb, b.height, rb);
    bool swapped = false;
    int r = plcmp_curves(a.curve_1, pa, b.curve_1, pb, tol);
    if (r != 0) {
        if (plcmp_curves(a.curve_2, ra, b.curve_2, rb, tol) != r)
            return 0;
    } else {
        r = plcmp_curves(a.curve_1, pa, b.curve_2, rb, tol);
        if (r == 0)
            return 0;
        if (plcmp_curves(a.curve_2, ra, b.curve_1, pb, tol) != r)
            return 0;
        swapped = true;
    }
    if (uv_map) {
        if (r < 0)
            uv_map[0][0] = -1.0, uv_map[0][1] = 0.0, uv_map[0][2] = 1.0;
        if (swapped)
            uv_map[1][0] = 0.0, uv_map[1][1] = -1.0, uv_map[1][2] = 1.0;
    }
    return r;
}

int placed_same_coons(const srf_prim* p1, const double placement1[4][3], const srf_prim* p2,
                      const double placement2[4][3], double tol) {
    if (!p1 || !p2)
        return 0;
    const prim_coons& a = p1->coons;
    const prim_coons& b = p2->coons;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            double x[3], y[3];
            trfxpnt(placement1, a.point_matrix[i][j], x);
            trfxpnt(placement2, b.point_matrix[i][j], y);
            if (!(dist(x, y) <= tol))
                return 0;
        }
    const sec_entity* ca[4] = {a.p_le_ent, a.p_ri_ent, a.p_dn_ent, a.p_up_ent};
    const sec_entity* cb[4] = {b.p_le_ent, b.p_ri_ent, b.p_dn_ent, b.p_up_ent};
    for (int k = 0; k < 4; ++k)
        if (plcmp_curves(ca[k], placement1, cb[k], placement2, tol) != 1)
            return 0;
    return 1;
}

int placed_same_splsrf(const srf_prim* p1, const double placement1[4][3], const srf_prim* p2,
                       const double placement2[4][3], int32_t type, double tol) {
    if (!p1 || !p2)
        return 0;
    if (type == SPLSRF) {
        plcmp_prim a(SPLSRF, p1, placement1), b(SPLSRF, p2, placement2);
        if (!a.p || !b.p)
            return 0;
        return same_splsrf_data_scaled(&a.p->splsrf, &b.p->splsrf, tol);
    }
    if (type != CYL_SPLSRF)
        return 0;
    double m1[4][3], m2[4][3];
    trfxtrf(placement1, p1->cyl_splsrf.local_sys, m1);
    trfxtrf(placement2, p2->cyl_splsrf.local_sys, m2);
    double x1[3], y1[3], z1[3], o1[3], x2[3], y2[3], z2[3], o2[3];
    get_vectors(m1, x1, y1, z1, o1);
    get_vectors(m2, x2, y2, z2, o2);
    if (isvecpar(x1, x2) != 1 || isvecpar(y1, y2) != 1 || isvecpar(z1, z2) != 1)
        return 0;
    if (!(dist_sqr(o1, o2) <= tol * tol))
        return 0;
    return same_splsrf_data_scaled(&p1->cyl_splsrf.splsrf, &p2->cyl_splsrf.splsrf, tol);
}

int placed_same_fillet(const srf_prim* p1, double uv_map[3][3], const double placement1[4][3],
                       const srf_prim* p2, const double placement2[4][3], double tol) {
    if (!p1 || !p2)
        return 0;
    plcmp_prim a(FILLET_SRF, p1, placement1), b(FILLET_SRF, p2, placement2);
    if (!a.p || !b.p)
        return 0;
    const prim_fillet_srf& x = a.p->fillet_srf;
    const prim_fillet_srf& y = b.p->fillet_srf;
    const int r = equal_ent(x.pnt_spline, y.pnt_spline, tol);
    if (r != 1 && r != -1)
        return 0;
    if (equal_ent(x.tan_spline, y.tan_spline, plcmp_fillet_tan_tol) != r ||
        equal_ent(x.ctr_spline, y.ctr_spline, tol) != r)
        return 0;
    if (uv_map) {
        plcmp_identity(uv_map);
        if (r < 0)
            uv_map[1][1] = -1.0, uv_map[1][2] = 1.0;
    }
    return r;
}

int placed_same_b_splsrf(const srf_prim* p1, const double placement1[4][3], const srf_prim* p2,
                         const double placement2[4][3], double tol) {
    if (!p1 || !p2)
        return 0;
    plcmp_prim a(B_SPLSRF, p1, placement1), b(B_SPLSRF, p2, placement2);
    if (!a.p || !b.p)
        return 0;
    return same_b_splsrf_data(&a.p->b_splsrf, &b.p->b_splsrf, nullptr, tol);
}

int placed_same_srf_analyt(const geom_record* g1, const double placement1[4][3],
                           const geom_record* g2, const double placement2[4][3], double tol,
                           double uv_map[3][3]) {
    if (!g1 || !g2 || !g1->srf_prim_ptr || !g2->srf_prim_ptr || !plcmp_usable(placement1) ||
        !plcmp_usable(placement2))
        return 0;
    const int32_t t1 = g1->geom_type, t2 = g2->geom_type;
    if (t1 != t2 && !(plcmp_is_cone(t1) && plcmp_is_cone(t2)))
        return 0;
    double six[6] = {1, 0, 0, 0, 1, 0};
    int r = 0;
    switch (t1) {
    case PLANE:
        r = placed_same_plns(g1, placement1, g2, placement2, tol, six);
        break;
    case CYLINDER:
        r = placed_same_cyls(g1, placement1, g2, placement2, tol, six);
        break;
    case CONE:
    case OFFSET_CONE:
        r = placed_same_cones(g1, placement1, g2, placement2, tol, six);
        break;
    case TORUS:
        r = placed_same_tori(g1, placement1, g2, placement2, tol, six);
        break;
    default:
        if (get_run_mode() != 0)
            dbg_print_info("placed_same_srf_analyt", "Surface are not analytical.");
        return 0;
    }
    if (r == 0)
        return 0;
    plcmp_put6(six, uv_map);
    return r * plcmp_orients(g1, g2);
}

int placed_same_srf(const geom_record* g1, const geom_record* g2, const double placement1[4][3],
                    const double placement2[4][3], double tol, double uv_map[3][3]) {
    if (!g1 || !g2 || g1->geom_type != g2->geom_type || !g1->srf_prim_ptr || !g2->srf_prim_ptr ||
        !plcmp_usable(placement1) || !plcmp_usable(placement2))
        return 0;
    const int32_t type = g1->geom_type;
    switch (type) {
    case PLANE:
    case CYLINDER:
    case CONE:
    case TORUS:
    case OFFSET_CONE:
        return placed_same_srf_analyt(g1, placement1, g2, placement2, tol, uv_map);
    default:
        break;
    }
    plcmp_identity(uv_map);
    const srf_prim* p1 = g1->srf_prim_ptr;
    const srf_prim* p2 = g2->srf_prim_ptr;
    switch (type) {
    case COONS:
        return placed_same_coons(p1, placement1, p2, placement2, tol);
    case SPLSRF:
    case CYL_SPLSRF:
        return placed_same_splsrf(p1, placement1, p2, placement2, type, tol);
    case FILLET_SRF:
        return placed_same_fillet(p1, uv_map, placement1, p2, placement2, tol);
    case RULED_SRF:
        return placed_same_ruled(p1, placement1, p2, placement2, tol, uv_map);
    case SRF_REV:
    case TAB_CYL: {
        double six[6] = {1, 0, 0, 0, 1, 0};
        const int r = type == SRF_REV ? placed_same_srf_revs(&p1->srf_rev, placement1, &p2->srf_rev,
                                                             placement2, tol, six)
                                      : placed_same_tab_cyls(&p1->tab_cyl, placement1, &p2->tab_cyl,
                                                             placement2, tol, six);
        if (r != 0)
            plcmp_put6(six, uv_map);
        return r;
    }
    case B_SPLSRF:
        return placed_same_b_splsrf(p1, placement1, p2, placement2, tol);
    default:
        return same_srf_by_sampling(g1, placement1, g2, placement2, tol);
    }
}

} // extern "C"
