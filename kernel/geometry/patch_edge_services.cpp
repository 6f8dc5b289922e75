// A Coons boundary reparametrised by a quadratic, so that its speed vanishes (nearly) at one end
// and doubles at the other; and the merge check of an edge's two surfaces.
#include <geometry/patch_edge_services.h>

#include <geometry/srf_prim.h>
#include <kernel/status.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_by_length.h>
#include <sectools/ent_eval.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <sectools/spline_compute.h>
#include <store/fix_bits.h>
#include <store/geom_records.h>
#include <topology/coons_corners.h>
#include <topology/onesided_edges.h>

#include <vector>

namespace {

// The factor of the end derivative where the quadratic map's slope is 0.
constexpr double QUAD_FLAT_END = 1e-5;
// The contour lookup of merge_edge_srfs_check is exact only with this fix.
constexpr int32_t FIX_MERGE_CNTR_LOOKUP = 3458;

// The face merging service: (surface pair, merge list, kept surface out, flag) -> 0 when the two
// were one surface and were merged. It belongs to the face merging family and is not built yet;
// until then no pair is merged.
using merge_pair_fn = int (*)(geom_record* pair[2], void* list, geom_record** kept, int flag);
constexpr merge_pair_fn merge_srf_pair_if_same_dflt_place = nullptr;

} // namespace

extern "C" {

int quad_reparam_boundary(sec_entity* entities[4], int index, int flag, prim_coons* patch,
                          int option) {
    (void)option;
    if (!entities || !patch || index < 0 || index > 3 || !entities[index]) {
        dbg_err_crash("quad_reparam_boundary", "invalid input");
        return K_INVALID_INPUT;
    }
    sec_entity* old = entities[index];
    const int n = get_ent_num_steps(old);
    const int m = 2 * (n < 1 ? 1 : n);
    std::vector<double> pts(3 * m), tans(3 * m, 0.0), params(m);
    for (int k = 0; k < m; ++k) {
        const double e = static_cast<double>(k) / (m - 1);
        const double s = flag ? 2.0 * e - e * e : e * e;
        params[k] = e;
        const int st = eval_section_entity(old, s, &pts[3 * k], nullptr, nullptr);
        if (st != K_OK)
            return st;
    }
    // End derivatives: ds/de is 2 - 2e (flag) or 2e.
    double d0[3], d1[3];
    int st = eval_section_entity(old, 0.0, nullptr, d0, nullptr);
    if (st == K_OK)
        st = eval_section_entity(old, 1.0, nullptr, d1, nullptr);
    if (st != K_OK)
        return st;
    scvec(flag ? 2.0 : QUAD_FLAT_END, d0, &tans[0]);
    scvec(flag ? QUAD_FLAT_END : 2.0, d1, &tans[3 * (m - 1)]);
    st = compute_spline(m, 1, 3, pts.data(), 1, params.data(),
                        SPL_COND_TAN_START | SPL_COND_TAN_END, tans.data());
    if (st != SPL_OK)
        return st;
    sec_entity* spl = alloc_spline();
    if (!spl)
        return K_FAILED;
    resize_spline(spl, m);
    auto* s = reinterpret_cast<sec_spline*>(spl);
    s->tan_cond = SPL_COND_TAN_START | SPL_COND_TAN_END;
    for (int k = 0; k < m; ++k) {
        for (int j = 0; j < 3; ++j) {
            s->i_pnts[k][j] = pts[3 * k + j];
            s->tangts[k][j] = tans[3 * k + j];
        }
        s->params[k] = params[k];
    }
    // Index 0, 1, 2, 3 into the patch's second, first, fourth and third curve slots.
    sec_entity** slots[4] = {&patch->p_ri_ent, &patch->p_le_ent, &patch->p_up_ent,
                             &patch->p_dn_ent};
    sec_entity** slot = slots[index];
    if (*slot && *slot != old)
        release_sec_entity(*slot);
    release_sec_entity(old);
    *slot = spl;
    entities[index] = spl;
    // The corner points of that curve: curve (a, b) in the working order dn, le, up, ri.
    sec_entity* const curves[4] = {patch->p_dn_ent, patch->p_le_ent, patch->p_up_ent,
                                   patch->p_ri_ent};
    double ders[2][2][2][3];
    if (curves[0] && curves[1] && curves[2] && curves[3])
        (void)coons_corner_data(curves, index / 2, index % 2,
                                reinterpret_cast<double(*)[3]>(patch->point_matrix), ders);
    return K_OK;
}

int merge_edge_srfs_check(void* list, geom_record* surface, edge_record* edge,
                          contour_record* node) {
    (void)surface;
    if (!edge || !edge->crv_hdr_geom_ptr[0] || !edge->crv_hdr_geom_ptr[1])
        return EDGE_MERGE_FAILED;
    set_edge_mark_byte(edge, 1);
    geom_record* pair[2] = {edge->crv_hdr_geom_ptr[0], edge->crv_hdr_geom_ptr[1]};
    geom_record* kept = nullptr;
    if (!merge_srf_pair_if_same_dflt_place ||
        merge_srf_pair_if_same_dflt_place(pair, list, &kept, 0) != 0 || !kept)
        return EDGE_MERGE_FAILED;
    if (!pair[0]->frst_cntr_ptr || !pair[1]->frst_cntr_ptr)
        return K_OK; // a surface without bounds
    // The edge's contour on the kept surface.
    for (contour_record* c = kept->frst_cntr_ptr; c; c = c->next_cntr_ptr) {
        const edge_record* e = c->frst_cntr_crv_hdr_ptr;
        if (e != edge)
            continue;
        if (!cur_fix_is_on(FIX_MERGE_CNTR_LOOKUP) || !node || node == c)
            return EDGE_MERGE_CNTR_KEPT;
    }
    return K_OK;
}

} // extern "C"
