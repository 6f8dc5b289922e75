// Moving, rotating, mirroring and uniformly scaling surfaces in place.
#include <geometry/srf_transform.h>

#include <geometry/srf_placed.h>
#include <geometry/srf_prim.h>
#include <geometry/srf_scale.h>
#include <kernel/status.h>
#include <qb/geom_small.h>
#include <qb/har.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_xform.h>
#include <sectools/sec_entity.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <topology/brep_model.h>
#include <topology/srf_reframe.h>

#include <cmath>
#include <initializer_list>

namespace {

// The transform scales when its squared scale differs from 1 by this much.
constexpr double kXfScaleEps = 1e-9;
// Below this scale (and below this share of s³ for the determinant) a matrix is singular.
constexpr double kXfSingular = 1e-9;
// A ring longer than this is taken to be broken.
constexpr int kXfMaxRing = 10000000;

template <typename F>
F xf_bound(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

double xf_det(const double m[4][3]) {
    double x[3], y[3], z[3];
    get_vectors(m, x, y, z, nullptr);
    return vol(x, y, z);
}

double xf_scale2(const double m[4][3]) {
    return m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2];
}

// A matrix the transform may apply: finite, of a scale not below 1e-9, not singular.
bool xf_matrix_ok(const char* routine, const double m[4][3]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (!std::isfinite(m[i][j])) {
                dbg_err_crash(routine, "transform entry (%d, %d) is not finite", i, j);
                return false;
            }
    const double s2 = xf_scale2(m);
    const double s = std::sqrt(s2);
    if (s < kXfSingular || std::fabs(xf_det(m)) < kXfSingular * s2 * s) {
        dbg_err_crash(routine, "singular transform");
        return false;
    }
    return true;
}

// Calls `visit(edge)` for every edge met walking the rings of the surface's contours.
template <typename F>
void xf_walk_edges(const geom_record* geom, F&& visit) {
    for (contour_record* c = geom->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        edge_record* const first = c->frst_cntr_crv_hdr_ptr;
        edge_record* e = first;
        for (int steps = 0; e != nullptr; ++steps) {
            if (steps > kXfMaxRing) {
                dbg_err_crash("transform_geom", "broken ring of surface %d", geom->geom_id);
                break;
            }
            // The link is read first: the visit may change the edge's surface.
            edge_record* const next = e->next_crv_hdr_ptr[e->crv_hdr_geom_ptr[0] == geom ? 0 : 1];
            visit(e);
            e = next;
            if (e == first)
                break;
        }
    }
}

// The side of the surface on an edge by the walk's rule.
int xf_side(const edge_record* e, const geom_record* geom) {
    return e->crv_hdr_geom_ptr[0] == geom ? 0 : 1;
}

void xf_point(const double m[4][3], double* p) {
    trfxpnt(m, p, p);
}
void xf_dir(const double m[4][3], double* v) {
    matrix_x_vector(m, v, v);
}

// n vectors of a growable array, at most as many as it holds.
template <typename F>
void xf_each(double (*arr)[3], int32_t n, F&& f) {
    if (arr == nullptr)
        return;
    const int32_t have = xar_count(&arr);
    for (int32_t i = 0; i < n && i < have; ++i)
        f(arr[i]);
}

void xf_hermite_grid(double (*pts)[3], double (*ut)[3], double (*vt)[3], double (*uv)[3],
                     const double m[4][3]) {
    if (pts == nullptr)
        return;
    const int32_t n = xar_count(&pts);
    xf_each(pts, n, [&](double* p) { xf_point(m, p); });
    xf_each(ut, n, [&](double* p) { xf_dir(m, p); });
    xf_each(vt, n, [&](double* p) { xf_dir(m, p); });
    xf_each(uv, n, [&](double* p) { xf_dir(m, p); });
}

// A control point stored multiplied by its weight w: L P + w t.
void xf_weighted(const double m[4][3], double* p, double w) {
    double out[3];
    matrix_x_vector(m, p, out);
    for (int k = 0; k < 3; ++k)
        p[k] = out[k] + w * m[3][k];
}

void xf_b_splsrf(prim_b_splsrf& b, bool huge, const double m[4][3]) {
    if (b.c_pnts == nullptr)
        return;
    if (huge) {
        const int32_t n = har_total(b.c_pnts);
        const int32_t nw = b.weights != nullptr ? har_total(b.weights) : 0;
        for (int32_t i = 0; i < n; ++i) {
            auto* p = static_cast<double*>(har_access(b.c_pnts, i));
            if (i < nw)
                xf_weighted(m, p, *static_cast<const double*>(har_access(b.weights, i)));
            else
                xf_point(m, p);
        }
        return;
    }
    const int32_t n = xar_count(&b.c_pnts);
    const int32_t nw = b.weights != nullptr ? xar_count(&b.weights) : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (i < nw)
            xf_weighted(m, b.c_pnts[i], b.weights[i]);
        else
            xf_point(m, b.c_pnts[i]);
    }
}

