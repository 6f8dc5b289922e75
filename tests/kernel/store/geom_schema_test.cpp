// The model-file schema of a part's geometry: the four containers on their records, every stored
// record listed field by field in stored order (names, kinds, defaults, places), the surface
// primitives by type code with their own stored order, the per-file adjusts and the uv-curve
// write and read steps. Nothing is bound in the registry: this product's id is 0.
#include <store/geom_records.h>
#include <store/geom_schema.h>
#include <store/part.h>
#include <store/part_schema.h>

#include <geometry/srf_prim.h>
#include <sectools/sec_entity.h>
#include <tessellation/facet_records.h>

#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

#define OFF(r, f) static_cast<int32_t>(offsetof(r, f))
#define SIZE(r) static_cast<int32_t>(sizeof(r))

class GeomSchema : public testing::Test {
protected:
    static void SetUpTestSuite() { setup_model_schema(); }
};

ugc_dd_entry* rec(const char* name) {
    ugc_dd_entry* r = geom_dd_find_record(name);
    EXPECT_NE(r, nullptr) << name;
    return r;
}

std::string text(const char* s) {
    return s != nullptr ? s : "<null>";
}

// One stored field as the tables give it: name, kind word, default and place (-1: external,
// no place of its own).
struct want {
    const char* name;
    int32_t kind;
    const char* dflt;
    int32_t offset;
};

void expect_fields(const ugc_dd_entry* record, const std::vector<want>& fields) {
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->member_count, static_cast<int32_t>(fields.size())) << record->name;
    for (size_t i = 0; i < fields.size(); ++i) {
        const ugc_dd_entry& m = record->members[i];
        const want& w = fields[i];
        const std::string where = text(record->name) + "[" + std::to_string(i) + "] " + w.name;
        EXPECT_STREQ(m.name, w.name) << where;
        EXPECT_EQ(m.kind, w.kind) << where;
        EXPECT_EQ(text(m.default_text), text(w.dflt)) << where;
        if (w.offset >= 0)
            EXPECT_EQ(m.mem_offset, w.offset) << where;
        else
            EXPECT_NE(m.ext_addr, nullptr) << where;
    }
}

// Every field that has a place lies inside its record.
void expect_places_within(const ugc_dd_entry& record) {
    for (int32_t i = 0; i < record.member_count; ++i) {
        const ugc_dd_entry& m = record.members[i];
        if ((m.kind & UGC_K_EXTERNAL) != 0)
            continue;
        EXPECT_GE(m.mem_offset, 0) << record.name << "." << m.name;
        EXPECT_LT(m.mem_offset, record.elem_size) << record.name << "." << m.name;
    }
}

struct file_holder {
    ugc_file* file;
    file_holder(int32_t mode, int32_t retr_version, int32_t product = 0)
        : file(ugc_file_create(mode, 2000, retr_version, product)) {}
    ~file_holder() { ugc_file_dispose(&file); }
};

constexpr int32_t k_int = UGC_K_INT32;
constexpr int32_t k_dbl = UGC_K_DOUBLE;
constexpr int32_t k_ifix = UGC_K_FIXED | UGC_K_INT32;
constexpr int32_t k_dfix = UGC_K_FIXED | UGC_K_DOUBLE;
constexpr int32_t k_ixar = UGC_K_XAR | UGC_K_INT32;
constexpr int32_t k_dxar = UGC_K_XAR | UGC_K_DOUBLE;
constexpr int32_t k_ext = UGC_K_EXTERNAL;

// ---- Containers -----------------------------------------------------------------------------

TEST_F(GeomSchema, TheFourContainersStandOnTheirRecordsWithTheirOwnScratchArrays) {
    const struct {
        const char* record;
        const char* field;
        int32_t instance;
        int32_t kind;
    } cases[] = {{"Solid", "active_geom", GEOM_DD_ACTIVE, 0x1000},
                 {"Sld_VisGeom", "active_geom", GEOM_DD_ACTIVE, 0x1000},
                 {"Sld_NonVisGeom", "inactive_geom", GEOM_DD_INACTIVE, 0x1000},
                 {"Sld_NonVisGeom", "external_geom", GEOM_DD_EXTERNAL, 0x1000},
                 {"feature_record", "geometry", GEOM_DD_FEATURE, 0x41000}};
    for (const auto& c : cases) {
        ugc_dd_entry* f = ugc_find_dd_entry(part_dd_find_record(c.record), c.field);
        ASSERT_NE(f, nullptr) << c.record << "." << c.field;
        EXPECT_STREQ(f->name, c.field);
        EXPECT_EQ(f->kind, c.kind) << c.field;
        EXPECT_EQ(f->ext_addr, geom_dd_arrays(c.instance)) << c.field;
        EXPECT_EQ(f->members, geom_dd_container(c.instance)->members) << c.field;
        EXPECT_EQ(f->elem_size, SIZE(geom_arrays));
        expect_fields(
            f, {{"srf_array", 0x2010400, "NULL", OFF(geom_arrays, srf_array)},
                {"crv_array", 0x2010400, "NULL", OFF(geom_arrays, crv_array)},
                {"qlt_array", 0x2000410, "NULL", OFF(geom_arrays, qlt_array)},
                {"lo_array", 0x2000410, "NULL", OFF(geom_arrays, lo_array)},
                {"faceted_qlt_array", 0x410, "NULL", OFF(geom_arrays, faceted_qlt_array)},
                {"new_faceted_qlt_array", 0x410, "NULL", OFF(geom_arrays, new_faceted_qlt_array)}});
        const int32_t steps[] = {6, 12, 4, 4, 4, 4};
        const int32_t sizes[] = {SIZE(geom_record),    SIZE(edge_record), SIZE(quilt_record),
                                 SIZE(logical_object), SIZE(faceted_qlt), SIZE(new_faceted_qlt)};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(f->members[i].dim1, steps[i]) << f->members[i].name;
            EXPECT_EQ(f->members[i].elem_size, sizes[i]) << f->members[i].name;
        }
    }
    // Each instance has a list and scratch arrays of its own.
    for (int32_t i = 0; i < GEOM_DD_INSTANCES; ++i)
        for (int32_t j = i + 1; j < GEOM_DD_INSTANCES; ++j) {
            EXPECT_NE(geom_dd_container(i)->members, geom_dd_container(j)->members);
            EXPECT_NE(geom_dd_arrays(i), geom_dd_arrays(j));
        }
    EXPECT_EQ(geom_dd_container(-1), nullptr);
    EXPECT_EQ(geom_dd_container(GEOM_DD_INSTANCES), nullptr);
    EXPECT_EQ(geom_dd_arrays(GEOM_DD_INSTANCES), nullptr);
    EXPECT_EQ(geom_dd_find_record("no such record"), nullptr);
    EXPECT_EQ(geom_dd_find_record(nullptr), nullptr);
}

