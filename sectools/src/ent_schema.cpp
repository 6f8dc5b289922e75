// Model-file schema of section entities: the record entry of every entity kind, the generic
// entity list through which any stored list of entities goes, the per-file adjusts and the
// one-time set-up of the tables.
//
// Every record is stored as id, db_type (never written: it reads as 62), the type word, the
// display sub-record and the flip, then its own fields, and last the list link "entity" that
// chains the next entity. Records that keep something else in the flip word say so.
#include "ent_schema_fields.h"

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/crv_eqn.h>
#include <sectools/ent_schema.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>

#include <charconv>
#include <cstring>

using namespace sec_dd;

namespace {

// Positions in the record table, in its fixed order.
enum rec_index : int32_t {
    R_LINE,
    R_ARC,
    R_ARC_Z,
    R_POINT,
    R_CIRCLE,
    R_TEXT,
    R_TEXT_U,
    R_DIMEN,
    R_AXIS_DATUM,
    R_SPLINE,
    R_COORD_SYS,
    R_LINE3D,
    R_CONIC,
    R_B_SPLINE,
    R_COMPCRV,
    R_ARROW,
    R_POLYGON,
    R_WIRE,
    R_SKETCHED_TEXT,
    R_IMAGE,
    R_PLACEHOLDER,
    R_COSMETIC,
    R_TRF_ARC,
    R_DUMMY,
    R_VERTEX,
    R_FRAME,
    R_CYL_SPLINE,
    R_CRV_SET,
    R_UV_CURVE,
    R_SPLINE2ND,
    R_CRV_FR_EQN,
    R_OLE,
    R_TRAIN,
    R_RG_ENTITY,
    R_COUNT
};
static_assert(R_COUNT == SEC_DD_RECORD_COUNT);

// Outside variables of the spline records: the two end tangents, and of the second-derivative
// spline its two end second derivatives and which of them are present.
double g_end_tangts[2][3] = {};
double g_end_2ndder[2][3] = {};
int32_t g_curvt_cond[2][3] = {};

// ---- Common fields --------------------------------------------------------------------------

#define HEAD(R)                                                                                    \
    f_int("id", OFF(R, id)), skipped(f_int("db_type", OFF(R, db_type), "62")),                     \
        f_int("type", OFF(R, type)), include("gen_info", OFF(R, gen_info))
// Lines, arcs, circles and UV-curves leave out the type word when it is the record's own code,
// and the flip when it is the file's default.
#define HEAD_COND(R, code)                                                                         \
    f_int("id", OFF(R, id)), skipped(f_int("db_type", OFF(R, db_type), "62")),                     \
        cond(f_int("type", OFF(R, type), code)), include("gen_info", OFF(R, gen_info)),            \
        cond(f_int("flip", OFF(R, flip)))
#define FLIP(R) f_int("flip", OFF(R, flip))
#define LINK(R) place("entity", OFF(R, next_line_ptr))

// Point arrays: the plain form (doubles three at a time) and the record form.
ugc_dd_entry g_dum_array_fields[] = {f_pnt("dum_array", 0)};
constexpr ugc_dd_entry k_points_plain = {
    .kind = UGC_K_XAR | UGC_K_DOUBLE, .default_text = "NULL", .dim1 = k_xar_step, .dim2 = 3};
const ugc_dd_entry k_points_records = {.name = "point3d",
                                       .kind = UGC_K_XAR,
                                       .default_text = "NULL",
                                       .dim1 = k_xar_step,
                                       .elem_size = 3 * sizeof(double),
                                       .members = g_dum_array_fields,
                                       .member_count = 1};

ugc_dd_entry g_line_fields[] = {HEAD_COND(sec_line, "2"), f_pnt("end1", OFF(sec_line, end1)),
                                f_pnt("end2", OFF(sec_line, end2)), LINK(sec_line)};

#define ARC_FIELDS(R)                                                                              \
    f_pnt("center", OFF(R, center)), f_dbl("radius", OFF(R, radius)), f_pnt("end1", OFF(R, end1)), \
        f_pnt("end2", OFF(R, end2)), f_dbl("t0", OFF(R, t0)), f_dbl("t1", OFF(R, t1))
ugc_dd_entry g_arc_fields[] = {HEAD_COND(sec_arc, "3"), ARC_FIELDS(sec_arc), LINK(sec_arc)};
ugc_dd_entry g_arc_z_fields[] = {HEAD(sec_arc_z), FLIP(sec_arc_z), ARC_FIELDS(sec_arc_z),
                                 f_pnt("z_vec", OFF(sec_arc_z, z_vec)), LINK(sec_arc_z)};
ugc_dd_entry g_trf_arc_fields[] = {HEAD(sec_trf_arc),
                                   FLIP(sec_trf_arc),
                                   f_pnt("center", OFF(sec_trf_arc, center)),
                                   f_dbl("radius", OFF(sec_trf_arc, radius)),
                                   f_dbl("t0", OFF(sec_trf_arc, t0)),
                                   f_dbl("t1", OFF(sec_trf_arc, t1)),
                                   f_pnt("x_vec", OFF(sec_trf_arc, x_vec)),
                                   f_pnt("y_vec", OFF(sec_trf_arc, y_vec)),
                                   f_pnt("z_vec", OFF(sec_trf_arc, z_vec)),
                                   LINK(sec_trf_arc)};
ugc_dd_entry g_circle_fields[] = {HEAD_COND(sec_circle, "10"),
                                  f_pnt("center", OFF(sec_circle, center)),
                                  f_dbl("radius", OFF(sec_circle, radius)), LINK(sec_circle)};
ugc_dd_entry g_point_fields[] = {HEAD(sec_point),
                                 FLIP(sec_point),
                                 f_pnt("pnt", OFF(sec_point, pnt)),
                                 f_int("ref_id", OFF(sec_point, ref_id)),
                                 f_int("feat_id", OFF(sec_point, feat_id)),
                                 LINK(sec_point)};
ugc_dd_entry g_line3d_fields[] = {HEAD(sec_line3d),
                                  f_int("geom_id", OFF(sec_line3d, geom_id)),
                                  f_pnt("end1", OFF(sec_line3d, end1)),
                                  f_pnt("end2", OFF(sec_line3d, end2)),
                                  f_dbl("orig_len", OFF(sec_line3d, orig_len), "-1.0"),
                                  place("next_line_ptr", OFF(sec_line3d, next_line_ptr)),
                                  place("next_entity_ptr", OFF(sec_line3d, next_line_ptr))};
ugc_dd_entry g_conic_fields[] = {HEAD(sec_conic),
                                 FLIP(sec_conic),
                                 f_pnt("end1", OFF(sec_conic, end1)),
                                 f_pnt("end2", OFF(sec_conic, end2)),
                                 f_dbl("t0", OFF(sec_conic, t0)),
                                 f_dbl("t1", OFF(sec_conic, t1)),
                                 f_dbl("c1", OFF(sec_conic, c1)),
                                 f_dbl("c2", OFF(sec_conic, c2)),
                                 f_sys("local_sys", OFF(sec_conic, local_sys)),
                                 LINK(sec_conic)};

// The end tangents (and second derivatives) travel in outside variables.
constexpr ugc_dd_entry outside_pair(const char* name, double (*pair)[3]) {
    return {.name = name,
            .kind = UGC_K_EXTERNAL | UGC_K_FIXED | UGC_K_DOUBLE,
            .default_text = "0.0",
            .dim1 = 2,
            .dim2 = 3,
            .ext_addr = pair};
}
#define SPLINE_FIELDS(R)                                                                           \
    f_int("tan_cond", OFF(R, tan_cond)), place("i_pnts", OFF(R, i_pnts)),                          \
        place("tangts", OFF(R, tangts)), outside_pair("end_tangts", g_end_tangts),                 \
        f_darr("params", OFF(R, params))
ugc_dd_entry g_spline_fields[] = {HEAD(sec_spline), FLIP(sec_spline), SPLINE_FIELDS(sec_spline),
                                  LINK(sec_spline)};
ugc_dd_entry g_spline2nd_fields[] = {HEAD(sec_spline2nd),
                                     FLIP(sec_spline2nd),
                                     SPLINE_FIELDS(sec_spline2nd),
                                     skipped({.name = "der2st",
                                              .kind = UGC_K_PTR | UGC_K_DOUBLE,
                                              .default_text = "NULL",
                                              .dim1 = 3,
                                              .mem_offset = OFF(sec_spline2nd, der2st)}),
                                     skipped({.name = "der2end",
                                              .kind = UGC_K_PTR | UGC_K_DOUBLE,
                                              .default_text = "NULL",
                                              .dim1 = 3,
                                              .mem_offset = OFF(sec_spline2nd, der2end)}),
                                     outside_pair("end_2ndder", g_end_2ndder),
                                     {.name = "curvt_cond",
                                      .kind = UGC_K_EXTERNAL | UGC_K_FIXED | UGC_K_INT32,
                                      .default_text = "0",
                                      .dim1 = 2,
                                      .dim2 = 3,
                                      .ext_addr = g_curvt_cond},
                                     LINK(sec_spline2nd)};
ugc_dd_entry g_cyl_spline_fields[] = {HEAD(sec_cyl_spline),
                                      FLIP(sec_cyl_spline),
                                      f_sys("local_sys", OFF(sec_cyl_spline, local_sys)),
                                      f_int("tan_cond", OFF(sec_cyl_spline, tan_cond)),
                                      place("i_pnts", OFF(sec_cyl_spline, i_pnts)),
                                      place("tangts", OFF(sec_cyl_spline, tangts)),
                                      f_darr("params", OFF(sec_cyl_spline, params)),
                                      LINK(sec_cyl_spline)};
ugc_dd_entry g_b_spline_fields[] = {
    HEAD(sec_b_spline),
    FLIP(sec_b_spline),
    f_int("tan_cond", OFF(sec_b_spline, tan_cond)),
    f_int("degree", OFF(sec_b_spline, degree)),
    f_darr("params", OFF(sec_b_spline, params)),
    f_darr("weights", OFF(sec_b_spline, weights)),
    place("c_pnts", OFF(sec_b_spline, c_pnts)),
    f_int("max_deg_fast_eval", OFF(sec_b_spline, max_deg_fast_eval), "-1"),
    LINK(sec_b_spline)};

// Composite curve: its components, each one entity.
ugc_dd_entry g_compref_fields[] = {place("component_ptr", OFF(sec_compref, component_ptr)),
                                   f_int("component_flip", OFF(sec_compref, component_flip)),
                                   f_int("copied", OFF(sec_compref, copied))};
ugc_dd_entry g_compcrv_fields[] = {HEAD(sec_compcrv),
                                   f_int("always_1", OFF(sec_compcrv, always_1)),
                                   skipped(f_int("flip", OFF(sec_compcrv, always_1))),
                                   {.name = "comprefs",
                                    .kind = UGC_K_XAR,
                                    .default_text = "NULL",
                                    .dim1 = k_xar_step,
                                    .elem_size = sizeof(sec_compref),
                                    .members = g_compref_fields,
                                    .member_count = count_of(g_compref_fields),
                                    .mem_offset = OFF(sec_compcrv, comprefs)},
                                   f_int("closed", OFF(sec_compcrv, closed)),
                                   f_int("attributes", OFF(sec_compcrv, attributes)),
                                   LINK(sec_compcrv)};

ugc_dd_entry g_train_comp_fields[] = {place("component_ptr", OFF(sec_train_comp, component_ptr)),
                                      f_int("component_flip", OFF(sec_train_comp, component_flip)),
                                      f_dbl("start_param", OFF(sec_train_comp, start_param))};
ugc_dd_entry g_train_fields[] = {HEAD(sec_train),
                                 FLIP(sec_train),
                                 {.name = "components",
                                  .kind = UGC_K_XAR,
                                  .default_text = "NULL",
                                  .dim1 = k_xar_step,
                                  .elem_size = sizeof(sec_train_comp),
                                  .members = g_train_comp_fields,
                                  .member_count = count_of(g_train_comp_fields),
                                  .mem_offset = OFF(sec_train, components)},
                                 f_int("attributes", OFF(sec_train, attributes)),
                                 LINK(sec_train)};

ugc_dd_entry g_crv_set_fields[] = {HEAD(sec_crv_set_ent),
                                   FLIP(sec_crv_set_ent),
                                   f_pnt("end1", OFF(sec_crv_set_ent, end1)),
                                   f_pnt("end2", OFF(sec_crv_set_ent, end2)),
                                   place("first_ent", OFF(sec_crv_set_ent, first_ent)),
                                   LINK(sec_crv_set_ent)};

ugc_dd_entry g_uv_curve_fields[] = {
    HEAD_COND(sec_uv_curve, "56"), f_int("ref_geom", OFF(sec_uv_curve, ref_geom), "-1"),
    cond(f_int("release_ref_geom", OFF(sec_uv_curve, release_ref_geom))),
    // The reference surface's record belongs to the part store, which places it.
    place("loc_geom", OFF(sec_uv_curve, loc_geom)), place("crv2d", OFF(sec_uv_curve, crv2d)),
    f_sys("local_sys", OFF(sec_uv_curve, local_sys)), LINK(sec_uv_curve)};

ugc_dd_entry g_crv_fr_eqn_fields[] = {HEAD(sec_crv_fr_eqn),
                                      FLIP(sec_crv_fr_eqn),
                                      f_sys("local_sys", OFF(sec_crv_fr_eqn, local_sys)),
                                      f_int("csys_type", OFF(sec_crv_fr_eqn, csys_type)),
                                      {.name = "expression",
                                       .kind = UGC_K_XAR | UGC_K_PTR | UGC_K_WCHAR,
                                       .default_text = "NULL",
                                       .dim1 = 3,
                                       .mem_offset = OFF(sec_crv_fr_eqn, expression)},
                                      f_dbl("t0", OFF(sec_crv_fr_eqn, t0), "0.0"),
                                      f_dbl("t1", OFF(sec_crv_fr_eqn, t1), "1.0"),
                                      f_darr("params", OFF(sec_crv_fr_eqn, params)),
                                      f_int("periodic", OFF(sec_crv_fr_eqn, periodic)),
                                      f_int("parser_version", OFF(sec_crv_fr_eqn, parser_version)),
                                      LINK(sec_crv_fr_eqn)};

ugc_dd_entry g_coord_sys_fields[] = {
    HEAD(sec_coord_sys),
    f_int("sys_type", OFF(sec_coord_sys, sys_type)),
    f_int("ref_csys_type", OFF(sec_coord_sys, ref_csys_type), "-1"),
    f_dbl("radius", OFF(sec_coord_sys, radius)),
    f_sys("local_sys", OFF(sec_coord_sys, local_sys)),
    f_int("feat_id", OFF(sec_coord_sys, feat_id), "-1"),
    LINK(sec_coord_sys)};

ugc_dd_entry g_axis_datum_fields[] = {HEAD(sec_axis_datum),
                                      place("text_ptr", OFF(sec_axis_datum, text_ptr)),
                                      place("line_ptr", OFF(sec_axis_datum, line_ptr)),
                                      f_int("attributes", OFF(sec_axis_datum, attributes)),
                                      f_int("view_id", OFF(sec_axis_datum, view_id), "-1"),
                                      place("p_attach", OFF(sec_axis_datum, p_attach)),
                                      LINK(sec_axis_datum)};

ugc_dd_entry g_arrow_fields[] = {HEAD(sec_arrow),
                                 FLIP(sec_arrow),
                                 f_int("arrow_type", OFF(sec_arrow, arrow_type)),
                                 f_pnt("end1", OFF(sec_arrow, end1)),
                                 f_pnt("end2", OFF(sec_arrow, end2)),
                                 LINK(sec_arrow)};
ugc_dd_entry g_polygon_fields[] = {
    HEAD(sec_polygon), FLIP(sec_polygon), f_int("fill_color", OFF(sec_polygon, fill_color), "-1"),
    f_darr("vertex", OFF(sec_polygon, vertex), 3), LINK(sec_polygon)};
ugc_dd_entry g_image_fields[] = {HEAD(sec_image),
                                 FLIP(sec_image),
                                 f_int("fill_color", OFF(sec_image, fill_color), "-1"),
                                 f_darr("vertex", OFF(sec_image, vertex), 3),
                                 {.name = "im_buffer",
                                  .kind = UGC_K_PTR | UGC_K_NOT_WRITTEN,
                                  .default_text = "NULL",
                                  .mem_offset = OFF(sec_image, im_buffer)},
                                 LINK(sec_image)};
ugc_dd_entry g_placeholder_fields[] = {HEAD(sec_placeholder), FLIP(sec_placeholder),
                                       f_int("depth_level", OFF(sec_placeholder, depth_level)),
                                       f_pnt("coord", OFF(sec_placeholder, coord)),
                                       LINK(sec_placeholder)};
ugc_dd_entry g_sketched_text_fields[] = {
    HEAD(sec_sketched_text),
    FLIP(sec_sketched_text),
    f_pnt("att_point", OFF(sec_sketched_text, att_point)),
    place("text_ptr", OFF(sec_sketched_text, text_ptr)),
    f_dbl("height_in_sec_units", OFF(sec_sketched_text, height_in_sec_units), "1.0"),
    f_int("rev_num", OFF(sec_sketched_text, rev_num)),
    {.name = "font_name",
     .kind = UGC_K_PTR | UGC_K_WCHAR,
     .default_text = "NULL",
     .mem_offset = OFF(sec_sketched_text, font_name)},
    place("p_sym_handler", OFF(sec_sketched_text, p_sym_handler)),
    f_int("control_by_param", OFF(sec_sketched_text, control_by_param)),
    f_int("alignment", OFF(sec_sketched_text, alignment), "32"),
    LINK(sec_sketched_text)};

// Cosmetic entity: its display list and plane hang off it in records of their own.
ugc_dd_entry g_cosm_disp_fields[] = {place("first_disp_ent", 0)};
ugc_dd_entry g_cosm_plane_fields[] = {f_sys("trf43", 0)};
ugc_dd_entry g_cosmetic_fields[] = {HEAD(sec_cosmetic),
                                    f_int("owner_type", OFF(sec_cosmetic, owner_type)),
                                    f_int("owner_id", OFF(sec_cosmetic, owner_id)),
                                    place("text_ptr", OFF(sec_cosmetic, text_ptr)),
                                    {.name = "cosm_disp_ents",
                                     .kind = UGC_K_PTR,
                                     .default_text = "NULL",
                                     .elem_size = sizeof(sec_entity*),
                                     .members = g_cosm_disp_fields,
                                     .member_count = count_of(g_cosm_disp_fields),
                                     .mem_offset = OFF(sec_cosmetic, cosm_disp_ents)},
                                    {.name = "plane_ptr",
                                     .kind = UGC_K_PTR,
                                     .default_text = "NULL",
                                     .elem_size = sizeof(sec_sys43),
                                     .members = g_cosm_plane_fields,
                                     .member_count = count_of(g_cosm_plane_fields),
                                     .mem_offset = OFF(sec_cosmetic, plane_ptr)},
                                    f_int("attr", OFF(sec_cosmetic, attr)),
                                    place("next_ent", OFF(sec_cosmetic, next_line_ptr))};

ugc_dd_entry g_vertex_info_fields[] = {f_int("entid", OFF(sec_vertex_info, entid)),
                                       f_int("end_type", OFF(sec_vertex_info, end_type), "-1")};
ugc_dd_entry g_vertex_fields[] = {HEAD(sec_vertex_ent),
                                  f_int("properties", OFF(sec_vertex_ent, properties)),
                                  f_int("real_vert_id", OFF(sec_vertex_ent, real_vert_id)),
                                  {.name = "vertex_info_ar",
                                   .kind = UGC_K_XAR,
                                   .default_text = "NULL",
                                   .dim1 = k_xar_step,
                                   .elem_size = sizeof(sec_vertex_info),
                                   .members = g_vertex_info_fields,
                                   .member_count = count_of(g_vertex_info_fields),
                                   .mem_offset = OFF(sec_vertex_ent, vertex_info_ar)},
                                  f_pnt("pnt", OFF(sec_vertex_ent, pnt)),
                                  LINK(sec_vertex_ent)};

// The dummy stores the common fields, its record tag written and its id not.
ugc_dd_entry g_dummy_fields[] = {skipped(f_int("id", OFF(sec_dummy_ent, id))),
                                 f_int("db_type", OFF(sec_dummy_ent, db_type), "62"),
                                 f_int("type", OFF(sec_dummy_ent, type)),
                                 include("gen_info", OFF(sec_dummy_ent, gen_info)),
                                 FLIP(sec_dummy_ent),
                                 LINK(sec_dummy_ent)};

ugc_dd_entry g_placement_fields[] = {f_sys("placement_matr", 0)};
ugc_dd_entry g_rg_entity_fields[] = {HEAD(sec_rg_entity),
                                     FLIP(sec_rg_entity),
                                     f_pnt("att_point", OFF(sec_rg_entity, att_point)),
                                     f_int("model_id", OFF(sec_rg_entity, model_id), "-1"),
                                     {.name = "placement",
                                      .kind = 0,
                                      .elem_size = sizeof(sec_sys43),
                                      .members = g_placement_fields,
                                      .member_count = count_of(g_placement_fields),
                                      .mem_offset = OFF(sec_rg_entity, placement_matr)},
                                     f_int("attributes", OFF(sec_rg_entity, attributes)),
                                     LINK(sec_rg_entity)};

// Embedded object: its object block with the picture drawn for it.
#define OM(field) OFF(sec_ole_meta_line, field)
ugc_dd_entry g_ole_line_fields[] = {f_int("color", OM(color)),
                                    f_int("font", OM(font)),
                                    f_dbl("width", OM(width)),
                                    {.name = "p1",
                                     .kind = UGC_K_FIXED | UGC_K_DOUBLE,
                                     .default_text = "0.0",
                                     .dim1 = 2,
                                     .mem_offset = OM(p1)},
                                    {.name = "p2",
                                     .kind = UGC_K_FIXED | UGC_K_DOUBLE,
                                     .default_text = "0.0",
                                     .dim1 = 2,
                                     .mem_offset = OM(p2)}};
#undef OM
#define OT(field) OFF(sec_ole_meta_text, field)
ugc_dd_entry g_ole_text_fields[] = {f_int("color", OT(color)),
                                    f_dbl("width", OT(width)),
                                    f_dbl("height", OT(height)),
                                    f_dbl("tangent", OT(tangent)),
                                    {.name = "p",
                                     .kind = UGC_K_FIXED | UGC_K_DOUBLE,
                                     .default_text = "0.0",
                                     .dim1 = 2,
                                     .mem_offset = OT(p)},
                                    f_int("style", OT(style)),
                                    f_int("font", OT(font)),
                                    f_int("text", OT(text))};
#undef OT
#define OMF(field) OFF(sec_ole_meta_file, field)
ugc_dd_entry g_ole_meta_fields[] = {
    {.name = "index",
     .kind = UGC_K_XAR | UGC_K_INT32,
     .default_text = "NULL",
     .dim1 = k_xar_step,
     .mem_offset = OMF(index)},
    {.name = "lines",
     .kind = UGC_K_XAR,
     .default_text = "NULL",
     .dim1 = k_xar_step,
     .elem_size = sizeof(sec_ole_meta_line),
     .members = g_ole_line_fields,
     .member_count = count_of(g_ole_line_fields),
     .mem_offset = OMF(lines)},
    {.name = "texts",
     .kind = UGC_K_XAR,
     .default_text = "NULL",
     .dim1 = k_xar_step,
     .elem_size = sizeof(sec_ole_meta_text),
     .members = g_ole_text_fields,
     .member_count = count_of(g_ole_text_fields),
     .mem_offset = OMF(texts)},
    // The polygons' element belongs to the picture's owner, which places it.
    place("polys", OMF(polys))};
#undef OMF
#define OB(field) OFF(sec_ole_obj, field)
ugc_dd_entry g_ole_obj_fields[] = {{.name = "name",
                                    .kind = UGC_K_WCHAR,
                                    .default_text = "",
                                    .dim1 = SEC_OLE_NAME_CHARS,
                                    .mem_offset = OB(name)},
                                   {.name = "file",
                                    .kind = UGC_K_WCHAR,
                                    .default_text = "",
                                    .dim1 = SEC_OLE_NAME_CHARS,
                                    .mem_offset = OB(file)},
                                   {.name = "dir",
                                    .kind = UGC_K_WCHAR,
                                    .default_text = "",
                                    .dim1 = SEC_OLE_NAME_CHARS,
                                    .mem_offset = OB(dir)},
                                   f_pnt("point", OB(point)),
                                   {.name = "size",
                                    .kind = UGC_K_FIXED | UGC_K_DOUBLE,
                                    .default_text = "0.0",
                                    .dim1 = 2,
                                    .mem_offset = OB(size)},
                                   {.name = "data",
                                    .kind = UGC_K_FIXED | UGC_K_INT32,
                                    .default_text = "0",
                                    .dim1 = 8,
                                    .mem_offset = OB(data)},
                                   {.name = "meta_file",
                                    .kind = 0,
                                    .elem_size = sizeof(sec_ole_meta_file),
                                    .members = g_ole_meta_fields,
                                    .member_count = count_of(g_ole_meta_fields),
                                    .mem_offset = OB(meta_file)}};
#undef OB
ugc_dd_entry g_ole_fields[] = {HEAD(sec_ole_ent), place("obj", OFF(sec_ole_ent, obj)),
                               LINK(sec_ole_ent)};
const ugc_dd_entry k_ole_obj = {.name = "obj",
                                .kind = UGC_K_PTR,
                                .default_text = "NULL",
                                .elem_size = sizeof(sec_ole_obj),
                                .members = g_ole_obj_fields,
                                .member_count = count_of(g_ole_obj_fields)};

// ---- Callbacks ------------------------------------------------------------------------------

int compcrv_postread(void* record, ugc_dd_entry* entry, ugc_file* file);
int crv_set_read_start(void* record, ugc_dd_entry* entry, ugc_file* file);
int crv_set_postread(void* record, ugc_dd_entry* entry, ugc_file* file);
int crv_fr_eqn_postread(void* record, ugc_dd_entry* entry, ugc_file* file);
int uv_curve_prewrite(void* record, ugc_dd_entry* entry, ugc_file* file);
int uv_curve_postwrite(void* record, ugc_dd_entry* entry, ugc_file* file);
int uv_curve_postread(void* record, ugc_dd_entry* entry, ugc_file* file);
int pre_write_vert_ent_properties(void* record, ugc_dd_entry* entry, ugc_file* file);

ugc_dd_entry* ddi_entity(ugc_dd_entry* entry, ugc_file* file);

// ---- The table ------------------------------------------------------------------------------

#define REC(rec_name, R, fields, ...)                                                              \
    ugc_dd_entry {                                                                                 \
        .name = rec_name, .kind = UGC_K_PTR, .default_text = "NULL",                               \
        __VA_ARGS__.elem_size = static_cast<int32_t>(sizeof(R)), .members = fields,                \
        .member_count = count_of(fields), .adjust = &ddi_entity                                    \
    }
// Records whose field list comes from their owner at set-up.
#define OWNED(rec_name, R)                                                                         \
    ugc_dd_entry {                                                                                 \
        .name = rec_name, .kind = UGC_K_PTR, .default_text = "NULL",                               \
        .elem_size = static_cast<int32_t>(sizeof(R))                                               \
    }

ugc_dd_entry g_records[R_COUNT] = {
    REC("(line)", sec_line, g_line_fields),
    REC("(arc)", sec_arc, g_arc_fields),
    REC("(arc_z)", sec_arc_z, g_arc_z_fields),
    REC("(point)", sec_point, g_point_fields),
    REC("(circle)", sec_circle, g_circle_fields),
    OWNED("(text)", sec_text),  // the text table's list member, put here by the set-up
    OWNED("(text_)", sec_text), // likewise
    OWNED("(dimen)", sec_dimen),
    REC("(axis_datum)", sec_axis_datum, g_axis_datum_fields),
    // A spline whose tangents follow from its points stores its end tangents only.
    REC("(spline)", sec_spline, g_spline_fields, .after_read = &spline_postread,
        .before_write = &spline_prewrite, .after_write = &spline_postwrite, ),
    REC("(coord_sys)", sec_coord_sys, g_coord_sys_fields),
    REC("(line3d)", sec_line3d, g_line3d_fields),
    REC("(conic)", sec_conic, g_conic_fields),
    REC("(b_spline)", sec_b_spline, g_b_spline_fields),
    REC("(compcrv)", sec_compcrv, g_compcrv_fields, .after_read = &compcrv_postread, ),
    REC("(arrow)", sec_arrow, g_arrow_fields),
    REC("(polygon)", sec_polygon, g_polygon_fields),
    OWNED("(wire)", sec_entity),
    REC("(sketched_text)", sec_sketched_text, g_sketched_text_fields),
    REC("(ImageEnt)", sec_image, g_image_fields),
    REC("(placeholder)", sec_placeholder, g_placeholder_fields),
    REC("(cosmetic)", sec_cosmetic, g_cosmetic_fields),
    REC("(trf_arc)", sec_trf_arc, g_trf_arc_fields),
    REC("(dummy_ent)", sec_dummy_ent, g_dummy_fields),
    REC("(vertex_ent)", sec_vertex_ent, g_vertex_fields,
        .before_write = &pre_write_vert_ent_properties, ),
    OWNED("(frame)", sec_entity),
    REC("(cyl_spline)", sec_cyl_spline, g_cyl_spline_fields),
    REC("(crv_set_ent)", sec_crv_set_ent, g_crv_set_fields, .on_read_start = &crv_set_read_start,
        .after_read = &crv_set_postread, ),
    REC("(uv_curve)", sec_uv_curve, g_uv_curve_fields, .after_read = &uv_curve_postread,
        .before_write = &uv_curve_prewrite, .after_write = &uv_curve_postwrite, ),
    // As the spline, with its end second derivatives.
    REC("(spline2ndDer)", sec_spline2nd, g_spline2nd_fields, .after_read = &spline2nd_postread,
        .before_write = &spline2nd_prewrite, .after_write = &spline_postwrite, ),
    REC("(crv_fr_eqn)", sec_crv_fr_eqn, g_crv_fr_eqn_fields, .after_read = &crv_fr_eqn_postread, ),
    REC("(ole)", sec_ole_ent, g_ole_fields),
    REC("(sket_train)", sec_train, g_train_fields),
    REC("(rg_entity)", sec_rg_entity, g_rg_entity_fields),
};

// The list field and its one-entity form.
const ugc_dd_entry k_entity_list = {.name = "entity",
                                    .kind = UGC_K_CHAINED | UGC_K_CHOICE | UGC_K_PTR,
                                    .default_text = "NULL",
                                    .members = g_records,
                                    .member_count = R_COUNT,
                                    .select = &entity_fcn};
const ugc_dd_entry k_entity_ptr = {.name = "entity_ptr",
                                   .kind = UGC_K_CHOICE | UGC_K_PTR,
                                   .default_text = "NULL",
                                   .members = g_records,
                                   .member_count = R_COUNT,
                                   .select = &entity_fcn};
// One entity held in a field of another record (a surface's curve, a uv curve's own curve): the
// engine asks the alternative of the record that holds the field, so the select reads the
// entity the field points to.
const ugc_dd_entry k_entity_field = {.name = "entity_ptr",
                                     .kind = UGC_K_CHOICE | UGC_K_PTR,
                                     .default_text = "NULL",
                                     .members = g_records,
                                     .member_count = R_COUNT,
                                     .select = &entity_field_fcn};

int32_t record_of_code(int32_t code) {
    switch (code) {
    case SEC_ENT_POINT:
    case SEC_ENT_FILLED_POINT:
        return R_POINT;
    case SEC_ENT_LINE:
    case SEC_ENT_CENTER_LINE:
        return R_LINE;
    case SEC_ENT_ARC:
        return R_ARC;
    case SEC_ENT_DIMENSION:
        return R_DIMEN;
    case SEC_ENT_TEXT:
        return R_TEXT;
    case SEC_ENT_CIRCLE:
        return R_CIRCLE;
    case SEC_ENT_SLINE:
    case SEC_ENT_AXIS_LINE:
        return R_LINE3D;
    case SEC_ENT_SPLINE:
        return R_SPLINE;
    case SEC_ENT_ARC_Z:
        return R_ARC_Z;
    case SEC_ENT_DATUM:
    case SEC_ENT_AXIS:
        return R_AXIS_DATUM;
    case SEC_ENT_COORD_SYS:
        return R_COORD_SYS;
    case SEC_ENT_B_SPLINE:
        return R_B_SPLINE;
    case SEC_ENT_TRF_ARC:
        return R_TRF_ARC;
    case SEC_ENT_DUMMY:
        return R_DUMMY;
    case SEC_ENT_ARROW:
        return R_ARROW;
    case SEC_ENT_ELLIPSE:
    case SEC_ENT_PARABOLA:
    case SEC_ENT_HYPERBOLA:
    case SEC_ENT_FULL_ELLIPSE:
        return R_CONIC;
    case SEC_ENT_POLYGON:
        return R_POLYGON;
    case SEC_ENT_COMPCRV:
        return R_COMPCRV;
    case SEC_ENT_WIRE:
        return R_WIRE;
    case SEC_ENT_SKETCHED_TEXT:
        return R_SKETCHED_TEXT;
    case SEC_ENT_IMAGE:
        return R_IMAGE;
    case SEC_ENT_PLACEHOLDER:
        return R_PLACEHOLDER;
    case SEC_ENT_COSMETIC:
        return R_COSMETIC;
    case SEC_ENT_VERTEX:
        return R_VERTEX;
    case SEC_ENT_FRAME:
        return R_FRAME;
    case SEC_ENT_CYL_SPLINE:
        return R_CYL_SPLINE;
    case SEC_ENT_UV_CURVE:
        return R_UV_CURVE;
    case SEC_ENT_CRV_SET:
        return R_CRV_SET;
    case SEC_ENT_SPLINE2ND:
        return R_SPLINE2ND;
    case SEC_ENT_CRV_FR_EQN:
        return R_CRV_FR_EQN;
    case SEC_ENT_OLE:
        return R_OLE;
    case SEC_ENT_RIGID_GROUP:
        return R_RG_ENTITY;
    case SEC_ENT_TRAIN:
        return R_TRAIN;
    default:
        return -1;
    }
}

// ---- Per-record structure and per-file adjusts ----------------------------------------------

// A copy of a record entry as the target of a pointer field, chained or not.
ugc_dd_entry as_pointer(const ugc_dd_entry& record, int32_t kind) {
    ugc_dd_entry e = record;
    e.kind = kind;
    e.default_text = "NULL";
    return e;
}

// Files of version 630 and later store `flip` only for reversed entities.
void adjust_flip_default(ugc_dd_entry* entry, ugc_file* file) {
    ugc_dd_entry* flip = ugc_find_dd_entry(entry, "flip");
    if (flip != nullptr && file != nullptr)
        flip->default_text = ugc_file_get_version(file) >= SEC_VERS_FLIP_DEFAULT_1 ? "1" : "0";
}

void set_bits(ugc_dd_entry* entry, const char* name, int32_t bits, bool on) {
    ugc_dd_entry* field = ugc_find_dd_entry(entry, name);
    if (field != nullptr)
        field->kind = on ? (field->kind | bits) : (field->kind & ~bits);
}

void place_points(ugc_dd_entry* entry, const char* name, bool records) {
    ugc_replace_entry(entry, name, records ? &k_points_records : &k_points_plain, -1);
}

void adjust_spline(ugc_dd_entry* entry, ugc_file* file, bool second_derivatives) {
    const bool old_points =
        file != nullptr && ugc_file_get_retr_version(file) < SEC_VERS_SPLINE_PLAIN_POINTS;
    place_points(entry, "i_pnts", old_points);
    place_points(entry, "tangts", old_points);
    // Old files carry every tangent; current ones only the ends, unless the write step says
    // otherwise for one spline.
    set_bits(entry, "tangts", UGC_K_NOT_WRITTEN, !old_points);
    set_bits(entry, "end_tangts", UGC_K_NOT_WRITTEN, old_points);
    if (second_derivatives) {
        set_bits(entry, "der2st", UGC_K_NOT_WRITTEN, true);
        set_bits(entry, "der2end", UGC_K_NOT_WRITTEN, true);
    }
}

// Adjust shared by every entity record: the display sub-record and the list link, then what the
// record kind needs. Without a file only the structure is given.
ugc_dd_entry* ddi_entity(ugc_dd_entry* entry, ugc_file* file) {
    if (entry == nullptr)
        return nullptr;
    ugc_load_entry(entry, "gen_info", ddf_gen_info());
    ugc_replace_entry(entry, "entity", &k_entity_list, -1);
    const int32_t index = static_cast<int32_t>(entry - g_records);
    switch (index) {
    case R_LINE:
    case R_ARC:
    case R_CIRCLE:
        adjust_flip_default(entry, file);
        break;
    case R_UV_CURVE:
        adjust_flip_default(entry, file);
        ugc_replace_entry(entry, "crv2d", &k_entity_field, -1);
        break;
    case R_SPLINE:
        adjust_spline(entry, file, false);
        break;
    case R_SPLINE2ND:
        adjust_spline(entry, file, true);
        break;
    case R_CYL_SPLINE:
        place_points(entry, "i_pnts", true);
        place_points(entry, "tangts", true);
        break;
    case R_B_SPLINE: {
        place_points(entry, "c_pnts", true);
        // Files this product wrote before the field existed hold no usable value in it.
        const bool old_own = file != nullptr &&
                             ugc_file_get_retr_version(file) <= SEC_VERS_FAST_EVAL_LAST_OLD &&
                             get_quarnel_product_id_g() == ugc_file_get_prod_id(file);
        set_bits(entry, "max_deg_fast_eval", UGC_K_NOT_WRITTEN, old_own);
        break;
    }
    case R_AXIS_DATUM: {
        const ugc_dd_entry text = as_pointer(*ddf_layo_text_(), UGC_K_PTR);
        const ugc_dd_entry line = as_pointer(g_records[R_LINE], UGC_K_PTR);
        ugc_replace_entry(entry, "text_ptr", &text, -1);
        ugc_replace_entry(entry, "line_ptr", &line, -1);
        if (file != nullptr) {
            const ugc_dd_entry* attach = ddf_attach_point_g(ugc_file_get_version(file));
            if (attach != nullptr)
                ugc_replace_entry(entry, "p_attach", attach, -1);
        }
        break;
    }
    case R_SKETCHED_TEXT: {
        const ugc_dd_entry text = as_pointer(*ddf_layo_text_(), UGC_K_PTR);
        ugc_replace_entry(entry, "text_ptr", &text, -1);
        static const ugc_dd_entry* handler = ddf_loc_handler_g();
        if (handler != nullptr) {
            const ugc_dd_entry symbols = as_pointer(*handler, handler->kind | UGC_K_PTR);
            ugc_replace_entry(entry, "p_sym_handler", &symbols, -1);
        }
        break;
    }
    case R_COMPCRV:
        ugc_replace_entry(ugc_find_dd_entry(entry, "comprefs"), "component_ptr", &k_entity_ptr, -1);
        break;
    case R_TRAIN:
        ugc_replace_entry(ugc_find_dd_entry(entry, "components"), "component_ptr", &k_entity_ptr,
                          -1);
        break;
    case R_CRV_SET: {
        const ugc_dd_entry chain = as_pointer(g_records[R_SPLINE], UGC_K_CHAINED | UGC_K_PTR);
        ugc_replace_entry(entry, "first_ent", &chain, -1);
        break;
    }
    case R_LINE3D:
        set_bits(entry, "next_line_ptr", UGC_K_PTR | UGC_K_NOT_WRITTEN, true);
        ugc_replace_entry(entry, "next_entity_ptr", &k_entity_list, -1);
        break;
    case R_COSMETIC: {
        const ugc_dd_entry text = as_pointer(*ddf_text_(), UGC_K_PTR);
        ugc_replace_entry(entry, "text_ptr", &text, -1);
        ugc_replace_entry(entry, "next_ent", &k_entity_list, -1);
        ugc_replace_entry(ugc_find_dd_entry(entry, "cosm_disp_ents"), "first_disp_ent",
                          &k_entity_list, -1);
        break;
    }
    case R_OLE:
        ugc_replace_entry(entry, "obj", &k_ole_obj, -1);
        break;
    default:
        break;
    }
    return entry;
}

// ---- Read and write steps -------------------------------------------------------------------

bool g_post_curve_layers = false; // the host binds "post_curve_layers"

int post_curve_layers(void* record, ugc_dd_entry* entry, ugc_file* file) {
    return g_post_curve_layers ? post_curve_layers_g(record, entry, file) : 0;
}

int compcrv_postread(void* record, ugc_dd_entry* entry, ugc_file* file) {
    auto* curve = static_cast<sec_compcrv*>(record);
    if (curve != nullptr && curve->comprefs == nullptr)
        curve->comprefs = static_cast<sec_compref*>(xar_alloc(0, sizeof(sec_compref), k_xar_step));
    return post_curve_layers(record, entry, file);
}

int crv_set_read_start(void* record, ugc_dd_entry*, ugc_file*) {
    auto* set = static_cast<sec_crv_set_ent*>(record);
    if (set != nullptr) {
        set->first_ent = nullptr;
        set->last_ent = nullptr;
    }
    return 0;
}

int crv_set_postread(void* record, ugc_dd_entry* entry, ugc_file* file) {
    auto* set = static_cast<sec_crv_set_ent*>(record);
    if (set != nullptr) {
        sec_entity* prev = nullptr;
        for (sec_entity* member = set->first_ent; member != nullptr;
             member = member->next_line_ptr) {
            member->prev_line_ptr = prev;
            prev = member;
        }
        set->last_ent = prev;
    }
    return post_curve_layers(record, entry, file);
}

int crv_fr_eqn_postread(void* record, ugc_dd_entry*, ugc_file*) {
    auto* curve = static_cast<sec_crv_fr_eqn*>(record);
    if (curve == nullptr || curve->expression == nullptr) {
        dbg_err_crash("crv_fr_eqn_postread", "Pointer is NULL.");
        return K_FAILED;
    }
    const int32_t count = xar_count(&curve->expression);
    const int status =
        prepare_crv_eqn_expression(curve->expression, count, &curve->expr_handle, curve->expr_vars,
                                   curve->csys_type, curve->parser_version);
    if (status != 0)
        dbg_err_crash("crv_fr_eqn_postread", "Prepare_expression does not work.");
    return status;
}

int uv_curve_prewrite(void* record, ugc_dd_entry* entry, ugc_file* file) {
    return pre_write_uv_curve_ent_g(static_cast<sec_entity*>(record), entry, file);
}
int uv_curve_postwrite(void* record, ugc_dd_entry* entry, ugc_file* file) {
    return post_write_uv_curve_ent_g(static_cast<sec_entity*>(record), entry, file);
}
int uv_curve_postread(void* record, ugc_dd_entry*, ugc_file*) {
    return postread_uv_curve_ent_g(static_cast<sec_entity*>(record));
}

int pre_write_vert_ent_properties(void* record, ugc_dd_entry*, ugc_file*) {
    const auto* vertex = static_cast<const sec_vertex_ent*>(record);
    if (vertex != nullptr && (vertex->properties & SEC_VERTEX_RIBBON_STACK) == 0)
        dbg_err_crash("pre_write_vert_ent_properties",
                      "aux handling for vertices is cargo code: implement it");
    return 0;
}

// ---- Set-up ---------------------------------------------------------------------------------

bool g_structured = false;
bool g_set_up = false;

// Gives every record its sub-records and links; file-independent, done once.
void structure_records() {
    if (g_structured)
        return;
    g_structured = true;
    g_records[R_TEXT] = *text_member_record();
    g_records[R_TEXT_U] = *text_u_member_record();
    place_text_fields(&g_records[R_TEXT]);
    place_text_fields(&g_records[R_TEXT_U]);
    for (ugc_dd_entry& record : g_records)
        if (record.adjust == &ddi_entity)
            ddi_entity(&record, nullptr);
}

// A record whose field list its owner supplies by name.
void take_owned_record(int32_t index, ugc_dd_entry* (*supply)(int32_t), int32_t size) {
    ugc_dd_entry& slot = g_records[index];
    if (slot.member_count != 0)
        return;
    const ugc_dd_entry* given = supply(size);
    if (given == nullptr)
        return;
    const char* name = slot.name;
    slot = *given;
    if (slot.name == nullptr)
        slot.name = name;
}

} // namespace