void xf_splsrf2der(prim_splsrf2der& s, const double m[4][3]) {
    xf_hermite_grid(s.i_points, s.u_tangts, s.v_tangts, s.uv_deriv, m);
    const int32_t nu = s.u_params != nullptr ? xar_count(&s.u_params) : 0;
    const int32_t nv = s.v_params != nullptr ? xar_count(&s.v_params) : 0;
    auto dir = [&](double* p) { xf_dir(m, p); };
    for (int side = 0; side < 2; ++side) {
        if (s.crvt_cond[0] & (1 << side)) {
            xf_each(s.u_der2[side], nv, dir);
            xf_each(s.uuv[side], nv, dir);
        }
        if (s.crvt_cond[1] & (1 << side)) {
            xf_each(s.v_der2[side], nu, dir);
            xf_each(s.vvu[side], nu, dir);
        }
    }
    for (double* d : s.der4)
        if (d != nullptr)
            xf_dir(m, d);
}

// The point and tangent arrays of an interpolating spline (12 or 59), or false.
bool xf_spline_arrays(sec_entity* e, sec_vec3** pts, sec_vec3** tans) {
    const int32_t type = e->type & 0xFF;
    if (type == SEC_ENT_SPLINE) {
        auto* s = reinterpret_cast<sec_spline*>(e);
        *pts = s->i_pnts;
        *tans = s->tangts;
        return true;
    }
    if (type == SEC_ENT_SPLINE2ND) {
        auto* s = reinterpret_cast<sec_spline2nd*>(e);
        *pts = s->i_pnts;
        *tans = s->tangts;
        return true;
    }
    return false;
}

int xf_spline(sec_entity* e, const double m[4][3], bool points_as_points, const char* routine) {
    if (e == nullptr || m == nullptr)
        return K_INVALID_INPUT;
    sec_vec3 *pts = nullptr, *tans = nullptr;
    if (!xf_spline_arrays(e, &pts, &tans)) {
        dbg_err_crash(routine, "not a spline: type %d", e->type & 0xFF);
        return K_NOT_IMPLEMENTED;
    }
    const int32_t n = pts != nullptr ? xar_count(&pts) : 0;
    const int32_t nt = tans != nullptr ? xar_count(&tans) : 0;
    for (int32_t i = 0; i < n; ++i) {
        if (points_as_points)
            xf_point(m, pts[i]);
        else
            xf_dir(m, pts[i]);
        if (i < nt)
            xf_dir(m, tans[i]);
    }
    return K_OK;
}

// The reference geometries on the open side of the surface's one-sided edges move with it.
void transform_ref_geoms(geom_record* geom, const double m[4][3]) {
    xf_walk_edges(geom, [&](edge_record* e) {
        const int other = 1 - xf_side(e, geom);
        if (e->crv_hdr_geom_ptr[other] == nullptr && e->ref_geom[other] != nullptr)
            transform_geom_low(e->ref_geom[other], m, e);
    });
}

} // namespace

int is_angle_param_type(int32_t type) {
    switch (type) {
    case CYLINDER:
    case CONE:
    case TORUS:
    case FILLET_SRF:
    case SRF_REV:
    case TAB_CYL:
    case OFFSET_CONE:
        return 1;
    default:
        return 0;
    }
}

int trf_mesh_pnts(sec_entity* spline, const double matrix[4][3]) {
    return xf_spline(spline, matrix, true, "trf_mesh_pnts");
}

