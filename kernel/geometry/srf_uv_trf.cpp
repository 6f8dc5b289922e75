// The uv map between two records of one surface.
#include <geometry/srf_uv_trf.h>

#include <geometry/placed_compare.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_scale.h>
#include <geometry/srf_type_tests.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/vec.h>
#include <sectools/ent_equal.h>
#include <sectools/ent_eval.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <store/part_accuracy.h>
#include <store/record_checks.h>

#include <cmath>

namespace {

constexpr double uvtrf_pi = 3.14159265358979323846;
constexpr double uvtrf_sphere_axis_cos = 0.99999902;
constexpr double uvtrf_curve_tol = 1e-9;
constexpr double uvtrf_fixed_plane_tol = 0.001399999;
constexpr double uvtrf_cone_angle_eps = 0.001;

// Compatibility fixes of the uv map.
constexpr int32_t fix_uv_curve_branches_a = 1565; // with 275: curve-based ruled, revolved,
constexpr int32_t fix_uv_curve_branches_b = 275;  // extruded maps
constexpr int32_t fix_uv_axial_corr_on = 2979;    // axial correction of extrusions ...
constexpr int32_t fix_uv_axial_corr_off = 3040;   // ... until this one
constexpr int32_t fix_uv_no_keep_check = 290;     // no check that the motion keeps the surface
constexpr int32_t fix_uv_cone_supplement = 797;   // supplementary cone angles turn by pi
constexpr int32_t fix_uv_ruled_v_identity = 1739; // ruled: the v row stays the identity
constexpr int32_t fix_uv_ellipse_map = 4117;      // ellipse profiles map their parameters
constexpr int32_t fix_uv_full_ellipse = 2267;     // full ellipses of type 30 map too
constexpr int32_t fix_uv_samples_near = 2342;     // samples compared within the tolerance
constexpr int32_t fix_eps_new = 132;              // the tolerance of analytic comparisons ...
constexpr int32_t fix_eps_geom_part = 704;        // ... from the surface's own part

typedef int (*uvtrf_same_fn)(const geom_record*, const geom_record*);

// The same-surface test, reached by name; unbound, nothing is the same.
int uvtrf_is_same_srf(const geom_record* g1, const geom_record* g2) {
    const tal_func f = tal_call("is_same_srf");
    if (f == tal_call_get_default())
        return 0;
    return reinterpret_cast<uvtrf_same_fn>(f)(g1, g2);
}

bool uvtrf_is_analytic(int32_t t) {
    return t == PLANE || t == CYLINDER || t == CONE || t == TORUS || t == OFFSET_CONE;
}

bool uvtrf_is_cone(int32_t t) {
    return t == CONE || t == OFFSET_CONE;
}

bool uvtrf_is_ellipse(const sec_entity* e) {
    if (!e)
        return false;
    const int32_t c = e->type & SEC_TYPE_CODE_MASK;
    return c == SEC_ENT_ELLIPSE || c == SEC_ENT_FULL_ELLIPSE;
}

int32_t uvtrf_code(const sec_entity* e) {
    return e ? (e->type & SEC_TYPE_CODE_MASK) : -1;
}

// The local system every placed primitive starts with.
const srf_local_sys* uvtrf_sys(const geom_record* g) {
    return reinterpret_cast<const srf_local_sys*>(g->srf_prim_ptr);
}

// P = inverse of L2 composed with L1 (g1's system seen in g2's); false when L2 is singular.
bool uvtrf_relative(const geom_record* g1, const geom_record* g2, double p[4][3]) {
    double inv[4][3];
    if (invtranf(*uvtrf_sys(g2), inv) != 0)
        return false;
    trfxtrf(inv, *uvtrf_sys(g1), p);
    return true;
}

// The world motion that takes g2's system onto g1's: L1 composed with the inverse of L2.
bool uvtrf_motion(const geom_record* g1, const geom_record* g2, double t[4][3]) {
    double inv[4][3];
    if (invtranf(*uvtrf_sys(g2), inv) != 0)
        return false;
    trfxtrf(*uvtrf_sys(g1), inv, t);
    return true;
}

double uvtrf_pole(const geom_record* g) {
    return g->geom_type == OFFSET_CONE ? g->srf_prim_ptr->offset_cone.pole_v : 0.0;
}

double uvtrf_half_angle(const geom_record* g) {
    return g->geom_type == OFFSET_CONE ? g->srf_prim_ptr->offset_cone.half_angle
                                       : g->srf_prim_ptr->cone.half_angle;
}

void uvtrf_row(double map[3][3], int r, double a, double b, double c) {
    map[r][0] = a;
    map[r][1] = b;
    map[r][2] = c;
}

// The map of the analytic types (and of surfaces of revolution): the motion that takes g2's
// system onto g1's, read in g2's parameters. With keep_v the v row is left as it is.
int uvtrf_analytic(const geom_record* g1, const geom_record* g2, double map[3][3], bool keep_v) {
    double x1[3], y1[3], z1[3], o1[3], x2[3], y2[3], z2[3], o2[3];
    unpack_sys(*uvtrf_sys(g1), x1, y1, z1, o1);
    unpack_sys(*uvtrf_sys(g2), x2, y2, z2, o2);
    if (srf_is_sphere(g1, nullptr, nullptr) && !(std::fabs(dot(z1, z2)) >= uvtrf_sphere_axis_cos))
        return K_FAILED;
    double t[4][3];
    if (!uvtrf_motion(g1, g2, t))
        return K_FAILED;
    if (!cur_fix_is_on(fix_uv_no_keep_check)) {
        const int st = rel_placement_keeps_srf(t, g2, 1);
        if (st != K_OK)
            return st;
    }
    double six[6] = {1, 0, 0, 0, 1, 0};
    if (placed_srf_uv_map(t, g2, six) != K_OK)
        return K_FAILED;
    uvtrf_row(map, 0, six[0], six[1], six[2]);
    if (!keep_v)
        uvtrf_row(map, 1, six[3], six[4], six[5]);
    if (uvtrf_is_cone(g1->geom_type) && uvtrf_is_cone(g2->geom_type)) {
        const double a1 = uvtrf_half_angle(g1), a2 = uvtrf_half_angle(g2);
        if ((a1 < 0.0) != (a2 < 0.0))
            map[0][2] += uvtrf_pi;
        if (std::fabs(std::fabs(a1) + std::fabs(a2) - uvtrf_pi) < uvtrf_cone_angle_eps &&
            cur_fix_is_on(fix_uv_cone_supplement))
            map[0][2] += uvtrf_pi;
        // The map above carries g2's parameters onto themselves; g1's v first becomes the g2
        // parameter of the same height above the apex (v - t1 + t2).
        const double shift = uvtrf_pole(g2) - uvtrf_pole(g1);
        map[0][2] += map[0][1] * shift;
        map[1][2] += map[1][1] * shift;
    }
    return K_OK;
}

int uvtrf_default(const geom_record* g1, const geom_record* g2, double map[3][3]) {
    const int st = same_param_at_samples(g1, g2);
    if (st != K_OK)
        return st;
    copy_matrix2(nullptr, map);
    return K_OK;
}

int uvtrf_ruled(const geom_record* g1, const geom_record* g2, double map[3][3]) {
    const prim_ruled_srf& a = g1->srf_prim_ptr->ruled_srf;
    const prim_ruled_srf& b = g2->srf_prim_ptr->ruled_srf;
    double p[4][3];
    if (!uvtrf_relative(g1, g2, p))
        return K_FAILED;
    bool swapped = false;
    int r = equal_ent_trf(a.curve_1, b.curve_1, p, 0, uvtrf_curve_tol);
    if (r == 0) {
        double lifted[4][3];
        copy_matrix(p, lifted);
        for (int k = 0; k < 3; ++k)
            lifted[3][k] += a.height * p[k][2];
        r = equal_ent_trf(a.curve_2, b.curve_1, lifted, 0, uvtrf_curve_tol);
        swapped = true;
    }
    if (r != 1 && r != -1)
        return K_FAILED;
    uvtrf_row(map, 0, r, 0.0, r < 0 ? 1.0 : 0.0);
    if (swapped) {
        // The curves in the other order: v runs from the other end.
        uvtrf_row(map, 1, 0.0, -1.0, 1.0);
        return K_OK;
    }
    if (cur_fix_is_on(fix_uv_ruled_v_identity))
        return K_OK;
    double z1[3], o1[3], z2[3], o2[3], inv[4][3], zl[3], d[3];
    unpack_sys(a.local_sys, nullptr, nullptr, z1, o1);
    unpack_sys(b.local_sys, nullptr, nullptr, z2, o2);
    const double bz = dot(z1, z2);
    if (bz == 0.0 || invtranf(b.local_sys, inv) != 0)
        return K_FAILED;
    matrix_x_vector(inv, z2, zl);
    vsub3(o1, o2, d);
    uvtrf_row(map, 1, 0.0, 1.0 / bz, dot(d, zl));
    return K_OK;
}

int uvtrf_srf_rev(const geom_record* g1, const geom_record* g2, double map[3][3]) {
    const prim_srf_rev& a = g1->srf_prim_ptr->srf_rev;
    const prim_srf_rev& b = g2->srf_prim_ptr->srf_rev;
    double x1[3], z1[3], o1[3], x2[3], z2[3], o2[3];
    unpack_sys(a.local_sys, x1, nullptr, z1, o1);
    unpack_sys(b.local_sys, x2, nullptr, z2, o2);
    uvtrf_row(map, 0, dot(z1, z2), 0.0, std::acos(std::fmax(-1.0, std::fmin(1.0, dot(x1, x2)))));
    const int e = isvecpar(z1, z2);
    if (e == 0)
        return K_FAILED;
    double d[3];
    vsub3(o1, o2, d);
    // The profile of g1 in g2's frame: z to e z, moved along the axis.
    double m[4][3];
    copy_matrix(nullptr, m);
    m[1][1] = e;
    m[2][2] = e;
    m[3][2] = dot(z2, d);
    const int32_t c1 = uvtrf_code(a.curve), c2 = uvtrf_code(b.curve);
    if (uvtrf_is_ellipse(a.curve) && uvtrf_is_ellipse(b.curve) &&
        cur_fix_is_on(fix_uv_ellipse_map)) {
        double ac[2];
        if (!ellipse_param_map(a.curve, b.curve, m, ac, uvtrf_curve_tol))
            return K_FAILED;
        uvtrf_row(map, 1, 0.0, ac[0], ac[1]);
        return uvtrf_analytic(g1, g2, map, true);
    }
    if (c2 == SEC_ENT_FULL_ELLIPSE) {
        double ac[2] = {1.0, 0.0};
        ellipse_param_map(a.curve, b.curve, m, ac, uvtrf_curve_tol);
        uvtrf_row(map, 0, ac[0], 0.0, ac[1]);
    } else if (c1 == SEC_ENT_ELLIPSE || c1 == SEC_ENT_FULL_ELLIPSE || c2 == SEC_ENT_ELLIPSE) {
        return uvtrf_default(g1, g2, map);
    }
    const int r = equal_ent_trf(a.curve, b.curve, m, 0, uvtrf_curve_tol);
    if (r == 1)
        uvtrf_row(map, 1, 0.0, 1.0, 0.0);
    else if (r == -1)
        uvtrf_row(map, 1, 0.0, -1.0, 1.0);
    else
        return K_FAILED;
    // The angle comes from the systems; v is the profile's parameter, which the profile
    // comparison has mapped.
    return uvtrf_analytic(g1, g2, map, true);
}

int uvtrf_tab_cyl(const geom_record* g1, const geom_record* g2, double map[3][3]) {
    const prim_tab_cyl& a = g1->srf_prim_ptr->tab_cyl;
    const prim_tab_cyl& b = g2->srf_prim_ptr->tab_cyl;
    double p[4][3];
    if (!uvtrf_relative(g1, g2, p))
        return K_FAILED;
    if (!a.curve || !b.curve)
        return K_FAILED;
    const bool flipped = (a.curve->flip < 0) != (b.curve->flip < 0);
    if (flipped)
        uvtrf_row(map, 0, -1.0, 0.0, 1.0);
    double z1[3], z2[3];
    unpack_sys(a.local_sys, nullptr, nullptr, z1, nullptr);
    unpack_sys(b.local_sys, nullptr, nullptr, z2, nullptr);
    const double bz = dot(z2, z1);
    if (bz == 0.0)
        return K_FAILED;
    // A point of g1's curve seen in g2's frame against the point of g2's curve it should meet
    // (its start, or its end when the two run opposite ways): the axial part of their difference
    // is the shift of v.
    const bool ellipses =
        uvtrf_is_ellipse(a.curve) && uvtrf_is_ellipse(b.curve) && cur_fix_is_on(fix_uv_ellipse_map);
    int r = 0;
    double pm[4][3];
    for (int pass = 0; pass < 2 && r == 0; ++pass) {
        double pa[3], pb[3], q[3];
        const double tb = (pass == 0) == flipped ? 1.0 : 0.0;
        if (eval_section_entity(a.curve, 0.0, pa, nullptr, nullptr) != K_OK ||
            eval_section_entity(b.curve, tb, pb, nullptr, nullptr) != K_OK) {
            if (eval_section_entity(a.curve, 0.5, pa, nullptr, nullptr) != K_OK ||
                eval_section_entity(b.curve, 0.5, pb, nullptr, nullptr) != K_OK)
                return K_FAILED;
        }
        trfxpnt(p, pa, q);
        const double axial = q[2] - pb[2];
        copy_matrix(p, pm);
        pm[3][2] -= axial;
        uvtrf_row(map, 1, 0.0, 1.0 / bz, axial);
        if (ellipses) {
            double ac[2];
            if (!ellipse_param_map(a.curve, b.curve, pm, ac, uvtrf_curve_tol))
                continue;
            uvtrf_row(map, 0, ac[0], 0.0, ac[1]);
            return K_OK;
        }
        r = equal_ent_trf(a.curve, b.curve, pm, 0, uvtrf_curve_tol);
        if (r != 1 && r != -1)
            r = 0;
    }
    if (r == 0)
        return K_FAILED;
    // The comparison counts the flips in: it alone tells which way u runs.
    uvtrf_row(map, 0, r, 0.0, r < 0 ? 1.0 : 0.0);
    const int32_t c2 = uvtrf_code(b.curve);
    if (c2 == SEC_ENT_FULL_ELLIPSE ||
        (c2 == SEC_ENT_ELLIPSE && cur_fix_is_on(fix_uv_full_ellipse) &&
         is_full_ellipse_entity(b.curve))) {
        double ac[2] = {1.0, 0.0};
        ellipse_param_map(a.curve, b.curve, pm, ac, uvtrf_curve_tol);
        uvtrf_row(map, 0, ac[0], 0.0, ac[1]);
        return K_OK;
    }
    if (uvtrf_is_ellipse(a.curve) || uvtrf_is_ellipse(b.curve))
        return uvtrf_default(g1, g2, map);
    return K_OK;
}

} // namespace