namespace sec_dd {

ugc_dd_entry* differs_from_default(ugc_dd_entry* field, void* record) {
    if (field == nullptr || record == nullptr)
        return nullptr;
    const char* text = field->default_text != nullptr ? field->default_text : "0";
    double dflt = 0.0;
    std::from_chars(text, text + std::strlen(text), dflt);
    const auto* at = static_cast<const unsigned char*>(record) + field->mem_offset;
    double value = 0.0;
    switch (field->kind & UGC_K_TYPE_MASK) {
    case UGC_K_INT32: {
        int32_t v;
        std::memcpy(&v, at, sizeof v);
        value = v;
        break;
    }
    case UGC_K_INT16: {
        int16_t v;
        std::memcpy(&v, at, sizeof v);
        value = v;
        break;
    }
    case UGC_K_DOUBLE:
        std::memcpy(&value, at, sizeof value);
        break;
    default:
        return field; // nothing to compare: written
    }
    return value != dflt ? field : nullptr;
}

} // namespace sec_dd

extern "C" {

ugc_dd_entry* sec_dd_record_table(int32_t* count) {
    structure_records();
    if (count != nullptr)
        *count = R_COUNT;
    return g_records;
}

ugc_dd_entry* sec_dd_find_record(const char* name) {
    if (name == nullptr)
        return nullptr;
    structure_records();
    for (ugc_dd_entry& record : g_records)
        if (record.name != nullptr && std::strcmp(record.name, name) == 0)
            return &record;
    return nullptr;
}

const ugc_dd_entry* sec_dd_entity_list(void) {
    return &k_entity_list;
}
const ugc_dd_entry* sec_dd_entity_ptr(void) {
    return &k_entity_field;
}

ugc_dd_entry* entity_fcn(ugc_dd_entry*, void* record) {
    if (record == nullptr) {
        dbg_err_crash("entity_fcn", "NULL entity");
        return nullptr;
    }
    const int32_t code = static_cast<const sec_entity*>(record)->type & SEC_TYPE_CODE_MASK;
    const int32_t index = record_of_code(code);
    if (index < 0) {
        dbg_err_crash("entity_fcn", "unknown entity type %d", code);
        return nullptr;
    }
    structure_records();
    return &g_records[index];
}

ugc_dd_entry* entity_field_fcn(ugc_dd_entry* field, void* record) {
    if (field == nullptr || record == nullptr) {
        dbg_err_crash("entity_field_fcn", "NULL record");
        return nullptr;
    }
    void* place = (field->kind & UGC_K_EXTERNAL) != 0
                      ? field->ext_addr
                      : static_cast<char*>(record) + field->mem_offset;
    const auto* ent = place != nullptr ? *static_cast<sec_entity* const*>(place) : nullptr;
    return ent != nullptr ? entity_fcn(field, const_cast<sec_entity*>(ent)) : nullptr;
}

void setup_entity_dictionary(void) {
    structure_records();
    if (g_set_up)
        return;
    g_set_up = true;
    g_post_curve_layers = tal_is_bound("post_curve_layers") != 0;
    if (g_post_curve_layers) {
        for (int32_t i = 0; i < R_COUNT; ++i) {
            // The splines' read step comes with the spline computation; it is theirs.
            if (i == R_SPLINE || i == R_SPLINE2ND)
                continue;
            if (g_records[i].after_read == nullptr)
                g_records[i].after_read = &post_curve_layers;
        }
    }
    take_owned_record(R_DIMEN, &ddf_dimen_g, g_records[R_DIMEN].elem_size);
    take_owned_record(R_WIRE, &ddf_wire_g, g_records[R_WIRE].elem_size);
    take_owned_record(R_FRAME, &ddf_frame_g, g_records[R_FRAME].elem_size);
    ugc_replace_entry(&g_records[R_OLE], "obj", &k_ole_obj, -1);
}

} // extern "C"

// The macros above are this file's own: a unity batch goes on with the next file.
#undef HEAD
#undef HEAD_COND
#undef FLIP
#undef LINK
#undef ARC_FIELDS
#undef SPLINE_FIELDS
#undef REC
#undef OWNED
