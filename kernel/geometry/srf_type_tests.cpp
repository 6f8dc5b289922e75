// Type tests and small accessors over surface records (geometry/srf_type_tests.h).
#include <geometry/srf_type_tests.h>

#include <cmath>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/xar.h>
#include <sectools/edge_contour.h>
#include <sectools/ent_freeform.h>
#include <store/geom_records.h>
#include <store/part_subrecords.h>
#include <store/revnum.h>

namespace {

// Agreement of two local systems, number by number.
constexpr double k_same_sys_tol = 1e-9;
// A torus whose axis radius is at most this share of its tube radius is a sphere.
constexpr double k_sphere_ratio = 1e-6;
// Share of the box's width and height by which pnt_out_of_envlp widens it on each side.
constexpr double k_envlp_margin = 0.0001;
// The revision-number kind of an int slot.
constexpr int32_t k_revnum_int_kind = 1;

int srftt_is_analytic_type(int32_t type) {
    switch (type) {
    case PLANE:
    case CYLINDER:
    case CONE:
    case TORUS:
    case OFFSET_CONE:
        return 1;
    default:
        return 0;
    }
}

// A null entity counts as free-form: a ruled or swept surface without its curve is not simple.
int srftt_simple_curve(const sec_entity* ent) {
    return ent != nullptr && !is_freeform_entity(ent) ? 1 : 0;
}

} // namespace

extern "C" {

int analytic_type_rank(const geom_record* srf) {
    if (srf == nullptr)
        return ANALYTIC_RANK_NULL;
    switch (srf->geom_type) {
    case PLANE:
        return -1;
    case CYLINDER:
        return -2;
    case CONE:
        return -3;
    case TORUS:
        return -4;
    default:
        return ANALYTIC_RANK_OTHER;
    }
}

int is_analytic_srf(const geom_record* srf) {
    return srf != nullptr && srftt_is_analytic_type(srf->geom_type) ? 1 : 0;
}

int is_analytic_or_swept_type(const geom_record* srf) {
    if (srf == nullptr)
        return 0;
    const int32_t t = srf->geom_type;
    return srftt_is_analytic_type(t) || t == RULED_SRF || t == SRF_REV || t == TAB_CYL ? 1 : 0;
}

int ruled_curves_not_freeform(const prim_ruled_srf* prim) {
    if (prim == nullptr)
        return 0;
    return srftt_simple_curve(prim->curve_1) && srftt_simple_curve(prim->curve_2) ? 1 : 0;
}

int is_analytic_or_linear_ruled(const geom_record* srf) {
    if (srf == nullptr)
        return 0;
    if (srftt_is_analytic_type(srf->geom_type))
        return 1;
    if (srf->geom_type == RULED_SRF && srf->srf_prim_ptr != nullptr)
        return ruled_curves_not_freeform(&srf->srf_prim_ptr->ruled_srf);
    return 0;
}

int is_analytic_or_linear_swept(const geom_record* srf) {
    if (is_analytic_or_linear_ruled(srf))
        return 1;
    if (srf == nullptr || srf->srf_prim_ptr == nullptr)
        return 0;
    if (srf->geom_type == SRF_REV)
        return srftt_simple_curve(srf->srf_prim_ptr->srf_rev.curve);
    if (srf->geom_type == TAB_CYL)
        return srftt_simple_curve(srf->srf_prim_ptr->tab_cyl.curve);
    return 0;
}

int is_analytic_or_simple_rev(const geom_record* srf) {
    if (is_analytic_or_linear_ruled(srf))
        return 1;
    if (srf == nullptr || srf->srf_prim_ptr == nullptr || srf->geom_type != SRF_REV)
        return 0;
    return srftt_simple_curve(srf->srf_prim_ptr->srf_rev.curve);
}

int has_local_sys(const geom_record* srf) {
    if (srf == nullptr)
        return 0;
    const int32_t t = srf->geom_type;
    return srftt_is_analytic_type(t) || t == RULED_SRF || t == SRF_REV || t == TAB_CYL ||
                   t == FRGNSRF || t == CYL_SPLSRF
               ? 1
               : 0;
}

int is_cone_torus_rev_type(int32_t type) {
    return type == CONE || type == TORUS || type == SRF_REV || type == OFFSET_CONE ? 1 : 0;
}

void get_srf_prim(const geom_record* srf, void** out) {
    if (out == nullptr)
        return;
    *out = has_local_sys(srf) ? static_cast<void*>(srf->srf_prim_ptr) : nullptr;
}

int same_local_sys(const geom_record* a, const geom_record* b) {
    if (!has_local_sys(a) || !has_local_sys(b) || a->srf_prim_ptr == nullptr ||
        b->srf_prim_ptr == nullptr)
        return 0;
    // Every placed primitive begins with its local system.
    const double(*sa)[3] = a->srf_prim_ptr->plane.local_sys;
    const double(*sb)[3] = b->srf_prim_ptr->plane.local_sys;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(sa[i][j] - sb[i][j]) <= k_same_sys_tol))
                return 0;
    return 1;
}

