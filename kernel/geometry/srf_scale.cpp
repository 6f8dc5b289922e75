// Uniform scaling of surfaces: the scale moved from the local axes into the type's own lengths
// and into the uv parameters that are lengths.
#include <geometry/srf_scale.h>

#include <geometry/feat_forms.h>
#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_xform.h>
#include <sectools/sec_entity.h>
#include <store/geom_records.h>
#include <store/record_checks.h>
#include <topology/brep_model.h>

#include <cmath>

namespace {

constexpr double kScMinScale = 1e-9;
constexpr double kScUnitEps = 1e-9;
constexpr int kScMaxRing = 10000000;

// Radius (0) and height (2) components of every vector of a growable array times s.
void sc_cyl_components(double (*arr)[3], double s) {
    if (arr == nullptr)
        return;
    const int32_t n = xar_count(&arr);
    for (int32_t i = 0; i < n; ++i) {
        arr[i][0] *= s;
        arr[i][2] *= s;
    }
}

// Every vector of a growable array times f.
void sc_vectors(sec_vec3* arr, double f) {
    if (arr == nullptr)
        return;
    const int32_t n = xar_count(&arr);
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            arr[i][k] *= f;
}

void sc_curve(sec_entity* e, double s) {
    if (e != nullptr)
        scale_sec_entity(s, e);
}

// A uv point mapped by the matrix.
void sc_uv(const double m[3][3], double* uv) {
    trfxpnt2(&m[0][0], uv, uv);
}

void sc_box(const double m[3][3], double box[2][2]) {
    trf_uv_box(m, &box[0][0]);
}

} // namespace

void copy_matrix2(const double source[3][3], double destination[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            destination[i][j] = source != nullptr ? source[i][j] : (i == j ? 1.0 : 0.0);
}

void trf_uv_box(const double matrix[3][3], double box[4]) {
    if (matrix == nullptr || box == nullptr)
        return;
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (int c = 0; c < 4; ++c) {
        double p[2] = {box[(c & 1) ? 2 : 0], box[(c & 2) ? 3 : 1]};
        sc_uv(matrix, p);
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::fmin(lo[k], p[k]);
            hi[k] = std::fmax(hi[k], p[k]);
        }
    }
    box[0] = lo[0];
    box[1] = lo[1];
    box[2] = hi[0];
    box[3] = hi[1];
}

int trf_srf_uv_data(geom_record* geom, const double matrix[3][3], edge_record* edge) {
    if (geom == nullptr || matrix == nullptr)
        return K_INVALID_INPUT;
    sc_box(matrix, geom->envlp);
    if (edge != nullptr) {
        // The surface is the edge's reference geometry: the edge's own points on its side.
        if (edge->crv_pnt_arr == nullptr)
            return K_OK;
        const int side = edge->ref_geom[0] == geom ? 0 : 1;
        const int32_t n = xar_count(&edge->crv_pnt_arr);
        for (int32_t i = 0; i < n; ++i)
            sc_uv(matrix, &edge->crv_pnt_arr[i][2 * side]);
        return K_OK;
    }
    if (geom->boundary_type == BOUNDARY_INVISIBLE)
        return K_OK;
    for (contour_record* c = geom->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr) {
        sc_box(matrix, c->envlp);
        edge_record* const first = c->frst_cntr_crv_hdr_ptr;
        edge_record* e = first;
        for (int steps = 0; e != nullptr && steps <= kScMaxRing; ++steps) {
            int32_t n = 0, side = 0;
            edge_pnt4* p = edge_points(e, geom, &n, &side, nullptr);
            for (int32_t i = 0; p != nullptr && i < n; ++i)
                sc_uv(matrix, &p[i][2 * side]);
            e = ring_next_edge(e, geom);
            if (e == first)
                break;
        }
    }
    return K_OK;
}

int trfsc_frgn(double s, const geom_record* geom, int* u_flag, int* v_flag) {
    (void)s;
    (void)u_flag;
    (void)v_flag;
    if (feat_is_form_932_967_968(geom != nullptr ? get_geom_feat_ptr(geom) : nullptr))
        dbg_print_info("trfsc_frgn", "Attempt to scale foreign surface.");
    else
        dbg_err_crash("trf_scale_geom", "not implemented for type %d", FRGNSRF);
    return K_OK;
}

