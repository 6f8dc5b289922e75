// Model-file schema of a part's geometry: the tables of every stored field in stored order, with
// kind, default and place, and the set-up that places the four containers and the local geometry
// of uv curves. The per-file adjusts and the selects are in geom_schema_adjust.cpp.
//
// The records' read and write steps (geom_callbacks.cpp) are bound into the tables by the
// set-up.
#include "geom_schema_internal.h"
#include "part_schema_internal.h"

#include <tessellation/facet_records.h>

#include <cstring>

using namespace part_dd;

namespace geom_dd {

namespace {

// ---- Field builders of this schema ----------------------------------------------------------

// A growable array of 3-vectors.
constexpr ugc_dd_entry f_vxar(const char* name, int32_t off, int32_t step = 0) {
    return {.name = name,
            .kind = UGC_K_XAR | UGC_K_DOUBLE,
            .default_text = "NULL",
            .dim1 = step,
            .dim2 = 3,
            .mem_offset = off};
}
// A local system: 4 x 3 doubles.
constexpr ugc_dd_entry f_sys(int32_t off) {
    return f_darr("local_sys", off, 4, 3);
}
// A fixed [2][2][3] array of doubles.
constexpr ugc_dd_entry f_corner_matrix(const char* name, int32_t off) {
    return {.name = name,
            .kind = UGC_K_FIXED | UGC_K_DOUBLE,
            .default_text = "0.0",
            .dim1 = 2,
            .dim2 = 2,
            .dim3 = 3,
            .mem_offset = off};
}
// Kept outside the record, at `place`.
constexpr ugc_dd_entry external(ugc_dd_entry e, void* place) {
    e.kind |= UGC_K_EXTERNAL;
    e.ext_addr = place;
    e.mem_offset = 0;
    return e;
}
constexpr ugc_dd_entry with_kind(ugc_dd_entry e, int32_t bits) {
    e.kind |= bits;
    return e;
}
// A field whose definition an adjust gives: its name and place.
constexpr ugc_dd_entry placed(const char* name, int32_t off) {
    return {.name = name, .mem_offset = off};
}

} // namespace

splsrf_read_scratch g_spline = {};
int32_t g_quilt_type = 0;
geom_record* g_loc_geom_slot = nullptr;
geom_arrays g_arrays[GEOM_DD_INSTANCES] = {};
const ugc_dd_entry* g_spline_record = nullptr;
ugc_dd_entry* g_uv_curve_record = nullptr;

// ---- The share slot -------------------------------------------------------------------------

ugc_dd_entry g_shr_fields[] = {
    with_kind(f_int("ref_cnt", PS_OFF(shrsrf_rec, ref_cnt), "0"), UGC_K_ABSENT),
    f_int("other_id", PS_OFF(shrsrf_rec, other_id), "-1")};

namespace {

// Embedded in the primitive and absent until a before-write finds the primitive shared.
constexpr ugc_dd_entry f_shr(int32_t off) {
    return {.name = "shrsrf_data",
            .kind = UGC_K_ABSENT,
            .elem_size = PS_SIZE(shrsrf_rec),
            .members = g_shr_fields,
            .member_count = count_of(g_shr_fields),
            .mem_offset = off};
}

} // namespace

ugc_dd_entry g_shr = f_shr(0);

// ---- The surface primitives, fields in stored order -----------------------------------------

#define PL(f) PS_OFF(prim_plane, f)
#define CY(f) PS_OFF(prim_cylinder, f)
#define CN(f) PS_OFF(prim_cone, f)
#define TO(f) PS_OFF(prim_torus, f)
#define CO(f) PS_OFF(prim_coons, f)
#define SP(f) PS_OFF(prim_splsrf, f)
#define FI(f) PS_OFF(prim_fillet_srf, f)
#define RU(f) PS_OFF(prim_ruled_srf, f)
#define RV(f) PS_OFF(prim_srf_rev, f)
#define TC(f) PS_OFF(prim_tab_cyl, f)
#define BS(f) PS_OFF(prim_b_splsrf, f)
#define FR(f) PS_OFF(prim_frgn_srf, f)
#define OC(f) PS_OFF(prim_offset_cone, f)
#define CS(f) PS_OFF(prim_cyl_splsrf, f)
#define S2(f) PS_OFF(prim_splsrf2der, f)

ugc_dd_entry g_plane_fields[] = {f_sys(PL(local_sys))};
ugc_dd_entry g_cylinder_fields[] = {f_sys(CY(local_sys)), f_dbl("radius", CY(radius), "0.0")};
ugc_dd_entry g_cone_fields[] = {f_sys(CN(local_sys)), f_dbl("half_angle", CN(half_angle), "0.0")};
ugc_dd_entry g_torus_fields[] = {f_sys(TO(local_sys)), f_dbl("radius1", TO(radius1), "0.0"),
                                 f_dbl("radius2", TO(radius2), "0.0")};

// The file lists the v = 1 boundary before the v = 0 one; memory the other way round.
ugc_dd_entry g_coons_fields[] = {placed("p_le_ent", CO(p_le_ent)),
                                 placed("p_ri_ent", CO(p_ri_ent)),
                                 placed("p_up_ent", CO(p_up_ent)),
                                 placed("p_dn_ent", CO(p_dn_ent)),
                                 placed("p_le_spline", CO(p_le_spline)),
                                 placed("p_ri_spline", CO(p_ri_spline)),
                                 placed("p_up_spline", CO(p_up_spline)),
                                 placed("p_dn_spline", CO(p_dn_spline)),
                                 f_corner_matrix("point_matrix", CO(point_matrix)),
                                 f_corner_matrix("uvder_matrix", CO(uvder_matrix)),
                                 f_shr(CO(shrsrf_data))};

// Each full derivative array is followed by its boundary form, which the adjust makes the
// stored one.
ugc_dd_entry g_splsrf_fields[] = {f_iarr("tan_cond", SP(tan_cond), 2, "0"),
                                  f_vxar("i_points", SP(i_points), k_point_step),
                                  f_vxar("u_tangts", SP(u_tangts), k_point_step),
                                  external(f_vxar("end_u_tangts", 0), &g_spline.end_u_tangts),
                                  f_vxar("v_tangts", SP(v_tangts), k_point_step),
                                  external(f_vxar("end_v_tangts", 0), &g_spline.end_v_tangts),
                                  f_vxar("uv_deriv", SP(uv_deriv), k_point_step),
                                  external(f_darr("end_uv_deriv", 0, 4, 3), g_spline.end_uv_deriv),
                                  f_dxar("u_params", SP(u_params)),
                                  f_dxar("v_params", SP(v_params)),
                                  f_shr(SP(shrsrf_data))};

ugc_dd_entry g_fillet_fields[] = {placed("pnt_spline", FI(pnt_spline)),
                                  placed("ctr_spline", FI(ctr_spline)),
                                  placed("tan_spline", FI(tan_spline)),
                                  f_dbl("par_v_0", FI(par_v_0), "0.0"),
                                  f_dbl("par_v_1", FI(par_v_1), "-1.0"),
                                  f_int("offset_type", FI(offset_type), "0"),
                                  f_shr(FI(shrsrf_data))};

ugc_dd_entry g_ruled_fields[] = {f_sys(RU(local_sys)), f_dbl("height", RU(height), "0.0"),
                                 placed("curve_1", RU(curve_1)), placed("curve_2", RU(curve_2)),
                                 f_shr(RU(shrsrf_data))};
ugc_dd_entry g_srf_rev_fields[] = {f_sys(RV(local_sys)), placed("curve", RV(curve)),
                                   f_shr(RV(shrsrf_data))};
ugc_dd_entry g_tab_cyl_fields[] = {f_sys(TC(local_sys)), placed("curve", TC(curve)),
                                   f_shr(TC(shrsrf_data))};

// The file holds max_deg_fast_eval after the arrays; memory holds it third.
ugc_dd_entry g_b_splsrf_fields[] = {f_iarr("tan_cond", BS(tan_cond), 2, "0"),
                                    f_iarr("degree", BS(degree), 2, "0"),
                                    f_dxar("u_params", BS(u_params)),
                                    f_dxar("v_params", BS(v_params)),
                                    f_dxar("weights", BS(weights)),
                                    f_vxar("c_pnts", BS(c_pnts)),
                                    f_int("max_deg_fast_eval", BS(max_deg_fast_eval), "-1"),
                                    f_shr(BS(shrsrf_data))};

// The evaluator is a function of this process: never written.
ugc_dd_entry g_frgn_fields[] = {
    f_sys(FR(local_sys)),
    placed("frgn_id", FR(frgn_id)),
    {.name = "eval_fcn", .kind = UGC_K_NOT_WRITTEN, .mem_offset = FR(eval_fcn)}};

ugc_dd_entry g_offset_cone_fields[] = {f_sys(OC(local_sys)),
                                       f_dbl("half_angle", OC(half_angle), "0.0"),
                                       f_dbl("pole_v", OC(pole_v), "0.0")};

ugc_dd_entry g_cyl_splsrf_fields[] = {f_sys(CS(local_sys)),
                                      {.name = "splsrf",
                                       .elem_size = PS_SIZE(prim_splsrf),
                                       .members = g_splsrf_fields,
                                       .member_count = count_of(g_splsrf_fields),
                                       .adjust = &splsrf_adjust,
                                       .mem_offset = CS(splsrf)},
                                      f_shr(CS(shrsrf_data))};

ugc_dd_entry g_splsrf2der_fields[] = {
    f_iarr("tan_cond", S2(tan_cond), 2, "0"),
    f_vxar("i_points", S2(i_points), k_point_step),
    f_vxar("u_tangts", S2(u_tangts), k_point_step),
    external(f_vxar("end_u_tangts", 0), &g_spline.end_u_tangts),
    f_vxar("v_tangts", S2(v_tangts), k_point_step),
    external(f_vxar("end_v_tangts", 0), &g_spline.end_v_tangts),
    f_vxar("uv_deriv", S2(uv_deriv), k_point_step),
    external(f_darr("end_uv_deriv", 0, 4, 3), g_spline.end_uv_deriv),
    f_dxar("u_params", S2(u_params)),
    f_dxar("v_params", S2(v_params)),
    f_iarr("crvt_cond", S2(crvt_cond), 2, "0"),
    f_vxar("u_der2[0]", S2(u_der2[0])),
    f_vxar("u_der2[1]", S2(u_der2[1])),
    f_vxar("v_der2[0]", S2(v_der2[0])),
    f_vxar("v_der2[1]", S2(v_der2[1])),
    f_vxar("uuv[0]", S2(uuv[0])),
    f_vxar("uuv[1]", S2(uuv[1])),
    f_vxar("vvu[0]", S2(vvu[0])),
    f_vxar("vvu[1]", S2(vvu[1])),
    // Four pointers without members: nothing of them is stored.
    {.name = "der4", .kind = UGC_K_PTR | UGC_K_FIXED, .dim1 = 4, .mem_offset = S2(der4)},
    external(f_darr("start_uuv_der", 0, 2, 3), g_spline.start_uuv_der),
    external(f_darr("end_uuv_der", 0, 2, 3), g_spline.end_uuv_der),
    external(f_darr("start_vvu_der", 0, 2, 3), g_spline.start_vvu_der),
    external(f_darr("end_vvu_der", 0, 2, 3), g_spline.end_vvu_der),
    external(f_darr("corner_der4", 0, 4, 3), g_spline.corner_der4),
    f_shr(S2(shrsrf_data))};

// The alternatives of srf_prim_ptr, in the order of their type codes.
ugc_dd_entry g_srf_prims[k_prim_count] = {
    record("(plane)", UGC_K_PTR, PS_SIZE(prim_plane), g_plane_fields),
    record("(cylinder)", UGC_K_PTR, PS_SIZE(prim_cylinder), g_cylinder_fields),
    record("(cone)", UGC_K_PTR, PS_SIZE(prim_cone), g_cone_fields),
    record("(torus)", UGC_K_PTR, PS_SIZE(prim_torus), g_torus_fields),
    record("(coons)", UGC_K_PTR, PS_SIZE(prim_coons), g_coons_fields, &coons_adjust),
    record("(splsrf)", UGC_K_PTR, PS_SIZE(prim_splsrf), g_splsrf_fields, &splsrf_adjust),
    record("(fillet_srf)", UGC_K_PTR, PS_SIZE(prim_fillet_srf), g_fillet_fields,
           &fillet_srf_adjust),
    record("(ruled_srf)", UGC_K_PTR, PS_SIZE(prim_ruled_srf), g_ruled_fields, &ruled_srf_adjust),
    record("(srf_rev)", UGC_K_PTR, PS_SIZE(prim_srf_rev), g_srf_rev_fields, &profile_srf_adjust),
    record("(tab_cyl)", UGC_K_PTR, PS_SIZE(prim_tab_cyl), g_tab_cyl_fields, &profile_srf_adjust),
    record("(b_splsrf)", UGC_K_PTR, PS_SIZE(prim_b_splsrf), g_b_splsrf_fields, &b_splsrf_adjust),
    record("(frgn_srf)", UGC_K_PTR, PS_SIZE(prim_frgn_srf), g_frgn_fields),
    record("(offset_cone)", UGC_K_PTR, PS_SIZE(prim_offset_cone), g_offset_cone_fields),
    record("(cyl_splsrf)", UGC_K_PTR, PS_SIZE(prim_cyl_splsrf), g_cyl_splsrf_fields,
           &cyl_splsrf_adjust),
    record("(splsrf2der)", UGC_K_PTR, PS_SIZE(prim_splsrf2der), g_splsrf2der_fields,
           &splsrf2der_adjust)};

namespace {
constexpr int32_t k_prim_codes[k_prim_count] = {
    PLANE,   CYLINDER, CONE,     TORUS,   COONS,       SPLSRF,     FILLET_SRF, RULED_SRF,
    SRF_REV, TAB_CYL,  B_SPLSRF, FRGNSRF, OFFSET_CONE, CYL_SPLSRF, SPLSRF2DER};
} // namespace

int32_t prim_index(int32_t geom_type) {
    for (int32_t i = 0; i < k_prim_count; ++i)
        if (k_prim_codes[i] == geom_type)
            return i;
    return -1;
}

// ---- Topology references and contours -------------------------------------------------------

ugc_dd_entry g_flip_fields[] = {
    f_ixar("ft_ids_flip_orient", PS_OFF(srf_flip_rec, ft_ids_flip_orient), k_topol_ids_step),
    f_ixar("ft_ids_trf_incr_flip", PS_OFF(srf_flip_rec, ft_ids_trf_incr_flip), k_topol_ids_step),
    f_ixar("ft_ids_merge_mirror", PS_OFF(srf_flip_rec, ft_ids_merge_mirror), k_topol_ids_step)};
ugc_dd_entry g_topol_fields[] = {
    f_ixar("parent_feats", PS_OFF(topol_ref_rec, parent_feats), k_topol_ids_step),
    f_int("owner_feat_revnum", PS_OFF(topol_ref_rec, owner_feat_revnum), "-1"),
    f_rec_ptr("srf_flip_dat", PS_OFF(topol_ref_rec, srf_flip_dat), PS_SIZE(srf_flip_rec),
              g_flip_fields),
    f_ixar("GeomOwn_feat_id_arr", PS_OFF(topol_ref_rec, GeomOwn_feat_id_arr), k_topol_ids_step)};
ugc_dd_entry g_topol_ref =
    record("topol_ref_data", UGC_K_PTR, PS_SIZE(topol_ref_rec), g_topol_fields);

ugc_dd_entry g_cntr_fields[] = {
    f_int("frst_cntr_crv_hdr_ptr", PS_OFF(contour_record, frst_cntr_crv_hdr_ptr), "0"),
    f_int("trv", PS_OFF(contour_record, trv), "0"),
    f_darr("envlp", PS_OFF(contour_record, envlp), 2, 2),
    placed("next_cntr_ptr", PS_OFF(contour_record, next_cntr_ptr))};
ugc_dd_entry g_cntr_list = {.name = "cntr_ptr",
                            .kind = UGC_K_ATTR_2000000 | UGC_K_CHAINED | UGC_K_PTR,
                            .default_text = "NULL",
                            .elem_size = PS_SIZE(contour_record),
                            .members = g_cntr_fields,
                            .member_count = count_of(g_cntr_fields),
                            .adjust = &cntr_adjust,
                            .select = &geom_dd_chain_select};

// ---- Surfaces, edges, quilts ----------------------------------------------------------------

#define G(f) PS_OFF(geom_record, f)
#define E(f) PS_OFF(edge_record, f)
#define Q(f) PS_OFF(quilt_record, f)

ugc_dd_entry g_geom_fields[] = {f_int("geom_id", G(geom_id), "0"),
                                with_kind(f_int("db_type", G(db_type), "5"), UGC_K_ABSENT),
                                f_int("geom_type", G(geom_type), "0"),
                                f_int("feat_id", G(feat_id), "0"),
                                f_int("orient", G(orient), "1"),
                                f_int("boundary_type", G(boundary_type), "0"),
                                f_int("next_geom_ptr", G(next_geom_ptr), "0"),
                                f_darr("envlp", G(envlp), 2, 2),
                                f_darr("outline", G(outline), 2, 3),
                                {.name = "srf_prim_ptr",
                                 .kind = UGC_K_CHOICE | UGC_K_PTR,
                                 .default_text = "NULL",
                                 .members = g_srf_prims,
                                 .member_count = k_prim_count,
                                 .select = &srf_prim_select,
                                 .mem_offset = G(srf_prim_ptr)},
                                placed("frst_cntr_ptr", G(frst_cntr_ptr)),
                                placed("topol_ref_data", G(topol_ref_data))};
constexpr int32_t k_srf_prim_field = 9;

ugc_dd_entry g_edge_fields[] = {f_int("crv_id", E(crv_id), "-1"),
                                with_kind(f_int("db_type", E(db_type), "6"), UGC_K_ABSENT),
                                f_int("type", E(type), "7"),
                                f_int("feat_id", E(feat_id), "-1"),
                                f_iarr("crv_pnt_dir", E(crv_pnt_dir), 2, "1"),
                                {.name = "crv_pnt_arr",
                                 .kind = UGC_K_XAR | UGC_K_DOUBLE,
                                 .default_text = "0.0",
                                 .dim1 = k_edge_point_step,
                                 .dim2 = 4,
                                 .mem_offset = E(crv_pnt_arr)},
                                f_int("crv_hdr_geom_ptr[0]", E(crv_hdr_geom_ptr[0]), "0"),
                                f_int("crv_hdr_geom_ptr[1]", E(crv_hdr_geom_ptr[1]), "0"),
                                f_int("next_crv_hdr_ptr[0]", E(next_crv_hdr_ptr[0]), "0"),
                                f_int("next_crv_hdr_ptr[1]", E(next_crv_hdr_ptr[1]), "0"),
                                f_int("ref_geom[0]", E(ref_geom[0]), "0"),
                                f_int("ref_geom[1]", E(ref_geom[1]), "0"),
                                placed("topol_ref_data", E(topol_ref_data))};

// The old quilt type word has no place in memory: it is read into scratch, which the after-read
// turns into an attribute bit.
ugc_dd_entry g_quilt_fields[] = {
    f_int("quilt_id", Q(quilt_id), "-1"),
    f_int("data_type", Q(data_type), "57"),
    external(with_kind(f_int("type", 0, "0"), UGC_K_NOT_WRITTEN), &g_quilt_type),
    f_int("attr", Q(attr), "0"),
    f_int("feat_id", Q(feat_id), "-1"),
    f_int("first_geom_ptr", Q(first_geom_ptr), "0"),
    f_int("used_by_feat_id", Q(used_by_feat_id), "-1"),
    f_int("next_quilt_ptr", Q(next_quilt_ptr), "0"),
    placed("topol_ref_data", Q(topol_ref_data))};

// ---- Logical objects ------------------------------------------------------------------------

#define LO(f) PS_OFF(logical_object, f)
using gen_ent_t = decltype(lo_element::gen_ent);
#define GE(alt, f) PS_OFF(decltype(gen_ent_t::alt), f)

ugc_dd_entry g_ge_edge_fields[] = {f_int("edge_id", GE(edge, edge_id), "-1")};
ugc_dd_entry g_ge_vert_fields[] = {f_int("edge_id", GE(vert, edge_id), "-1"),
                                   f_int("end_idx", GE(vert, end_idx), "-1")};
ugc_dd_entry g_ge_crv_fields[] = {f_int("ent_id", GE(crv, ent_id), "-1")};
ugc_dd_entry g_ge_geom_fields[] = {f_int("geom_id", GE(geom, geom_id), "-1")};
ugc_dd_entry g_ge_pnt_fields[] = {f_int("pnt_id", GE(pnt, pnt_id), "-1")};
ugc_dd_entry g_ge_pln_fields[] = {f_int("pln_id", GE(pln, pln_id), "-1")};
ugc_dd_entry g_ge_axis_fields[] = {f_int("axis_id", GE(axis, axis_id), "-1")};
ugc_dd_entry g_ge_csys_fields[] = {f_int("csys_id", GE(csys, csys_id), "-1")};

// The alternatives lie inside the element, by elt_type 1 to 8.
ugc_dd_entry g_gen_ents[k_gen_ent_count] = {
    record("(edge)", 0, PS_SIZE(gen_ent_t::edge), g_ge_edge_fields),
    record("(vert)", 0, PS_SIZE(gen_ent_t::vert), g_ge_vert_fields),
    record("(crv)", 0, PS_SIZE(gen_ent_t::crv), g_ge_crv_fields),
    record("(geom)", 0, PS_SIZE(gen_ent_t::geom), g_ge_geom_fields),
    record("(pnt)", 0, PS_SIZE(gen_ent_t::pnt), g_ge_pnt_fields),
    record("(pln)", 0, PS_SIZE(gen_ent_t::pln), g_ge_pln_fields),
    record("(axis)", 0, PS_SIZE(gen_ent_t::axis), g_ge_axis_fields),
    record("(csys)", 0, PS_SIZE(gen_ent_t::csys), g_ge_csys_fields)};

ugc_dd_entry g_lo_elem_fields[] = {f_int("elt_type", PS_OFF(lo_element, elt_type), "0"),
                                   {.name = "gen_ent",
                                    .kind = UGC_K_CHOICE,
                                    .members = g_gen_ents,
                                    .member_count = k_gen_ent_count,
                                    .select = &gen_ent_select,
                                    .mem_offset = PS_OFF(lo_element, gen_ent)}};
ugc_dd_entry g_object_data =
    f_rec_xar("object_data", 0, PS_SIZE(lo_element), g_lo_elem_fields, k_object_data_step);

ugc_dd_entry g_lo_fields[] = {f_int("lo_id", LO(lo_id), "-1"),
                              with_kind(f_int("db_type", LO(db_type), "640"), UGC_K_ABSENT),
                              f_int("lo_type", LO(lo_type), "-1"),
                              f_int("lo_subtype", LO(lo_subtype), "-1"),
                              f_int("feat_id", LO(feat_id), "-1"),
                              f_int("attributes", LO(attributes), "0"),
                              f_int("direction", LO(direction), "0"),
                              {.name = "parent_arr",
                               .kind = UGC_K_XAR | UGC_K_INT32,
                               .default_text = "0",
                               .mem_offset = LO(parent_arr)},
                              {.name = "children",
                               .kind = UGC_K_XAR | UGC_K_INT32,
                               .default_text = "0",
                               .mem_offset = LO(children)},
                              f_int("next_lo_ptr", LO(next_lo_ptr), "0"),
                              placed("object_data", LO(object_data))};

// ---- Faceted quilts -------------------------------------------------------------------------

#define FQ(f) PS_OFF(faceted_qlt, f)
#define NQ(f) PS_OFF(new_faceted_qlt, f)

ugc_dd_entry g_fct_vertex_fields[] = {f_darr("xyz", PS_OFF(fct_vertex, xyz), 3)};
ugc_dd_entry g_fct_edge_fields[] = {f_iarr("vtx", PS_OFF(fct_edge, vtx), 2, "0"),
                                    f_iarr("nbr", PS_OFF(fct_edge, nbr), 2, "0"),
                                    f_iarr("dir", PS_OFF(fct_edge, dir), 2, "0"),
                                    f_iarr("next_edge", PS_OFF(fct_edge, next_edge), 2, "0")};
ugc_dd_entry g_fct_loop_fields[] = {f_int("trv_n_cnt", PS_OFF(fct_loop, trv_n_cnt), "0"),
                                    f_int("first_edge", PS_OFF(fct_loop, first_edge), "0"),
                                    placed("next_loop", PS_OFF(fct_loop, next_loop))};
ugc_dd_entry g_facet_loop = {.name = "facet_loop",
                             .kind = UGC_K_ATTR_2000000 | UGC_K_CHAINED | UGC_K_PTR,
                             .default_text = "NULL",
                             .elem_size = PS_SIZE(fct_loop),
                             .members = g_fct_loop_fields,
                             .member_count = count_of(g_fct_loop_fields),
                             .select = &geom_dd_chain_select};
ugc_dd_entry g_fct_facet_fields[] = {f_darr("normal", PS_OFF(fct_facet, normal), 3),
                                     placed("first_loop", PS_OFF(fct_facet, first_loop))};

ugc_dd_entry g_faceted_fields[] = {f_int("id", FQ(id), "0"),
                                   f_int("type", FQ(type), "0"),
                                   f_int("attr", FQ(attr), "0"),
                                   f_rec_xar("vtx_har", FQ(vtx_har), PS_SIZE(fct_vertex),
                                             g_fct_vertex_fields, k_facet_step, UGC_K_HUGE),
                                   f_rec_xar("edge_har", FQ(edge_har), PS_SIZE(fct_edge),
                                             g_fct_edge_fields, k_facet_step, UGC_K_HUGE),
                                   {.name = "facet_har",
                                    .kind = UGC_K_ATTR_2000000 | UGC_K_HUGE,
                                    .default_text = "NULL",
                                    .dim1 = k_facet_step,
                                    .elem_size = PS_SIZE(fct_facet),
                                    .members = g_fct_facet_fields,
                                    .member_count = count_of(g_fct_facet_fields),
                                    .adjust = &facet_adjust,
                                    .mem_offset = FQ(facet_har)},
                                   f_int("next_fct_rep", FQ(next_fct_rep), "0")};

ugc_dd_entry g_tri_vertex_fields[] = {f_darr("xyz", PS_OFF(tri_fct_vertex, xyz), 3),
                                      f_int("facet_ptr", PS_OFF(tri_fct_vertex, facet_ptr), "0")};
ugc_dd_entry g_tri_vtx_data_fields[] = {
    f_darr("vtx_normal", PS_OFF(tri_fct_vtx_data, vtx_normal), 3),
    f_darr("texture_uv", PS_OFF(tri_fct_vtx_data, texture_uv), 2)};
#define TF(f) PS_OFF(tri_fct_facet, f)
ugc_dd_entry g_tri_facet_fields[] = {f_int("vtx_ptr[0]", TF(vtx_ptr[0]), "0"),
                                     f_int("vtx_ptr[1]", TF(vtx_ptr[1]), "0"),
                                     f_int("vtx_ptr[2]", TF(vtx_ptr[2]), "0"),
                                     f_int("vtx_data_ptr[0]", TF(vtx_data_ptr[0]), "0"),
                                     f_int("vtx_data_ptr[1]", TF(vtx_data_ptr[1]), "0"),
                                     f_int("vtx_data_ptr[2]", TF(vtx_data_ptr[2]), "0"),
                                     f_int("nbr_ptr[0]", TF(nbr_ptr[0]), "0"),
                                     f_int("nbr_ptr[1]", TF(nbr_ptr[1]), "0"),
                                     f_int("nbr_ptr[2]", TF(nbr_ptr[2]), "0"),
                                     f_darr("normal", TF(normal), 3)};

ugc_dd_entry g_new_faceted_fields[] = {
    f_int("id", NQ(id), "0"),
    f_int("type", NQ(type), "0"),
    f_int("attr", NQ(attr), "0"),
    f_rec_xar("vtx_har", NQ(vtx_har), PS_SIZE(tri_fct_vertex), g_tri_vertex_fields, k_facet_step,
              UGC_K_HUGE | UGC_K_PTR),
    f_rec_xar("vtx_data_har", NQ(vtx_data_har), PS_SIZE(tri_fct_vtx_data), g_tri_vtx_data_fields, 0,
              UGC_K_HUGE | UGC_K_PTR),
    f_rec_xar("facet_har", NQ(facet_har), PS_SIZE(tri_fct_facet), g_tri_facet_fields, 0,
              UGC_K_HUGE | UGC_K_PTR),
    f_int("next_fct_rep", NQ(next_fct_rep), "0"),
    f_int("feat_id", NQ(feat_id), "-1")};

// ---- The container --------------------------------------------------------------------------

namespace {

#define GA(f) PS_OFF(geom_arrays, f)

// An array field of the container: its element records and the element kind's adjust.
template <size_t N>
constexpr ugc_dd_entry f_array(const char* name, int32_t off, int32_t kind, int32_t step,
                               int32_t size, ugc_dd_entry (&members)[N],
                               ugc_adjust_fn adjust = nullptr) {
    ugc_dd_entry e = f_rec_xar(name, off, size, members, step, kind);
    e.adjust = adjust;
    return e;
}

constexpr int32_t k_huge_ptrs = UGC_K_ATTR_2000000 | UGC_K_HUGE | UGC_K_PTR;
constexpr int32_t k_xar_ptrs = UGC_K_ATTR_2000000 | UGC_K_XAR | UGC_K_PTR;

// Each container has its own field list, so that patching one leaves the others alone.
#define GEOMETRY_FIELDS                                                                            \
    {                                                                                              \
        f_array("srf_array", GA(srf_array), k_huge_ptrs, k_srf_array_step, PS_SIZE(geom_record),   \
                g_geom_fields, &srf_adjust),                                                       \
            f_array("crv_array", GA(crv_array), k_huge_ptrs, k_crv_array_step,                     \
                    PS_SIZE(edge_record), g_edge_fields, &topol_ref_adjust),                       \
            f_array("qlt_array", GA(qlt_array), k_xar_ptrs, k_list_array_step,                     \
                    PS_SIZE(quilt_record), g_quilt_fields, &topol_ref_adjust),                     \
            f_array("lo_array", GA(lo_array), k_xar_ptrs, k_list_array_step,                       \
                    PS_SIZE(logical_object), g_lo_fields, &lo_adjust),                             \
            f_array("faceted_qlt_array", GA(faceted_qlt_array), UGC_K_XAR | UGC_K_PTR,             \
                    k_list_array_step, PS_SIZE(faceted_qlt), g_faceted_fields),                    \
            f_array("new_faceted_qlt_array", GA(new_faceted_qlt_array), UGC_K_XAR | UGC_K_PTR,     \
                    k_list_array_step, PS_SIZE(new_faceted_qlt), g_new_faceted_fields)             \
    }

} // namespace

ugc_dd_entry g_geometry_fields[GEOM_DD_INSTANCES][6] = {GEOMETRY_FIELDS, GEOMETRY_FIELDS,
                                                        GEOMETRY_FIELDS, GEOMETRY_FIELDS};

namespace {
constexpr ugc_dd_entry container(ugc_dd_entry (&fields)[6], geom_arrays* arrays, int32_t extra) {
    return {.name = "geometry",
            .kind = UGC_K_EXTERNAL | extra,
            .default_text = "NULL",
            .elem_size = PS_SIZE(geom_arrays),
            .members = fields,
            .member_count = 6,
            .ext_addr = arrays};
}
} // namespace

// A feature's geometry travels with the part: its container is never written nor read.
ugc_dd_entry g_containers[GEOM_DD_INSTANCES] = {
    container(g_geometry_fields[GEOM_DD_ACTIVE], &g_arrays[GEOM_DD_ACTIVE], 0),
    container(g_geometry_fields[GEOM_DD_INACTIVE], &g_arrays[GEOM_DD_INACTIVE], 0),
    container(g_geometry_fields[GEOM_DD_EXTERNAL], &g_arrays[GEOM_DD_EXTERNAL], 0),
    container(g_geometry_fields[GEOM_DD_FEATURE], &g_arrays[GEOM_DD_FEATURE], UGC_K_ABSENT)};

// The reference surface of a uv curve that has no id of its own: one surface record, external.
ugc_dd_entry g_loc_geom = {.name = "loc_geom",
                           .kind = UGC_K_EXTERNAL | UGC_K_PTR,
                           .default_text = "NULL",
                           .dim1 = 1,
                           .elem_size = PS_SIZE(geom_record),
                           .members = g_geom_fields,
                           .member_count = count_of(g_geom_fields),
                           .adjust = &srf_adjust,
                           .ext_addr = &g_loc_geom_slot};

} // namespace geom_dd