int srf_is_sphere(const geom_record* srf, double centre[3], double* radius) {
    if (srf == nullptr || srf->geom_type != TORUS || srf->srf_prim_ptr == nullptr)
        return 0;
    const prim_torus& t = srf->srf_prim_ptr->torus;
    if (!(std::fabs(t.radius1) <= k_sphere_ratio * std::fabs(t.radius2)))
        return 0;
    if (centre != nullptr)
        for (int i = 0; i < 3; ++i)
            centre[i] = t.local_sys[3][i];
    if (radius != nullptr)
        *radius = std::fabs(t.radius2);
    return 1;
}

int pnt_out_of_envlp(const double box[4], const double uv[2]) {
    const double du = k_envlp_margin * (box[2] - box[0]);
    const double dv = k_envlp_margin * (box[3] - box[1]);
    if (uv[0] < box[0] - du || uv[0] > box[2] + du)
        return 1;
    if (uv[1] < box[1] - dv || uv[1] > box[3] + dv)
        return 1;
    return 0;
}

int edge_in_cntr(const edge_record* edge, const contour_record* cntr, const geom_record* srf) {
    if (edge == nullptr || cntr == nullptr || srf == nullptr)
        return 0;
    const edge_record* first = cntr->frst_cntr_crv_hdr_ptr;
    const edge_record* cur = first;
    while (cur != nullptr) {
        if (cur == edge)
            return 1;
        int side;
        if (cur->crv_hdr_geom_ptr[0] == srf)
            side = 0;
        else if (cur->crv_hdr_geom_ptr[1] == srf)
            side = 1;
        else
            return 0;
        cur = cur->next_crv_hdr_ptr[side];
        if (cur == first)
            return 0;
    }
    return 0;
}

contour_record* edge_contour_either_side(const edge_record* edge, geom_record** srf_out) {
    if (srf_out != nullptr)
        *srf_out = nullptr;
    if (edge == nullptr)
        return nullptr;
    for (int side = 0; side < 2; ++side) {
        geom_record* srf = edge->crv_hdr_geom_ptr[side];
        if (srf_out != nullptr)
            *srf_out = srf;
        if (srf == nullptr)
            continue;
        if (contour_record* c = find_edge_contour(srf, edge))
            return c;
    }
    return nullptr;
}

int edge_in_two_visible_srfs(const edge_record* edge) {
    if (edge == nullptr)
        return 0;
    const geom_record* s0 = edge->crv_hdr_geom_ptr[0];
    const geom_record* s1 = edge->crv_hdr_geom_ptr[1];
    if (s0 == nullptr || s1 == nullptr)
        return 0;
    if (s0->boundary_type == BOUNDARY_INVISIBLE || s1->boundary_type == BOUNDARY_INVISIBLE)
        return 0;
    return find_edge_contour(s0, edge) != nullptr ? 1 : 0;
}

int grid_xar_insert(grid_xar_lists* grid, grid_pnt_refs* refs, int32_t place, int32_t list,
                    int32_t value) {
    if (grid == nullptr || list < 0 || list >= grid->n_lists || grid->counts == nullptr ||
        grid->values == nullptr)
        return K_FAILED;
    if (place < 0 || place > xar_count(&grid->values[list]))
        return K_FAILED;
    if (grid->values[list] == nullptr)
        grid->values[list] = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 8));
    if (xar_insert(&grid->values[list], place, 1, &value) == nullptr)
        return K_FAILED;
    ++grid->counts[list];
    if (refs != nullptr) {
        const int32_t n = xar_count(&refs->list_idx);
        const int32_t m = xar_count(&refs->place);
        for (int32_t i = 0; i < n && i < m; ++i)
            if (refs->list_idx[i] == list && refs->place[i] >= place)
                ++refs->place[i];
    }
    return K_OK;
}

int alloc_mass_prop(mass_prop** out) {
    if (out == nullptr)
        return K_FAILED;
    auto* mp = static_cast<mass_prop*>(getmem(sizeof(mass_prop)));
    set_obj_revnum_int(&mp->vrevnum, k_revnum_int_kind, -1);
    mp->init_dens = 0;
    mp->csys_id = -1;
    *out = mp;
    return K_OK;
}

} // extern "C"
