// Model-file schema of sections: the descriptors of the section record, its sketch, its 3D part
// and their sub-records, in stored field order, and the callbacks around their write and read.
#include "ent_schema_fields.h"
#include "gsec_internal.h"

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_list.h>
#include <sectools/ent_schema.h>
#include <sectools/ent_type.h>
#include <sectools/gsec_ops.h>
#include <sectools/gsec_schema.h>

#include <cstring>

using namespace sec_dd;

namespace {

// ---- Field builders -------------------------------------------------------------------------

constexpr ugc_dd_entry gs_ixar(const char* name, int32_t off, int32_t step = k_xar_step) {
    return {.name = name,
            .kind = UGC_K_XAR | UGC_K_INT32,
            .default_text = "NULL",
            .dim1 = step,
            .mem_offset = off};
}
constexpr ugc_dd_entry gs_fixed_dbl(const char* name, int32_t off, int32_t n, int32_t m = 0) {
    return {.name = name,
            .kind = UGC_K_FIXED | UGC_K_DOUBLE,
            .default_text = "0.0",
            .dim1 = n,
            .dim2 = m,
            .mem_offset = off};
}
constexpr ugc_dd_entry gs_wtext_ptr(const char* name, int32_t off) {
    return {
        .name = name, .kind = UGC_K_PTR | UGC_K_WCHAR, .default_text = "NULL", .mem_offset = off};
}
constexpr ugc_dd_entry gs_texts(const char* name, int32_t off) {
    return {.name = name,
            .kind = UGC_K_XAR | UGC_K_PTR | UGC_K_WCHAR,
            .default_text = "NULL",
            .dim1 = k_xar_step,
            .mem_offset = off};
}
template <size_t N>
constexpr ugc_dd_entry gs_rec_xar(const char* name, int32_t off, int32_t size,
                                  ugc_dd_entry (&members)[N], int32_t step = k_xar_step) {
    return {.name = name,
            .kind = UGC_K_XAR,
            .default_text = "NULL",
            .dim1 = step,
            .elem_size = size,
            .members = members,
            .member_count = static_cast<int32_t>(N),
            .mem_offset = off};
}
template <size_t N>
constexpr ugc_dd_entry gs_embed(const char* name, int32_t off, int32_t size,
                                ugc_dd_entry (&members)[N]) {
    return {.name = name,
            .elem_size = size,
            .members = members,
            .member_count = static_cast<int32_t>(N),
            .mem_offset = off};
}
constexpr ugc_dd_entry gs_outside(ugc_dd_entry e, void* where) {
    e.kind |= UGC_K_EXTERNAL | UGC_K_NOT_WRITTEN;
    e.ext_addr = where;
    e.mem_offset = 0;
    return e;
}

// ---- Outside variables of old layouts ---------------------------------------------------------

struct gs_old_dim_refs {
    int32_t itemid1 = -1, sense1 = 0, itemid2 = -1, sense2 = 0;
    int32_t leftpt[2] = {}, rightpt[2] = {};
};
gs_old_dim_refs g_gs_old_dim;
int32_t g_gs_numpln = -1;
chain_info* g_gs_offs_chains = nullptr;
struct gs_old_spline {
    int32_t seg_id = 0, first_pnt = 0, last_pnt = 0, tan_cond = 0;
};
gs_old_spline g_gs_old_spline;

// ---- Predicates and selectors ---------------------------------------------------------------

ugc_dd_entry* gs_not_ref(ugc_dd_entry* field, void* record) {
    return static_cast<const Gsection*>(record)->is_ref_gsec == 0 ? field : nullptr;
}

// The host's answer whether the relation set of a section is empty (no host: empty).
bool gs_relsym_empty(const Gsection* gsec) {
    using empty_fn = int (*)(void*);
    static const empty_fn fn = tal_is_bound("relsym_set_is_empty")
                                   ? reinterpret_cast<empty_fn>(tal_call("relsym_set_is_empty"))
                                   : nullptr;
    return fn == nullptr || gsec->relsym_set == nullptr || fn(gsec->relsym_set) != 0;
}
ugc_dd_entry* gs_relations_written(ugc_dd_entry* field, void* record) {
    const auto* gsec = static_cast<const Gsection*>(record);
    return gsec->is_ref_gsec == 0 && gs_relsym_empty(gsec) ? field : nullptr;
}
ugc_dd_entry* gs_relsym_written(ugc_dd_entry* field, void* record) {
    const auto* gsec = static_cast<const Gsection*>(record);
    return gsec->is_ref_gsec == 0 && !gs_relsym_empty(gsec) ? field : nullptr;
}
ugc_dd_entry* gs_rg_models_written(ugc_dd_entry* field, void* record) {
    return static_cast<const gsec_rigid_data*>(record)->model_id == 0 ? field : nullptr;
}

// ---- Records, leaves first -------------------------------------------------------------------

#define G(field) OFF(Gsection, field)
#define S2(field) OFF(gsec2d, field)
#define S3(field) OFF(gsec3d, field)

ugc_dd_entry g_gs_order_fields[] = {f_int("id", OFF(gsec_order_item, id), "-1"),
                                    f_int("flip", OFF(gsec_order_item, flip))};

ugc_dd_entry g_gs_elem_path_fields[] = {gs_ixar("elem_path", OFF(gsec_elem_path, elem_path)),
                                        place("next_path", OFF(gsec_elem_path, next_path))};
ugc_dd_entry g_gs_elem_paths_fields[] = {place("elempaths", OFF(gsec_elem_paths, elempaths))};
ugc_dd_entry g_gs_info_alts[] = {
    gs_rec_ptr("(elem_paths)", 0, sizeof(gsec_elem_paths), g_gs_elem_paths_fields)};
ugc_dd_entry* gs_info_select(ugc_dd_entry*, void* record) {
    const int32_t type = static_cast<const gsec_info_item*>(record)->application_type;
    if (type == 3)
        return &g_gs_info_alts[0];
    if (type != 1 && type != 2)
        dbg_err_crash("gsec_info_select", "Invalid gsec info type: %d", type);
    return nullptr;
}
ugc_dd_entry g_gs_info_fields[] = {
    f_int("application_type", OFF(gsec_info_item, application_type), "-1"),
    f_int("application_id", OFF(gsec_info_item, application_id), "-1"),
    {.name = "application_data",
     .kind = UGC_K_CHOICE | UGC_K_PTR,
     .default_text = "NULL",
     .members = g_gs_info_alts,
     .member_count = 1,
     .select = &gs_info_select,
     .mem_offset = OFF(gsec_info_item, application_data)}};

ugc_dd_entry g_gs_saved_fields[] = {place("first_db_ptr", OFF(gsec_saved_result, first_db_ptr)),
                                    f_sys("local_sys", OFF(gsec_saved_result, local_sys))};

ugc_dd_entry g_gs_rg_model_fields[] = {f_int("type", OFF(rg_model_item, type), "-1"),
                                       place("first_ent_ptr", OFF(rg_model_item, first_ent_ptr)),
                                       place("gsec_ptr", OFF(rg_model_item, gsec_ptr)),
                                       f_int("num_instances", OFF(rg_model_item, num_instances)),
                                       f_int("attributes", OFF(rg_model_item, attributes)),
                                       f_int("seq_number", OFF(rg_model_item, seq_number))};
ugc_dd_entry g_gs_remap_fields[] = {gs_ixar("ent_id_tab", OFF(rg_remap_item, ent_id_tab)),
                                    f_int("in_use", OFF(rg_remap_item, in_use)),
                                    f_int("rg_model_id", OFF(rg_remap_item, rg_model_id)),
                                    f_int("ext_id", OFF(rg_remap_item, ext_id), "-1")};
ugc_dd_entry g_gs_rigid_fields[] = {
    f_int("model_id", OFF(gsec_rigid_data, model_id), "-1"),
    f_int("coord_sys_id", OFF(gsec_rigid_data, coord_sys_id), "-1"),
    f_int("add_coord_sys_id", OFF(gsec_rigid_data, add_coord_sys_id), "-1"),
    gs_fixed_int("cross_hairs_id", OFF(gsec_rigid_data, cross_hairs_id), 2, "-1"),
    f_sys("transform", OFF(gsec_rigid_data, transform)),
    f_sys("inv_transform", OFF(gsec_rigid_data, inv_transform)),
    when(gs_rec_xar("rg_model_table", OFF(gsec_rigid_data, rg_model_table), sizeof(rg_model_item),
                    g_gs_rg_model_fields),
         &gs_rg_models_written),
    gs_ixar("topology_order", OFF(gsec_rigid_data, topology_order)),
    gs_rec_xar("rg_remap_table", OFF(gsec_rigid_data, rg_remap_table), sizeof(rg_remap_item),
               g_gs_remap_fields)};

// -- The sketch --

ugc_dd_entry g_gs_anchor_fields[] = {f_int("item_id", OFF(gsec_anchor, item_id), "-1"),
                                     f_int("sense", OFF(gsec_anchor, sense)),
                                     gs_fixed_int("point", OFF(gsec_anchor, point), 2)};
ugc_dd_entry g_gs_location_fields[] = {f_int("id", OFF(gsec_location, id)),
                                       f_dbl("param", OFF(gsec_location, param)),
                                       f_int("type", OFF(gsec_location, type))};
ugc_dd_entry g_gs_unsolved_fields[] = {
    gs_wtext_ptr("iges_file", OFF(gsec_unsolved, iges_file)),
    place("save_first_db_ptr", OFF(gsec_unsolved, save_first_db_ptr)),
    place("entity", OFF(gsec_unsolved, entity))};

ugc_dd_entry g_gs_var_fields[] = {
    f_i16("type", OFF(nsket_var, type)),
    f_i16("key", OFF(nsket_var, key)),
    f_dbl("value", OFF(nsket_var, value)),
    f_dbl("guess", OFF(nsket_var, guess)),
    {.name = "known", .kind = UGC_K_INT8, .default_text = "0", .mem_offset = OFF(nsket_var, known)},
    {.name = "homogeneity",
     .kind = UGC_K_INT8,
     .default_text = "1",
     .mem_offset = OFF(nsket_var, homogeneity)},
    f_i16("uvar_id", OFF(nsket_var, uvar_id))};
ugc_dd_entry g_gs_eqn_fields[] = {f_int("id", OFF(nsket_eqn, id), "-1"),
                                  f_i16("fcn_id", OFF(nsket_eqn, fcn_id)),
                                  f_int("num_args", OFF(nsket_eqn, num_args)),
                                  {.name = "arg_arr",
                                   .kind = UGC_K_COUNTED | UGC_K_INT16,
                                   .default_text = "NULL",
                                   .count_field = "num_args",
                                   .mem_offset = OFF(nsket_eqn, arg_arr)},
                                  f_int("aux_data", OFF(nsket_eqn, aux_data))};
ugc_dd_entry g_gs_assertion_fields[] = {
    gs_embed("eqn", OFF(nsket_assertion, eqn), sizeof(nsket_eqn), g_gs_eqn_fields),
    gs_fixed_int("signs", OFF(nsket_assertion, signs), 2)};
ugc_dd_entry g_gs_nsket_fields[] = {
    gs_rec_xar("var_arr", OFF(nsket_info, var_arr), sizeof(nsket_var), g_gs_var_fields,
               GSEC_STEP_NSKET),
    gs_rec_xar("eqtn_arr", OFF(nsket_info, eqtn_arr), sizeof(nsket_eqn), g_gs_eqn_fields,
               GSEC_STEP_NSKET),
    gs_rec_xar("section_assertions", OFF(nsket_info, section_assertions), sizeof(nsket_assertion),
               g_gs_assertion_fields),
    f_dbl("scale", OFF(nsket_info, scale)),
    f_darr("scales", OFF(nsket_info, scales)),
    f_darr("guesses", OFF(nsket_info, guesses)),
    f_int("m", OFF(nsket_info, m)),
    f_int("last_was_permanent", OFF(nsket_info, last_was_permanent))};

// Segment-specific data.
ugc_dd_entry g_gs_text_info_fields[] = {
    f_dbl("height_in_sec_units", OFF(segm_text_info, height_in_sec_units), "1.0"),
    place("saved_text", OFF(segm_text_info, saved_text)),
    f_int("rev_num", OFF(segm_text_info, rev_num)),
    gs_wtext_ptr("font_name", OFF(segm_text_info, font_name)),
    f_int("control_by_param", OFF(segm_text_info, control_by_param)),
    place("p_sym_handler", OFF(segm_text_info, p_sym_handler)),
    f_int("alignment", OFF(segm_text_info, alignment), "32")};
ugc_dd_entry g_gs_placement_fields[] = {f_sys("placement_matr", 0)};
ugc_dd_entry g_gs_rigid_group_fields[] = {
    f_int("model_id", OFF(segm_rigid_group_info, model_id), "-1"),
    gs_embed("placement", OFF(segm_rigid_group_info, placement), 12 * sizeof(double),
             g_gs_placement_fields),
    f_int("attributes", OFF(segm_rigid_group_info, attributes), "-1")};
ugc_dd_entry g_gs_rg_control_fields[] = {
    f_int("rg_ent_ext_id", OFF(segm_rg_control_info, rg_ent_ext_id), "-1"),
    f_int("attributes", OFF(segm_rg_control_info, attributes)),
    f_int("angle", OFF(segm_rg_control_info, angle)),
    f_int("rigid_angle", OFF(segm_rg_control_info, rigid_angle))};
ugc_dd_entry g_gs_nest_fields[] = {f_int("pl_nest_depth", OFF(segm_nest_depth, pl_nest_depth))};
ugc_dd_entry g_gs_conic_info_fields[] = {f_int("pnt3_id", OFF(segm_conic_info, pnt3_id), "-1"),
                                         f_int("pnt4_id", OFF(segm_conic_info, pnt4_id), "-1"),
                                         f_int("pnt5_id", OFF(segm_conic_info, pnt5_id), "-1")};
enum gs_spec_alt { GS_ALT_RG_CONTROL, GS_ALT_TEXT, GS_ALT_RIGID_GROUP, GS_ALT_NEST, GS_ALT_CONIC };
ugc_dd_entry g_gs_spec_alts[] = {
    gs_rec_ptr("(rg_control_info)", 0, sizeof(segm_rg_control_info), g_gs_rg_control_fields),
    gs_rec_ptr("(sket_text_info)", 0, sizeof(segm_text_info), g_gs_text_info_fields),
    gs_rec_ptr("(rigid_group_info)", 0, sizeof(segm_rigid_group_info), g_gs_rigid_group_fields),
    gs_rec_ptr("(pl_nest_depth)", 0, sizeof(segm_nest_depth), g_gs_nest_fields),
    gs_rec_ptr("(conic_info)", 0, sizeof(segm_conic_info), g_gs_conic_info_fields)};

// Segment type codes with data of their own.
constexpr int32_t k_gs_seg_text = 47;
constexpr int32_t k_gs_seg_rigid_group = 64;
constexpr int32_t k_gs_seg_nest = 49;
constexpr int32_t k_gs_seg_conic = 19;
constexpr int32_t k_gs_rg_control_attr = 0x40000000;

ugc_dd_entry* gs_spec_select(ugc_dd_entry*, void* record) {
    const auto* seg = static_cast<const Segtab*>(record);
    if ((seg->gen_info.attributes & k_gs_rg_control_attr) != 0)
        return &g_gs_spec_alts[GS_ALT_RG_CONTROL];
    switch (seg->type & SEC_TYPE_CODE_MASK) {
    case k_gs_seg_text:
        return &g_gs_spec_alts[GS_ALT_TEXT];
    case k_gs_seg_rigid_group:
        return &g_gs_spec_alts[GS_ALT_RIGID_GROUP];
    case k_gs_seg_nest:
        return &g_gs_spec_alts[GS_ALT_NEST];
    case k_gs_seg_conic:
        return &g_gs_spec_alts[GS_ALT_CONIC];
    default:
        return nullptr;
    }
}

ugc_dd_entry g_gs_known_fields[] = {
    f_int("attr", OFF(segm_known_ent_info, attr)),
    f_int("known_ent_id", OFF(segm_known_ent_info, known_ent_id), "-1")};
ugc_dd_entry g_gs_segtab_fields[] = {
    f_int("type", OFF(Segtab, type)),
    gs_fixed_int("dir", OFF(Segtab, dir), 3),
    gs_fixed_int("pointid", OFF(Segtab, pointid), 2, "-1"),
    f_int("cntrid", OFF(Segtab, cntrid), "-1"),
    f_int("arcorient", OFF(Segtab, arcorient)),
    f_int("verhor", OFF(Segtab, verhor)),
    f_int("radius", OFF(Segtab, radius)),
    f_int("radius2", OFF(Segtab, radius2), "-1"),
    f_int("ext_id", OFF(Segtab, ext_id), "-1"),
    include("gen_info", OFF(Segtab, gen_info)),
    skipped(gs_rec_ptr("txt_info_ptr", OFF(Segtab, txt_info_ptr), sizeof(segm_text_info),
                       g_gs_text_info_fields)),
    {.name = "ent_spec_data",
     .kind = UGC_K_CHOICE | UGC_K_PTR,
     .default_text = "NULL",
     .members = g_gs_spec_alts,
     .member_count = count_of(g_gs_spec_alts),
     .select = &gs_spec_select,
     .mem_offset = OFF(Segtab, ent_spec_data)},
    gs_embed("known_ent_info", OFF(Segtab, known_ent_info), sizeof(segm_known_ent_info),
             g_gs_known_fields)};

ugc_dd_entry g_gs_dim_ref_fields[] = {f_int("item_id", OFF(dim_tab_ref, item_id), "-1"),
                                      f_int("sense", OFF(dim_tab_ref, sense)),
                                      gs_fixed_int("point", OFF(dim_tab_ref, point), 2)};
ugc_dd_entry g_gs_dim_fields[] = {
    f_int("type", OFF(Dim_tab, type)), gs_outside(f_int("itemid1", 0, "-1"), &g_gs_old_dim.itemid1),
    gs_outside(f_int("sense1", 0), &g_gs_old_dim.sense1),
    gs_outside(f_int("itemid2", 0, "-1"), &g_gs_old_dim.itemid2),
    gs_outside(f_int("sense2", 0), &g_gs_old_dim.sense2), f_dbl("value", OFF(Dim_tab, value)),
    f_int("direct", OFF(Dim_tab, direct)), f_int("property", OFF(Dim_tab, property)),
    gs_outside(gs_fixed_int("leftpt", 0, 2), g_gs_old_dim.leftpt),
    gs_outside(gs_fixed_int("rightpt", 0, 2), g_gs_old_dim.rightpt),
    f_dbl("offset", OFF(Dim_tab, offset)), f_int("ext_id", OFF(Dim_tab, ext_id), "-1"),
    skipped(f_int("attributes", OFF(Dim_tab, attributes))),
    // The host's displayed-dimension attributes; without the host the name matches nothing.
    place("/|/", OFF(Dim_tab, dispdimattr)),
    gs_rec_xar("dim_ref", OFF(Dim_tab, dim_ref), sizeof(dim_tab_ref), g_gs_dim_ref_fields,
               GSEC_STEP_DIMENSIONS)};

ugc_dd_entry g_gs_relat_fields[] = {
    f_int("id", OFF(Relat, id), "-1"),   f_int("used", OFF(Relat, used)),
    gs_fixed_int("a", OFF(Relat, a), 4), gs_fixed_int("b", OFF(Relat, b), 4),
    gs_fixed_dbl("c", OFF(Relat, c), 4), f_int("sign", OFF(Relat, sign)),
    f_int("idim", OFF(Relat, idim)),     f_int("type", OFF(Relat, type))};

ugc_dd_entry g_gs_spline_tab_fields[] = {
    {.name = "spline", .mem_offset = OFF(Spline_tab, spline)},
    gs_outside(f_int("seg_id", 0), &g_gs_old_spline.seg_id),
    gs_outside(f_int("first_pnt", 0), &g_gs_old_spline.first_pnt),
    gs_outside(f_int("last_pnt", 0), &g_gs_old_spline.last_pnt),
    gs_outside(f_int("tan_cond", 0), &g_gs_old_spline.tan_cond)};

ugc_dd_entry g_gs_stroke_fields[] = {f_int("text_ent_id", OFF(stroke_descriptor, text_ent_id)),
                                     f_int("letter_pos", OFF(stroke_descriptor, letter_pos)),
                                     f_int("loop_ind", OFF(stroke_descriptor, loop_ind)),
                                     f_int("point_ind", OFF(stroke_descriptor, point_ind)),
                                     f_int("text_rev_num", OFF(stroke_descriptor, text_rev_num)),
                                     place("stroke", OFF(stroke_descriptor, stroke))};
ugc_dd_entry g_gs_stroke_alts[] = {
    gs_rec_ptr("stroke_descriptor", 0, sizeof(stroke_descriptor), g_gs_stroke_fields)};
// The strokes of a sketched text run as a chain along their links; a descriptor holds one of
// them. The first stroke of a text (letter, loop and point 0) must start its chain: one whose
// back link is set has its back links rebuilt from it. A stroke that starts a chain while its
// descriptor puts it elsewhere is reported.
void gs_check_stroke_chain(stroke_descriptor* d) {
    sec_entity* first = d->stroke;
    if (first == nullptr)
        return;
    const bool at_start = d->letter_pos == 0 && d->loop_ind == 0 && d->point_ind == 0;
    if (first->prev_line_ptr == nullptr) {
        if (!at_start)
            dbg_err_crash("check_stroke_chain", "first stroke is in letter %d, loop %d, No.%d",
                          d->letter_pos, d->loop_ind, d->point_ind);
        return;
    }
    if (!at_start)
        return;
    dbg_err_crash("check_stroke_chain", "non-back-terminated strokes list");
    sec_entity* prev = nullptr;
    for (sec_entity* s = first; s != nullptr; s = s->next_line_ptr) {
        s->prev_line_ptr = prev;
        prev = s;
    }
}

// A descriptor of mode 1 stands for a stroke; any other holds an entity that is not written.
ugc_dd_entry* gs_segdscr_select(ugc_dd_entry*, void* record) {
    return static_cast<const gsec_segdscr*>(record)->ent_mode == 1 ? &g_gs_stroke_alts[0] : nullptr;
}
ugc_dd_entry g_gs_segdscr_fields[] = {f_int("ent_mode", OFF(gsec_segdscr, ent_mode)),
                                      {.name = "segm_ent_ptr",
                                       .kind = UGC_K_CHOICE | UGC_K_PTR | UGC_K_CONDITIONAL,
                                       .default_text = "NULL",
                                       .members = g_gs_stroke_alts,
                                       .member_count = 1,
                                       .select = &gs_segdscr_select,
                                       .mem_offset = OFF(gsec_segdscr, segm_ent_ptr)}};

ugc_dd_entry g_gs_skamp_item_fields[] = {f_int("ent_id", OFF(skamp_item, ent_id), "-1"),
                                         f_int("sense", OFF(skamp_item, sense))};
ugc_dd_entry g_gs_skamp_fields[] = {
    f_int("id", OFF(skamp, id), "-1"),
    f_int("type", OFF(skamp, type), "-1"),
    f_int("flags", OFF(skamp, flags)),
    f_int("status", OFF(skamp, status)),
    f_darr("aux", OFF(skamp, aux)),
    gs_rec_xar("items", OFF(skamp, items), sizeof(skamp_item), g_gs_skamp_item_fields)};
ugc_dd_entry g_gs_triple_fields[] = {f_int("rel_id", OFF(gsec_triple, rel_id), "-1"),
                                     f_int("eqn_id", OFF(gsec_triple, eqn_id), "-1"),
                                     f_int("skamp_id", OFF(gsec_triple, skamp_id), "-1")};

#define RP(field) OFF(Ref_plane, field)
ugc_dd_entry g_gs_ref_plane_fields[] = {f_int("plane_id", RP(plane_id), "-1"),
                                        f_int("ref_type", RP(ref_type), "5"),
                                        f_int("ext_ref_id", RP(ext_ref_id), "-1"),
                                        f_int("seg_id", RP(seg_id), "-1"),
                                        f_int("sub_index", RP(sub_index), "-1"),
                                        f_int("flip_flag", RP(flip_flag)),
                                        place("entity", RP(entity)),
                                        place("save_entity_ptr", RP(save_entity_ptr)),
                                        place("back_entity_ptr", RP(back_entity_ptr))};
#undef RP

#define CI(field) OFF(chain_info, field)
ugc_dd_entry g_gs_chain_fields[] = {f_int("attributes", CI(attributes)),
                                    f_int("ref_type", CI(ref_type), "-1"),
                                    f_int("ref_id", CI(ref_id), "-1"),
                                    f_int("ext_ref_id", CI(ext_ref_id), "-1"),
                                    gs_ixar("ref_plane_indices", CI(ref_plane_indices)),
                                    f_int("orig_seg_num", CI(orig_seg_num)),
                                    gs_ixar("latest_active_indices", CI(latest_active_indices)),
                                    gs_ixar("segtab_indices_offset", CI(segtab_indices_offset)),
                                    f_int("offset_dim_ext_id", CI(offset_dim_ext_id), "-1"),
                                    gs_rec_xar("leashed_ref_planes", CI(leashed_ref_planes),
                                               sizeof(Ref_plane), g_gs_ref_plane_fields),
                                    place("next_chain_ptr", CI(next_chain_ptr))};
#undef CI
static_assert(sizeof(g_gs_chain_fields) / sizeof(g_gs_chain_fields[0]) == 11);

ugc_dd_entry g_gs_transition_fields[] = {
    f_int("rg_ref_id", OFF(rg_transition_item, rg_ref_id), "-1"),
    f_int("sel_x_id", OFF(rg_transition_item, sel_x_id), "-1"),
    f_int("sel_type", OFF(rg_transition_item, sel_type), "-1"),
    f_int("use_vertex", OFF(rg_transition_item, use_vertex)),
    f_int("rg_control_xid", OFF(rg_transition_item, rg_control_xid), "-1"),
    place("shadow_ent_ptr", OFF(rg_transition_item, shadow_ent_ptr)),
    f_int("cache_rg_ent_segid", OFF(rg_transition_item, cache_rg_ent_segid), "-1"),
    f_int("cache_rg_control_segid", OFF(rg_transition_item, cache_rg_control_segid), "-1"),
    f_int("attributes", OFF(rg_transition_item, attributes))};
ugc_dd_entry g_gs_rg_ref_fields[] = {gs_ixar("path", OFF(rg_ref_item, path))};

ugc_dd_entry g_gs_sketch_fields[] = {
    gs_wtext_ptr("name", S2(name)),
    gs_rec_xar("segtab_ptr", S2(segtab_ptr), sizeof(Segtab), g_gs_segtab_fields),
    gs_rec_xar("dimtab_ptr", S2(dimtab_ptr), sizeof(Dim_tab), g_gs_dim_fields,
               GSEC_STEP_DIMENSIONS),
    gs_rec_xar("relat_ptr", S2(relat_ptr), sizeof(Relat), g_gs_relat_fields, GSEC_STEP_RELATIONS),
    gs_ixar("formula_ptr", S2(formula_ptr), GSEC_STEP_FORMULAS),
    f_int("qind", S2(qind)),
    gs_rec_ptr("anchor", S2(anchor), sizeof(gsec_anchor), g_gs_anchor_fields),
    f_int("totalpointid", S2(totalpointid), "-1"),
    gs_rec_xar("spline_tab_ptr", S2(spline_tab_ptr), sizeof(Spline_tab), g_gs_spline_tab_fields,
               GSEC_STEP_SPLINES),
    f_int("checkarcs_flag", S2(checkarcs_flag)),
    gs_rec_ptr("location", S2(location), sizeof(gsec_location), g_gs_location_fields),
    gs_rec_ptr("nsket_info", S2(nsket_info), sizeof(nsket_info), g_gs_nsket_fields),
    gs_rec_ptr("unsolved_ptr", S2(unsolved_ptr), sizeof(gsec_unsolved), g_gs_unsolved_fields),
    f_int("solve_version", S2(solve_version)),
    gs_rec_xar("segdscr_tab", S2(segdscr_tab), sizeof(gsec_segdscr), g_gs_segdscr_fields,
               GSEC_STEP_SEGDSCR),
    gs_rec_xar("skamp_ptr", S2(skamp_ptr), sizeof(skamp), g_gs_skamp_fields, GSEC_STEP_SKAMPS),
    gs_rec_xar("triples_ptr", S2(triples_ptr), sizeof(gsec_triple), g_gs_triple_fields,
               GSEC_STEP_TRIPLES),
    gs_chain("rigid_chains_ptr", S2(rigid_chains_ptr), sizeof(chain_info), g_gs_chain_fields),
    gs_rec_xar("rg_transition", S2(rg_transition), sizeof(rg_transition_item),
               g_gs_transition_fields),
    gs_rec_xar("rg_ref_tab", S2(rg_ref_tab), sizeof(rg_ref_item), g_gs_rg_ref_fields)};

// -- The 3D part --

ugc_dd_entry g_gs_init_val_fields[] = {f_int("qind", OFF(gsec3d_init_val, qind), "-1"),
                                       gs_fixed_dbl("coord", OFF(gsec3d_init_val, coord), 2, 3),
                                       f_pnt("center", OFF(gsec3d_init_val, center)),
                                       f_dbl("radius", OFF(gsec3d_init_val, radius))};
ugc_dd_entry g_gs_relat_var_fields[] = {
    f_int("rel_id_key", OFF(gsec3d_relat_var, rel_id_key), "-1"),
    f_int("var_id", OFF(gsec3d_relat_var, var_id), "-1"),
    f_int("refplane_idx", OFF(gsec3d_relat_var, refplane_idx), "-1")};
ugc_dd_entry g_gs_xsecref_fields[] = {
    f_int("param_var", OFF(gsec3d_xsecref_param, param_var), "-1"),
    f_int("refplane_idx", OFF(gsec3d_xsecref_param, refplane_idx), "-1"),
    f_int("eqn_id", OFF(gsec3d_xsecref_param, eqn_id), "-1")};
ugc_dd_entry g_gs_part3d_fields[] = {
    f_int("type", S3(type)),
    {.name = "name",
     .kind = UGC_K_WCHAR,
     .default_text = "",
     .dim1 = GSEC3D_NAME_CHARS,
     .mem_offset = S3(name)},
    f_int("flip", S3(flip)),
    f_int("own_ref_id", S3(own_ref_id), "-1"),
    gs_rec_xar("init_val", S3(init_val), sizeof(gsec3d_init_val), g_gs_init_val_fields),
    gs_chain("first_chain_ptr", S3(first_chain_ptr), sizeof(chain_info), g_gs_chain_fields),
    gs_outside(gs_chain("first_offs_chain_ptr", 0, sizeof(chain_info), g_gs_chain_fields),
               &g_gs_offs_chains),
    f_int("quilt_id", S3(quilt_id), "-1"),
    f_int("plane_id", S3(plane_id), "-1"),
    f_int("plane_flip", S3(plane_flip)),
    gs_rec_xar("ref_planes", S3(ref_planes), sizeof(Ref_plane), g_gs_ref_plane_fields,
               GSEC_STEP_REF_PLANES),
    gs_outside(f_int("numpln", 0, "-1"), &g_gs_numpln),
    gs_rec_xar("relat_vars", S3(relat_vars), sizeof(gsec3d_relat_var), g_gs_relat_var_fields),
    gs_rec_xar("xsecref_params", S3(xsecref_params), sizeof(gsec3d_xsecref_param),
               g_gs_xsecref_fields)};

int gs_part3d_read_start(void*, ugc_dd_entry*, ugc_file*) {
    g_gs_numpln = -1;
    g_gs_offs_chains = nullptr;
    return 0;
}
int postread_gsec3d(void* record, ugc_dd_entry* entry, ugc_file* file);

// -- The section --

ugc_dd_entry g_gs_section_fields[] = {
    f_int("type", G(type)), f_int("is_ref_gsec", G(is_ref_gsec)),
    when(gs_wtext_ptr("name", G(name)), &gs_not_ref),
    when(gs_rec_ptr("gsec2d_ptr", G(gsec2d_ptr), sizeof(gsec2d), g_gs_sketch_fields), &gs_not_ref),
    when(gs_rec_ptr("gsec3d_ptr", G(gsec3d_ptr), sizeof(gsec3d), g_gs_part3d_fields), &gs_not_ref),
    when(gs_rec_xar("order_ptr", G(order_ptr), sizeof(gsec_order_item), g_gs_order_fields),
         &gs_not_ref),
    gs_ixar("dim_id_tab", G(dim_id_tab)),
    when(gs_texts("relations", G(relations)), &gs_relations_written),
    when(gs_texts("bak_relations", G(bak_relations)), &gs_relations_written),
    place("relsym_set", G(relsym_set)), gs_fixed_int("attrs", G(attributes), 2),
    skipped(f_int("attributes", G(attributes))),
    skipped(f_int("more_attributes", G(more_attributes))), f_int("xsec_id", G(xsec_id), "-1"),
    when(gs_rec_xar("gsec_info_arr", G(gsec_info_arr), sizeof(gsec_info_item), g_gs_info_fields),
         &gs_not_ref),
    f_int("secsolve_revnum", G(secsolve_revnum)), f_dbl("rel_accuracy", G(rel_accuracy), "-1.0"),
    gs_fixed_int("crflags", G(cr_flags), 2, "-1"), skipped(f_int("cr_flags", G(cr_flags))),
    skipped(f_int("crflags_1", G(crflags_1))),
    gs_rec_ptr("p_saved_result", G(p_saved_result), sizeof(gsec_saved_result), g_gs_saved_fields),
    gs_ixar("entities_to_hide", G(entities_to_hide)),
    // The application data of the host's sketcher kinds; not stored without their records.
    place("p_ext_app_data", G(p_ext_app_data)),
    gs_rec_ptr("rigid_data", G(rigid_data), sizeof(gsec_rigid_data), g_gs_rigid_fields)};
constexpr int32_t g_gs_section_field_count = count_of(g_gs_section_fields);

ugc_dd_entry* gs_section_adjust(ugc_dd_entry* entry, ugc_file* file);

// The section's read step as the engine runs it. Conversions never stop a read: an aligned
// dimension that cannot become an assumption has been reported by postread_gsection (which
// answers 26 to a direct caller) and the section is kept with that dimension's references
// cleared.
int gs_after_read_gsection(void* record, ugc_dd_entry* entry, ugc_file* file) {
    postread_gsection(record, entry, file);
    return 0;
}

// The descriptor bound under "void_ddf_gsection": the feature's array of sections.
ugc_dd_entry g_gs_section_array = {.name = "Gsection",
                                   .kind = UGC_K_XAR,
                                   .default_text = "NULL",
                                   .dim1 = 1,
                                   .after_read = &gs_after_read_gsection,
                                   .before_write = &prewrite_gsection,
                                   .after_write = &postwrite_gsection,
                                   .elem_size = sizeof(Gsection),
                                   .members = g_gs_section_fields,
                                   .member_count = g_gs_section_field_count,
                                   .adjust = &gs_section_adjust};
// One section in place.
ugc_dd_entry g_gs_section_record = {.name = "Gsection",
                                    .after_read = &gs_after_read_gsection,
                                    .before_write = &prewrite_gsection,
                                    .after_write = &postwrite_gsection,
                                    .elem_size = sizeof(Gsection),
                                    .members = g_gs_section_fields,
                                    .member_count = g_gs_section_field_count,
                                    .adjust = &gs_section_adjust};
// A section of a rigid model: by pointer, without prewrite.
const ugc_dd_entry k_gs_section_ptr = {.name = "gsec_ptr",
                                       .kind = UGC_K_PTR,
                                       .default_text = "NULL",
                                       .after_read = &gs_after_read_gsection,
                                       .elem_size = sizeof(Gsection),
                                       .members = g_gs_section_fields,
                                       .member_count = g_gs_section_field_count};

ugc_dd_entry* gs_spline_adjust(ugc_dd_entry*, ugc_file* file) {
    ugc_dd_entry* spline = sec_dd_find_record("(spline)");
    return spline != nullptr && spline->adjust != nullptr ? spline->adjust(spline, file) : nullptr;
}

bool g_gs_structured = false;

// Gives the sub-records their shared parts (entity lists, the display sub-record, the spline
// record, chain links and callbacks); once.
void gs_structure() {
    if (g_gs_structured)
        return;
    g_gs_structured = true;
    setup_entity_dictionary();
    const ugc_dd_entry* list = sec_dd_entity_list();
    const ugc_dd_entry* one = sec_dd_entity_ptr();

    ugc_dd_entry* saved = ugc_find_dd_entry(&g_gs_section_record, "p_saved_result");
    ugc_replace_entry(saved, "first_db_ptr", list, -1);
    ugc_dd_entry* rigid = ugc_find_dd_entry(&g_gs_section_record, "rigid_data");
    ugc_dd_entry* models = ugc_find_dd_entry(rigid, "rg_model_table");
    ugc_replace_entry(models, "first_ent_ptr", list, -1);
    ugc_replace_entry(models, "gsec_ptr", &k_gs_section_ptr, -1);

    // Element paths chain through their own link.
    const ugc_dd_entry path_chain =
        gs_chain("elempaths", 0, sizeof(gsec_elem_path), g_gs_elem_path_fields);
    ugc_replace_entry(&g_gs_info_alts[0], "elempaths", &path_chain, -1);
    ugc_dd_entry paths_rec = {.members = g_gs_elem_path_fields,
                              .member_count = count_of(g_gs_elem_path_fields)};
    ugc_replace_entry(&paths_rec, "next_path", &path_chain, -1);

    // Chains of reference planes.
    const ugc_dd_entry chain = gs_chain("next_chain_ptr", 0, sizeof(chain_info), g_gs_chain_fields);
    ugc_dd_entry chain_rec = {.members = g_gs_chain_fields,
                              .member_count = count_of(g_gs_chain_fields)};
    ugc_replace_entry(&chain_rec, "next_chain_ptr", &chain, -1);
    ugc_dd_entry plane_rec = {.members = g_gs_ref_plane_fields,
                              .member_count = count_of(g_gs_ref_plane_fields)};
    ugc_replace_entry(&plane_rec, "entity", list, -1);
    ugc_find_dd_entry(&plane_rec, "entity")->kind |= UGC_K_ABSENT;
    ugc_replace_entry(&plane_rec, "save_entity_ptr", list, -1);
    ugc_replace_entry(&plane_rec, "back_entity_ptr", list, -1);
    ugc_dd_entry* leashed = ugc_find_dd_entry(&chain_rec, "leashed_ref_planes");
    leashed->after_read = &postread_ref_plane;

    // The sketch.
    ugc_dd_entry* sketch = ugc_find_dd_entry(&g_gs_section_record, "gsec2d_ptr");
    sketch->after_read = &postread_gsec2d;
    ugc_dd_entry* segtab = ugc_find_dd_entry(sketch, "segtab_ptr");
    segtab->after_read = &postread_segtab;
    ugc_dd_entry* gen = ugc_load_entry(segtab, "gen_info", ddf_gen_info());
    if (gen != nullptr)
        gen->after_read = &post_segtab_layers;
    ugc_replace_entry(&g_gs_spec_alts[GS_ALT_TEXT], "saved_text", one, -1);
    ugc_replace_entry(ugc_find_dd_entry(segtab, "txt_info_ptr"), "saved_text", one, -1);
    ugc_find_dd_entry(sketch, "dimtab_ptr")->after_read = &postread_dim_tab;
    ugc_find_dd_entry(sketch, "nsket_info")->after_read = &postread_nsket_info;
    ugc_dd_entry* splines = ugc_find_dd_entry(sketch, "spline_tab_ptr");
    ugc_dd_entry* spline = ugc_load_entry(splines, "spline", sec_dd_find_record("(spline)"));
    if (spline != nullptr)
        spline->adjust = &gs_spline_adjust;
    ugc_dd_entry* unsolved = ugc_find_dd_entry(sketch, "unsolved_ptr");
    ugc_replace_entry(unsolved, "save_first_db_ptr", list, -1);
    ugc_replace_entry(unsolved, "entity", list, -1);
    ugc_find_dd_entry(unsolved, "entity")->kind |= UGC_K_NOT_WRITTEN;
    // The stroke is the entity its field points to. Its chain is checked once the descriptor
    // is read (the engine also asks the selector when it verifies a read record, so a check
    // there would report twice).
    ugc_replace_entry(&g_gs_stroke_alts[0], "stroke", one, -1);
    g_gs_stroke_alts[0].after_read = &postread_stroke_descriptor;
    ugc_dd_entry* rigid_chains = ugc_find_dd_entry(sketch, "rigid_chains_ptr");
    rigid_chains->after_read = &postread_chain_info;
    ugc_replace_entry(ugc_find_dd_entry(sketch, "rg_transition"), "shadow_ent_ptr", one, -1);

    // The 3D part.
    ugc_dd_entry* part = ugc_find_dd_entry(&g_gs_section_record, "gsec3d_ptr");
    part->on_read_start = &gs_part3d_read_start;
    part->after_read = &postread_gsec3d;
    ugc_find_dd_entry(part, "first_chain_ptr")->after_read = &postread_chain_info;
    ugc_find_dd_entry(part, "first_offs_chain_ptr")->after_read = &postread_chain_info;
    ugc_find_dd_entry(part, "ref_planes")->after_read = &postread_ref_plane;
}

// The host's relation-set descriptor, asked once.
ugc_dd_entry* gs_relsym_descriptor() {
    using ddd_fn = ugc_dd_entry* (*)();
    static ugc_dd_entry* const descr =
        tal_is_bound("relsymset_ddd_get")
            ? reinterpret_cast<ddd_fn>(tal_call("relsymset_ddd_get"))()
            : nullptr;
    return descr;
}

ugc_dd_entry* gs_section_adjust(ugc_dd_entry* entry, ugc_file*) {
    gs_structure();
    if (entry == nullptr)
        return nullptr;
    if (ugc_dd_entry* descr = gs_relsym_descriptor(); descr != nullptr) {
        ugc_dd_entry set = *descr;
        set.kind |= UGC_K_PTR | UGC_K_CONDITIONAL;
        set.default_text = "NULL";
        set.select = &gs_relsym_written;
        ugc_replace_entry(entry, "relsym_set", &set, -1);
    }
    return entry;
}

// ---- Host steps of the read -------------------------------------------------------------------

// A host function that takes one record and answers a status, looked up once by name.
using gs_host_fn = int (*)(void*);
struct gs_host {
    const char* name;
    bool asked;
    gs_host_fn fn;
};
gs_host g_gs_hosts[] = {
    {"sket_text_check_for_fixed_width", false, nullptr},
    {"sket_text_update_stroke_extids", false, nullptr},
    {"sketched_texts_backup_strokes", false, nullptr},
    {"sket_text_update_strokes_width", false, nullptr},
    {"set_rg_model_table_to_sub_gsecs", false, nullptr},
    {"sket_text_reimplant_strokes", false, nullptr},
};
enum gs_host_index {
    GS_H_FIXED_WIDTH,
    GS_H_STROKE_EXTIDS,
    GS_H_BACKUP_STROKES,
    GS_H_STROKES_WIDTH,
    GS_H_RG_MODEL_TABLE,
    GS_H_REIMPLANT,
};
// 0 when the host has no function under the name (the step is left out).
int gs_call_host(gs_host_index index, void* record) {
    gs_host& host = g_gs_hosts[index];
    if (!host.asked) {
        host.asked = true;
        host.fn =
            tal_is_bound(host.name) ? reinterpret_cast<gs_host_fn>(tal_call(host.name)) : nullptr;
    }
    return host.fn != nullptr ? host.fn(record) : 0;
}

// ---- Small helpers ----------------------------------------------------------------------------

size_t gs_wlen(const char16_t* text) {
    size_t n = 0;
    while (text != nullptr && text[n] != 0)
        ++n;
    return n;
}

char16_t* gs_wdup(const char16_t* text, size_t n, size_t min_bytes = 0) {
    size_t bytes = (n + 1) * sizeof(char16_t);
    if (bytes < min_bytes)
        bytes = min_bytes;
    auto* copy = static_cast<char16_t*>(getmem(bytes));
    if (n > 0)
        std::memcpy(copy, text, n * sizeof(char16_t));
    return copy;
}

// Moves a name read at its own length into a buffer of GSEC_NAME_CHARS.
void gs_name_to_buffer(char16_t** name) {
    auto* buffer = static_cast<char16_t*>(getmem(GSEC_NAME_CHARS * sizeof(char16_t)));
    size_t n = gs_wlen(*name);
    if (n > static_cast<size_t>(GSEC_NAME_CHARS - 1))
        n = GSEC_NAME_CHARS - 1;
    if (n > 0)
        std::memcpy(buffer, *name, n * sizeof(char16_t));
    rlsmem(*name);
    *name = buffer;
}

template <typename T>
void gs_ensure_xar(T** holder, int32_t step) {
    if (*holder == nullptr)
        *holder = static_cast<T*>(xar_alloc(0, static_cast<int32_t>(sizeof(T)), step));
}

bool gs_is_letter_or_digit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
bool gs_is_digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool gs_is_cut_char(char16_t c) {
    switch (c) {
    case u' ':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u'-':
    case u'/':
    case u'=':
        return true;
    default:
        return false;
    }
}

// ---- Read conversions of the 3D part ------------------------------------------------------------

constexpr int32_t k_gs_chain_type_57 = 57;
constexpr int32_t k_gs_chain_type_180 = 180;
constexpr int32_t k_gs_chain_type_625 = 625;
constexpr int32_t k_gs_chain_type_626 = 626;
constexpr int32_t k_gs_plane_type_608 = 608;
// Flag bits of a reference plane (its `flip_flag` word).
constexpr int32_t k_gs_plane_known_type = 0x800; // the plane's type is set
constexpr int32_t k_gs_plane_typeless = 0x40;    // a plane of a curve sketcher without type
constexpr int32_t k_gs_plane_marks = 0x4000 | 0x8000 | 0x10000; // run-time marks
constexpr int32_t k_gs_plane_dropped = 0x100000;                // dropped when planes are rebuilt

bool gs_leashing_chain(const chain_info* chain) {
    return chain->ref_type == k_gs_chain_type_57 || chain->ref_type == k_gs_chain_type_180 ||
           chain->ref_type == k_gs_chain_type_625 || chain->ref_type == k_gs_chain_type_626;
}

// The reference plane of the 3D part whose id is `plane_id`, or null.
const Ref_plane* gs_find_plane(const gsec3d* part, int32_t plane_id) {
    if (plane_id == -1)
        return nullptr;
    for (int32_t i = 0; i < xar_count(&part->ref_planes); ++i)
        if (part->ref_planes[i].plane_id == plane_id)
            return &part->ref_planes[i];
    return nullptr;
}

Ref_plane gs_copy_plane(const Ref_plane& plane) {
    Ref_plane copy = plane;
    copy.entity = nullptr;
    copy.save_entity_ptr = copy_entity_list(plane.save_entity_ptr);
    copy.back_entity_ptr = copy_entity_list(plane.back_entity_ptr);
    return copy;
}

// The reference planes of the chains that leash them, rebuilt from the part's planes.
void gs_rebuild_planes_from_chains(gsec3d* part) {
    for (const chain_info* c = part->first_chain_ptr; c != nullptr; c = c->next_chain_ptr)
        if (gs_leashing_chain(c) && xar_count(&c->leashed_ref_planes) > 0)
            return;
    const int32_t n_planes = xar_count(&part->ref_planes);
    bool* taken =
        n_planes > 0 ? static_cast<bool*>(getmem(static_cast<size_t>(n_planes))) : nullptr;
    for (chain_info* c = part->first_chain_ptr; c != nullptr; c = c->next_chain_ptr) {
        if (!gs_leashing_chain(c))
            continue;
        bool first = true;
        for (int32_t k = 0; k < xar_count(&c->ref_plane_indices); ++k) {
            const int32_t index = c->ref_plane_indices[k];
            if (index < 0 || index >= n_planes || taken[index])
                continue;
            taken[index] = true;
            Ref_plane copy = gs_copy_plane(part->ref_planes[index]);
            if (first &&
                (c->ref_type == k_gs_chain_type_57 || c->ref_type == k_gs_chain_type_625)) {
                // The first plane stands for the plane the chain is leashed to: it takes that
                // plane's id, the chain's type and copies of that plane's entities.
                if (const Ref_plane* leash = gs_find_plane(part, c->ref_id); leash != nullptr) {
                    release_sec_entities(copy.save_entity_ptr);
                    release_sec_entities(copy.back_entity_ptr);
                    copy.save_entity_ptr = copy_entity_list(leash->save_entity_ptr);
                    copy.back_entity_ptr = copy_entity_list(leash->back_entity_ptr);
                }
                copy.plane_id = c->ref_id;
                copy.ref_type = c->ref_type;
            }
            first = false;
            gs_ensure_xar(&c->leashed_ref_planes, k_xar_step);
            xar_append(&c->leashed_ref_planes, 1, &copy);
        }
    }
    rlsmem(taken);
    for (int32_t i = xar_count(&part->ref_planes) - 1; i >= 0; --i) {
        Ref_plane& plane = part->ref_planes[i];
        if (plane.ref_type != k_gs_plane_type_608 && (plane.flip_flag & k_gs_plane_dropped) == 0)
            continue;
        release_sec_entities(plane.save_entity_ptr);
        release_sec_entities(plane.back_entity_ptr);
        xar_remove(&part->ref_planes, i, 1);
    }
}

// A 3D part without a sketch plane whose first plane has no type is a curve sketcher's: all its
// planes are marked typeless. Run-time marks must not outlive a session; they are reported.
void gs_check_plane_flags(gsec3d* part) {
    const int32_t n = xar_count(&part->ref_planes);
    if (part->plane_id == -1 && n > 0 &&
        (part->ref_planes[0].flip_flag & k_gs_plane_known_type) == 0) {
        for (int32_t i = 0; i < n; ++i)
            part->ref_planes[i].flip_flag |= k_gs_plane_typeless;
        dbg_print_info("postread_gsec3d", "set TYPELESS attribute for CURVE SKETCHER gsec3d");
    }
    for (int32_t i = 0; i < n; ++i)
        if ((part->ref_planes[i].flip_flag & k_gs_plane_marks) != 0) {
            dbg_err_crash("postread_gsec3d", "stranded missing and/or not updated marks found");
            break;
        }
}

int postread_gsec3d(void* record, ugc_dd_entry*, ugc_file*) {
    auto* part = static_cast<gsec3d*>(record);
    if (part->ref_planes != nullptr) {
        if (g_gs_numpln == -1)
            gs_rebuild_planes_from_chains(part);
        else if (g_gs_numpln >= 0 && g_gs_numpln < xar_count(&part->ref_planes))
            xar_shrink(&part->ref_planes, xar_count(&part->ref_planes) - g_gs_numpln);
    } else {
        gs_ensure_xar(&part->ref_planes, GSEC_STEP_REF_PLANES);
    }
    gs_check_plane_flags(part);
    // The chains read into the outside list go to the end of the part's chains.
    if (g_gs_offs_chains != nullptr) {
        chain_info** tail = &part->first_chain_ptr;
        while (*tail != nullptr)
            tail = &(*tail)->next_chain_ptr;
        *tail = g_gs_offs_chains;
        g_gs_offs_chains = nullptr;
    }
    g_gs_numpln = -1;
    return 0;
}

// ---- Relation texts ---------------------------------------------------------------------------

// The relation texts of a section after a read, for a file of `version`.
void gs_convert_relations(Gsection* gsec, int32_t version) {
    gs_ensure_xar(&gsec->relations, k_xar_step);
    if (version < GSEC_VERS_DIM_SYMBOLS)
        for (int32_t i = 0; i < xar_count(&gsec->relations); ++i)
            if (char16_t* renamed = gsec_rename_dim_symbols(gsec->relations[i]);
                renamed != nullptr) {
                rlsmem(gsec->relations[i]);
                gsec->relations[i] = renamed;
            }
    gsec_split_relation_lines(&gsec->relations);
    gs_ensure_xar(&gsec->bak_relations, k_xar_step);
    if (version < GSEC_VERS_BAK_RELATIONS) {
        for (int32_t i = 0; i < xar_count(&gsec->bak_relations); ++i)
            rlsmem(gsec->bak_relations[i]);
        xar_resize(&gsec->bak_relations, 0);
        for (int32_t i = 0; i < xar_count(&gsec->relations); ++i) {
            const char16_t* text = gsec->relations[i];
            char16_t* copy = gs_wdup(text, gs_wlen(text), GSEC_BAK_RELATION_BYTES);
            xar_append(&gsec->bak_relations, 1, &copy);
        }
    }
    gsec_split_relation_lines(&gsec->bak_relations);
}

// ---- The section's read steps -------------------------------------------------------------------

constexpr int32_t k_gs_dim_aligned = 40;
constexpr int32_t k_gs_attr_stroke_ids = 36;
constexpr int32_t k_gs_attr_cleared_on_read = 39;
constexpr int32_t k_gs_font_construction_old = 4;

int gs_aligned_dims_to_skamps(Gsection* gsec) {
    gsec2d* sketch = gsec->gsec2d_ptr;
    if (sketch == nullptr || sketch->dimtab_ptr == nullptr)
        return 0;
    int result = 0;
    for (int32_t i = 0; i < xar_count(&sketch->dimtab_ptr); ++i) {
        Dim_tab& dim = sketch->dimtab_ptr[i];
        if (dim.type != k_gs_dim_aligned)
            continue;
        if (xar_count(&dim.dim_ref) != 2) {
            dbg_err_crash("postread_gsection", "Bad number of refs in DIM_ALIGNED dim");
            continue;
        }
        const int32_t a = dim.dim_ref[0].item_id, b = dim.dim_ref[1].item_id;
        dim.dim_ref[0].item_id = -1;
        dim.dim_ref[1].item_id = -1;
        if (a < 0 || b < 0) {
            dbg_err_crash("postread_gsection", "Invalid dim refs - skipping this dim.");
            continue;
        }
        const int status = skamp_add_aligned_ents(gsec, a, b);
        if (status != 0 && status != GSEC_ST_SKAMP_EXISTS) {
            dbg_err_crash("postread_gsection",
                          "SKAMP_ALIGNED_ENTS couldn't be added for segments %d and %d !", a, b);
            result = GSEC_ST_FAILED;
        }
    }
    return result;
}

void gs_ensure_sketch_tables(gsec2d* sketch) {
    gs_ensure_xar(&sketch->segtab_ptr, GSEC_STEP_SEGMENTS);
    gs_ensure_xar(&sketch->dimtab_ptr, GSEC_STEP_DIMENSIONS);
    gs_ensure_xar(&sketch->relat_ptr, GSEC_STEP_RELATIONS);
    gs_ensure_xar(&sketch->formula_ptr, GSEC_STEP_FORMULAS);
    gs_ensure_xar(&sketch->spline_tab_ptr, GSEC_STEP_SPLINES);
}

void gs_sketched_text_steps(Gsection* gsec, int32_t version) {
    const bool was_all = gsec->cr_flags == -1;
    if (was_all) {
        gsec->cr_flags = 0;
        gsec->crflags_1 = 0;
    }
    if (version <= GSEC_VERS_TEXT_WIDTH_LAST)
        gs_call_host(GS_H_FIXED_WIDTH, gsec);
    if ((gsec->cr_flags & GSEC_CR_STROKES_UP_TO_DATE) == 0 &&
        !gsec_test_attr(gsec, k_gs_attr_stroke_ids)) {
        gs_call_host(GS_H_STROKE_EXTIDS, gsec);
        gsec->cr_flags |= GSEC_CR_STROKES_UP_TO_DATE;
        if (was_all)
            gsec_set_attr(gsec, k_gs_attr_stroke_ids);
        if (gsec->p_saved_result != nullptr && gsec->p_saved_result->first_db_ptr != nullptr)
            gs_call_host(GS_H_BACKUP_STROKES, gsec);
    }
    if (version <= GSEC_VERS_TEXT_WIDTH_LAST)
        gs_call_host(GS_H_STROKES_WIDTH, gsec);
    if (was_all) {
        gsec->cr_flags = -1;
        gsec->crflags_1 = -1;
    }
}

void gs_update_totalpointid(gsec2d* sketch) {
    int32_t largest = -1;
    for (int32_t i = 0; i < xar_count(&sketch->segtab_ptr); ++i) {
        const Segtab& seg = sketch->segtab_ptr[i];
        for (int32_t id : seg.pointid)
            if (id > largest)
                largest = id;
        const ent_type_info* info = get_ent_info_by_type(seg.type);
        if (info != nullptr && (info->props & ENT_PROP_CENTER) != 0 && seg.cntrid > largest)
            largest = seg.cntrid;
    }
    if (sketch->totalpointid < largest + 1)
        sketch->totalpointid = largest + 1;
}

} // namespace

