// What a mirror changes beyond the points of a surface: the handedness of its local system, the
// angle parameter of the angle-parametrised types and the orientation of the others.
#include <geometry/srf_transform.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_xform.h>
#include <sectools/sec_entity.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <topology/brep_model.h>
#include <topology/ref_geom_envlp.h>
#include <topology/srf_flips.h>
#include <topology/uv_envelope.h>

#include <cmath>

namespace {

constexpr double kMirPi = 3.14159265358979323846;
// Compatibility fixes: a mirrored uv box keeps min below max (599); the boxes are mirrored with
// the points instead of being recomputed from them (978).
constexpr int32_t FIX_MIRROR_BOX_ORDERED = 599;
constexpr int32_t FIX_MIRROR_BOX_WITH_PNTS = 978;
constexpr int kMirMaxRing = 10000000;

// a x b scaled to the length of `keep` (the axis it replaces): a mirrored frame of scale s keeps
// axes of length s.
void mir_cross_keep(const double* a, const double* b, const double* keep, double* out) {
    double c[3];
    cross(a, b, c);
    const double lc = vector_length(c), lk = vector_length(keep);
    const double f = lc > 0.0 ? lk / lc : 1.0;
    scvec(f, c, out);
}

// The angle component (index 1) of every vector of a growable array negated.
void mir_negate_angle(double (*arr)[3]) {
    if (arr == nullptr)
        return;
    const int32_t n = xar_count(&arr);
    for (int32_t i = 0; i < n; ++i)
        arr[i][1] = -arr[i][1];
}

// The mirrored angle of one parameter value.
double mir_angle(int32_t type, double x) {
    return type == SRF_REV ? kMirPi - x : -x;
}

// The index (0 u, 1 v) of the angle parameter that a mirror changes.
int mir_angle_index(int32_t type) {
    return type == SRF_REV || type == FILLET_SRF ? 0 : 1;
}

void mir_pnts(edge_pnt4* p, int32_t n, int side, int32_t type) {
    if (p == nullptr)
        return;
    const int k = 2 * side + mir_angle_index(type);
    for (int32_t i = 0; i < n; ++i)
        p[i][k] = mir_angle(type, p[i][k]);
}

// The uv box rule on a box stored as [2][2] (umin, vmin, umax, vmax).
void mir_box(const geom_record* geom, double box[2][2]) {
    mirror_uv_box_param(geom, &box[0][0]);
}

} // namespace

int mirror_ent_in_z(sec_entity* ent) {
    if (ent == nullptr)
        return K_INVALID_INPUT;
    switch (ent->type & 0xFF) {
    case SEC_ENT_ARC: {
        auto* a = reinterpret_cast<sec_arc*>(ent);
        a->center[2] = -a->center[2];
        a->end1[2] = -a->end1[2];
        a->end2[2] = -a->end2[2];
        return K_OK;
    }
    case SEC_ENT_CIRCLE: {
        auto* c = reinterpret_cast<sec_circle*>(ent);
        c->center[2] = -c->center[2];
        return K_OK;
    }
    default: {
        const double flip_z[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}};
        return transform_3d_entity(flip_z, ent);
    }
    }
}

void mirror_fix_local_sys(srf_prim* prim, const geom_record* geom) {
    if (prim == nullptr || geom == nullptr)
        return;
    const int32_t type = geom->geom_type;
    switch (type) {
    case PLANE:
    case CYLINDER:
    case CONE:
    case TORUS:
    case RULED_SRF:
    case SRF_REV:
    case TAB_CYL:
    case OFFSET_CONE:
    case CYL_SPLSRF:
        break;
    default:
        return;
    }
    auto& ls = *reinterpret_cast<srf_local_sys*>(prim);
    double x[3], y[3], z[3];
    get_vectors(ls, x, y, z, nullptr);
    if (type == SRF_REV)
        mir_cross_keep(y, z, x, x);
    else if (type == CYL_SPLSRF)
        mir_cross_keep(z, x, y, y);
    else
        mir_cross_keep(x, y, z, z);
    put_vectors(ls, x, y, z, nullptr);
    switch (type) {
    case CONE:
        prim->cone.half_angle = -prim->cone.half_angle;
        break;
    case OFFSET_CONE:
        prim->offset_cone.half_angle = -prim->offset_cone.half_angle;
        prim->offset_cone.pole_v = -prim->offset_cone.pole_v;
        break;
    case RULED_SRF:
        prim->ruled_srf.height = -prim->ruled_srf.height;
        if (prim->ruled_srf.curve_1 != nullptr)
            mirror_ent_in_z(prim->ruled_srf.curve_1);
        if (prim->ruled_srf.curve_2 != nullptr)
            mirror_ent_in_z(prim->ruled_srf.curve_2);
        break;
    case TAB_CYL:
        if (prim->tab_cyl.curve != nullptr)
            mirror_ent_in_z(prim->tab_cyl.curve);
        break;
    case CYL_SPLSRF: {
        prim_splsrf& s = prim->cyl_splsrf.splsrf;
        mir_negate_angle(s.i_points);
        mir_negate_angle(s.u_tangts);
        mir_negate_angle(s.v_tangts);
        mir_negate_angle(s.uv_deriv);
        break;
    }
    default:
        break;
    }
}