// ---- Records in stored order ----------------------------------------------------------------

TEST_F(GeomSchema, SurfaceRecordFieldsInStoredOrder) {
    ugc_dd_entry* srf = rec("srf_array");
    EXPECT_EQ(srf->adjust, &srf_adjust);
    EXPECT_EQ(srf->elem_size, SIZE(geom_record));
    expect_fields(srf, {{"geom_id", k_int, "0", OFF(geom_record, geom_id)},
                        {"db_type", 0x40001, "5", OFF(geom_record, db_type)},
                        {"geom_type", k_int, "0", OFF(geom_record, geom_type)},
                        {"feat_id", k_int, "0", OFF(geom_record, feat_id)},
                        {"orient", k_int, "1", OFF(geom_record, orient)},
                        {"boundary_type", k_int, "0", OFF(geom_record, boundary_type)},
                        {"next_geom_ptr", k_int, "0", OFF(geom_record, next_geom_ptr)},
                        {"envlp", k_dfix, "0.0", OFF(geom_record, envlp)},
                        {"outline", k_dfix, "0.0", OFF(geom_record, outline)},
                        {"srf_prim_ptr", 0x2400, "NULL", OFF(geom_record, srf_prim_ptr)},
                        {"frst_cntr_ptr", 0, nullptr, OFF(geom_record, frst_cntr_ptr)},
                        {"topol_ref_data", 0, nullptr, OFF(geom_record, topol_ref_data)}});
    EXPECT_EQ(srf->members[7].dim1, 2);
    EXPECT_EQ(srf->members[7].dim2, 2);
    EXPECT_EQ(srf->members[8].dim2, 3);
    expect_places_within(*srf);
    // The transient words lie where nothing stored does.
    for (int32_t i = 0; i < srf->member_count; ++i) {
        EXPECT_NE(srf->members[i].mem_offset, OFF(geom_record, geom_mark));
        EXPECT_NE(srf->members[i].mem_offset, OFF(geom_record, geom_link));
        EXPECT_NE(srf->members[i].mem_offset, OFF(geom_record, model_ptr));
    }
}

TEST_F(GeomSchema, EdgeQuiltAndLogicalObjectFieldsInStoredOrder) {
    ugc_dd_entry* crv = rec("crv_array");
    EXPECT_EQ(crv->adjust, &topol_ref_adjust);
    expect_fields(crv, {{"crv_id", k_int, "-1", OFF(edge_record, crv_id)},
                        {"db_type", 0x40001, "6", OFF(edge_record, db_type)},
                        {"type", k_int, "7", OFF(edge_record, type)},
                        {"feat_id", k_int, "-1", OFF(edge_record, feat_id)},
                        {"crv_pnt_dir", 0x21, "1", OFF(edge_record, crv_pnt_dir)},
                        {"crv_pnt_arr", 0x12, "0.0", OFF(edge_record, crv_pnt_arr)},
                        {"crv_hdr_geom_ptr[0]", k_int, "0", OFF(edge_record, crv_hdr_geom_ptr)},
                        {"crv_hdr_geom_ptr[1]", k_int, "0",
                         OFF(edge_record, crv_hdr_geom_ptr) + SIZE(geom_record*)},
                        {"next_crv_hdr_ptr[0]", k_int, "0", OFF(edge_record, next_crv_hdr_ptr)},
                        {"next_crv_hdr_ptr[1]", k_int, "0",
                         OFF(edge_record, next_crv_hdr_ptr) + SIZE(edge_record*)},
                        {"ref_geom[0]", k_int, "0", OFF(edge_record, ref_geom)},
                        {"ref_geom[1]", k_int, "0", OFF(edge_record, ref_geom) + SIZE(void*)},
                        {"topol_ref_data", 0, nullptr, OFF(edge_record, topol_ref_data)}});
    EXPECT_EQ(crv->members[4].dim1, 2);
    EXPECT_EQ(crv->members[5].dim1, 2); // growth
    EXPECT_EQ(crv->members[5].dim2, 4); // (u, v) on both sides
    expect_places_within(*crv);

    ugc_dd_entry* qlt = rec("qlt_array");
    EXPECT_EQ(qlt->adjust, &topol_ref_adjust);
    expect_fields(qlt, {{"quilt_id", k_int, "-1", OFF(quilt_record, quilt_id)},
                        {"data_type", k_int, "57", OFF(quilt_record, data_type)},
                        {"type", 0x1801, "0", -1},
                        {"attr", k_int, "0", OFF(quilt_record, attr)},
                        {"feat_id", k_int, "-1", OFF(quilt_record, feat_id)},
                        {"first_geom_ptr", k_int, "0", OFF(quilt_record, first_geom_ptr)},
                        {"used_by_feat_id", k_int, "-1", OFF(quilt_record, used_by_feat_id)},
                        {"next_quilt_ptr", k_int, "0", OFF(quilt_record, next_quilt_ptr)},
                        {"topol_ref_data", 0, nullptr, OFF(quilt_record, topol_ref_data)}});
    EXPECT_EQ(qlt->members[2].ext_addr, geom_dd_quilt_type_scratch());

    ugc_dd_entry* lo = rec("lo_array");
    EXPECT_EQ(lo->adjust, &lo_adjust);
    expect_fields(lo, {{"lo_id", k_int, "-1", OFF(logical_object, lo_id)},
                       {"db_type", 0x40001, "640", OFF(logical_object, db_type)},
                       {"lo_type", k_int, "-1", OFF(logical_object, lo_type)},
                       {"lo_subtype", k_int, "-1", OFF(logical_object, lo_subtype)},
                       {"feat_id", k_int, "-1", OFF(logical_object, feat_id)},
                       {"attributes", k_int, "0", OFF(logical_object, attributes)},
                       {"direction", k_int, "0", OFF(logical_object, direction)},
                       {"parent_arr", k_ixar, "0", OFF(logical_object, parent_arr)},
                       {"children", k_ixar, "0", OFF(logical_object, children)},
                       {"next_lo_ptr", k_int, "0", OFF(logical_object, next_lo_ptr)},
                       {"object_data", 0, nullptr, OFF(logical_object, object_data)}});
    expect_places_within(*lo);
}