extern "C" {

ugc_dd_entry* gsec_dd_record(void) {
    gs_structure();
    return &g_gs_section_record;
}

void* void_ddf_gsection(void) {
    gs_structure();
    return &g_gs_section_array;
}

int bind_sectools_exp_functions(void) {
    if (tal_is_bound("void_ddf_gsection"))
        return tal_is_bound("void_ddf_gsection");
    return tal_bind("void_ddf_gsection", reinterpret_cast<tal_func>(&void_ddf_gsection));
}

void release_gsec_contents(Gsection* gsec) {
    if (gsec == nullptr)
        return;
    gs_structure();
    // Run-time parts the stored form does not know.
    if (gsec2d* sketch = gsec->gsec2d_ptr; sketch != nullptr) {
        xar_free(&sketch->relsym_tab);
        if (nsket_info* info = sketch->nsket_info; info != nullptr) {
            xar_free(&info->prune_assertions);
            xar_free(&info->disabled_eq_ids);
            xar_free(&info->disabled_aux_eq_ids);
            xar_free(&info->cursor_eq_ids);
            xar_free(&info->candidate_eq_ids);
            xar_free(&info->candidate_aux_eq_ids);
        }
        for (int32_t i = 0; i < xar_count(&sketch->skamp_ptr); ++i) {
            skamp& amp = sketch->skamp_ptr[i];
            skamp_ent_pair* pairs = amp.ent_pairs;
            amp.ent_pairs = nullptr;
            skamp tmp{};
            tmp.ent_pairs = pairs;
            skamp_release(&tmp);
        }
        for (int32_t i = 0; i < xar_count(&sketch->segdscr_tab); ++i)
            if (sketch->segdscr_tab[i].ent_mode != 1)
                sketch->segdscr_tab[i].segm_ent_ptr = nullptr; // not the section's
    }
    ugc_free_struct(&g_gs_section_record, gsec);
    *gsec = Gsection{};
}

void release_gsec_array(Gsection** array) {
    if (array == nullptr)
        return;
    for (int32_t i = 0; i < xar_count(array); ++i)
        release_gsec_contents(&(*array)[i]);
    xar_free(array);
}

int check_gsec_dimtab(const Gsection* gsec) {
    if (gsec == nullptr || gsec->gsec2d_ptr == nullptr) {
        dbg_err_crash("check_gsec_dimtab", "gsec2d_ptr is NULL");
        return 1;
    }
    int faults = 0;
    const Dim_tab* dims = gsec->gsec2d_ptr->dimtab_ptr;
    for (int32_t i = 0; i < xar_count(&dims); ++i)
        if (dims[i].ext_id == -1) {
            dbg_err_crash("check_gsec_dimtab", "invalid ext_id %d in dimtab[%d]", dims[i].ext_id,
                          i);
            ++faults;
        }
    return faults;
}

int prewrite_gsection(void* record, ugc_dd_entry*, ugc_file*) {
    auto* gsec = static_cast<Gsection*>(record);
    if (gsec->rigid_data != nullptr && xar_count(&gsec->rigid_data->rg_model_table) > 0) {
        rg_model_item& first = gsec->rigid_data->rg_model_table[0];
        if (first.gsec_ptr != gsec && first.gsec_ptr != nullptr)
            dbg_print_info("prewrite_gsection", "gsec in the first rg_model entry is not updated");
        // The section is not written into itself.
        first.gsec_ptr = nullptr;
    }
    return 0;
}

int postwrite_gsection(void* record, ugc_dd_entry*, ugc_file*) {
    auto* gsec = static_cast<Gsection*>(record);
    check_gsec_dimtab(gsec);
    if (gsec->rigid_data != nullptr && xar_count(&gsec->rigid_data->rg_model_table) > 0)
        gsec->rigid_data->rg_model_table[0].gsec_ptr = gsec;
    return 0;
}

int postread_gsection(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* gsec = static_cast<Gsection*>(record);
    const int32_t version = ugc_file_get_version(file);
    if (!user_run_mode() && gsec->serial < 1)
        gsec->serial = gsec_next_serial();
    gs_ensure_xar(&gsec->order_ptr, k_xar_step);
    gs_ensure_xar(&gsec->dim_id_tab, k_xar_step);
    gs_name_to_buffer(&gsec->name);
    const int result = gs_aligned_dims_to_skamps(gsec);
    if (gsec->relsym_set == nullptr)
        gs_convert_relations(gsec, version);
    // The body of the section's read conversion.
    if (gsec->gsec2d_ptr != nullptr)
        gs_ensure_sketch_tables(gsec->gsec2d_ptr);
    if (gsec->rel_accuracy < 1e-9 && gsec->rel_accuracy > -1e-9) {
        dbg_print_info("postread_gsection", "zero rel_accuracy encountered - set to 1.0");
        gsec->rel_accuracy = 1.0;
    }
    gs_sketched_text_steps(gsec, version);
    if (gsec2d* sketch = gsec->gsec2d_ptr; sketch != nullptr) {
        gs_update_totalpointid(sketch);
        if (version < GSEC_VERS_CONSTR_FONT)
            for (int32_t i = 0; i < xar_count(&sketch->segtab_ptr); ++i) {
                Segtab& seg = sketch->segtab_ptr[i];
                if ((seg.type & SEGM_CONSTRUCTION_FLAG) != 0 &&
                    seg.gen_info.font == k_gs_font_construction_old)
                    seg.gen_info.font = 0;
            }
    }
    gsec_clear_attr(gsec, k_gs_attr_cleared_on_read);
    if (gsec->rigid_data != nullptr) {
        const int status = gs_call_host(GS_H_RG_MODEL_TABLE, gsec);
        if (status != 0)
            dbg_err_crash("debug crash", "error (%s) at %s:%d", "set_rg_model_table_to_sub_gsecs",
                          __FILE__, __LINE__);
    }
    return result;
}

int postread_gsec2d(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* sketch = static_cast<gsec2d*>(record);
    const int32_t version = ugc_file_get_version(file);
    if (sketch->location == nullptr)
        sketch->location = static_cast<gsec_location*>(getmem(sizeof(gsec_location)));
    if (sketch->unsolved_ptr == nullptr)
        sketch->unsolved_ptr = static_cast<gsec_unsolved*>(getmem(sizeof(gsec_unsolved)));
    if (sketch->nsket_info == nullptr)
        sketch->nsket_info = alloc_nsket_info();
    gs_ensure_xar(&sketch->segdscr_tab, GSEC_STEP_SEGDSCR);
    gs_ensure_xar(&sketch->relsym_tab, GSEC_STEP_RELSYM);
    gs_ensure_xar(&sketch->skamp_ptr, GSEC_STEP_SKAMPS);
    gs_ensure_xar(&sketch->triples_ptr, GSEC_STEP_TRIPLES);
    gs_name_to_buffer(&sketch->name);
    if (version < GSEC_VERS_SKAMP16)
        for (int32_t i = 0; i < xar_count(&sketch->skamp_ptr); ++i)
            if (sketch->skamp_ptr[i].type == SKAMP_OLD_TYPE_16)
                sketch->skamp_ptr[i].type = 0;
    if (version < GSEC_VERS_ASSERTIONS)
        ugc_assertions_convert(sketch);
    if (sketch->segdscr_tab != nullptr)
        gs_call_host(GS_H_REIMPLANT, sketch->segdscr_tab);
    return 0;
}

int postread_segtab(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* seg = static_cast<Segtab*>(record);
    const int32_t version = ugc_file_get_version(file);
    if (version <= GSEC_VERS_KNOWN_ENT_LAST) {
        seg->known_ent_info.attr = 0;
        seg->known_ent_info.known_ent_id = -1;
    } else if (version <= GSEC_VERS_KNOWN_ATTR_LAST && (seg->known_ent_info.attr & 0x1) != 0) {
        seg->known_ent_info.attr = (seg->known_ent_info.attr & ~0x1) | 0x18;
    }
    if ((seg->type & SEGM_KNOWN_FLAG) == 0 && version >= GSEC_VERS_INF_ATTR_FIRST &&
        version <= GSEC_VERS_INF_ATTR_LAST && (seg->gen_info.attributes & 0x8) != 0) {
        const int32_t old_attr = seg->gen_info.attributes;
        seg->gen_info.attributes ^= 0x18;
        dbg_print_info("postread_segtab",
                       "ATTR_INFINITE_KNOWN|ATTR_ENT_AUXILIARY\nconversion: old attr:%d "
                       "new_attr:%d",
                       old_attr, seg->gen_info.attributes);
    }
    return 0;
}

int post_segtab_layers(void* record, ugc_dd_entry* entry, ugc_file* file) {
    auto* gen = static_cast<sec_ent_gen_info*>(record);
    int32_t* layer = sec_dd_old_layer_value();
    constexpr int32_t k_run_mode_layer_report = 5351;
    if (*layer == u'%') {
        gen->attributes |= 0x2;
        if (is_run_mode(k_run_mode_layer_report))
            dbg_print_info("post_segtab_layers", "old OFFS_REF converted into ATTR_ENT_OFFS_REF");
    } else if (*layer == u'&') {
        gen->attributes |= 0x4;
        if (is_run_mode(k_run_mode_layer_report))
            dbg_print_info("post_segtab_layers",
                           "old INT_SPLINE_PNT converted into ATTR_INT_SPLINE_PNT");
    }
    *layer = 0;
    return postread_gen_info(record, entry, file);
}

int postread_nsket_info(void* record, ugc_dd_entry*, ugc_file*) {
    auto* info = static_cast<nsket_info*>(record);
    gs_ensure_xar(&info->var_arr, GSEC_STEP_NSKET);
    gs_ensure_xar(&info->eqtn_arr, GSEC_STEP_NSKET);
    gs_ensure_xar(&info->section_assertions, k_xar_step);
    gs_ensure_xar(&info->disabled_eq_ids, k_xar_step);
    gs_ensure_xar(&info->disabled_aux_eq_ids, k_xar_step);
    gs_ensure_xar(&info->candidate_eq_ids, k_xar_step);
    gs_ensure_xar(&info->candidate_aux_eq_ids, k_xar_step);
    const int32_t n_vars = xar_count(&info->var_arr);
    if (info->scales == nullptr) {
        gs_ensure_xar(&info->scales, k_xar_step);
        const double two[2] = {info->scale, info->scale};
        xar_append(&info->scales, 2, two);
        xar_free(&info->guesses);
        gs_ensure_xar(&info->guesses, k_xar_step);
        for (int32_t i = 0; i < n_vars; ++i)
            xar_append(&info->guesses, 1, &info->var_arr[i].guess);
        for (int32_t i = 0; i < n_vars; ++i)
            xar_append(&info->guesses, 1, &info->var_arr[i].value);
        info->last_was_permanent = 0;
    }
    const int32_t wanted = xar_count(&info->scales) * n_vars;
    if (info->guesses != nullptr && xar_count(&info->guesses) > wanted)
        xar_shrink(&info->guesses, xar_count(&info->guesses) - wanted);
    return 0;
}

int postread_dim_tab(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* dim = static_cast<Dim_tab*>(record);
    if (ugc_file_get_version(file) <= GSEC_VERS_DIM_REFS_LAST) {
        set_dim_tab_ref(dim, 0, g_gs_old_dim.itemid1, g_gs_old_dim.sense1, g_gs_old_dim.leftpt);
        set_dim_tab_ref(dim, 1, g_gs_old_dim.itemid2, g_gs_old_dim.sense2, g_gs_old_dim.rightpt);
    }
    g_gs_old_dim = gs_old_dim_refs{};
    return 0;
}

int postread_chain_info(void* record, ugc_dd_entry*, ugc_file*) {
    auto* chain = static_cast<chain_info*>(record);
    if (chain->ref_type == k_gs_plane_type_608) {
        chain->ref_type = k_gs_chain_type_57;
        if (chain->ref_id == -1)
            chain->ref_id = chain->offset_dim_ext_id;
    }
    return 0;
}

int postread_stroke_descriptor(void* record, ugc_dd_entry*, ugc_file*) {
    if (record != nullptr)
        gs_check_stroke_chain(static_cast<stroke_descriptor*>(record));
    return 0;
}

int postread_ref_plane(void* record, ugc_dd_entry*, ugc_file*) {
    auto* plane = static_cast<Ref_plane*>(record);
    if (plane->back_entity_ptr != nullptr || plane->save_entity_ptr == nullptr)
        return 0;
    sec_entity* second = plane->save_entity_ptr->next_line_ptr;
    if (second != nullptr) {
        plane->save_entity_ptr->next_line_ptr = nullptr;
        second->prev_line_ptr = nullptr;
        plane->back_entity_ptr = second;
    } else {
        plane->back_entity_ptr = curve_copy(plane->save_entity_ptr);
    }
    return 0;
}

char16_t* gsec_rename_dim_symbols(const char16_t* text) {
    const size_t n = gs_wlen(text);
    size_t hits = 0;
    for (size_t i = 0; i + 1 < n; ++i)
        if (text[i] == u'd' && gs_is_digit(text[i + 1]) &&
            (i == 0 || !(gs_is_letter_or_digit(text[i - 1]) || text[i - 1] == u'_')))
            ++hits;
    if (hits == 0)
        return nullptr;
    auto* out = static_cast<char16_t*>(getmem((n + hits + 1) * sizeof(char16_t)));
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i + 1 < n && text[i] == u'd' && gs_is_digit(text[i + 1]) &&
            (i == 0 || !(gs_is_letter_or_digit(text[i - 1]) || text[i - 1] == u'_')))
            out[k++] = u's';
        out[k++] = text[i];
    }
    return out;
}

