// Non-uniform scaling of surfaces. A stretch is affine, so whatever is built from points and
// vectors by affine combinations (a plane's frame, the points and tangents of a spline surface,
// the control net of a B-spline surface) is scaled exactly; a circle becomes an ellipse, which a
// TAB_CYL can carry; everything else is fitted to the scaled surface within the tolerance.
//
// The uv map (3 x 3, u' = m00 u + m01 v + m02, v' = m10 u + m11 v + m12) names, for each old uv,
// the uv of the same (scaled) point on the new surface.
#include <geometry/srf_nonuniform_scale.h>

#include <geometry/local_sys_ops.h>
#include <geometry/srf_conversions.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_scale.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/conic_ent.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_deform.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_xform.h>
#include <sectools/fcn_spline_approx.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <spline/splsrf_approx.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <topology/srf_outline.h>

#include <algorithm>
#include <cmath>
#include <string.h>

namespace {

constexpr double NUS_TWO_PI = 6.283185307179586476925287;
// Compatibility fixes read here.
constexpr int32_t NUS_FIX_ELLIPTIC_DIRECTRIX = 1437; // cylinders: the exact elliptic TAB_CYL
constexpr int32_t NUS_FIX_SPLINE_POINTS = 3587;      // spline surfaces: points scaled in place
constexpr int32_t NUS_FIX_TORUS_GRID = 2156;         // curved types: a denser start grid
// Two scale factors agree within this.
constexpr double NUS_FACTOR_EQUAL = 1e-9;

void nus_identity(double m[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

// The lengths of the scale's three axes.
void nus_factors(const double s[4][3], double f[3]) {
    for (int j = 0; j < 3; ++j)
        f[j] = std::sqrt(s[0][j] * s[0][j] + s[1][j] * s[1][j] + s[2][j] * s[2][j]);
}

bool nus_bad_scale(const char* routine, const double s[4][3]) {
    if (!s) {
        dbg_err_crash(routine, "NULL pointer");
        return true;
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(s[i][j])) {
                dbg_err_crash(routine, "scale values are not finite");
                return true;
            }
    double f[3];
    nus_factors(s, f);
    double n[3];
    const double x[3] = {s[0][0], s[1][0], s[2][0]}, y[3] = {s[0][1], s[1][1], s[2][1]},
                 z[3] = {s[0][2], s[1][2], s[2][2]};
    cross(x, y, n);
    if (!(f[0] > 1e-12 && f[1] > 1e-12 && f[2] > 1e-12) ||
        !(std::fabs(dot(n, z)) > 1e-12 * f[0] * f[1] * f[2])) {
        dbg_err_crash(routine, "scale with a zero axis or axes that span no space");
        return true;
    }
    return false;
}

double nus_tolerance(const double s[4][3]) {
    double f[3];
    nus_factors(s, f);
    return get_new_part_eps() * std::max({f[0], f[1], f[2]});
}

// A vector scaled along the scale's axes: the axes alone, with the origin left out, so that
// nothing is moved whatever the point scaling does with an origin.
int nus_scale_vec(double v[3], const double s[4][3]) {
    double axes_only[4][3];
    memcpy(axes_only, s, sizeof axes_only);
    axes_only[3][0] = axes_only[3][1] = axes_only[3][2] = 0.0;
    return scale_pnt_by_sys_axes(v, axes_only);
}

// The local system of a placed primitive (every placed kind starts with it).
double (*nus_sys(srf_prim* prim))[3] {
    return prim->plane.local_sys;
}

// Installs a new primitive of another (or the same) type in the record.
void nus_install(geom_record* geom, int32_t new_type, srf_prim* prim) {
    release_surface(geom->geom_type, geom->srf_prim_ptr);
    geom->srf_prim_ptr = prim;
    geom->geom_type = new_type;
}

// A point entity at p.
sec_entity* nus_point_ent(const double p[3]) {
    sec_entity* e = nullptr;
    if (alloc_entity(SEC_ENT_POINT, &e) != K_OK || !e)
        return nullptr;
    copy_vector(p, reinterpret_cast<sec_point*>(e)->pnt);
    return e;
}

// A cubic spline fitted to the scaled iso line `index` of the surface.
int nus_fit_iso(const geom_record* geom, const double s[4][3], int index, sec_entity** out) {
    *out = alloc_spline();
    if (!*out)
        return K_FAILED;
    nuscale_fit_ctx ctx{geom, s, index};
    const double params[2] = {0.0, 1.0};
    const int st =
        approx_fcn_with_spline_std_place(*out, SPL_COND_TAN_START | SPL_COND_TAN_END, 2, params,
                                         scaled_curve_eval, &ctx, nus_tolerance(s), -1);
    if (st != K_OK) {
        release_spline(*out);
        *out = nullptr;
    }
    return st;
}

// A new orthonormal system about `axis` (unit) at `origin`: X normal to the axis, Y = Z x X.
void nus_sys_about_axis(const double axis[3], const double origin[3], double sys[4][3]) {
    double x[3], y[3];
    normal_vector(axis, x);
    normalize_vector(x, x);
    cross(axis, x, y);
    put_vectors(sys, x, y, axis, origin);
}

// The parameter range and end points of a circle, arc or ellipse entity.
bool nus_conic_range(sec_entity* e, double* t0, double* t1) {
    switch (get_entity_type(e)) {
    case SEC_ENT_ARC: {
        auto* a = reinterpret_cast<sec_arc*>(e);
        *t0 = a->t0;
        *t1 = a->t1;
        return true;
    }
    case SEC_ENT_ARC_Z: {
        auto* a = reinterpret_cast<sec_arc_z*>(e);
        *t0 = a->t0;
        *t1 = a->t1;
        return true;
    }
    case SEC_ENT_TRF_ARC: {
        auto* a = reinterpret_cast<sec_trf_arc*>(e);
        *t0 = a->t0;
        *t1 = a->t1;
        return true;
    }
    case SEC_ENT_ELLIPSE: {
        auto* c = reinterpret_cast<sec_conic*>(e);
        *t0 = c->t0;
        *t1 = c->t1;
        return true;
    }
    default:
        return false;
    }
}

// Sets the range and recomputes the end points where the entity keeps them.
void nus_set_conic_range(sec_entity* e, double t0, double t1) {
    switch (get_entity_type(e)) {
    case SEC_ENT_ARC: {
        auto* a = reinterpret_cast<sec_arc*>(e);
        a->t0 = t0;
        a->t1 = t1;
        break;
    }
    case SEC_ENT_ARC_Z: {
        auto* a = reinterpret_cast<sec_arc_z*>(e);
        a->t0 = t0;
        a->t1 = t1;
        break;
    }
    case SEC_ENT_TRF_ARC: {
        auto* a = reinterpret_cast<sec_trf_arc*>(e);
        a->t0 = t0;
        a->t1 = t1;
        return; // no end points kept
    }
    case SEC_ENT_ELLIPSE: {
        auto* c = reinterpret_cast<sec_conic*>(e);
        c->t0 = t0;
        c->t1 = t1;
        break;
    }
    default:
        return;
    }
    double p0[3], p1[3];
    eval_section_entity(e, 0.0, p0, nullptr, nullptr);
    eval_section_entity(e, 1.0, p1, nullptr, nullptr);
    if (get_entity_type(e) == SEC_ENT_ELLIPSE) {
        copy_vector(p0, reinterpret_cast<sec_conic*>(e)->end1);
        copy_vector(p1, reinterpret_cast<sec_conic*>(e)->end2);
    } else if (get_entity_type(e) == SEC_ENT_ARC) {
        copy_vector(p0, reinterpret_cast<sec_arc*>(e)->end1);
        copy_vector(p1, reinterpret_cast<sec_arc*>(e)->end2);
    } else {
        copy_vector(p0, reinterpret_cast<sec_arc_z*>(e)->end1);
        copy_vector(p1, reinterpret_cast<sec_arc_z*>(e)->end2);
    }
}

// The frame of a full circle run over [0, 1] about `axis`: X towards its start, Y towards the
// point a quarter on (which must lie a quarter turn on about +axis), Z the axis, the centre.
bool nus_circle_frame(const sec_entity* c, const double axis[3], double frame[4][3],
                      double* radius) {
    const auto* a = reinterpret_cast<const sec_trf_arc*>(c);
    double p0[3], p1[3], x[3], y[3], n[3];
    if (eval_section_entity(c, 0.0, p0, nullptr, nullptr) != K_OK ||
        eval_section_entity(c, 0.25, p1, nullptr, nullptr) != K_OK)
        return false;
    vsub3(p0, a->center, x);
    vsub3(p1, a->center, y);
    const double r = vector_length(x);
    if (!(r > 0.0) || std::fabs(vector_length(y) - r) > 1e-12 * (1.0 + r))
        return false;
    scvec(1.0 / r, x, x);
    scvec(1.0 / r, y, y);
    cross(x, y, n);
    if (std::fabs(dot(x, y)) > 1e-12 || dot(n, axis) < 1.0 - 1e-12)
        return false;
    put_vectors(frame, x, y, axis, a->center);
    *radius = r;
    return true;
}

bool nus_is_circular(int32_t t) {
    return t == SEC_ENT_ARC || t == SEC_ENT_ARC_Z || t == SEC_ENT_TRF_ARC;
}

// The (u, v) normalisation of a surface's u range into [0, 1] on the map.
void nus_normalise_u(const geom_record* geom, double m[3][3]) {
    const double du = geom->envlp[1][0] - geom->envlp[0][0];
    m[0][0] = 1.0 / du;
    m[0][2] = -geom->envlp[0][0] * m[0][0];
}

// The v rule of a cone: the apex end of its envlp goes to 0 (or 1).
void nus_cone_v(const geom_record* geom, double m[3][3]) {
    const double vmin = geom->envlp[0][1], vmax = geom->envlp[1][1];
    if (std::fabs(vmin) < std::fabs(vmax)) {
        m[1][1] = 1.0 / vmax;
    } else {
        m[1][1] = -1.0 / vmin;
        m[1][2] = 1.0;
    }
}

// The start grid of one direction of srf_to_splsrf_approx under the denser rule: floor(6 o d /
// pi) + 2 values clamped to [2, 14] (anything above 13 is 14).
int nus_grid_count(double o, double d) {
    int n = static_cast<int>(std::floor(o * 6.0 * d / 3.14159265358979323846)) + 2;
    if (n > 13)
        n = 14;
    return std::max(n, 2);
}

// The angular span of a profile that is an arc, conic or ellipse (else 0).
double nus_profile_span(const sec_entity* e) {
    double t0, t1;
    if (e && nus_conic_range(const_cast<sec_entity*>(e), &t0, &t1))
        return std::fabs(t1 - t0);
    return 0.0;
}

} // namespace

extern "C" {

int scale_pnt_about_origin(double pnt[3], const double scale[4][3]) {
    if (!pnt || !scale)
        return K_INVALID_INPUT;
    double w[3];
    vsub3(pnt, scale[3], w);
    const int st = nus_scale_vec(w, scale);
    if (st != K_OK)
        return st;
    vadd(w, scale[3], pnt);
    return K_OK;
}

int scale_plane_prim(srf_prim* prim, const double scale[4][3], double map[3][3]) {
    if (!prim || !scale || !map)
        return K_INVALID_INPUT;
    double x[3], y[3], z[3], o[3];
    get_vectors(prim->plane.local_sys, x, y, z, o);
    scale_pnt_about_origin(o, scale);
    nus_scale_vec(x, scale);
    nus_scale_vec(y, scale);
    const double lx = vector_length(x);
    if (!(lx > 0.0))
        return K_OK;
    map[0][0] = lx;
    scvec(1.0 / lx, x, x);
    map[0][1] = dot(y, x);
    double yp[3];
    lincom(1.0, y, -map[0][1], x, yp);
    const double ly = vector_length(yp);
    if (!(ly > 0.0))
        return K_OK;
    map[1][1] = ly;
    scvec(1.0 / ly, yp, yp);
    cross(x, yp, z);
    normalize_vector(z, z);
    put_vectors(prim->plane.local_sys, x, yp, z, o);
    return K_OK;
}

int scale_b_splsrf_pnts(geom_record* geom, const double scale[4][3]) {
    if (!geom || !geom->srf_prim_ptr || !scale)
        return K_INVALID_INPUT;
    prim_b_splsrf& b = geom->srf_prim_ptr->b_splsrf;
    const int n = b.c_pnts ? xar_count(&b.c_pnts) : 0;
    const bool rational = b.weights && cur_fix_is_on(NUS_FIX_SPLINE_POINTS);
    const int nw = b.weights ? xar_count(&b.weights) : 0;
    for (int i = 0; i < n; ++i) {
        const double w = rational && i < nw ? b.weights[i] : 1.0;
        if (rational && w != 0.0)
            scvec(1.0 / w, b.c_pnts[i], b.c_pnts[i]);
        scale_pnt_about_origin(b.c_pnts[i], scale);
        if (rational && w != 0.0)
            scvec(w, b.c_pnts[i], b.c_pnts[i]);
    }
    return K_OK;
}

int scale_splsrf_pnts(geom_record* geom, const double scale[4][3]) {
    if (!geom || !geom->srf_prim_ptr || !scale)
        return K_INVALID_INPUT;
    prim_splsrf& s = geom->srf_prim_ptr->splsrf;
    const int n = s.i_points ? xar_count(&s.i_points) : 0;
    for (int i = 0; i < n; ++i)
        scale_pnt_about_origin(s.i_points[i], scale);
    double(*vecs[3])[3] = {s.u_tangts, s.v_tangts, s.uv_deriv};
    for (double(*a)[3] : vecs) {
        const int m = a ? xar_count(&a) : 0;
        for (int i = 0; i < m; ++i)
            nus_scale_vec(a[i], scale);
    }
    return K_OK;
}

int scaled_curve_eval(double t, void* ctx, double* pnt, double* der1, double* der2) {
    (void)der2;
    const auto* c = static_cast<const nuscale_fit_ctx*>(ctx);
    if (!c || !c->geom || !c->scale)
        return K_INVALID_INPUT;
    const geom_record* g = c->geom;
    const double umin = g->envlp[0][0], du = g->envlp[1][0] - umin;
    double uv[2];
    uv[0] = umin + t * du;
    if (g->geom_type == RULED_SRF || g->geom_type == TAB_CYL)
        uv[1] = c->curve_index ? 1.0 : 0.0;
    else
        uv[1] = c->curve_index ? g->envlp[1][1] : g->envlp[0][1];
    double p[3], d1[6];
    const int st = eval_srf(g, uv, p, d1, nullptr, nullptr);
    if (st != K_OK)
        return st;
    if (pnt) {
        copy_vector(p, pnt);
        scale_pnt_about_origin(pnt, c->scale);
    }
    if (der1) {
        scvec(du, d1, der1);
        nus_scale_vec(der1, c->scale);
    }
    return K_OK;
}

int scaled_srf_eval(const double uv[2], void* ctx, double* pnt, double* su, double* sv,
                    double* suv) {
    const auto* c = static_cast<const nuscale_fit_ctx*>(ctx);
    if (!c || !c->geom || !c->scale || !uv)
        return K_INVALID_INPUT;
    double p[3], d1[6], d2[9];
    const int st = eval_srf(c->geom, uv, p, d1, suv ? d2 : nullptr, nullptr);
    if (st != K_OK)
        return st;
    if (pnt) {
        copy_vector(p, pnt);
        scale_pnt_about_origin(pnt, c->scale);
    }
    if (su) {
        copy_vector(d1, su);
        nus_scale_vec(su, c->scale);
    }
    if (sv) {
        copy_vector(d1 + 3, sv);
        nus_scale_vec(sv, c->scale);
    }
    if (suv) {
        copy_vector(d2 + 3, suv);
        nus_scale_vec(suv, c->scale);
    }
    return K_OK;
}

int cyl_to_tab_cyl_exact(geom_record* geom, const double scale[4][3], double map[3][3]) {
    if (!geom || !geom->srf_prim_ptr || !scale || !map)
        return K_INVALID_INPUT;
    const int32_t type = geom->geom_type;
    if (type != CYLINDER && type != TAB_CYL)
        return NUSCALE_WRONG_TYPE;
    const double umin = geom->envlp[0][0], umax = geom->envlp[1][0];
    nus_normalise_u(geom, map);

    srf_prim* np = alloc_surf_prim(TAB_CYL);
    if (!np)
        return K_FAILED;
    prim_tab_cyl& tc = np->tab_cyl;
    const double(*old_sys)[3] = nus_sys(geom->srf_prim_ptr);
    memcpy(tc.local_sys, old_sys, sizeof tc.local_sys);
    int st = K_OK;
    if (type == CYLINDER)
        st = cyl_to_tab_cyl_circle(&geom->srf_prim_ptr->cylinder, &tc);
    else
        tc.curve = curve_copy(geom->srf_prim_ptr->tab_cyl.curve);
    if (st != K_OK || !tc.curve) {
        release_surface(TAB_CYL, np);
        return st != K_OK ? st : K_FAILED;
    }
    double axis[3] = {old_sys[0][2], old_sys[1][2], old_sys[2][2]};
    nus_scale_vec(axis, scale);
    const double la = vector_length(axis);
    map[1][1] *= la;
    scvec(1.0 / la, axis, axis);

    sec_entity* curve = tc.curve;
    tc.curve = nullptr;
    const int32_t ctype = get_entity_type(curve);
    if (nus_is_circular(ctype) || ctype == SEC_ENT_ELLIPSE) {
        // The old u range as the curve's angle range: a cylinder's u is the angle, a TAB_CYL's u
        // runs over its curve's [0, 1].
        // The old u range as the curve's angle range: a cylinder's u is the angle; a TAB_CYL's u
        // runs over its curve's [0, 1], that is over the curve's own angle range.
        double c0 = 0.0, c1 = NUS_TWO_PI;
        nus_conic_range(curve, &c0, &c1);
        // A circle goes over into an ellipse of equal semi-axes first: the deformation of an
        // ellipse keeps its parametrisation affine.
        if (nus_is_circular(ctype)) {
            sec_entity* ell = nullptr;
            st = alloc_entity(SEC_ENT_ELLIPSE, &ell);
            if (st == K_OK)
                st = arc_to_ellipse(curve, ell);
            release_sec_entity(curve);
            curve = ell;
            if (st != K_OK) {
                release_sec_entity(curve);
                release_surface(TAB_CYL, np);
                return st;
            }
        }
        double t0 = umin, t1 = umax;
        if (type == TAB_CYL) {
            t0 = c0 + umin * (c1 - c0);
            t1 = c0 + umax * (c1 - c0);
        }
        nus_set_conic_range(curve, t0, t1);
        transform_3d_entity(old_sys, curve); // into world space
        sec_entity* def = nullptr;
        st = scale_deform_uv_curve(scale, curve, &def);
        release_sec_entity(curve);
        curve = def;
        double d0 = 0.0, d1 = 0.0;
        if (st != K_OK || !curve || !nus_conic_range(curve, &d0, &d1)) {
            if (curve)
                release_sec_entity(curve);
            release_surface(TAB_CYL, np);
            return st != K_OK ? st : K_FAILED;
        }
        // The curve runs over [2 pi S, 2 pi (S + W)]; re-based to [0, 2 pi] its unit parameter
        // is S + W t.
        const double s0 = d0 / NUS_TWO_PI, w = (d1 - d0) / NUS_TWO_PI;
        map[0][0] *= w;
        map[0][2] = s0 + w * map[0][2];
        nus_set_conic_range(curve, 0.0, NUS_TWO_PI);
    } else {
        release_sec_entity(curve);
        curve = nullptr;
        st = nus_fit_iso(geom, scale, 0, &curve);
        if (st != K_OK) {
            release_surface(TAB_CYL, np);
            return st;
        }
    }

    // Still a circle about the scaled axis: a cylinder again, u the angle. The frame is read off
    // the curve's own points (its start and a quarter turn on), so that it holds whatever axes
    // the circle record keeps.
    double frame[4][3], radius = 0.0;
    if (get_entity_type(curve) == SEC_ENT_TRF_ARC &&
        nus_circle_frame(curve, axis, frame, &radius)) {
        srf_prim* cp = alloc_surf_prim(CYLINDER);
        if (!cp) {
            release_sec_entity(curve);
            release_surface(TAB_CYL, np);
            return K_FAILED;
        }
        memcpy(cp->cylinder.local_sys, frame, sizeof frame);
        cp->cylinder.radius = radius;
        map[0][0] *= NUS_TWO_PI;
        map[0][2] *= NUS_TWO_PI;
        release_sec_entity(curve);
        release_surface(TAB_CYL, np);
        nus_install(geom, CYLINDER, cp);
        return K_OK;
    }
    // A TAB_CYL about the scaled axis; the curve, in world space, moved into its system.
    double origin[3] = {old_sys[3][0], old_sys[3][1], old_sys[3][2]};
    nus_sys_about_axis(axis, origin, tc.local_sys);
    double inv[4][3];
    invtranf(tc.local_sys, inv);
    transform_3d_entity(inv, curve);
    tc.curve = curve;
    nus_install(geom, TAB_CYL, np);
    return K_OK;
}

int cyl_to_tab_cyl_approx(geom_record* geom, const double scale[4][3], double* v_scale) {
    if (!geom || !geom->srf_prim_ptr || !scale || !v_scale)
        return K_INVALID_INPUT;
    if (geom->geom_type != CYLINDER && geom->geom_type != TAB_CYL)
        return NUSCALE_WRONG_TYPE;
    sec_entity* curve = nullptr;
    const int st = nus_fit_iso(geom, scale, 0, &curve);
    if (st != K_OK)
        return st;
    const double(*old_sys)[3] = nus_sys(geom->srf_prim_ptr);
    double axis[3] = {old_sys[0][2], old_sys[1][2], old_sys[2][2]};
    nus_scale_vec(axis, scale);
    *v_scale = vector_length(axis);
    scvec(1.0 / *v_scale, axis, axis);
    srf_prim* np = alloc_surf_prim(TAB_CYL);
    if (!np) {
        release_sec_entity(curve);
        return K_FAILED;
    }
    double origin[3] = {old_sys[3][0], old_sys[3][1], old_sys[3][2]};
    nus_sys_about_axis(axis, origin, np->tab_cyl.local_sys);
    double inv[4][3];
    invtranf(np->tab_cyl.local_sys, inv);
    transform_3d_entity(inv, curve);
    np->tab_cyl.curve = curve;
    nus_install(geom, TAB_CYL, np);
    return K_OK;
}

int cone_to_ruled_approx(geom_record* geom, const double scale[4][3]) {
    if (!geom || !geom->srf_prim_ptr || !scale)
        return K_INVALID_INPUT;
    const int32_t type = geom->geom_type;
    if (type != CONE && type != OFFSET_CONE && type != RULED_SRF)
        return NUSCALE_WRONG_TYPE;
    sec_entity* c[2] = {nullptr, nullptr};
    int st = K_OK;
    if (type == RULED_SRF) {
        st = nus_fit_iso(geom, scale, 0, &c[0]);
        if (st == K_OK)
            st = nus_fit_iso(geom, scale, 1, &c[1]);
    } else {
        // The end nearer the apex becomes the scaled apex point.
        const double vmin = geom->envlp[0][1], vmax = geom->envlp[1][1];
        const int apex = std::fabs(vmin) < std::fabs(vmax) ? 0 : 1;
        const double pole = type == OFFSET_CONE ? geom->srf_prim_ptr->offset_cone.pole_v : 0.0;
        double p[3];
        const double uv[2] = {geom->envlp[0][0], pole};
        st = eval_srf(geom, uv, p, nullptr, nullptr, nullptr);
        if (st == K_OK) {
            scale_pnt_about_origin(p, scale);
            c[apex] = nus_point_ent(p);
            st = c[apex] ? nus_fit_iso(geom, scale, 1 - apex, &c[1 - apex]) : K_FAILED;
        }
    }
    if (st != K_OK) {
        for (sec_entity* e : c)
            if (e)
                release_sec_entity(e);
        return st;
    }
    srf_prim* np = alloc_surf_prim(RULED_SRF);
    if (!np) {
        release_sec_entity(c[0]);
        release_sec_entity(c[1]);
        return K_FAILED;
    }
    double(*sys)[3] = np->ruled_srf.local_sys;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            sys[i][j] = i == j ? 1.0 : 0.0;
    np->ruled_srf.height = 0.0;
    np->ruled_srf.curve_1 = c[0];
    np->ruled_srf.curve_2 = c[1];
    nus_install(geom, RULED_SRF, np);
    return K_OK;
}

int srf_to_splsrf_approx(geom_record* geom, const double scale[4][3]) {
    if (!geom || !geom->srf_prim_ptr || !scale)
        return K_INVALID_INPUT;
    const double umin = geom->envlp[0][0], vmin = geom->envlp[0][1];
    const double du = geom->envlp[1][0] - umin, dv = geom->envlp[1][1] - vmin;
    int nu = 2, nv = 2;
    const int32_t type = geom->geom_type;
    if (cur_fix_is_on(NUS_FIX_TORUS_GRID) &&
        (type == TORUS || type == FILLET_SRF || type == SRF_REV)) {
        nu = nus_grid_count(1.0, du);
        double o = 0.0;
        if (type == TORUS)
            o = 1.0;
        else if (type == SRF_REV)
            o = nus_profile_span(geom->srf_prim_ptr->srf_rev.curve);
        // Other profiles and the fillet take their grid from their own curve parameters: the
        // start grid stays at two values there.
        if (o > 0.0)
            nv = nus_grid_count(o, dv);
    }
    double up[14], vp[14];
    for (int i = 0; i < nu; ++i)
        up[i] = umin + du * i / (nu - 1);
    for (int j = 0; j < nv; ++j)
        vp[j] = vmin + dv * j / (nv - 1);
    srf_prim* np = alloc_surf_prim(SPLSRF);
    if (!np)
        return K_FAILED;
    nuscale_fit_ctx ctx{geom, scale, 0};
    const int32_t ends[2] = {0, 0};
    const int st = approx_fcn_with_splsrf_place(np, ends, nullptr, up, vp, nu, nv, scaled_srf_eval,
                                                &ctx, nus_tolerance(scale), -1);
    if (st != K_OK) {
        release_surface(SPLSRF, np);
        return st;
    }
    nus_install(geom, SPLSRF, np);
    return K_OK;
}

int nonuniform_scale_srf(geom_record* geom, const double scale[4][3], double map[3][3]) {
    if (!geom || !geom->srf_prim_ptr) {
        dbg_err_crash("nonuniform_scale_srf", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (nus_bad_scale("nonuniform_scale_srf", scale))
        return K_INVALID_INPUT;
    (void)save_shared_srf_ids(geom);
    double m[3][3];
    nus_identity(m);
    const int32_t type = geom->geom_type;
    const bool exact = cur_fix_is_on(NUS_FIX_ELLIPTIC_DIRECTRIX) != 0;
    int st = K_OK;
    switch (type) {
    case PLANE:
        st = scale_plane_prim(geom->srf_prim_ptr, scale, m);
        break;
    case CYLINDER:
    case TAB_CYL:
        if (type == CYLINDER && !exact)
            m[1][2] = -geom->envlp[0][1];
        if (exact) {
            st = cyl_to_tab_cyl_exact(geom, scale, m);
        } else {
            nus_normalise_u(geom, m);
            st = cyl_to_tab_cyl_approx(geom, scale, &m[1][1]);
        }
        m[1][2] *= m[1][1];
        break;
    case CONE:
    case OFFSET_CONE:
        nus_cone_v(geom, m);
        nus_normalise_u(geom, m);
        st = cone_to_ruled_approx(geom, scale);
        break;
    case RULED_SRF:
        nus_normalise_u(geom, m);
        st = cone_to_ruled_approx(geom, scale);
        break;
    case SPLSRF:
        st = cur_fix_is_on(NUS_FIX_SPLINE_POINTS) ? scale_splsrf_pnts(geom, scale)
                                                  : srf_to_splsrf_approx(geom, scale);
        break;
    case B_SPLSRF: {
        const prim_b_splsrf& b = geom->srf_prim_ptr->b_splsrf;
        const bool conic =
            b.weights && ((b.degree[0] == 2 && b.u_params && xar_count(&b.u_params) == 6) ||
                          (b.degree[1] == 2 && b.v_params && xar_count(&b.v_params) == 6));
        st = conic && cur_fix_is_on(NUS_FIX_SPLINE_POINTS) ? srf_to_splsrf_approx(geom, scale)
                                                           : scale_b_splsrf_pnts(geom, scale);
        break;
    }
    default:
        st = srf_to_splsrf_approx(geom, scale);
        break;
    }
    if (st != K_OK)
        return st;
    switch (type) {
    case PLANE:
    case CYLINDER:
    case TAB_CYL:
    case CONE:
    case OFFSET_CONE:
    case RULED_SRF:
        trf_srf_uv_data(geom, m, nullptr);
        break;
    default:
        break;
    }
    (void)surface_outline(geom, nullptr, nullptr, geom->outline);
    if (map)
        memcpy(map, m, sizeof m);
    return K_OK;
}

int nonuniform_scale_uv_trf(const geom_record* geom, const double scale[4][3], double map[3][3]) {
    if (!geom || !geom->srf_prim_ptr || !map || nus_bad_scale("nonuniform_scale_uv_trf", scale))
        return K_INVALID_INPUT;
    nus_identity(map);
    const int32_t type = geom->geom_type;
    const bool exact = cur_fix_is_on(NUS_FIX_ELLIPTIC_DIRECTRIX) != 0;
    switch (type) {
    case PLANE: {
        srf_prim copy;
        memcpy(&copy.plane, &geom->srf_prim_ptr->plane, sizeof copy.plane);
        return scale_plane_prim(&copy, scale, map);
    }
    case CYLINDER:
    case TAB_CYL: {
        if (type == CYLINDER && !exact)
            map[1][2] = -geom->envlp[0][1];
        if (exact) {
            // The exact rule on a copy of the surface.
            geom_record tmp = *geom;
            tmp.frst_cntr_ptr = nullptr;
            tmp.srf_prim_ptr = nullptr;
            if (copy_surface_prim(type, geom->srf_prim_ptr, &tmp.srf_prim_ptr) != K_OK)
                return K_FAILED;
            const int st = cyl_to_tab_cyl_exact(&tmp, scale, map);
            release_surface(tmp.geom_type, tmp.srf_prim_ptr);
            if (st != K_OK)
                return st;
        } else {
            nus_normalise_u(geom, map);
            double axis[3] = {geom->srf_prim_ptr->plane.local_sys[0][2],
                              geom->srf_prim_ptr->plane.local_sys[1][2],
                              geom->srf_prim_ptr->plane.local_sys[2][2]};
            nus_scale_vec(axis, scale);
            map[1][1] = vector_length(axis);
        }
        map[1][2] *= map[1][1];
        return K_OK;
    }
    case CONE:
    case OFFSET_CONE:
        nus_cone_v(geom, map);
        nus_normalise_u(geom, map);
        return K_OK;
    case RULED_SRF:
        nus_normalise_u(geom, map);
        return K_OK;
    default:
        return K_OK;
    }
}

int axisym_scale_srf(geom_record* geom, const double scale[4][3], double map[3][3]) {
    if (!geom || !geom->srf_prim_ptr) {
        dbg_err_crash("axisym_scale_srf", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (nus_bad_scale("axisym_scale_srf", scale))
        return K_INVALID_INPUT;
    double f[3];
    nus_factors(scale, f);
    double r = f[0], a = f[2];
    if (std::fabs(f[0] - f[2]) <= NUS_FACTOR_EQUAL) {
        r = f[0];
        a = f[1];
    } else if (std::fabs(f[1] - f[2]) <= NUS_FACTOR_EQUAL) {
        r = f[1];
        a = f[0];
    }
    double m[3][3];
    nus_identity(m);
    const int32_t type = geom->geom_type;
    srf_prim* prim = geom->srf_prim_ptr;
    srf_prim* rev = nullptr; // the SRF_REV a torus becomes
    switch (type) {
    case CYLINDER:
        prim->cylinder.radius *= r;
        m[1][1] = a;
        break;
    case OFFSET_CONE:
    case CONE: {
        double& ha = type == CONE ? prim->cone.half_angle : prim->offset_cone.half_angle;
        if (type == OFFSET_CONE)
            prim->offset_cone.pole_v *= a;
        m[1][1] = a;
        ha = std::atan2(std::tan(ha) * r, a);
        break;
    }
    case TORUS:
    case SRF_REV: {
        prim_srf_rev* sr = nullptr;
        if (type == TORUS) {
            prim_srf_rev* made = nullptr;
            const int st = torus_to_srf_rev(geom, &made);
            if (st != K_OK || !made)
                return st != K_OK ? st : K_FAILED;
            rev = reinterpret_cast<srf_prim*>(made);
            sr = made;
            const double vmin = geom->envlp[0][1], vmax = geom->envlp[1][1];
            m[1][1] = 1.0 / (vmax - vmin);
            m[1][2] = -vmin * m[1][1];
        } else {
            sr = &prim->srf_rev;
        }
        // The profile lies in the primitive's own system, whose Z is the axis: scales (r, r, a)
        // along its axes.
        static const double ident[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        const double scales[3] = {r, r, a};
        sec_entity* out = nullptr;
        const int st = deform_3d_entity(ident, scales, nullptr, sr->curve, &out,
                                        cur_fix_is_on(NUS_FIX_ELLIPTIC_DIRECTRIX));
        if (st != K_OK || !out) {
            if (rev)
                release_surface(SRF_REV, rev);
            return st != K_OK ? st : K_FAILED;
        }
        if (out != sr->curve) {
            release_sec_entity(sr->curve);
            sr->curve = out;
        }
        break;
    }
    default:
        return NUSCALE_AXISYM_TYPE;
    }
    double(*sys)[3] = rev ? rev->srf_rev.local_sys : nus_sys(prim);
    double o[3] = {sys[3][0], sys[3][1], sys[3][2]};
    scale_pnt_about_origin(o, scale);
    copy_vector(o, sys[3]);
    double id[3][3];
    nus_identity(id);
    if (memcmp(id, m, sizeof m) != 0)
        trf_srf_uv_data(geom, m, nullptr);
    if (rev)
        nus_install(geom, SRF_REV, rev);
    (void)surface_outline(geom, nullptr, nullptr, geom->outline);
    if (map)
        memcpy(map, m, sizeof m);
    return K_OK;
}

} // extern "C"