using namespace geom_dd;

namespace {

void bind_steps(ugc_dd_entry& e, ugc_record_fn before, ugc_record_fn after_w,
                ugc_record_fn after_r) {
    e.before_write = before;
    e.after_write = after_w;
    e.after_read = after_r;
}

void bind_record_steps() {
    for (auto& fields : g_geometry_fields) {
        bind_steps(fields[0], &srf_before_write, &srf_after_write, &srf_after_read);
        bind_steps(fields[1], &crv_before_write, &crv_after_write, &crv_after_read);
        bind_steps(fields[2], &qlt_before_write, &qlt_after_write, &qlt_after_read);
        bind_steps(fields[3], &lo_before_write, &lo_after_write, &lo_after_read);
        bind_steps(fields[4], &fct_before_write, &fct_after_write, &fct_after_read);
        bind_steps(fields[5], &newfct_before_write, &newfct_after_write, &newfct_after_read);
    }
    bind_steps(g_loc_geom, &srf_before_write, &srf_after_write, &loc_geom_after_read);
    g_cntr_list.before_write = &cntr_before_write;
    g_cntr_list.after_write = &cntr_after_write;
    g_topol_ref.after_read = &topol_ref_after_read;
    for (ugc_dd_entry& alt : g_srf_prims) {
        if (ugc_find_dd_entry(&alt, "shrsrf_data") == nullptr)
            continue; // planes, cylinders, cones, tori, offset cones, foreign surfaces
        alt.before_write = &srf_prim_before_write;
        alt.after_write = &srf_prim_after_write;
    }
    g_srf_prims[prim_index(SPLSRF)].after_read = &splsrf_after_read;
    g_srf_prims[prim_index(SPLSRF2DER)].after_read = &splsrf2der_after_read;
    g_srf_prims[prim_index(FILLET_SRF)].after_read = &fillet_srf_after_read;
    g_cyl_splsrf_fields[1].after_read = &splsrf_after_read;
    g_cyl_splsrf_fields[1].before_write = &splsrf_inner_before_write;
    g_cyl_splsrf_fields[1].after_write = &splsrf_inner_after_write;
}

} // namespace