extern "C" {

double srf_same_eps(const geom_record* geom) {
    if (!cur_fix_is_on(fix_eps_new))
        return get_part_eps();
    if (cur_fix_is_on(fix_eps_geom_part))
        return 2.0 * get_geom_part_eps(geom);
    return 2.0 * get_new_part_eps();
}

int same_param_at_samples(const geom_record* g1, const geom_record* g2) {
    if (!g1 || !g2)
        return K_FAILED;
    const double(*e1)[2] = g1->envlp;
    const double(*e2)[2] = g2->envlp;
    const double uv[3][2] = {
        {0.587 * e1[0][0] + 0.413 * e1[1][0], 0.587 * e1[0][1] + 0.413 * e1[1][1]},
        {0.792 * e2[0][0] + 0.208 * e2[1][0], 0.899 * e2[1][1] + 0.101 * e2[0][1]},
        {0.082 * e1[0][0] + 0.918 * e1[1][0], 0.544 * e1[1][1] + 0.456 * e1[0][1]},
    };
    const bool near = cur_fix_is_on(fix_uv_samples_near);
    const double eps = get_new_part_eps();
    for (const auto& s : uv) {
        double p[3], q[3];
        if (eval_srf(g1, s, p, nullptr, nullptr, nullptr) != K_OK ||
            eval_srf(g2, s, q, nullptr, nullptr, nullptr) != K_OK)
            return K_FAILED;
        if (near) {
            if (!(dist_sqr(p, q) <= eps * eps))
                return K_FAILED;
        } else if (!(p[0] == q[0] && p[1] == q[1] && p[2] == q[2])) {
            return K_FAILED;
        }
    }
    return K_OK;
}

int rel_placement_keeps_srf(const double placement[4][3], const geom_record* g2,
                            int fixed_plane_tol) {
    if (!placement || !g2 || !g2->srf_prim_ptr)
        return K_FAILED;
    const int32_t type = g2->geom_type;
    if (!uvtrf_is_analytic(type) && type != SRF_REV)
        return K_FAILED;
    const double t = srf_same_eps(g2);
    const double plane_tol = fixed_plane_tol ? uvtrf_fixed_plane_tol : t;
    double z[3], o[3], pz[3], po[3], s[3];
    unpack_sys(*uvtrf_sys(g2), nullptr, nullptr, z, o);
    matrix_x_vector(placement, z, pz);
    const int e = isvecpar(pz, z);
    if (e == 0)
        return K_FAILED;
    trfxpnt(placement, o, po);
    vsub3(po, o, s);
    if (type == PLANE)
        return std::fabs(dot(s, z)) > plane_tol ? K_FAILED : K_OK;
    if (type == CYLINDER) {
        double along[3];
        scvec(dot(s, z), z, along);
        vsub3(s, along, s);
    } else if (type == OFFSET_CONE && e == -1) {
        double off[3];
        scvec(2.0 * g2->srf_prim_ptr->offset_cone.pole_v, z, off);
        vsub3(s, off, s);
    }
    return vector_length(s) > t ? K_FAILED : K_OK;
}

int same_srf_uv_trf(const geom_record* g1, const geom_record* g2, double map[3][3]) {
    if (!g1 || !g2 || !map || !g1->srf_prim_ptr || !g2->srf_prim_ptr)
        return K_FAILED;
    if (uvtrf_is_same_srf(g1, g2) == 0)
        return K_FAILED;
    copy_matrix2(nullptr, map);
    if (g1 == g2 || g1->srf_prim_ptr == g2->srf_prim_ptr)
        return K_OK;
    const bool curves = cur_fix_is_on(fix_uv_curve_branches_a) &&
                        cur_fix_is_on(fix_uv_curve_branches_b) && g1->geom_type == g2->geom_type;
    const int32_t type = g1->geom_type;
    if (uvtrf_is_analytic(type)) {
        if (!uvtrf_is_analytic(g2->geom_type))
            return K_FAILED;
        return uvtrf_analytic(g1, g2, map, false);
    }
    switch (type) {
    case RULED_SRF:
        return curves ? uvtrf_ruled(g1, g2, map) : uvtrf_default(g1, g2, map);
    case SRF_REV:
        if (g2->geom_type != SRF_REV)
            return K_FAILED;
        return curves ? uvtrf_srf_rev(g1, g2, map) : uvtrf_analytic(g1, g2, map, false);
    case TAB_CYL:
        return curves ? uvtrf_tab_cyl(g1, g2, map) : uvtrf_default(g1, g2, map);
    default:
        return uvtrf_default(g1, g2, map);
    }
}

} // extern "C"