void mirror_uv_box_param(const geom_record* geom, double box[4]) {
    if (geom == nullptr || box == nullptr)
        return;
    const int32_t type = geom->geom_type;
    const int k = mir_angle_index(type);
    const double lo = mir_angle(type, box[k]), hi = mir_angle(type, box[k + 2]);
    if (geom_fix_is_on(geom, FIX_MIRROR_BOX_ORDERED)) {
        box[k] = hi;
        box[k + 2] = lo;
    } else {
        box[k] = lo;
        box[k + 2] = hi;
    }
}

void mirror_edge_pnts_param(edge_record* edge, const geom_record* geom) {
    if (edge == nullptr || geom == nullptr || edge->crv_pnt_arr == nullptr)
        return;
    if (geom->boundary_type == BOUNDARY_REF_GEOM) {
        const int side = edge->ref_geom[0] == geom ? 0 : 1;
        mir_pnts(edge->crv_pnt_arr, xar_count(&edge->crv_pnt_arr), side, geom->geom_type);
        return;
    }
    int32_t n = 0, side = 0;
    edge_pnt4* p = edge_points(edge, geom, &n, &side, nullptr);
    mir_pnts(p, n, side, geom->geom_type);
}

void mirror_srf_edges_param(geom_record* geom) {
    if (geom == nullptr)
        return;
    const bool boxes = geom_fix_is_on(geom, FIX_MIRROR_BOX_WITH_PNTS) != 0;
    for (contour_record* c = geom->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        edge_record* const first = c->frst_cntr_crv_hdr_ptr;
        edge_record* e = first;
        for (int steps = 0; e != nullptr && steps <= kMirMaxRing; ++steps) {
            mirror_edge_pnts_param(e, geom);
            e = ring_next_edge(e, geom);
            if (e == first)
                break;
        }
        if (boxes)
            mir_box(geom, c->envlp);
    }
    if (boxes)
        mir_box(geom, geom->envlp);
}

void mirror_fix_srf_param(geom_record* geom, edge_record* edge) {
    if (geom == nullptr)
        return;
    const int32_t type = geom->geom_type;
    if (edge != nullptr) {
        // The reference geometry of the edge: its points on the edge and the box around them.
        if (is_angle_param_type(type)) {
            mirror_edge_pnts_param(edge, geom);
            set_ref_geom_envlp(edge, geom, edge->ref_geom[0] == geom ? 0 : 1, geom);
        }
        return;
    }
    const bool contours =
        geom->boundary_type != BOUNDARY_INVISIBLE && geom->frst_cntr_ptr != nullptr;
    switch (type) {
    case PLANE:
    case COONS:
    case SPLSRF:
    case RULED_SRF:
    case B_SPLSRF:
    case FRGNSRF:
    case CYL_SPLSRF:
    case SPLSRF2DER:
        // The uv stay; the normal turned by the mirror points the other way round the uv.
        if (!contours) {
            geom->orient = -geom->orient;
            return;
        }
        flip_srf_contours(geom);
        break;
    case CYLINDER:
    case CONE:
    case TORUS:
    case FILLET_SRF:
    case SRF_REV:
    case TAB_CYL:
    case OFFSET_CONE:
        // The mirrored angle runs the other way, which keeps the normal's side: orient stays,
        // while the loops, now mirrored in uv, are reversed.
        if (!contours) {
            mirror_uv_box_param(geom, &geom->envlp[0][0]);
            return;
        }
        mirror_srf_edges_param(geom);
        flip_srf_contours(geom);
        geom->orient = -geom->orient;
        break;
    default:
        return;
    }
    if (!geom_fix_is_on(geom, FIX_MIRROR_BOX_WITH_PNTS))
        set_uv_env(geom);
}
