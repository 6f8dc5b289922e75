// Arc entities from edges and iso-lines, and the curves of surface normals along entities.
#include <topology/arc_entities.h>

#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_prim.h>
#include <intersect/srf_revolved.h>
#include <kernel/status.h>
#include <qb/vec.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <topology/brep_model.h>
#include <topology/srf_projection.h>

#include <cmath>

namespace {

constexpr double arcent_pi = 3.14159265358979323846;
// Where along an edge its running sense is read.
constexpr double arcent_probe_t = 0.478;
// Normals closer than this cosine trace no arc.
constexpr double arcent_same_normal_cos = 0.99999902;
// The status of an entity end that does not project onto the surface.
constexpr int arcent_no_projection = 100;

constexpr int32_t fix_arcent_signed_radius = 1022; // the placement radius keeps its sign
constexpr int32_t fix_arcent_project_ends = 520;   // edge ends put on the circle
constexpr int32_t fix_arcent_reversed_ent = 2476;  // normals of a reversed entity swap

// The unit direction of v perpendicular to the unit axis a; false when v runs along it.
bool arcent_perp_dir(const double v[3], const double a[3], double out[3]) {
    double p[3];
    lincom(1.0, v, -dot(v, a), a, p);
    return normalize_vector(p, out) == 0;
}

int arcent_normal_at_uv(const geom_record* srf, const double uv[2], double n[3]) {
    return eval_srf(srf, uv, nullptr, nullptr, nullptr, n) == K_OK ? K_OK : arcent_no_projection;
}

} // namespace