TEST_F(GeomSchema, ContourTopologyAndFacetedRecordsInStoredOrder) {
    ugc_dd_entry* cntr = rec("cntr_ptr");
    EXPECT_EQ(cntr->kind, 0x2008400);
    EXPECT_EQ(cntr->elem_size, SIZE(contour_record));
    expect_fields(
        cntr, {{"frst_cntr_crv_hdr_ptr", k_int, "0", OFF(contour_record, frst_cntr_crv_hdr_ptr)},
               {"trv", k_int, "0", OFF(contour_record, trv)},
               {"envlp", k_dfix, "0.0", OFF(contour_record, envlp)},
               {"next_cntr_ptr", 0, nullptr, OFF(contour_record, next_cntr_ptr)}});
    // The chained list goes on through every record.
    contour_record c = {};
    EXPECT_NE(cntr->select(cntr, &c), nullptr);

    ugc_dd_entry* topol = rec("topol_ref_data");
    EXPECT_EQ(topol->kind, UGC_K_PTR);
    EXPECT_EQ(topol->elem_size, SIZE(topol_ref_rec));
    expect_fields(
        topol, {{"parent_feats", k_ixar, "NULL", OFF(topol_ref_rec, parent_feats)},
                {"owner_feat_revnum", k_int, "-1", OFF(topol_ref_rec, owner_feat_revnum)},
                {"srf_flip_dat", UGC_K_PTR, "NULL", OFF(topol_ref_rec, srf_flip_dat)},
                {"GeomOwn_feat_id_arr", k_ixar, "NULL", OFF(topol_ref_rec, GeomOwn_feat_id_arr)}});
    EXPECT_EQ(topol->members[0].dim1, 5);
    const ugc_dd_entry& flip = topol->members[2];
    EXPECT_EQ(flip.elem_size, SIZE(srf_flip_rec));
    expect_fields(&flip, {{"ft_ids_flip_orient", k_ixar, "NULL", 0},
                          {"ft_ids_trf_incr_flip", k_ixar, "NULL", SIZE(int32_t*)},
                          {"ft_ids_merge_mirror", k_ixar, "NULL", 2 * SIZE(int32_t*)}});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(flip.members[i].dim1, 5);

    ugc_dd_entry* old = rec("faceted_qlt_array");
    expect_fields(old, {{"id", k_int, "0", OFF(faceted_qlt, id)},
                        {"type", k_int, "0", OFF(faceted_qlt, type)},
                        {"attr", k_int, "0", OFF(faceted_qlt, attr)},
                        {"vtx_har", UGC_K_HUGE, "NULL", OFF(faceted_qlt, vtx_har)},
                        {"edge_har", UGC_K_HUGE, "NULL", OFF(faceted_qlt, edge_har)},
                        {"facet_har", 0x2010000, "NULL", OFF(faceted_qlt, facet_har)},
                        {"next_fct_rep", k_int, "0", OFF(faceted_qlt, next_fct_rep)}});
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(old->members[i].dim1, 100) << old->members[i].name;
    expect_fields(&old->members[3], {{"xyz", k_dfix, "0.0", 0}});
    expect_fields(&old->members[4], {{"vtx", k_ifix, "0", OFF(fct_edge, vtx)},
                                     {"nbr", k_ifix, "0", OFF(fct_edge, nbr)},
                                     {"dir", k_ifix, "0", OFF(fct_edge, dir)},
                                     {"next_edge", k_ifix, "0", OFF(fct_edge, next_edge)}});
    EXPECT_EQ(old->members[5].adjust, &facet_adjust);
    expect_fields(&old->members[5], {{"normal", k_dfix, "0.0", OFF(fct_facet, normal)},
                                     {"first_loop", 0, nullptr, OFF(fct_facet, first_loop)}});

    ugc_dd_entry* tri = rec("new_faceted_qlt_array");
    expect_fields(tri, {{"id", k_int, "0", OFF(new_faceted_qlt, id)},
                        {"type", k_int, "0", OFF(new_faceted_qlt, type)},
                        {"attr", k_int, "0", OFF(new_faceted_qlt, attr)},
                        {"vtx_har", 0x10400, "NULL", OFF(new_faceted_qlt, vtx_har)},
                        {"vtx_data_har", 0x10400, "NULL", OFF(new_faceted_qlt, vtx_data_har)},
                        {"facet_har", 0x10400, "NULL", OFF(new_faceted_qlt, facet_har)},
                        {"next_fct_rep", k_int, "0", OFF(new_faceted_qlt, next_fct_rep)},
                        {"feat_id", k_int, "-1", OFF(new_faceted_qlt, feat_id)}});
    expect_fields(&tri->members[3], {{"xyz", k_dfix, "0.0", OFF(tri_fct_vertex, xyz)},
                                     {"facet_ptr", k_int, "0", OFF(tri_fct_vertex, facet_ptr)}});
    expect_fields(&tri->members[4],
                  {{"vtx_normal", k_dfix, "0.0", OFF(tri_fct_vtx_data, vtx_normal)},
                   {"texture_uv", k_dfix, "0.0", OFF(tri_fct_vtx_data, texture_uv)}});
    const ugc_dd_entry& facet = tri->members[5];
    EXPECT_EQ(facet.elem_size, SIZE(tri_fct_facet));
    const char* facet_words[] = {"vtx_ptr[0]",      "vtx_ptr[1]",      "vtx_ptr[2]",
                                 "vtx_data_ptr[0]", "vtx_data_ptr[1]", "vtx_data_ptr[2]",
                                 "nbr_ptr[0]",      "nbr_ptr[1]",      "nbr_ptr[2]"};
    const int32_t facet_offsets[] = {OFF(tri_fct_facet, vtx_ptr), OFF(tri_fct_facet, vtx_data_ptr),
                                     OFF(tri_fct_facet, nbr_ptr)};
    ASSERT_EQ(facet.member_count, 10);
    for (int i = 0; i < 9; ++i) {
        EXPECT_STREQ(facet.members[i].name, facet_words[i]);
        EXPECT_EQ(facet.members[i].kind, k_int);
        EXPECT_EQ(facet.members[i].mem_offset, facet_offsets[i / 3] + (i % 3) * SIZE(void*));
    }
    EXPECT_STREQ(facet.members[9].name, "normal");
    EXPECT_EQ(facet.members[9].mem_offset, OFF(tri_fct_facet, normal));
}

// ---- Surface primitives ---------------------------------------------------------------------