int trf_scale_geom(geom_record* geom, double s2, edge_record* edge) {
    if (geom == nullptr || std::isnan(s2))
        return K_INVALID_INPUT;
    if (s2 < 0.0)
        return SRF_SCALE_NEGATIVE;
    const double s = std::sqrt(s2);
    if (s < kScMinScale) {
        dbg_err_crash("trf_scale_geom", "scale is too small: %lf", s);
        return SRF_SCALE_TOO_SMALL;
    }
    const int32_t type = geom->geom_type;
    srf_prim* prim = geom->srf_prim_ptr;
    bool u_scaled = false, v_scaled = false;
    switch (type) {
    case PLANE:
        u_scaled = v_scaled = true;
        break;
    case CYLINDER:
        if (prim != nullptr)
            prim->cylinder.radius *= s;
        v_scaled = true;
        break;
    case CONE:
        v_scaled = true;
        break;
    case TORUS:
        if (prim != nullptr) {
            prim->torus.radius1 *= s;
            prim->torus.radius2 *= s;
        }
        break;
    case COONS:
    case SPLSRF:
    case B_SPLSRF:
    case SPLSRF2DER:
        // Their points carry the scale already.
        return K_OK;
    case FILLET_SRF:
        // The axis tangents are unit vectors, which the transform lengthened with the points.
        if (prim != nullptr && prim->fillet_srf.tan_spline != nullptr &&
            (prim->fillet_srf.tan_spline->type & 0xFF) == SEC_ENT_SPLINE) {
            auto* t = reinterpret_cast<sec_spline*>(prim->fillet_srf.tan_spline);
            sc_vectors(t->i_pnts, 1.0 / s);
            sc_vectors(t->tangts, 1.0 / s);
        }
        return K_OK;
    case RULED_SRF:
        if (prim != nullptr) {
            prim->ruled_srf.height *= s;
            sc_curve(prim->ruled_srf.curve_1, s);
            sc_curve(prim->ruled_srf.curve_2, s);
        }
        break;
    case SRF_REV:
        if (prim != nullptr)
            sc_curve(prim->srf_rev.curve, s);
        break;
    case TAB_CYL:
        if (prim != nullptr)
            sc_curve(prim->tab_cyl.curve, s);
        v_scaled = true;
        break;
    case FRGNSRF:
        return trfsc_frgn(s, geom, nullptr, nullptr);
    case OFFSET_CONE:
        if (prim != nullptr)
            prim->offset_cone.pole_v *= s;
        v_scaled = true;
        break;
    case CYL_SPLSRF:
        if (prim != nullptr) {
            prim_splsrf& g = prim->cyl_splsrf.splsrf;
            sc_cyl_components(g.i_points, s);
            sc_cyl_components(g.u_tangts, s);
            sc_cyl_components(g.v_tangts, s);
            sc_cyl_components(g.uv_deriv, s);
        }
        break;
    default:
        dbg_err_crash("trf_scale_geom", "not implemented for type %d", type);
        return SRF_SCALE_NO_TYPE;
    }
    // Unit axes again; the origin stays.
    if (prim != nullptr) {
        auto& ls = *reinterpret_cast<srf_local_sys*>(prim);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                ls[i][j] /= s;
    }
    if (!u_scaled && !v_scaled)
        return K_OK;
    double m[3][3];
    copy_matrix2(nullptr, m);
    if (u_scaled)
        m[0][0] = s;
    if (v_scaled)
        m[1][1] = s;
    return trf_srf_uv_data(geom, m, edge);
}

int geom_w_scaled_uvs_for_trf_scale(const geom_record* geom, int* u_flag, int* v_flag) {
    if (geom == nullptr)
        return K_INVALID_INPUT;
    const int32_t type = geom->geom_type;
    if (type < PLANE || type > CYL_SPLSRF || type == 35) {
        if (user_run_mode() == 0)
            iqel_printf("geom_w_scaled_uvs_for_trf_scale: not implemented for type %d", type);
        return SRF_SCALE_NO_TYPE;
    }
    if (type == FRGNSRF) {
        if (user_run_mode() == 0)
            iqel_printf("geom_w_scaled_uvs_for_trf_scale: trf of foreign surf - not impl %d\n",
                        geom->geom_id);
        return K_OK;
    }
    const bool u = type == PLANE;
    const bool v =
        type == PLANE || type == CYLINDER || type == CONE || type == TAB_CYL || type == OFFSET_CONE;
    if (u_flag != nullptr)
        *u_flag = u ? 1 : 0;
    if (v_flag != nullptr)
        *v_flag = v ? 1 : 0;
    return K_OK;
}

int scale_uv_trf(const geom_record* geom, double s, double matrix[3][3]) {
    if (matrix == nullptr)
        return K_INVALID_INPUT;
    copy_matrix2(nullptr, matrix);
    if (std::fabs(s * s - 1.0) < kScUnitEps)
        return K_OK;
    int u = 0, v = 0;
    const int status = geom_w_scaled_uvs_for_trf_scale(geom, &u, &v);
    if (status != K_OK)
        return status;
    if (u)
        matrix[0][0] = s;
    if (v)
        matrix[1][1] = s;
    return K_OK;
}
