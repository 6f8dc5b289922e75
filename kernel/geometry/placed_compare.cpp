// Placed surfaces: the uv map a placement induces and the comparisons of two placed surfaces.
#include <geometry/placed_compare.h>

#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/vec.h>
#include <sectools/circ_ent.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_placed_equal.h>
#include <sectools/ent_xform.h>
#include <sectools/sec_entity.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>

#include <cmath>

namespace {
constexpr double PLC_PI = 3.14159265358979323846;
// Half angles of two cones agree (or are supplementary) within this.
constexpr double PLC_CONE_ANGLE_EPS = 0.0014;
// Compatibility fix: planes are compared by the corners of their boxes.
constexpr int32_t FIX_PLANE_CORNERS = 3923;

bool plc_is_placed(int32_t type) {
    switch (type) {
    case PLANE:
    case CYLINDER:
    case CONE:
    case TORUS:
    case SRF_REV:
    case TAB_CYL:
    case OFFSET_CONE:
    case RULED_SRF:
    case FRGNSRF:
    case CYL_SPLSRF:
        return true;
    default:
        return false;
    }
}

const srf_local_sys* plc_local_sys(const geom_record* srf) {
    if (!srf || !srf->srf_prim_ptr || !plc_is_placed(srf->geom_type))
        return nullptr;
    return reinterpret_cast<const srf_local_sys*>(srf->srf_prim_ptr);
}

// A placed system: the axes and origin of `trf` applied to `ls`.
struct plc_sys {
    double x[3], y[3], z[3], o[3];
};

plc_sys plc_placed(const double ls[4][3], const double trf[4][3]) {
    double m[4][3];
    trfxtrf(trf, ls, m);
    plc_sys s;
    get_vectors(m, s.x, s.y, s.z, s.o);
    return s;
}

void plc_put_map(double map[6], double m00, double m01, double m02, double m10, double m11,
                 double m12) {
    if (!map)
        return;
    map[0] = m00;
    map[1] = m01;
    map[2] = m02;
    map[3] = m10;
    map[4] = m11;
    map[5] = m12;
}

bool plc_same_type(const geom_record* srf, int32_t t1, int32_t t2 = -1) {
    return srf && srf->srf_prim_ptr && (srf->geom_type == t1 || srf->geom_type == t2);
}
} // namespace

int placed_srf_uv_map(const double trf[4][3], const geom_record* srf, double map[6]) {
    const srf_local_sys* ls = plc_local_sys(srf);
    if (!srf || !map || (plc_is_placed(srf->geom_type) && !ls))
        return K_INVALID_INPUT;
    const int32_t type = srf->geom_type;
    if (type != PLANE && type != CYLINDER && type != CONE && type != TORUS && type != SRF_REV &&
        type != OFFSET_CONE)
        return K_OK;
    double x[3], y[3], z[3], o[3], xp[3], yp[3], zp[3], op[3], d[3];
    get_vectors(*ls, x, y, z, o);
    trfxpntcs(trf, x, xp);
    trfxpntcs(trf, y, yp);
    trfxpntcs(trf, z, zp);
    trfxpnt(trf, o, op);
    vsub3(op, o, d);
    if (type == PLANE) {
        plc_put_map(map, dot(x, xp), dot(x, yp), dot(x, d), dot(y, xp), dot(y, yp), dot(y, d));
        return K_OK;
    }
    const int s = isvecpar(z, zp);
    if (s == 0)
        return K_FAILED; // the axis is tilted: no uv map carries the surface onto itself
    double m02 = std::atan2(-s * dot(x, yp), dot(x, xp)), m12 = 0.0;
    if (type == CYLINDER)
        m12 = dot(d, z);
    if (type == OFFSET_CONE && s == -1)
        m12 = 2.0 * srf->srf_prim_ptr->offset_cone.pole_v;
    if ((type == CONE || type == OFFSET_CONE) && s == -1)
        m02 += PLC_PI;
    plc_put_map(map, s, 0.0, m02, 0.0, s, m12);
    return K_OK;
}

int plane_corners_on_plane(const double normal[3], const double point[3], const geom_record* srf,
                           const double trf[4][3], double tol) {
    if (!normal || !point || !srf)
        return 0;
    for (int i = 0; i < 4; ++i) {
        const double uv[2] = {srf->envlp[i & 1][0], srf->envlp[i >> 1][1]};
        double p[3], q[3], d[3];
        if (eval_srf(srf, uv, p, nullptr, nullptr, nullptr) != 0)
            return 0;
        trfxpnt(trf, p, q);
        vsub3(q, point, d);
        if (!(std::fabs(dot(d, normal)) < tol))
            return 0;
    }
    return 1;
}