TEST_F(GeomSchema, PrimitiveChosenByTypeCodeAtTheSizeOfItsRecord) {
    ugc_dd_entry* choice = rec("srf_prim_ptr");
    EXPECT_EQ(choice->kind, 0x2400);
    EXPECT_EQ(choice->member_count, 15);
    const struct {
        int32_t code;
        const char* name;
        size_t size;
    } cases[] = {{PLANE, "(plane)", sizeof(prim_plane)},
                 {CYLINDER, "(cylinder)", sizeof(prim_cylinder)},
                 {CONE, "(cone)", sizeof(prim_cone)},
                 {TORUS, "(torus)", sizeof(prim_torus)},
                 {COONS, "(coons)", sizeof(prim_coons)},
                 {SPLSRF, "(splsrf)", sizeof(prim_splsrf)},
                 {FILLET_SRF, "(fillet_srf)", sizeof(prim_fillet_srf)},
                 {RULED_SRF, "(ruled_srf)", sizeof(prim_ruled_srf)},
                 {SRF_REV, "(srf_rev)", sizeof(prim_srf_rev)},
                 {TAB_CYL, "(tab_cyl)", sizeof(prim_tab_cyl)},
                 {B_SPLSRF, "(b_splsrf)", sizeof(prim_b_splsrf)},
                 {FRGNSRF, "(frgn_srf)", sizeof(prim_frgn_srf)},
                 {OFFSET_CONE, "(offset_cone)", sizeof(prim_offset_cone)},
                 {CYL_SPLSRF, "(cyl_splsrf)", sizeof(prim_cyl_splsrf)},
                 {SPLSRF2DER, "(splsrf2der)", sizeof(prim_splsrf2der)}};
    geom_record surface = {};
    for (const auto& c : cases) {
        surface.geom_type = c.code;
        ugc_dd_entry* alt = srf_prim_select(choice, &surface);
        ASSERT_NE(alt, nullptr) << c.code;
        EXPECT_STREQ(alt->name, c.name);
        EXPECT_EQ(alt, rec(c.name));
        EXPECT_EQ(alt->kind, UGC_K_PTR) << c.name;
        EXPECT_EQ(alt->elem_size, static_cast<int32_t>(c.size)) << c.name;
        EXPECT_EQ(static_cast<size_t>(alt->elem_size), srf_prim_size(c.code)) << c.name;
        expect_places_within(*alt);
    }
    // 35, the second B-spline code and every code outside the surface types choose nothing.
    for (int32_t code : {35, static_cast<int32_t>(HUGE_B_SPLSRF), 33, 51, 0, -1, 1000}) {
        surface.geom_type = code;
        EXPECT_EQ(srf_prim_select(choice, &surface), nullptr) << code;
    }
    surface.geom_type = PLANE;
    EXPECT_EQ(srf_prim_select(choice, nullptr), nullptr);
    EXPECT_EQ(srf_prim_select(nullptr, &surface), rec("(plane)"));
    // The choice lists only what it has: a shorter list chooses nothing past its end.
    ugc_dd_entry shorter = *choice;
    shorter.member_count = 4;
    surface.geom_type = COONS;
    EXPECT_EQ(srf_prim_select(&shorter, &surface), nullptr);
}

TEST_F(GeomSchema, PrimitiveFieldsInStoredOrder) {
    const struct {
        const char* record;
        std::vector<const char*> fields;
    } cases[] = {{"(plane)", {"local_sys"}},
                 {"(cylinder)", {"local_sys", "radius"}},
                 {"(cone)", {"local_sys", "half_angle"}},
                 {"(torus)", {"local_sys", "radius1", "radius2"}},
                 {"(coons)",
                  {"p_le_ent", "p_ri_ent", "p_up_ent", "p_dn_ent", "p_le_spline", "p_ri_spline",
                   "p_up_spline", "p_dn_spline", "point_matrix", "uvder_matrix", "shrsrf_data"}},
                 {"(splsrf)",
                  {"tan_cond", "i_points", "u_tangts", "end_u_tangts", "v_tangts", "end_v_tangts",
                   "uv_deriv", "end_uv_deriv", "u_params", "v_params", "shrsrf_data"}},
                 {"(fillet_srf)",
                  {"pnt_spline", "ctr_spline", "tan_spline", "par_v_0", "par_v_1", "offset_type",
                   "shrsrf_data"}},
                 {"(ruled_srf)", {"local_sys", "height", "curve_1", "curve_2", "shrsrf_data"}},
                 {"(srf_rev)", {"local_sys", "curve", "shrsrf_data"}},
                 {"(tab_cyl)", {"local_sys", "curve", "shrsrf_data"}},
                 {"(b_splsrf)",
                  {"tan_cond", "degree", "u_params", "v_params", "weights", "c_pnts",
                   "max_deg_fast_eval", "shrsrf_data"}},
                 {"(frgn_srf)", {"local_sys", "frgn_id", "eval_fcn"}},
                 {"(offset_cone)", {"local_sys", "half_angle", "pole_v"}},
                 {"(cyl_splsrf)", {"local_sys", "splsrf", "shrsrf_data"}},
                 {"(splsrf2der)",
                  {"tan_cond",      "i_points",    "u_tangts",      "end_u_tangts", "v_tangts",
                   "end_v_tangts",  "uv_deriv",    "end_uv_deriv",  "u_params",     "v_params",
                   "crvt_cond",     "u_der2[0]",   "u_der2[1]",     "v_der2[0]",    "v_der2[1]",
                   "uuv[0]",        "uuv[1]",      "vvu[0]",        "vvu[1]",       "der4",
                   "start_uuv_der", "end_uuv_der", "start_vvu_der", "end_vvu_der",  "corner_der4",
                   "shrsrf_data"}}};
    for (const auto& c : cases) {
        ugc_dd_entry* r = rec(c.record);
        ASSERT_EQ(r->member_count, static_cast<int32_t>(c.fields.size())) << c.record;
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_STREQ(r->members[i].name, c.fields[i]) << c.record << "[" << i << "]";
    }
    // Places, kinds and defaults of a few primitives, field by field.
    expect_fields(rec("(torus)"), {{"local_sys", k_dfix, "0.0", OFF(prim_torus, local_sys)},
                                   {"radius1", k_dbl, "0.0", OFF(prim_torus, radius1)},
                                   {"radius2", k_dbl, "0.0", OFF(prim_torus, radius2)}});
    EXPECT_EQ(rec("(torus)")->members[0].dim1, 4);
    EXPECT_EQ(rec("(torus)")->members[0].dim2, 3);
    expect_fields(rec("(offset_cone)"),
                  {{"local_sys", k_dfix, "0.0", OFF(prim_offset_cone, local_sys)},
                   {"half_angle", k_dbl, "0.0", OFF(prim_offset_cone, half_angle)},
                   {"pole_v", k_dbl, "0.0", OFF(prim_offset_cone, pole_v)}});
    ugc_dd_entry* fillet = rec("(fillet_srf)");
    EXPECT_STREQ(fillet->members[3].default_text, "0.0");
    EXPECT_STREQ(fillet->members[4].default_text, "-1.0");
    EXPECT_EQ(fillet->members[4].mem_offset, OFF(prim_fillet_srf, par_v_1));
    EXPECT_EQ(fillet->members[5].kind, k_int);
    ugc_dd_entry* frgn = rec("(frgn_srf)");
    EXPECT_EQ(frgn->members[1].kind, 0); // declared only
    EXPECT_EQ(frgn->members[2].kind, UGC_K_NOT_WRITTEN);
    EXPECT_EQ(frgn->members[2].mem_offset, OFF(prim_frgn_srf, eval_fcn));
    ugc_dd_entry* coons = rec("(coons)");
    EXPECT_EQ(coons->members[8].kind, k_dfix);
    EXPECT_EQ(coons->members[8].dim3, 3);
    EXPECT_EQ(coons->members[9].mem_offset, OFF(prim_coons, uvder_matrix));
    // The share slot: absent, its count absent, its original -1.
    const ugc_dd_entry* shr = rec("shrsrf_data");
    EXPECT_EQ(shr->kind, UGC_K_ABSENT);
    EXPECT_EQ(shr->elem_size, SIZE(shrsrf_rec));
    expect_fields(shr, {{"ref_cnt", 0x40001, "0", OFF(shrsrf_rec, ref_cnt)},
                        {"other_id", k_int, "-1", OFF(shrsrf_rec, other_id)}});
    EXPECT_EQ(ugc_find_dd_entry(rec("(b_splsrf)"), "shrsrf_data")->mem_offset,
              OFF(prim_b_splsrf, shrsrf_data));
    // The cylindrical spline embeds a whole spline record with its adjust.
    ugc_dd_entry* inner = ugc_find_dd_entry(rec("(cyl_splsrf)"), "splsrf");
    EXPECT_EQ(inner->kind, 0);
    EXPECT_EQ(inner->members, rec("(splsrf)")->members);
    EXPECT_EQ(inner->elem_size, SIZE(prim_splsrf));
    EXPECT_EQ(inner->adjust, &splsrf_adjust);
    EXPECT_EQ(inner->mem_offset, OFF(prim_cyl_splsrf, splsrf));
}