int trf_vec_arrays(sec_entity* spline, const double matrix[4][3]) {
    return xf_spline(spline, matrix, false, "trf_vec_arrays");
}

int trf_entity_by_matrix(sec_entity* ent, const double matrix[4][3]) {
    return transform_3d_entity(matrix, ent);
}

int trf_prim_srf(int32_t type, srf_prim* prim, const double matrix[4][3]) {
    if (prim == nullptr || matrix == nullptr)
        return K_OK;
    if (shrsrf_is_shared(type, prim))
        dbg_err_crash("trf_prim_srf", "Attempt to modify a shared primitive.");
    switch (type) {
    case PLANE:
    case CYLINDER:
    case CONE:
    case TORUS:
    case RULED_SRF:
    case SRF_REV:
    case TAB_CYL:
    case FRGNSRF:
    case OFFSET_CONE:
    case CYL_SPLSRF: {
        // Every placed primitive begins with its local system; its other data are local.
        auto& ls = *reinterpret_cast<srf_local_sys*>(prim);
        trfxtrf(matrix, ls, ls);
        return K_OK;
    }
    case COONS: {
        prim_coons& c = prim->coons;
        for (sec_entity* e : {c.p_le_ent, c.p_ri_ent, c.p_dn_ent, c.p_up_ent})
            if (e != nullptr)
                transform_3d_entity(matrix, e);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                xf_point(matrix, c.point_matrix[i][j]);
                xf_dir(matrix, c.uvder_matrix[i][j]);
            }
        return K_OK;
    }
    case SPLSRF: {
        prim_splsrf& s = prim->splsrf;
        xf_hermite_grid(s.i_points, s.u_tangts, s.v_tangts, s.uv_deriv, matrix);
        return K_OK;
    }
    case FILLET_SRF: {
        prim_fillet_srf& f = prim->fillet_srf;
        if (f.pnt_spline != nullptr)
            trf_mesh_pnts(f.pnt_spline, matrix);
        if (f.ctr_spline != nullptr)
            trf_mesh_pnts(f.ctr_spline, matrix);
        if (f.tan_spline != nullptr)
            trf_vec_arrays(f.tan_spline, matrix);
        return K_OK;
    }
    case B_SPLSRF:
        xf_b_splsrf(prim->b_splsrf, false, matrix);
        return K_OK;
    case HUGE_B_SPLSRF:
        xf_b_splsrf(prim->b_splsrf, true, matrix);
        return K_OK;
    case SPLSRF2DER:
        xf_splsrf2der(prim->splsrf2der, matrix);
        return K_OK;
    default:
        dbg_err_crash("trf_prim_srf", "Unknown geometry type: %d\n", type);
        return K_NOT_IMPLEMENTED;
    }
}