int placed_same_plns(const geom_record* a, const double trf_a[4][3], const geom_record* b,
                     const double trf_b[4][3], double tol, double map[6]) {
    if (!plc_same_type(a, PLANE) || !plc_same_type(b, PLANE))
        return 0;
    const plc_sys p1 = plc_placed(a->srf_prim_ptr->plane.local_sys, trf_a);
    const plc_sys p2 = plc_placed(b->srf_prim_ptr->plane.local_sys, trf_b);
    const int s = isvecpar(p1.z, p2.z);
    if (s == 0)
        return 0;
    double d[3];
    vsub3(p1.o, p2.o, d);
    if (cur_fix_is_on(FIX_PLANE_CORNERS)) {
        if (!plane_corners_on_plane(p2.z, p2.o, a, trf_a, tol) ||
            !plane_corners_on_plane(p1.z, p1.o, b, trf_b, tol))
            return 0;
    } else {
        double g[3];
        lincom(0.5 * s, p2.z, 0.5, p1.z, g);
        if (!(std::fabs(dot(d, g)) < tol))
            return 0;
    }
    const double A = dot(p1.x, p2.x), B = dot(p2.x, p1.y), K = dot(d, p1.y), L = dot(d, p1.x);
    plc_put_map(map, A, B, B * K + A * L, -s * B, s * A, s * (A * K - B * L));
    return s;
}

int placed_same_cyls(const geom_record* a, const double trf_a[4][3], const geom_record* b,
                     const double trf_b[4][3], double tol, double map[6]) {
    if (!plc_same_type(a, CYLINDER) || !plc_same_type(b, CYLINDER))
        return 0;
    const plc_sys p1 = plc_placed(a->srf_prim_ptr->cylinder.local_sys, trf_a);
    const plc_sys p2 = plc_placed(b->srf_prim_ptr->cylinder.local_sys, trf_b);
    const int s = isvecpar(p1.z, p2.z);
    if (s == 0)
        return 0;
    double g[3], gn[3], d[3], perp[3];
    lincom(0.5 * s, p2.z, 0.5, p1.z, g);
    if (normalize_vector(g, gn) != 0)
        return 0;
    vsub3(p1.o, p2.o, d);
    const double m = dot(d, g);
    lincom(1.0, d, -dot(d, gn), gn, perp);
    if (!(vector_length(perp) < tol))
        return 0;
    if (!(std::fabs(a->srf_prim_ptr->cylinder.radius - b->srf_prim_ptr->cylinder.radius) < tol))
        return 0;
    const double theta = std::atan2(dot(p1.y, p2.x), dot(p1.x, p2.x));
    plc_put_map(map, s, 0.0, -s * theta, 0.0, s, s * m);
    return 1;
}

int placed_same_cones(const geom_record* a, const double trf_a[4][3], const geom_record* b,
                      const double trf_b[4][3], double tol, double map[6]) {
    if (!plc_same_type(a, CONE, OFFSET_CONE) || !plc_same_type(b, CONE, OFFSET_CONE))
        return 0;
    // CONE and OFFSET_CONE begin alike: placement, then half angle.
    const prim_offset_cone& c1 = a->srf_prim_ptr->offset_cone;
    const prim_offset_cone& c2 = b->srf_prim_ptr->offset_cone;
    const plc_sys p1 = plc_placed(c1.local_sys, trf_a);
    const plc_sys p2 = plc_placed(c2.local_sys, trf_b);
    const int s = isvecpar(p1.z, p2.z);
    if (s == 0)
        return 0;
    if (!(dist(p1.o, p2.o) < tol))
        return 0;
    int r = s;
    const double h1 = std::fabs(c1.half_angle), h2 = std::fabs(c2.half_angle);
    if (std::fabs(h1 - h2) < PLC_CONE_ANGLE_EPS) {
        // same opening
    } else if (std::fabs(h1 + h2 - PLC_PI) < PLC_CONE_ANGLE_EPS) {
        r = -r;
    } else {
        return 0;
    }
    if ((c1.half_angle < 0.0) != (c2.half_angle < 0.0))
        r = -r;
    const double p1v = a->geom_type == OFFSET_CONE ? c1.pole_v : 0.0;
    const double p2v = b->geom_type == OFFSET_CONE ? c2.pole_v : 0.0;
    double theta = -std::atan2(dot(p1.y, p2.x), dot(p1.x, p2.x));
    if (r < 0)
        theta += PLC_PI;
    plc_put_map(map, s, 0.0, s * theta, 0.0, s, p2v - p1v * s);
    return r;
}