// Memory and file disagree on two orders: the B-spline surface holds max_deg_fast_eval third
// but stores it after its arrays; the Coons patch holds its v = 0 boundary before the v = 1 one
// but stores v = 1 first.
TEST_F(GeomSchema, BSplineAndCoonsStoredOrderDiffersFromMemoryOrder) {
    ugc_dd_entry* bs = rec("(b_splsrf)");
    EXPECT_EQ(OFF(prim_b_splsrf, max_deg_fast_eval), 2 * SIZE(int32_t));
    const ugc_dd_entry* fast = ugc_find_dd_entry(bs, "max_deg_fast_eval");
    ASSERT_EQ(fast, &bs->members[6]);
    EXPECT_EQ(fast->mem_offset, OFF(prim_b_splsrf, max_deg_fast_eval));
    EXPECT_STREQ(fast->default_text, "-1");
    EXPECT_EQ(bs->members[1].mem_offset, OFF(prim_b_splsrf, degree));
    EXPECT_LT(fast->mem_offset, bs->members[1].mem_offset);
    for (int i = 1; i < 6; ++i)
        EXPECT_GT(bs->members[i].mem_offset, fast->mem_offset) << bs->members[i].name;

    ugc_dd_entry* coons = rec("(coons)");
    const ugc_dd_entry* up = &coons->members[2];
    const ugc_dd_entry* dn = &coons->members[3];
    EXPECT_STREQ(up->name, "p_up_ent");
    EXPECT_STREQ(dn->name, "p_dn_ent");
    EXPECT_EQ(up->mem_offset, OFF(prim_coons, p_up_ent));
    EXPECT_EQ(dn->mem_offset, OFF(prim_coons, p_dn_ent));
    EXPECT_EQ(dn->mem_offset, 2 * SIZE(void*));
    EXPECT_EQ(up->mem_offset, 3 * SIZE(void*));
    // The old names of the four slots lie on the same places.
    for (const char* side : {"le", "ri", "up", "dn"}) {
        const std::string ent = std::string("p_") + side + "_ent";
        const std::string spline = std::string("p_") + side + "_spline";
        EXPECT_EQ(ugc_find_dd_entry(coons, ent.c_str())->mem_offset,
                  ugc_find_dd_entry(coons, spline.c_str())->mem_offset)
            << side;
    }
}

// ---- Adjusts --------------------------------------------------------------------------------