extern "C" {

void orient_axis_by_edge(const edge_record* edge, const geom_record* srf, const double centre[3],
                         double axis[3]) {
    if (!edge || !srf || !centre || !axis)
        return;
    int32_t side = 0, count = 0;
    if (!edge_points(edge, srf, &count, &side, nullptr) || count < 2)
        return;
    if (side != 0 && side != 1)
        side = 0;
    double uv[2], duv[2], d2[2];
    eval_uv_edge_side(edge, arcent_probe_t, uv, duv, d2, side);
    double p[3], der1[6];
    if (eval_srf(srf, uv, p, der1, nullptr, nullptr) != K_OK)
        return;
    double t[3], tx[3], r[3];
    lincom(duv[0], der1, duv[1], der1 + 3, t);
    cross(t, axis, tx);
    vsub3(p, centre, r);
    if (dot(r, tx) < 0.0)
        scvec(-1.0, axis, axis);
}

void make_arc_entity(const double p1[3], const double p2[3], double r, const double centre[3],
                     const double axis[3], sec_entity* arc, int project) {
    if (!p1 || !p2 || !centre || !axis || !arc)
        return;
    init_entity(arc, SEC_ENT_ARC_Z);
    arc->id = -1;
    auto* a = reinterpret_cast<sec_arc_z*>(arc);
    a->radius = std::fabs(r);
    copy_vector(centre, a->center);
    copy_vector(axis, a->z_vec);
    a->t0 = 0.0;
    const double place_r = cur_fix_is_on(fix_arcent_signed_radius) ? r : std::fabs(r);
    double unit_axis[3];
    if (normalize_vector(axis, unit_axis) != 0)
        copy_vector(axis, unit_axis);
    double d1[3], d2[3], s[3], e[3];
    vsub3(p1, centre, d1);
    vsub3(p2, centre, d2);
    const bool has_s = arcent_perp_dir(d1, unit_axis, s);
    const bool has_e = arcent_perp_dir(d2, unit_axis, e);
    if (project && has_s)
        lincom(1.0, centre, place_r, s, a->end1);
    else
        copy_vector(p1, a->end1);
    if (project && has_e)
        lincom(1.0, centre, place_r, e, a->end2);
    else
        copy_vector(p2, a->end2);
    double angle = 0.0;
    if (has_s && has_e) {
        double se[3];
        cross(s, e, se);
        angle = std::atan2(dot(se, unit_axis), dot(s, e));
        if (angle < 0.0)
            angle += 2.0 * arcent_pi;
    }
    a->t1 = angle;
}

void edge_arc_entity_fill(const edge_record* edge, double r, const double centre[3],
                          const double axis[3], sec_entity* arc) {
    if (!edge || !arc)
        return;
    double p1[3], p2[3];
    eval_xyz_edge(edge, 0.0, p1, nullptr, nullptr, nullptr);
    eval_xyz_edge(edge, 1.0, p2, nullptr, nullptr, nullptr);
    make_arc_entity(p1, p2, r, centre, axis, arc, cur_fix_is_on(fix_arcent_project_ends));
}

sec_entity* edge_to_arc_entity(const edge_record* edge, double r, const double centre[3],
                               const double axis[3]) {
    if (!edge || !centre || !axis)
        return nullptr;
    sec_entity* arc = nullptr;
    if (alloc_entity(SEC_ENT_ARC_Z, &arc) != K_OK)
        return nullptr;
    edge_arc_entity_fill(edge, r, centre, axis, arc);
    return arc;
}

sec_entity* isoline_arc_entity(int k, const geom_record* srf, double x, double r,
                               const double centre[3], const double axis[3]) {
    if ((k != 0 && k != 1) || !srf || !srf->srf_prim_ptr || !centre || !axis || !std::isfinite(x))
        return nullptr;
    const int other = 1 - k;
    double uv0[2], uv1[2];
    uv0[k] = uv1[k] = x;
    uv0[other] = srf->envlp[0][other];
    uv1[other] = srf->envlp[1][other];
    double p1[3], p2[3];
    if (eval_srf(srf, uv0, p1, nullptr, nullptr, nullptr) != K_OK ||
        eval_srf(srf, uv1, p2, nullptr, nullptr, nullptr) != K_OK)
        return nullptr;
    sec_entity* arc = nullptr;
    if (alloc_entity(SEC_ENT_ARC_Z, &arc) != K_OK)
        return nullptr;
    make_arc_entity(p1, p2, r, centre, axis, arc, 1);
    return arc;
}

int srf_normal_at_ent_end(const edge_record* edge, const geom_record* srf, int end,
                          const sec_entity* ent, double normal[3]) {
    if (!srf || !normal || (end != 0 && end != 1))
        return arcent_no_projection;
    double uv[2];
    if (edge) {
        int32_t count = 0, side = 0;
        const edge_pnt4* pts = edge_points(edge, srf, &count, &side, nullptr);
        if (!pts || count < 1)
            return arcent_no_projection;
        if (side != 0 && side != 1)
            side = 0;
        const edge_pnt4& p = pts[end == 0 ? 0 : count - 1];
        uv[0] = p[2 * side];
        uv[1] = p[2 * side + 1];
    } else {
        double p[3];
        if (!ent || eval_section_entity(ent, end, p, nullptr, nullptr) != K_OK)
            return arcent_no_projection;
        if (xyz_to_uv(srf, p, uv) != K_OK)
            return arcent_no_projection;
    }
    return arcent_normal_at_uv(srf, uv, normal);
}

int normal_curve_entity(const sec_entity* ent, const edge_record* edge, const geom_record* srf,
                        sec_entity** out) {
    if (!out)
        return 0;
    *out = nullptr;
    if (!ent || !srf)
        return 0;
    const int32_t code = ent->type & SEC_TYPE_CODE_MASK;
    const int32_t type = srf->geom_type;
    if (type == PLANE || (code == SEC_ENT_LINE && (type == CYLINDER || type == CONE))) {
        double n[3];
        if (srf_normal_at_ent_end(edge, srf, 0, ent, n) != K_OK)
            return 0;
        sec_entity* pnt = nullptr;
        if (alloc_entity(SEC_ENT_POINT, &pnt) != K_OK)
            return 0;
        copy_vector(n, reinterpret_cast<sec_point*>(pnt)->pnt);
        *out = pnt;
        return 1;
    }
    if (code != SEC_ENT_ARC_Z || !(is_revolved_srf(srf) || type == FILLET_SRF))
        return 0;
    double n0[3], n1[3];
    if (srf_normal_at_ent_end(edge, srf, 0, ent, n0) != K_OK ||
        srf_normal_at_ent_end(edge, srf, 1, ent, n1) != K_OK)
        return 0;
    if (dot(n0, n1) > arcent_same_normal_cos)
        return 0;
    const auto* e = reinterpret_cast<const sec_arc_z*>(ent);
    int32_t flip = 1;
    if (cur_fix_is_on(fix_arcent_reversed_ent) && !edge && e->flip < 0) {
        double t[3];
        copy_vector(n0, t);
        copy_vector(n1, n0);
        copy_vector(t, n1);
        flip = -1;
    }
    sec_entity* arc = nullptr;
    if (alloc_entity(SEC_ENT_ARC_Z, &arc) != K_OK)
        return 0;
    auto* a = reinterpret_cast<sec_arc_z*>(arc);
    a->flip = flip;
    copy_vector(n0, a->end1);
    copy_vector(n1, a->end2);
    copy_vector(e->z_vec, a->z_vec);
    // The normals turn about the arc's axis through the origin of directions.
    double unit_axis[3], mid[3];
    if (normalize_vector(e->z_vec, unit_axis) != 0) {
        release_sec_entity(arc);
        return 0;
    }
    lincom(0.5, n0, 0.5, n1, mid);
    scvec(dot(mid, unit_axis), unit_axis, a->center);
    a->radius = dist(a->center, n0);
    a->t0 = 0.0;
    a->t1 = e->t1 - e->t0;
    *out = arc;
    return 1;
}

} // extern "C"