int placed_same_tori(const geom_record* a, const double trf_a[4][3], const geom_record* b,
                     const double trf_b[4][3], double tol, double map[6]) {
    if (!plc_same_type(a, TORUS) || !plc_same_type(b, TORUS))
        return 0;
    const prim_torus& t1 = a->srf_prim_ptr->torus;
    const prim_torus& t2 = b->srf_prim_ptr->torus;
    const plc_sys p1 = plc_placed(t1.local_sys, trf_a);
    const plc_sys p2 = plc_placed(t2.local_sys, trf_b);
    const int s = isvecpar(p1.z, p2.z);
    if (s == 0)
        return 0;
    if (!(dist(p1.o, p2.o) < tol) || !(std::fabs(t1.radius1 - t2.radius1) < tol) ||
        !(std::fabs(t1.radius2 - t2.radius2) < tol))
        return 0;
    const double theta = std::atan2(dot(p1.y, p2.x), dot(p1.x, p2.x));
    plc_put_map(map, s, 0.0, -s * theta, 0.0, s, 0.0);
    return 1;
}

int placed_same_tab_cyls(const prim_tab_cyl* a, const double trf_a[4][3], const prim_tab_cyl* b,
                         const double trf_b[4][3], double tol, double map[6]) {
    if (!a || !b || !a->curve || !b->curve)
        return 0;
    double m1[4][3], m2[4][3], inv1[4][3], q[4][3];
    trfxtrf(trf_a, a->local_sys, m1);
    trfxtrf(trf_b, b->local_sys, m2);
    if (invtranf(m1, inv1) != 0)
        return 0;
    trfxtrf(inv1, m2, q); // the second placed system seen from the first
    const double qz[3] = {q[0][2], q[1][2], q[2][2]};
    const int s = isvecpar(qz, nullptr);
    if (s == 0)
        return 0;
    double s1[3], s2[3], s2q[3];
    if (eval_section_entity(a->curve, 0.0, s1, nullptr, nullptr) != 0 ||
        eval_section_entity(b->curve, 0.0, s2, nullptr, nullptr) != 0)
        return 0;
    trfxpnt(q, s2, s2q);
    const double delta = s1[2] - s2q[2];
    q[3][2] += delta; // the second profile lifted onto the first's start height
    double k = 1.0, c = 0.0;
    const int f = equal_ent_placed(a->curve, nullptr, b->curve, q, tol, &k, &c);
    if (f == 0)
        return 0;
    plc_put_map(map, f * k, 0.0, c, 0.0, s, s * delta);
    return 1;
}

int placed_same_srf_revs(const prim_srf_rev* a, const double trf_a[4][3], const prim_srf_rev* b,
                         const double trf_b[4][3], double tol, double map[6]) {
    if (!a || !b || !a->curve || !b->curve)
        return 0;
    double m1[4][3], m2[4][3];
    trfxtrf(trf_a, a->local_sys, m1);
    trfxtrf(trf_b, b->local_sys, m2);
    double x1[3], y1[3], z1[3], o1[3], x2[3], y2[3], z2[3], o2[3];
    get_vectors(m1, x1, y1, z1, o1);
    get_vectors(m2, x2, y2, z2, o2);
    const int s = isvecpar(z1, z2);
    if (s == 0)
        return 0;
    const double theta = std::atan2(dot(y1, x2), dot(x1, x2));
    for (int turn = 0; turn < 2; ++turn) {
        const double t = theta + turn * PLC_PI, ct = std::cos(t), st = std::sin(t);
        double xr[3], yr[3], turned[4][3];
        lincom(ct, x1, st, y1, xr);
        lincom(-st, x1, ct, y1, yr);
        put_vectors(turned, xr, yr, z1, o1);
        double k = 1.0, c = 0.0;
        const int f = equal_ent_placed(a->curve, turned, b->curve, m2, tol, &k, &c);
        if (f != 0) {
            plc_put_map(map, s, 0.0, -s * theta, 0.0, f * k, c);
            return 1;
        }
    }
    return 0;
}

int curve_to_world(sec_entity** out, const sec_entity* curve, const double trf[4][3]) {
    if (!out || !curve)
        return K_INVALID_INPUT;
    *out = nullptr;
    sec_entity* copy = nullptr;
    if ((curve->type & SEC_TYPE_CODE_MASK) == SEC_ENT_ARC) {
        const int st = alloc_entity(SEC_ENT_ARC_Z, &copy);
        if (st != K_OK)
            return st;
        make_arc_z_from_arc(curve, copy);
        copy->next_line_ptr = copy->prev_line_ptr = nullptr;
    } else {
        copy = curve_copy(curve);
        if (!copy)
            return K_FAILED;
    }
    const int st = trf ? transform_3d_entity(trf, copy) : K_OK;
    if (st != K_OK) {
        release_sec_entity(copy);
        return st;
    }
    *out = copy;
    return K_OK;
}