TEST_F(GeomSchema, SplinesStoreTheBoundaryFormOfTheirDerivatives) {
    splsrf_read_scratch* s = geom_dd_spline_scratch();
    for (const char* name : {"(splsrf)", "(splsrf2der)"}) {
        ugc_dd_entry* r = rec(name);
        file_holder f(UGC_FILE_OUTPUT, 1500);
        r->adjust(r, f.file);
        for (const char* full : {"u_tangts", "v_tangts", "uv_deriv"})
            EXPECT_EQ(ugc_find_dd_entry(r, full)->kind, 0x40012) << name << "." << full;
        EXPECT_EQ(ugc_find_dd_entry(r, "i_points")->kind, k_dxar);
        EXPECT_EQ(ugc_find_dd_entry(r, "i_points")->dim1, 4);
        EXPECT_EQ(ugc_find_dd_entry(r, "i_points")->dim2, 3);
        EXPECT_EQ(ugc_find_dd_entry(r, "end_u_tangts")->kind, k_ext | k_dxar);
        EXPECT_EQ(ugc_find_dd_entry(r, "end_u_tangts")->ext_addr, &s->end_u_tangts);
        EXPECT_EQ(ugc_find_dd_entry(r, "end_v_tangts")->ext_addr, &s->end_v_tangts);
        EXPECT_EQ(ugc_find_dd_entry(r, "end_uv_deriv")->kind, k_ext | k_dfix);
        EXPECT_EQ(ugc_find_dd_entry(r, "end_uv_deriv")->ext_addr, s->end_uv_deriv);
        EXPECT_EQ(ugc_find_dd_entry(r, "shrsrf_data")->kind & UGC_K_ABSENT, UGC_K_ABSENT);
    }
    ugc_dd_entry* r = rec("(splsrf2der)");
    for (const char* full : {"uuv[0]", "uuv[1]", "vvu[0]", "vvu[1]", "der4"})
        EXPECT_EQ(ugc_find_dd_entry(r, full)->kind & UGC_K_ABSENT, UGC_K_ABSENT) << full;
    EXPECT_EQ(ugc_find_dd_entry(r, "der4")->kind, 0x40420);
    EXPECT_EQ(ugc_find_dd_entry(r, "der4")->member_count, 0);
    for (const char* kept : {"u_der2[0]", "u_der2[1]", "v_der2[0]", "v_der2[1]", "crvt_cond"})
        EXPECT_EQ(ugc_find_dd_entry(r, kept)->kind & UGC_K_ABSENT, 0) << kept;
    const struct {
        const char* name;
        void* place;
    } boundary[] = {{"start_uuv_der", s->start_uuv_der},
                    {"end_uuv_der", s->end_uuv_der},
                    {"start_vvu_der", s->start_vvu_der},
                    {"end_vvu_der", s->end_vvu_der},
                    {"corner_der4", s->corner_der4}};
    for (const auto& b : boundary) {
        const ugc_dd_entry* e = ugc_find_dd_entry(r, b.name);
        EXPECT_EQ(e->kind, k_ext | k_dfix) << b.name;
        EXPECT_EQ(e->ext_addr, b.place) << b.name;
    }
    // A boundary field left absent by a before-write is present again after the next adjust.
    ugc_find_dd_entry(r, "end_uv_deriv")->kind |= UGC_K_ABSENT;
    r->adjust(r, nullptr);
    EXPECT_EQ(ugc_find_dd_entry(r, "end_uv_deriv")->kind & UGC_K_ABSENT, 0);
    // The spline inside a cylindrical spline follows the same form.
    ugc_dd_entry* cyl = rec("(cyl_splsrf)");
    ugc_find_dd_entry(rec("(splsrf)"), "u_tangts")->kind &= ~UGC_K_ABSENT;
    cyl->adjust(cyl, nullptr);
    EXPECT_EQ(ugc_find_dd_entry(ugc_find_dd_entry(cyl, "splsrf"), "u_tangts")->kind & UGC_K_ABSENT,
              UGC_K_ABSENT);
}

TEST_F(GeomSchema, FastEvaluationDegreeAbsentOnlyForOldFilesOfThisProduct) {
    ugc_dd_entry* bs = rec("(b_splsrf)");
    const struct {
        int32_t retr_version;
        int32_t product;
        bool absent;
    } cases[] = {
        {1161, 0, true}, {500, 0, true}, {1162, 0, false}, {1161, 9, false}, {2000, 9, false}};
    for (const auto& c : cases) {
        file_holder f(UGC_FILE_INPUT, c.retr_version, c.product);
        bs->adjust(bs, f.file);
        EXPECT_EQ((ugc_find_dd_entry(bs, "max_deg_fast_eval")->kind & UGC_K_ABSENT) != 0, c.absent)
            << c.retr_version << " " << c.product;
    }
    bs->adjust(bs, nullptr);
    EXPECT_EQ(ugc_find_dd_entry(bs, "max_deg_fast_eval")->kind, k_int);
}

TEST_F(GeomSchema, CurvesOfThePrimitivesTakeTheEntityRecordsByVersion) {
    // Stand-ins of the section entities' records: the single-entity pointer and the spline.
    static ugc_dd_entry entity_ptr = {.name = "entity_ptr", .kind = 0x2400, .default_text = "NULL"};
    static ugc_dd_entry spline_fields[] = {{.name = "t"}};
    static ugc_dd_entry spline = {
        .name = "(spline)", .elem_size = 64, .members = spline_fields, .member_count = 1};
    part_dd_set_entity_records(nullptr, &entity_ptr);
    geom_dd_set_curve_records(&spline, nullptr);

    ugc_dd_entry* coons = rec("(coons)");
    const struct {
        int32_t mode;
        int32_t retr_version;
        int32_t spline_kind;
    } cases[] = {{UGC_FILE_INPUT, 306, UGC_K_PTR},
                 {UGC_FILE_INPUT, 307, UGC_K_PTR | UGC_K_NOT_WRITTEN},
                 {UGC_FILE_OUTPUT, 306, UGC_K_PTR | UGC_K_NOT_WRITTEN},
                 {UGC_FILE_OUTPUT, 2000, UGC_K_PTR | UGC_K_NOT_WRITTEN}};
    for (const auto& c : cases) {
        file_holder f(c.mode, c.retr_version);
        coons->adjust(coons, f.file);
        for (const char* side : {"le", "ri", "up", "dn"}) {
            const std::string ent = std::string("p_") + side + "_ent";
            const std::string spl = std::string("p_") + side + "_spline";
            const ugc_dd_entry* e = ugc_find_dd_entry(coons, ent.c_str());
            const ugc_dd_entry* s = ugc_find_dd_entry(coons, spl.c_str());
            EXPECT_EQ(e->kind, 0x2400) << ent;
            EXPECT_STREQ(e->name, ent.c_str());
            EXPECT_EQ(s->kind, c.spline_kind) << spl << " " << c.retr_version;
            EXPECT_EQ(s->members, spline_fields);
            EXPECT_EQ(s->elem_size, 64);
            EXPECT_EQ(s->mem_offset, e->mem_offset) << side;
        }
    }
    const struct {
        const char* record;
        std::vector<const char*> curves;
    } entity_fields[] = {{"(fillet_srf)", {"pnt_spline", "ctr_spline", "tan_spline"}},
                         {"(ruled_srf)", {"curve_1", "curve_2"}},
                         {"(srf_rev)", {"curve"}},
                         {"(tab_cyl)", {"curve"}}};
    for (const auto& r : entity_fields) {
        ugc_dd_entry* record = rec(r.record);
        file_holder f(UGC_FILE_INPUT, 1400);
        record->adjust(record, f.file);
        for (const char* name : r.curves) {
            EXPECT_EQ(ugc_find_dd_entry(record, name)->kind, 0x2400) << r.record << "." << name;
            EXPECT_STREQ(ugc_find_dd_entry(record, name)->name, name);
        }
    }
    // Profiles of files before 307 have no record here: the field stores nothing, keeping its
    // place.
    ugc_dd_entry* rev = rec("(srf_rev)");
    {
        file_holder f(UGC_FILE_INPUT, 306);
        rev->adjust(rev, f.file);
    }
    const ugc_dd_entry* curve = ugc_find_dd_entry(rev, "curve");
    EXPECT_EQ(ugc_need_to_replace_entry(curve), 1);
    EXPECT_EQ(curve->mem_offset, OFF(prim_srf_rev, curve));
    rev->adjust(rev, nullptr);
    EXPECT_EQ(ugc_find_dd_entry(rev, "curve")->kind, 0x2400);
}