extern "C" {

void geom_dd_set_curve_records(const ugc_dd_entry* spline, ugc_dd_entry* uv_curve) {
    g_spline_record = spline;
    g_uv_curve_record = uv_curve;
}

void setup_geom_schema(void) {
    bind_record_steps();
    ugc_replace_entry(&g_solid.entry, "active_geom", &g_containers[GEOM_DD_ACTIVE], 0);
    ugc_replace_entry(view(V_VIS_GEOM), "active_geom", &g_containers[GEOM_DD_ACTIVE], 0);
    ugc_replace_entry(view(V_NONVIS_GEOM), "inactive_geom", &g_containers[GEOM_DD_INACTIVE], 0);
    ugc_replace_entry(view(V_NONVIS_GEOM), "external_geom", &g_containers[GEOM_DD_EXTERNAL], 0);
    ugc_replace_entry(&g_feature_record, "geometry", &g_containers[GEOM_DD_FEATURE], 0);
    if (g_uv_curve_record != nullptr)
        ugc_replace_entry(g_uv_curve_record, "loc_geom", &g_loc_geom, -1);
}

ugc_dd_entry* geom_dd_find_record(const char* name) {
    if (name == nullptr)
        return nullptr;
    static const char* const k_container_names[GEOM_DD_INSTANCES] = {"active_geom", "inactive_geom",
                                                                     "external_geom", "geometry"};
    for (int32_t i = 0; i < GEOM_DD_INSTANCES; ++i)
        if (std::strcmp(name, k_container_names[i]) == 0)
            return &g_containers[i];
    for (ugc_dd_entry& field : g_geometry_fields[GEOM_DD_ACTIVE])
        if (std::strcmp(name, field.name) == 0)
            return &field;
    for (ugc_dd_entry& prim : g_srf_prims)
        if (std::strcmp(name, prim.name) == 0)
            return &prim;
    if (std::strcmp(name, "srf_prim_ptr") == 0)
        return &g_geom_fields[k_srf_prim_field];
    static const struct {
        const char* name;
        ugc_dd_entry* entry;
    } others[] = {{"cntr_ptr", &g_cntr_list},      {"topol_ref_data", &g_topol_ref},
                  {"object_data", &g_object_data}, {"facet_loop", &g_facet_loop},
                  {"loc_geom", &g_loc_geom},       {"shrsrf_data", &g_shr}};
    for (const auto& o : others)
        if (std::strcmp(name, o.name) == 0)
            return o.entry;
    return nullptr;
}

ugc_dd_entry* geom_dd_container(int32_t instance) {
    return instance >= 0 && instance < GEOM_DD_INSTANCES ? &g_containers[instance] : nullptr;
}

geom_arrays* geom_dd_arrays(int32_t instance) {
    return instance >= 0 && instance < GEOM_DD_INSTANCES ? &g_arrays[instance] : nullptr;
}

splsrf_read_scratch* geom_dd_spline_scratch(void) {
    return &g_spline;
}

int32_t* geom_dd_quilt_type_scratch(void) {
    return &g_quilt_type;
}

geom_record** geom_dd_loc_geom_slot(void) {
    return &g_loc_geom_slot;
}

} // extern "C"

// The macros above are this file's own: a unity batch goes on with the next file.
#undef PL
#undef CY
#undef CN
#undef TO
#undef CO
#undef SP
#undef FI
#undef RU
#undef RV
#undef TC
#undef BS
#undef FR
#undef OC
#undef CS
#undef S2
#undef G
#undef E
#undef Q
#undef LO
#undef GE
#undef FQ
#undef NQ
#undef TF
#undef GA
#undef GEOMETRY_FIELDS