int gsec_split_relation_lines(char16_t*** texts) {
    if (texts == nullptr || *texts == nullptr)
        return 0;
    for (int32_t i = 0; i < xar_count(texts); ++i) {
        const char16_t* text = (*texts)[i];
        size_t n = gs_wlen(text);
        if (n <= static_cast<size_t>(GSEC_REL_LINE_MAX))
            continue;
        size_t start = 0;
        while (start < n && (text[start] == u' ' || text[start] == u'\t'))
            ++start;
        const bool comment = start + 1 < n && text[start] == u'/' && text[start + 1] == u'*';
        const size_t window = comment ? 77 : 79;
        // The rest still to cut, with the comment mark put before continued comment pieces.
        char16_t* rest = gs_wdup(text + start, n - start);
        size_t rest_n = n - start;
        int32_t at = i;
        bool first_piece = true;
        while (rest_n >= static_cast<size_t>(GSEC_REL_LINE_MAX) + 1) {
            if (comment && !first_piece && !(rest[0] == u'/' && rest[1] == u'*')) {
                char16_t* marked = static_cast<char16_t*>(getmem((rest_n + 3) * sizeof(char16_t)));
                marked[0] = u'/';
                marked[1] = u'*';
                std::memcpy(marked + 2, rest, rest_n * sizeof(char16_t));
                rlsmem(rest);
                rest = marked;
                rest_n += 2;
                if (rest_n < static_cast<size_t>(GSEC_REL_LINE_MAX) + 1)
                    break;
            }
            // A comment's own mark is no place to cut: every piece must move the text on.
            const size_t lowest = comment ? 2 : 0;
            size_t cut = window;
            for (size_t k = window; k > lowest; --k)
                if (gs_is_cut_char(rest[k - 1])) {
                    cut = k;
                    break;
                }
            auto* piece = static_cast<char16_t*>(getmem((cut + 2) * sizeof(char16_t)));
            std::memcpy(piece, rest, cut * sizeof(char16_t));
            piece[cut] = u'\\';
            if (first_piece) {
                rlsmem((*texts)[at]);
                (*texts)[at] = piece;
            } else {
                xar_insert(texts, at, 1, &piece);
            }
            ++at;
            first_piece = false;
            char16_t* tail = gs_wdup(rest + cut, rest_n - cut);
            rlsmem(rest);
            rest = tail;
            rest_n -= cut;
        }
        if (comment && !first_piece && !(rest_n >= 2 && rest[0] == u'/' && rest[1] == u'*')) {
            char16_t* marked = static_cast<char16_t*>(getmem((rest_n + 3) * sizeof(char16_t)));
            marked[0] = u'/';
            marked[1] = u'*';
            std::memcpy(marked + 2, rest, rest_n * sizeof(char16_t));
            rlsmem(rest);
            rest = marked;
        }
        if (first_piece) {
            rlsmem((*texts)[at]);
            (*texts)[at] = rest;
        } else {
            xar_insert(texts, at, 1, &rest);
        }
        i = at;
    }
    return 0;
}

} // extern "C"

#undef G
#undef S2
#undef S3