TEST_F(GeomSchema, RecordAdjustsGiveTheListsBelowTheRecords) {
    ugc_dd_entry* srf = rec("srf_array");
    srf->adjust(srf, nullptr);
    const ugc_dd_entry* cntr = ugc_find_dd_entry(srf, "frst_cntr_ptr");
    EXPECT_EQ(cntr->kind, 0x2008400);
    EXPECT_EQ(cntr->members, rec("cntr_ptr")->members);
    EXPECT_EQ(cntr->mem_offset, OFF(geom_record, frst_cntr_ptr));
    EXPECT_EQ(cntr->adjust, &cntr_adjust);
    const ugc_dd_entry* topol = ugc_find_dd_entry(srf, "topol_ref_data");
    EXPECT_EQ(topol->kind, UGC_K_PTR);
    EXPECT_EQ(topol->members, rec("topol_ref_data")->members);
    EXPECT_EQ(topol->mem_offset, OFF(geom_record, topol_ref_data));

    for (const char* name : {"crv_array", "qlt_array"}) {
        ugc_dd_entry* r = rec(name);
        r->adjust(r, nullptr);
        EXPECT_EQ(ugc_find_dd_entry(r, "topol_ref_data")->members, rec("topol_ref_data")->members)
            << name;
    }
    EXPECT_EQ(ugc_find_dd_entry(rec("crv_array"), "topol_ref_data")->mem_offset,
              OFF(edge_record, topol_ref_data));
    EXPECT_EQ(ugc_find_dd_entry(rec("qlt_array"), "topol_ref_data")->mem_offset,
              OFF(quilt_record, topol_ref_data));

    ugc_dd_entry* list = rec("cntr_ptr");
    list->adjust(list, nullptr);
    const ugc_dd_entry* next = ugc_find_dd_entry(list, "next_cntr_ptr");
    EXPECT_EQ(next->kind, 0x2008400);
    EXPECT_EQ(next->members, list->members);
    EXPECT_EQ(next->mem_offset, OFF(contour_record, next_cntr_ptr));

    ugc_dd_entry* lo = rec("lo_array");
    lo->adjust(lo, nullptr);
    const ugc_dd_entry* data = ugc_find_dd_entry(lo, "object_data");
    EXPECT_EQ(data->kind, UGC_K_XAR);
    EXPECT_EQ(data->dim1, 5);
    EXPECT_EQ(data->elem_size, SIZE(lo_element));
    EXPECT_EQ(data->mem_offset, OFF(logical_object, object_data));
    ASSERT_EQ(data->member_count, 2);
    EXPECT_STREQ(data->members[0].name, "elt_type");
    EXPECT_EQ(data->members[1].kind, UGC_K_CHOICE);
    EXPECT_EQ(data->members[1].mem_offset, OFF(lo_element, gen_ent));

    ugc_dd_entry* facets = &rec("faceted_qlt_array")->members[5];
    facets->adjust(facets, nullptr);
    const ugc_dd_entry* loops = ugc_find_dd_entry(facets, "first_loop");
    EXPECT_EQ(loops->kind, 0x2008400);
    EXPECT_EQ(loops->mem_offset, OFF(fct_facet, first_loop));
    expect_fields(loops, {{"trv_n_cnt", k_int, "0", OFF(fct_loop, trv_n_cnt)},
                          {"first_edge", k_int, "0", OFF(fct_loop, first_edge)},
                          {"next_loop", 0x2008400, "NULL", OFF(fct_loop, next_loop)}});
    fct_loop loop = {};
    EXPECT_NE(loops->select(const_cast<ugc_dd_entry*>(loops), &loop), nullptr);

    // A null record changes nothing and does not fail.
    for (ugc_adjust_fn fn :
         {&srf_adjust, &topol_ref_adjust, &cntr_adjust, &lo_adjust, &facet_adjust, &coons_adjust,
          &splsrf_adjust, &fillet_srf_adjust, &ruled_srf_adjust, &profile_srf_adjust,
          &b_splsrf_adjust, &cyl_splsrf_adjust, &splsrf2der_adjust})
        EXPECT_EQ(fn(nullptr, nullptr), nullptr);
}

TEST_F(GeomSchema, ElementAlternativeChosenByElementType) {
    const ugc_dd_entry* gen = &rec("object_data")->members[1];
    const struct {
        int32_t type;
        const char* name;
        std::vector<const char*> ids;
    } cases[] = {{1, "(edge)", {"edge_id"}}, {2, "(vert)", {"edge_id", "end_idx"}},
                 {3, "(crv)", {"ent_id"}},   {4, "(geom)", {"geom_id"}},
                 {5, "(pnt)", {"pnt_id"}},   {6, "(pln)", {"pln_id"}},
                 {7, "(axis)", {"axis_id"}}, {8, "(csys)", {"csys_id"}}};
    lo_element element = {};
    for (const auto& c : cases) {
        element.elt_type = c.type;
        ugc_dd_entry* alt = gen_ent_select(const_cast<ugc_dd_entry*>(gen), &element);
        ASSERT_NE(alt, nullptr) << c.type;
        EXPECT_STREQ(alt->name, c.name);
        ASSERT_EQ(alt->member_count, static_cast<int32_t>(c.ids.size()));
        for (size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_STREQ(alt->members[i].name, c.ids[i]);
            EXPECT_STREQ(alt->members[i].default_text, "-1");
            EXPECT_EQ(alt->members[i].mem_offset, static_cast<int32_t>(i * sizeof(int32_t)));
        }
    }
    // The vertex's second id lies in the element where end_idx is.
    EXPECT_EQ(OFF(lo_element, gen_ent) + 4,
              static_cast<int32_t>(reinterpret_cast<char*>(&element.gen_ent.vert.end_idx) -
                                   reinterpret_cast<char*>(&element)));
    for (int32_t type : {0, 9, -1, 100}) {
        element.elt_type = type;
        EXPECT_EQ(gen_ent_select(const_cast<ugc_dd_entry*>(gen), &element), nullptr) << type;
    }
    EXPECT_EQ(gen_ent_select(const_cast<ugc_dd_entry*>(gen), nullptr), nullptr);
}

// ---- Uv curves ------------------------------------------------------------------------------