int transform_geom_low(geom_record* geom, const double matrix[4][3], edge_record* edge) {
    if (geom == nullptr || matrix == nullptr) {
        dbg_err_crash("transform_geom", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (!xf_matrix_ok("transform_geom", matrix))
        return K_INVALID_INPUT;
    if (edge == nullptr && geom->boundary_type != BOUNDARY_INVISIBLE)
        transform_ref_geoms(geom, matrix);
    // A shared primitive is never changed in place: the surface takes a private copy first.
    if (geom->srf_prim_ptr != nullptr)
        save_shared_srf_ids(geom);
    trf_prim_srf(geom->geom_type, geom->srf_prim_ptr, matrix);
    transform_outline(matrix, &geom->outline[0][0], &geom->outline[0][0]);
    if (xf_det(matrix) < 0.0) {
        if (geom->srf_prim_ptr != nullptr)
            mirror_fix_local_sys(geom->srf_prim_ptr, geom);
        mirror_fix_srf_param(geom, edge);
    }
    const double s2 = xf_scale2(matrix);
    if (std::fabs(s2 - 1.0) >= kXfScaleEps)
        trf_scale_geom(geom, s2, edge); // its failures are reported by the scaling itself
    return K_OK;
}

int transform_geom(geom_record* geom, const double matrix[4][3]) {
    return transform_geom_low(geom, matrix, nullptr);
}

int trf_changes_edge_uv(const geom_record* geom, double det, double s2) {
    if (geom == nullptr)
        return 0;
    const int32_t type = geom->geom_type;
    if (det < 0.0 && geom->boundary_type != BOUNDARY_INVISIBLE && is_angle_param_type(type))
        return 1;
    if (std::fabs(s2 - 1.0) > kXfScaleEps)
        switch (type) {
        case PLANE:
        case CYLINDER:
        case CONE:
        case TAB_CYL:
        case FRGNSRF:
        case OFFSET_CONE:
            return 1;
        default:
            break;
        }
    return 0;
}

int trf_geom(geom_record* geom, const double matrix[4][3]) {
    if (geom == nullptr || matrix == nullptr) {
        dbg_err_crash("trf_geom", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (geom->boundary_type == BOUNDARY_REF_GEOM) {
        dbg_err_crash("trf_geom", "reference geometry %d may not be transformed", geom->geom_id);
        return K_INVALID_INPUT;
    }
    if (!xf_matrix_ok("trf_geom", matrix))
        return K_INVALID_INPUT;
    const auto save_prim = xf_bound<srf_xf_save_prim_fn>(SRF_XF_SAVE_OLD_PRIM);
    const auto save_pnts = xf_bound<srf_xf_save_pnts_fn>(SRF_XF_SAVE_OLD_PNTS);
    if (save_prim != nullptr)
        save_prim(geom, 1);
    const double det = xf_det(matrix), s2 = xf_scale2(matrix);
    const int changes = trf_changes_edge_uv(geom, det, s2);
    if (geom->boundary_type != BOUNDARY_INVISIBLE)
        xf_walk_edges(geom, [&](edge_record* e) {
            geom_record* const ref = e->ref_geom[1 - xf_side(e, geom)];
            if (save_pnts != nullptr && (changes || trf_changes_edge_uv(ref, det, s2)))
                save_pnts(e, 1);
            if (save_prim != nullptr && ref != nullptr)
                save_prim(ref, 1);
        });
    return transform_geom_low(geom, matrix, nullptr);
}

int trf_geom_list(geom_record* first, const double matrix[4][3]) {
    for (geom_record* g = first; g != nullptr; g = g->next_geom_ptr)
        trf_geom(g, matrix);
    return K_OK;
}

int trf_geom_w_undo(geom_record* geom, const double new_sys[4][3]) {
    if (geom == nullptr || new_sys == nullptr) {
        dbg_err_crash("trf_geom_w_undo", "NULL pointer");
        return K_INVALID_INPUT;
    }
    if (const auto save_pnts = xf_bound<srf_xf_save_pnts_fn>(SRF_XF_SAVE_OLD_PNTS))
        xf_walk_edges(geom, [&](edge_record* e) { save_pnts(e, 1); });
    if (const auto save_prim = xf_bound<srf_xf_save_prim_fn>(SRF_XF_SAVE_OLD_PRIM))
        save_prim(geom, 1);
    return trf_srf_edges_uv(geom, new_sys);
}

int make_plane_infinite(geom_record* geom, int fit_to_part, double size) {
    if (geom == nullptr || geom->geom_type != PLANE || geom->srf_prim_ptr == nullptr) {
        dbg_err_crash("make_plane_infinite", "surface is not a plane");
        return K_OK;
    }
    geom->boundary_type = K_OPEN_BOUNDARY;
    const sld_part* part = get_cur_part();
    bool fitted = false;
    if (part != nullptr && fit_to_part && dist(part->outline[0], part->outline[1]) > kXfSingular) {
        // The box of the part's outline alone: the envlp starts empty.
        geom->envlp[0][0] = geom->envlp[0][1] = HUGE_VAL;
        geom->envlp[1][0] = geom->envlp[1][1] = -HUGE_VAL;
        fitted = project_outline_on_srf(&part->outline[0][0], geom) == K_OK &&
                 geom->envlp[0][0] <= geom->envlp[1][0];
    }
    if (!fitted) {
        geom->envlp[0][0] = geom->envlp[0][1] = -size;
        geom->envlp[1][0] = geom->envlp[1][1] = size;
    }
    const double rect[6] = {geom->envlp[0][0], geom->envlp[0][1], 0.0,
                            geom->envlp[1][0], geom->envlp[1][1], 0.0};
    transform_outline(geom->srf_prim_ptr->plane.local_sys, rect, &geom->outline[0][0]);
    return K_OK;
}