// A stand-in of the uv-curve record: its reference-surface id and local geometry.
ugc_dd_entry g_uv_fields[] = {{.name = "ref_geom", .kind = UGC_K_INT32, .default_text = "-1"},
                              {.name = "loc_geom", .mem_offset = OFF(sec_uv_curve, loc_geom)}};
ugc_dd_entry g_uv_record = {.name = "(uv_curve)",
                            .elem_size = SIZE(sec_uv_curve),
                            .members = g_uv_fields,
                            .member_count = 2};

class UvCurves : public GeomSchema {
protected:
    void SetUp() override {
        geom_dd_set_curve_records(nullptr, &g_uv_record);
        setup_geom_schema();
    }
    void TearDown() override {
        uv_curve_pending_release();
        *geom_dd_loc_geom_slot() = nullptr;
    }
    static const ugc_dd_entry* loc() { return &g_uv_fields[1]; }
};

TEST_F(UvCurves, LocalGeometryIsOneSurfaceRecordKeptOutsideTheCurve) {
    EXPECT_EQ(loc()->kind, 0x1400);
    EXPECT_EQ(loc()->dim1, 1);
    EXPECT_EQ(loc()->elem_size, SIZE(geom_record));
    EXPECT_EQ(loc()->members, rec("srf_array")->members);
    EXPECT_EQ(loc()->adjust, &srf_adjust);
    EXPECT_EQ(loc()->ext_addr, geom_dd_loc_geom_slot());
    EXPECT_EQ(loc()->mem_offset, OFF(sec_uv_curve, loc_geom));
}

TEST_F(UvCurves, ASurfaceWithoutIdIsWrittenInFullAndPutBack) {
    geom_record surface = {};
    sec_uv_curve uv = {};
    uv.ref_geom = -1;
    uv.loc_geom = &surface;
    auto* curve = reinterpret_cast<sec_entity*>(&uv);
    EXPECT_EQ(pre_write_uv_curve_ent(curve, &g_uv_record, nullptr), 0);
    EXPECT_EQ(*geom_dd_loc_geom_slot(), &surface);
    EXPECT_EQ(loc()->kind & UGC_K_ABSENT, 0);
    EXPECT_EQ(post_write_uv_curve_ent(curve, &g_uv_record, nullptr), 0);
    EXPECT_EQ(uv.loc_geom, &surface);
    EXPECT_EQ(*geom_dd_loc_geom_slot(), nullptr);
    EXPECT_EQ(loc()->kind & UGC_K_ABSENT, 0);
}

TEST_F(UvCurves, ASurfaceWithAnIdIsNotWrittenAndTheFieldComesBack) {
    geom_record surface = {};
    sec_uv_curve uv = {};
    uv.ref_geom = 12;
    uv.loc_geom = &surface;
    auto* curve = reinterpret_cast<sec_entity*>(&uv);
    pre_write_uv_curve_ent(curve, nullptr, nullptr); // the record given at set-up serves
    EXPECT_EQ(*geom_dd_loc_geom_slot(), nullptr);
    EXPECT_EQ(loc()->kind & UGC_K_ABSENT, UGC_K_ABSENT);
    post_write_uv_curve_ent(curve, &g_uv_record, nullptr);
    EXPECT_EQ(loc()->kind & UGC_K_ABSENT, 0);
    EXPECT_EQ(uv.loc_geom, &surface);
    // The next curve without an id is written in full again.
    uv.ref_geom = -1;
    pre_write_uv_curve_ent(curve, &g_uv_record, nullptr);
    EXPECT_EQ(loc()->kind & UGC_K_ABSENT, 0);
    EXPECT_EQ(*geom_dd_loc_geom_slot(), &surface);
}

TEST_F(UvCurves, ReadCurvesTakeTheSurfaceReadOrWaitForTheEndOfTheRead) {
    geom_record read = {};
    sec_uv_curve with = {}, without1 = {}, without2 = {};
    with.ref_geom = -3;
    *geom_dd_loc_geom_slot() = &read;
    EXPECT_EQ(loc_geom_after_read(&read, nullptr, nullptr), 0);
    EXPECT_EQ(*geom_dd_loc_geom_slot(), nullptr);
    EXPECT_EQ(postread_uv_curve_ent(reinterpret_cast<sec_entity*>(&with)), 0);
    EXPECT_EQ(with.loc_geom, &read);
    EXPECT_EQ(uv_curve_pending_count(), 0);

    // A list of curves ends its reads from the last curve back: the surface of the curve read
    // second comes after the first's and is taken first.
    geom_record first_srf = {}, second_srf = {};
    sec_uv_curve first = {}, second = {};
    first.ref_geom = second.ref_geom = -1;
    loc_geom_after_read(&first_srf, nullptr, nullptr);
    loc_geom_after_read(&second_srf, nullptr, nullptr);
    postread_uv_curve_ent(reinterpret_cast<sec_entity*>(&second));
    postread_uv_curve_ent(reinterpret_cast<sec_entity*>(&first));
    EXPECT_EQ(second.loc_geom, &second_srf);
    EXPECT_EQ(first.loc_geom, &first_srf);
    EXPECT_EQ(uv_curve_pending_count(), 0);

    postread_uv_curve_ent(reinterpret_cast<sec_entity*>(&without1));
    postread_uv_curve_ent(reinterpret_cast<sec_entity*>(&without2));
    EXPECT_EQ(without1.loc_geom, nullptr);
    ASSERT_EQ(uv_curve_pending_count(), 2);
    EXPECT_EQ(uv_curve_pending_at(0), reinterpret_cast<sec_entity*>(&without1));
    EXPECT_EQ(uv_curve_pending_at(1), reinterpret_cast<sec_entity*>(&without2));
    EXPECT_EQ(uv_curve_pending_at(2), nullptr);
    EXPECT_EQ(uv_curve_pending_at(-1), nullptr);
    uv_curve_pending_release();
    EXPECT_EQ(uv_curve_pending_count(), 0);
    EXPECT_EQ(uv_curve_pending_at(0), nullptr);

    // A null curve changes nothing.
    *geom_dd_loc_geom_slot() = &read;
    EXPECT_EQ(postread_uv_curve_ent(nullptr), 0);
    EXPECT_EQ(pre_write_uv_curve_ent(nullptr, &g_uv_record, nullptr), 0);
    EXPECT_EQ(post_write_uv_curve_ent(nullptr, &g_uv_record, nullptr), 0);
    EXPECT_EQ(*geom_dd_loc_geom_slot(), &read);
    EXPECT_EQ(uv_curve_pending_count(), 0);
}

} // namespace
