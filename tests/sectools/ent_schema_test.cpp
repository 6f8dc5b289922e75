// The model-file schema of section entities: record entries against the records they describe,
// the entity list, per-file adjusts, read conversions and the one-time set-up.
#include <qb/registry.h>
#include <qb/ugc_dd.h>
#include <qb/ugc_file.h>
#include <qb/xar.h>
#include <sectools/ent_schema.h>
#include <sectools/sec_entity.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr int32_t k_current_version = 2000;
constexpr int32_t k_this_product = 32;

int g_layer_calls = 0;
int host_post_curve_layers(void*, ugc_dd_entry*, ugc_file*) {
    ++g_layer_calls;
    return 0;
}
int product_id() {
    return k_this_product;
}
ugc_dd_entry g_host_dimen_fields[] = {{.name = "dim_values", .kind = UGC_K_XAR | UGC_K_DOUBLE}};
ugc_dd_entry g_host_dimen = {
    .name = "(dimen)", .kind = UGC_K_PTR, .members = g_host_dimen_fields, .member_count = 1};
int32_t g_dimen_size_asked = -1;
ugc_dd_entry* host_ddf_dimen(int32_t size) {
    g_dimen_size_asked = size;
    return &g_host_dimen;
}

// Every test runs after the host bound its names and the tables were set up once.
class EntSchema : public testing::Test {
protected:
    static void SetUpTestSuite() {
        tal_bind("post_curve_layers", reinterpret_cast<tal_func>(&host_post_curve_layers));
        tal_bind("get_quarnel_product_id", reinterpret_cast<tal_func>(&product_id));
        tal_bind("ddf_dimen", reinterpret_cast<tal_func>(&host_ddf_dimen));
        setup_entity_dictionary();
    }
    void TearDown() override { ugc_file_dispose(&file); }

    ugc_file* open(int32_t version, int32_t retr = -1, int32_t product = k_this_product) {
        ugc_file_dispose(&file);
        file = ugc_file_create(UGC_FILE_INPUT, version, retr, product);
        return file;
    }
    static ugc_dd_entry* record(const char* name) {
        ugc_dd_entry* r = sec_dd_find_record(name);
        EXPECT_NE(r, nullptr) << name;
        return r;
    }
    static ugc_dd_entry* field(const char* rec, const char* name) {
        ugc_dd_entry* f = ugc_find_dd_entry(record(rec), name);
        EXPECT_NE(f, nullptr) << rec << "." << name;
        return f;
    }
    static ugc_dd_entry* adjust(const char* rec, ugc_file* f) {
        ugc_dd_entry* r = record(rec);
        return r->adjust(r, f);
    }

    ugc_file* file = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Records against their memory layout

struct RecordCase {
    const char* name;
    size_t size;
};
const RecordCase k_records[] = {
    {"(line)", sizeof(sec_line)},
    {"(arc)", sizeof(sec_arc)},
    {"(arc_z)", sizeof(sec_arc_z)},
    {"(point)", sizeof(sec_point)},
    {"(circle)", sizeof(sec_circle)},
    {"(text)", sizeof(sec_text)},
    {"(text_)", sizeof(sec_text)},
    {"(axis_datum)", sizeof(sec_axis_datum)},
    {"(spline)", sizeof(sec_spline)},
    {"(coord_sys)", sizeof(sec_coord_sys)},
    {"(line3d)", sizeof(sec_line3d)},
    {"(conic)", sizeof(sec_conic)},
    {"(b_spline)", sizeof(sec_b_spline)},
    {"(compcrv)", sizeof(sec_compcrv)},
    {"(arrow)", sizeof(sec_arrow)},
    {"(polygon)", sizeof(sec_polygon)},
    {"(sketched_text)", sizeof(sec_sketched_text)},
    {"(ImageEnt)", sizeof(sec_image)},
    {"(placeholder)", sizeof(sec_placeholder)},
    {"(cosmetic)", sizeof(sec_cosmetic)},
    {"(trf_arc)", sizeof(sec_trf_arc)},
    {"(dummy_ent)", sizeof(sec_dummy_ent)},
    {"(vertex_ent)", sizeof(sec_vertex_ent)},
    {"(cyl_spline)", sizeof(sec_cyl_spline)},
    {"(crv_set_ent)", sizeof(sec_crv_set_ent)},
    {"(uv_curve)", sizeof(sec_uv_curve)},
    {"(spline2ndDer)", sizeof(sec_spline2nd)},
    {"(crv_fr_eqn)", sizeof(sec_crv_fr_eqn)},
    {"(ole)", sizeof(sec_ole_ent)},
    {"(sket_train)", sizeof(sec_train)},
    {"(rg_entity)", sizeof(sec_rg_entity)},
};

TEST_F(EntSchema, EveryEntityRecordIsFoundWithTheSizeOfItsRecord) {
    for (const RecordCase& c : k_records) {
        const ugc_dd_entry* r = sec_dd_find_record(c.name);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->elem_size, static_cast<int32_t>(c.size)) << c.name;
        EXPECT_GT(r->member_count, 0) << c.name;
    }
    int32_t count = 0;
    const ugc_dd_entry* table = sec_dd_record_table(&count);
    ASSERT_EQ(count, 34);
    EXPECT_STREQ(table[0].name, "(line)");
    EXPECT_STREQ(table[7].name, "(dimen)");
    EXPECT_STREQ(table[33].name, "(rg_entity)");
}

#define F(R, rec, name)                                                                            \
    { rec, #name, offsetof(R, name) }
#define FA(R, rec, stored, member)                                                                 \
    { rec, stored, offsetof(R, member) }
struct FieldCase {
    const char* rec;
    const char* field;
    size_t offset;
};
const FieldCase k_fields[] = {
    F(sec_line, "(line)", id),
    F(sec_line, "(line)", db_type),
    F(sec_line, "(line)", type),
    F(sec_line, "(line)", gen_info),
    F(sec_line, "(line)", flip),
    F(sec_line, "(line)", end1),
    F(sec_line, "(line)", end2),
    FA(sec_line, "(line)", "entity", next_line_ptr),
    F(sec_arc, "(arc)", center),
    F(sec_arc, "(arc)", radius),
    F(sec_arc, "(arc)", t1),
    F(sec_arc_z, "(arc_z)", z_vec),
    F(sec_trf_arc, "(trf_arc)", center),
    F(sec_trf_arc, "(trf_arc)", radius),
    F(sec_trf_arc, "(trf_arc)", y_vec),
    F(sec_circle, "(circle)", radius),
    F(sec_point, "(point)", pnt),
    F(sec_point, "(point)", feat_id),
    F(sec_line3d, "(line3d)", geom_id),
    F(sec_line3d, "(line3d)", orig_len),
    FA(sec_line3d, "(line3d)", "next_entity_ptr", next_line_ptr),
    F(sec_conic, "(conic)", c2),
    F(sec_conic, "(conic)", local_sys),
    F(sec_spline, "(spline)", tan_cond),
    F(sec_spline, "(spline)", i_pnts),
    F(sec_spline, "(spline)", tangts),
    F(sec_spline, "(spline)", params),
    F(sec_spline2nd, "(spline2ndDer)", der2st),
    F(sec_spline2nd, "(spline2ndDer)", der2end),
    F(sec_cyl_spline, "(cyl_spline)", local_sys),
    F(sec_cyl_spline, "(cyl_spline)", tangts),
    F(sec_b_spline, "(b_spline)", degree),
    F(sec_b_spline, "(b_spline)", weights),
    F(sec_b_spline, "(b_spline)", c_pnts),
    F(sec_b_spline, "(b_spline)", max_deg_fast_eval),
    F(sec_compcrv, "(compcrv)", always_1),
    F(sec_compcrv, "(compcrv)", comprefs),
    F(sec_compcrv, "(compcrv)", attributes),
    F(sec_train, "(sket_train)", components),
    F(sec_crv_set_ent, "(crv_set_ent)", first_ent),
    F(sec_uv_curve, "(uv_curve)", ref_geom),
    F(sec_uv_curve, "(uv_curve)", release_ref_geom),
    F(sec_uv_curve, "(uv_curve)", loc_geom),
    F(sec_uv_curve, "(uv_curve)", crv2d),
    F(sec_uv_curve, "(uv_curve)", local_sys),
    F(sec_crv_fr_eqn, "(crv_fr_eqn)", csys_type),
    F(sec_crv_fr_eqn, "(crv_fr_eqn)", expression),
    F(sec_crv_fr_eqn, "(crv_fr_eqn)", t1),
    F(sec_crv_fr_eqn, "(crv_fr_eqn)", parser_version),
    F(sec_coord_sys, "(coord_sys)", sys_type),
    F(sec_coord_sys, "(coord_sys)", ref_csys_type),
    F(sec_coord_sys, "(coord_sys)", feat_id),
    F(sec_axis_datum, "(axis_datum)", text_ptr),
    F(sec_axis_datum, "(axis_datum)", line_ptr),
    F(sec_axis_datum, "(axis_datum)", view_id),
    F(sec_axis_datum, "(axis_datum)", p_attach),
    F(sec_arrow, "(arrow)", arrow_type),
    F(sec_polygon, "(polygon)", fill_color),
    F(sec_polygon, "(polygon)", vertex),
    F(sec_image, "(ImageEnt)", vertex),
    F(sec_placeholder, "(placeholder)", coord),
    F(sec_sketched_text, "(sketched_text)", att_point),
    F(sec_sketched_text, "(sketched_text)", text_ptr),
    F(sec_sketched_text, "(sketched_text)", height_in_sec_units),
    F(sec_sketched_text, "(sketched_text)", font_name),
    F(sec_sketched_text, "(sketched_text)", p_sym_handler),
    F(sec_sketched_text, "(sketched_text)", alignment),
    F(sec_cosmetic, "(cosmetic)", owner_id),
    F(sec_cosmetic, "(cosmetic)", cosm_disp_ents),
    F(sec_cosmetic, "(cosmetic)", plane_ptr),
    F(sec_cosmetic, "(cosmetic)", attr),
    FA(sec_cosmetic, "(cosmetic)", "next_ent", next_line_ptr),
    F(sec_vertex_ent, "(vertex_ent)", properties),
    F(sec_vertex_ent, "(vertex_ent)", vertex_info_ar),
    F(sec_vertex_ent, "(vertex_ent)", pnt),
    F(sec_dummy_ent, "(dummy_ent)", db_type),
    F(sec_rg_entity, "(rg_entity)", model_id),
    FA(sec_rg_entity, "(rg_entity)", "placement", placement_matr),
    F(sec_rg_entity, "(rg_entity)", attributes),
    F(sec_ole_ent, "(ole)", obj),
    F(sec_text, "(text)", text_type),
    F(sec_text, "(text)", text_value),
    F(sec_text, "(text)", coord),
    F(sec_text, "(text)", part_id),
    F(sec_text, "(text)", format_info),
    F(sec_text, "(text)", thickness),
    F(sec_text, "(text_)", first_stroke),
};
#undef F
#undef FA

TEST_F(EntSchema, EachFieldLiesWhereTheRecordKeepsIt) {
    for (const FieldCase& c : k_fields) {
        const ugc_dd_entry* f = ugc_find_dd_entry(record(c.rec), c.field);
        ASSERT_NE(f, nullptr) << c.rec << "." << c.field;
        EXPECT_EQ(f->mem_offset, static_cast<int32_t>(c.offset)) << c.rec << "." << c.field;
    }
}

TEST_F(EntSchema, SubRecordsLieWhereTheirRecordsKeepThem) {
    const FieldCase cases[] = {
        {"gen_info", "font", offsetof(sec_ent_gen_info, font)},
        {"gen_info", "width", offsetof(sec_ent_gen_info, width)},
        {"gen_info", "new_disp_mode", offsetof(sec_ent_gen_info, new_disp_mode)},
        {"gen_info", "attributes", offsetof(sec_ent_gen_info, attributes)},
        {"gen_info", "transparency", offsetof(sec_ent_gen_info, transparency)},
    };
    for (const FieldCase& c : cases) {
        const ugc_dd_entry* f = ugc_find_dd_entry(ddf_gen_info(), c.field);
        ASSERT_NE(f, nullptr) << c.field;
        EXPECT_EQ(f->mem_offset, static_cast<int32_t>(c.offset)) << c.field;
    }
    EXPECT_EQ(ddf_gen_info()->elem_size, static_cast<int32_t>(sizeof(sec_ent_gen_info)));

    ugc_dd_entry* comprefs = field("(compcrv)", "comprefs");
    EXPECT_EQ(comprefs->elem_size, static_cast<int32_t>(sizeof(sec_compref)));
    EXPECT_EQ(ugc_find_dd_entry(comprefs, "component_flip")->mem_offset,
              static_cast<int32_t>(offsetof(sec_compref, component_flip)));
    ugc_dd_entry* components = field("(sket_train)", "components");
    EXPECT_EQ(components->elem_size, static_cast<int32_t>(sizeof(sec_train_comp)));
    EXPECT_EQ(ugc_find_dd_entry(components, "start_param")->mem_offset,
              static_cast<int32_t>(offsetof(sec_train_comp, start_param)));
    ugc_dd_entry* obj = field("(ole)", "obj");
    EXPECT_EQ(obj->elem_size, static_cast<int32_t>(sizeof(sec_ole_obj)));
    EXPECT_EQ(ugc_find_dd_entry(obj, "size")->mem_offset,
              static_cast<int32_t>(offsetof(sec_ole_obj, size)));
    EXPECT_EQ(ugc_find_dd_entry(obj, "meta_file")->mem_offset,
              static_cast<int32_t>(offsetof(sec_ole_obj, meta_file)));
}

// ---------------------------------------------------------------------------------------------
// What the entries refer to

TEST_F(EntSchema, EntriesReferToTheSharedSubRecordsAndTheEntityList) {
    int32_t count = 0;
    ugc_dd_entry* table = sec_dd_record_table(&count);
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(table[i].name);
        ugc_dd_entry* gi = ugc_find_dd_entry(&table[i], "gen_info");
        if (gi != nullptr) {
            EXPECT_EQ(gi->members, ddf_gen_info()->members);
            EXPECT_EQ(gi->after_read, ddf_gen_info()->after_read);
        }
        ugc_dd_entry* link = ugc_find_dd_entry(&table[i], "entity");
        if (link != nullptr) {
            EXPECT_EQ(link->members, table);
            EXPECT_EQ(link->member_count, 34);
            EXPECT_EQ(link->select, &entity_fcn);
            EXPECT_EQ(link->kind, UGC_K_CHAINED | UGC_K_CHOICE | UGC_K_PTR);
        }
    }
    // Single entities, chains and records hung off another record.
    EXPECT_EQ(ugc_find_dd_entry(field("(compcrv)", "comprefs"), "component_ptr")->select,
              &entity_fcn);
    EXPECT_EQ(field("(uv_curve)", "crv2d")->kind, UGC_K_CHOICE | UGC_K_PTR);
    EXPECT_EQ(field("(line3d)", "next_entity_ptr")->select, &entity_fcn);
    EXPECT_EQ(field("(crv_set_ent)", "first_ent")->members, record("(spline)")->members);
    EXPECT_EQ(field("(axis_datum)", "text_ptr")->members, ddf_layo_text_()->members);
    EXPECT_EQ(field("(axis_datum)", "line_ptr")->members, record("(line)")->members);
    EXPECT_EQ(field("(cosmetic)", "text_ptr")->members, ddf_text_()->members);
    EXPECT_STREQ(field("(b_spline)", "c_pnts")->members[0].name, "dum_array");
    EXPECT_EQ(ugc_find_dd_entry(field("(cosmetic)", "cosm_disp_ents"), "first_disp_ent")->select,
              &entity_fcn);
    EXPECT_EQ(ugc_find_dd_entry(ddf_text(), "format_info")->members, ddf_format_info()->members);
}

TEST_F(EntSchema, EveryFieldIsDefinedButThoseItsOwnersPlace) {
    // Placed by the part store, the host and the picture's owner.
    const std::vector<std::string> owned = {"(uv_curve).loc_geom", "(axis_datum).p_attach",
                                            "(sketched_text).p_sym_handler"};
    int32_t count = 0;
    ugc_dd_entry* table = sec_dd_record_table(&count);
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = 0; j < table[i].member_count; ++j) {
            const std::string key = std::string(table[i].name) + "." + table[i].members[j].name;
            const bool is_owned = std::find(owned.begin(), owned.end(), key) != owned.end();
            EXPECT_EQ(ugc_need_to_replace_entry(&table[i].members[j]), is_owned ? 1 : 0) << key;
        }
    }
}

struct CodeCase {
    int32_t type;
    const char* record;
};
TEST_F(EntSchema, EntityListSelectsTheRecordByTheLowByteOfTheTypeWord) {
    const CodeCase cases[] = {
        {1, "(point)"},       {42, "(point)"},         {2, "(line)"},       {5, "(line)"},
        {3, "(arc)"},         {6, "(text)"},           {11, "(line3d)"},    {13, "(line3d)"},
        {16, "(axis_datum)"}, {17, "(axis_datum)"},    {30, "(conic)"},     {58, "(conic)"},
        {41, "(compcrv)"},    {47, "(sketched_text)"}, {48, "(ImageEnt)"},  {59, "(spline2ndDer)"},
        {62, "(crv_fr_eqn)"}, {63, "(ole)"},           {64, "(rg_entity)"}, {65, "(sket_train)"},
        {4, "(dimen)"},       {46, "(wire)"},          {52, "(frame)"},     {2 | 0x10000, "(line)"},
    };
    for (const CodeCase& c : cases) {
        sec_entity ent = {};
        ent.type = c.type;
        const ugc_dd_entry* r = entity_fcn(nullptr, &ent);
        ASSERT_NE(r, nullptr) << c.type;
        EXPECT_STREQ(r->name, c.record) << c.type;
    }
    for (int32_t code : {34, 35, 53, 54, 66, 67, 0, 255}) {
        sec_entity ent = {};
        ent.type = code;
        CaptureStderr();
        EXPECT_EQ(entity_fcn(nullptr, &ent), nullptr) << code;
        EXPECT_NE(GetCapturedStderr().find("unknown entity type " + std::to_string(code)),
                  std::string::npos);
    }
    CaptureStderr();
    EXPECT_EQ(entity_fcn(nullptr, nullptr), nullptr);
    GetCapturedStderr();
}

// ---------------------------------------------------------------------------------------------
// Set-up

TEST_F(EntSchema, SetUpGivesTheHostsReadStepAndRecords) {
    // Records without a read step of their own get the host's; the others keep theirs.
    ASSERT_NE(record("(line)")->after_read, nullptr);
    EXPECT_EQ(record("(line)")->after_read, record("(rg_entity)")->after_read);
    EXPECT_EQ(record("(text)")->after_read, record("(line)")->after_read);
    EXPECT_NE(record("(compcrv)")->after_read, record("(line)")->after_read);
    EXPECT_NE(record("(uv_curve)")->after_read, record("(line)")->after_read);
    EXPECT_NE(record("(crv_fr_eqn)")->after_read, record("(line)")->after_read);
    const int before = g_layer_calls;
    sec_line line = {};
    record("(line)")->after_read(&line, record("(line)"), nullptr);
    EXPECT_EQ(g_layer_calls, before + 1);

    // The dimension comes from the host; nothing is bound for wires or frames.
    EXPECT_EQ(record("(dimen)")->members, g_host_dimen_fields);
    EXPECT_EQ(g_dimen_size_asked, static_cast<int32_t>(sizeof(sec_dimen)));
    EXPECT_EQ(record("(wire)")->member_count, 0);
    EXPECT_EQ(record("(frame)")->member_count, 0);
}

TEST_F(EntSchema, SetUpTwiceChangesNothing) {
    int32_t count = 0;
    const ugc_dd_entry* table = sec_dd_record_table(&count);
    const std::vector<ugc_dd_entry> records(table, table + count);
    std::vector<std::vector<ugc_dd_entry>> fields;
    for (const ugc_dd_entry& r : records)
        fields.emplace_back(r.members, r.members + r.member_count);
    setup_entity_dictionary();
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(std::memcmp(&records[i], &table[i], sizeof(ugc_dd_entry)), 0) << table[i].name;
        ASSERT_EQ(table[i].member_count, static_cast<int32_t>(fields[i].size()));
        if (fields[i].empty())
            continue;
        EXPECT_EQ(std::memcmp(fields[i].data(), table[i].members,
                              fields[i].size() * sizeof(ugc_dd_entry)),
                  0)
            << table[i].name;
    }
}

// ---------------------------------------------------------------------------------------------
// Per-file adjusts

TEST_F(EntSchema, FlipDefaultFollowsTheFileVersion) {
    for (const char* rec : {"(line)", "(arc)", "(circle)", "(uv_curve)"}) {
        adjust(rec, open(k_current_version));
        EXPECT_STREQ(field(rec, "flip")->default_text, "1") << rec;
        adjust(rec, open(630));
        EXPECT_STREQ(field(rec, "flip")->default_text, "1") << rec;
        adjust(rec, open(629));
        EXPECT_STREQ(field(rec, "flip")->default_text, "0") << rec;
    }
    // Records without the version rule keep "0".
    adjust("(arc_z)", open(k_current_version));
    EXPECT_STREQ(field("(arc_z)", "flip")->default_text, "0");
}

TEST_F(EntSchema, CurrentLineStoresNeitherItsTypeNorAForwardFlip) {
    adjust("(line)", open(k_current_version));
    ugc_dd_entry* type = field("(line)", "type");
    ugc_dd_entry* flip = field("(line)", "flip");
    sec_line line = {};
    line.type = SEC_ENT_LINE;
    line.flip = 1;
    EXPECT_EQ(type->select(type, &line), nullptr);
    EXPECT_EQ(flip->select(flip, &line), nullptr);
    line.flip = -1;
    line.type = SEC_ENT_LINE | SEC_FLAG_CONSTRUCTION;
    EXPECT_EQ(flip->select(flip, &line), flip);
    EXPECT_EQ(type->select(type, &line), type);
    // In an old file the forward flip is written, since it reads as 0 there.
    adjust("(line)", open(629));
    line.flip = 1;
    EXPECT_EQ(flip->select(flip, &line), flip);
}

TEST_F(EntSchema, AdjustForACurrentFileIsRepeatable) {
    for (const RecordCase& c : k_records) {
        adjust(c.name, open(k_current_version, k_current_version));
        const ugc_dd_entry* r = record(c.name);
        const std::vector<ugc_dd_entry> once(r->members, r->members + r->member_count);
        adjust(c.name, open(k_current_version, k_current_version));
        EXPECT_EQ(std::memcmp(once.data(), r->members, once.size() * sizeof(ugc_dd_entry)), 0)
            << c.name;
    }
}

TEST_F(EntSchema, SplinePointFormFollowsTheRetrievalVersion) {
    for (const char* rec : {"(spline)", "(spline2ndDer)"}) {
        SCOPED_TRACE(rec);
        adjust(rec, open(k_current_version, 28));
        EXPECT_STREQ(field(rec, "i_pnts")->members[0].name, "dum_array");
        EXPECT_EQ(field(rec, "tangts")->kind & UGC_K_NOT_WRITTEN, 0);

        adjust(rec, open(k_current_version, 29));
        for (const char* pts : {"i_pnts", "tangts"}) {
            EXPECT_EQ(field(rec, pts)->kind & ~UGC_K_NOT_WRITTEN, UGC_K_XAR | UGC_K_DOUBLE);
            EXPECT_EQ(field(rec, pts)->dim2, 3);
        }
        EXPECT_NE(field(rec, "tangts")->kind & UGC_K_NOT_WRITTEN, 0);
        EXPECT_EQ(field(rec, "end_tangts")->kind & UGC_K_NOT_WRITTEN, 0);
        EXPECT_NE(field(rec, "end_tangts")->kind & UGC_K_EXTERNAL, 0);
        EXPECT_EQ(field(rec, "params")->kind, UGC_K_XAR | UGC_K_DOUBLE);
    }
    EXPECT_NE(field("(spline2ndDer)", "der2st")->kind & UGC_K_NOT_WRITTEN, 0);
    EXPECT_NE(field("(spline2ndDer)", "curvt_cond")->kind & UGC_K_EXTERNAL, 0);
    // Cylindrical splines always keep the record form.
    adjust("(cyl_spline)", open(k_current_version));
    EXPECT_STREQ(field("(cyl_spline)", "tangts")->members[0].name, "dum_array");
}

TEST_F(EntSchema, FastEvaluationDegreeIsSkippedOnlyInOldFilesOfThisProduct) {
    struct Case {
        int32_t retr;
        int32_t product;
        bool skipped;
    };
    const Case cases[] = {
        {1161, k_this_product, true},
        {900, k_this_product, true},
        {1162, k_this_product, false},
        {1161, 7, false},
        {k_current_version, k_this_product, false},
    };
    for (const Case& c : cases) {
        adjust("(b_spline)", open(k_current_version, c.retr, c.product));
        EXPECT_EQ((field("(b_spline)", "max_deg_fast_eval")->kind & UGC_K_NOT_WRITTEN) != 0,
                  c.skipped)
            << c.retr << " " << c.product;
        EXPECT_STREQ(field("(b_spline)", "max_deg_fast_eval")->default_text, "-1");
    }
}

// ---------------------------------------------------------------------------------------------
// Display data read from older files

struct GenInfoCase {
    int32_t version;
    sec_ent_gen_info in;
    int32_t old_disp_mode;
    sec_ent_gen_info out;
};
TEST_F(EntSchema, DisplayDataOfOlderFilesIsConverted) {
    const GenInfoCase cases[] = {
        // Hidden by font 1 in colour 5.
        {500, {1, 5, 0.5, 0, 0, 0}, -1, {0, 0, 0.5, 1, 0, 0}},
        {500, {2, 5, 0.5, 3, 0, 0}, -1, {2, 5, 0.5, 0, 0, 0}},
        {515, {1, 5, 0.5, 3, 0, 0}, -1, {1, 5, 0.5, 3, 0, 0}},
        // Negative font and colour.
        {238, {-2, -1, 0.0, 0, 0, 7}, -1, {0, 0, 0.0, 0, 0, 7}},
        {239, {-2, -1, 0.0, 0, 0, 7}, -1, {-2, -1, 0.0, 0, 0, 7}},
        // Attributes out of range.
        {889, {0, 1, 0.0, 2, 0, 129}, -1, {0, 1, 0.0, 2, 0, 0}},
        {890, {0, 1, 0.0, 2, 0, 129}, -1, {0, 1, 0.0, 2, 0, 129}},
        // Negative width.
        {960, {0, 1, -1.0, 2, 0, 0}, -1, {0, 1, 0.0, 2, 0, 0}},
        {961, {0, 1, -1.0, 2, 0, 0}, -1, {0, 1, -1.0, 2, 0, 0}},
        // Display mode held outside the sub-record.
        {1405, {0, 1, 0.0, 2, 9, 0}, 4, {0, 1, 0.0, 4, 0, 0}},
        {1406, {0, 1, 0.0, 2, 9, 0}, 4, {0, 1, 0.0, 2, 9, 0}},
        {k_current_version, {-3, 5, -2.0, 6, 7, 300}, -1, {-3, 5, -2.0, 6, 7, 300}},
    };
    const ugc_dd_entry* disp_mode = ugc_find_dd_entry(ddf_gen_info(), "disp_mode");
    ASSERT_NE(disp_mode, nullptr);
    auto* outside = static_cast<int32_t*>(disp_mode->ext_addr);
    for (const GenInfoCase& c : cases) {
        SCOPED_TRACE(c.version);
        sec_ent_gen_info gi = c.in;
        *outside = c.old_disp_mode;
        EXPECT_EQ(ddf_gen_info()->after_read(&gi, ddf_gen_info(), open(c.version)), 0);
        EXPECT_EQ(gi.font, c.out.font);
        EXPECT_EQ(gi.color, c.out.color);
        EXPECT_EQ(gi.width, c.out.width);
        EXPECT_EQ(gi.new_disp_mode, c.out.new_disp_mode);
        EXPECT_EQ(gi.transparency, c.out.transparency);
        EXPECT_EQ(gi.attributes, c.out.attributes);
        EXPECT_EQ(*outside, -1);
    }
}

TEST_F(EntSchema, OldLayerFormReadsOneLayerOutside) {
    ddi_old_layers(ddf_gen_info(), nullptr, 1);
    const ugc_dd_entry* layers = ugc_find_dd_entry(ddf_gen_info(), "layers");
    EXPECT_EQ(layers->ext_addr, sec_dd_old_layer_value());
    EXPECT_EQ(layers->kind & UGC_K_TYPE_MASK, UGC_K_INT32);
    ddi_old_layers(ddf_gen_info(), nullptr, 0);
    EXPECT_EQ(layers->ext_addr, nullptr);
    EXPECT_NE(layers->kind & UGC_K_ABSENT, 0);
}

// ---------------------------------------------------------------------------------------------
// Texts

sec_text make_text() {
    sec_text t = {};
    t.db_type = SEC_ENT_DB_TYPE;
    t.type = SEC_ENT_TEXT;
    t.format_info = 2;
    t.owner_id = -1;
    t.aux_id = 5;
    t.part_id[0] = 3;
    t.part_id[1] = 4;
    return t;
}

TEST_F(EntSchema, TextsOfOlderFilesAreConverted) {
    struct Case {
        int32_t version;
        int32_t text_type;
        int32_t attrib;
        int16_t places;
        int32_t aux_id;
    };
    const Case cases[] = {
        {k_current_version, 40, 0, 2, 5},
        {909, 40, 0, 2, 5},
        {908, 40, 0, 2, -1},
        {908, 40 | 0x400, 0, 2, -1}, // the 0x400 bit is no part of the type
        {908, 42, 0, 2, 5},
        {908, 2117, 0, 2, -1},
        {890, 1, 0, 2, 5},
        {889, 1, 0x1000000, 2, 5},
        {509, 1, 0x1000000, 2, 5},
        {508, 1, 0x1000000, -1, 5},
        {421, 1, 0x1000000, -1, 5},
        {420, 1, 0x1001000, -1, 5},
        {250, 1, 0x1001000, -1, 5},
        {249, 1, 0x1000000, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " type " << c.text_type);
        sec_text t = make_text();
        t.text_type = c.text_type;
        EXPECT_EQ(postread_text_(&t, ddf_text(), open(c.version)), 0);
        EXPECT_EQ(t.txt_attrib, c.attrib);
        EXPECT_EQ(t.format_info, c.places);
        EXPECT_EQ(t.aux_id, c.aux_id);
        EXPECT_EQ(t.part_id[1], 4);
    }
    // A text without a model, or with a zero second word, gets -1 there.
    for (auto part : {std::pair{-1, 4}, std::pair{3, 0}}) {
        sec_text t = make_text();
        t.part_id[0] = part.first;
        t.part_id[1] = part.second;
        postread_text_(&t, ddf_text(), open(k_current_version));
        EXPECT_EQ(t.part_id[0], part.first);
        EXPECT_EQ(t.part_id[1], -1);
    }
}

TEST_F(EntSchema, PartIdIsWrittenOnlyWhileTheSwitchIsOn) {
    ugc_dd_entry* part_id = ugc_find_dd_entry(ddf_text(), "part_id");
    ASSERT_NE(part_id, nullptr);
    sec_text t = make_text();
    EXPECT_EQ(part_id->select(part_id, &t), part_id);
    EXPECT_EQ(set_write_text_part_id(0), 0);
    EXPECT_EQ(part_id->select(part_id, &t), nullptr);
    EXPECT_EQ(set_write_text_part_id(1), 1);
    t.part_id[0] = -1;
    EXPECT_EQ(part_id->select(part_id, &t), nullptr);
}

TEST_F(EntSchema, TextFormsDifferInWhatTheyWrite) {
    sec_text t = make_text();
    // The better-defaults form leaves both attribute words out while both are 0.
    ugc_dd_entry* attrib2 = ugc_find_dd_entry(ddf_text_better_defaults_(), "txt_attrib2");
    EXPECT_EQ(attrib2->select(attrib2, &t), nullptr);
    t.txt_attrib = 1;
    EXPECT_EQ(attrib2->select(attrib2, &t), attrib2);
    EXPECT_EQ(ugc_find_dd_entry(ddf_text(), "txt_attrib2")->kind, UGC_K_INT32);
    // Record tag and insertion point.
    EXPECT_NE(ugc_find_dd_entry(ddf_text(), "db_type")->kind & UGC_K_NOT_WRITTEN, 0);
    EXPECT_EQ(ugc_find_dd_entry(ddf_text_(), "db_type")->kind & UGC_K_NOT_WRITTEN, 0);
    EXPECT_NE(ugc_find_dd_entry(ddf_text_(), "coord")->kind & UGC_K_NOT_WRITTEN, 0);
    EXPECT_EQ(ddf_text_()->member_count, 21);
    EXPECT_EQ(ddf_text_better_defaults_()->member_count, 21);
    EXPECT_STREQ(ugc_find_dd_entry(ddf_text_better_defaults_(), "width_factor")->default_text,
                 "-1.0");
    EXPECT_STREQ(ugc_find_dd_entry(ddf_text(), "width_factor")->default_text, "0.8");
    EXPECT_EQ(gen_text_type(0x7FFFF), 0x1FBFF);
}

TEST_F(EntSchema, ATextWrittenAloneLeavesItsListBehind) {
    sec_text first = make_text();
    sec_text second = make_text();
    first.next_line_ptr = reinterpret_cast<sec_entity*>(&second);
    ugc_dd_entry* alone = ddf_layo_text_();
    alone->before_write(&first, alone, nullptr);
    EXPECT_EQ(first.next_line_ptr, nullptr);
    alone->after_write(&first, alone, nullptr);
    EXPECT_EQ(first.next_line_ptr, reinterpret_cast<sec_entity*>(&second));
}

// ---------------------------------------------------------------------------------------------
// Read steps of entity records

TEST_F(EntSchema, CompositeReadWithoutComponentsGetsAnEmptyArray) {
    sec_compcrv curve = {};
    curve.type = SEC_ENT_COMPCRV;
    const int before = g_layer_calls;
    ugc_dd_entry* r = record("(compcrv)");
    EXPECT_EQ(r->after_read(&curve, r, nullptr), 0);
    ASSERT_NE(curve.comprefs, nullptr);
    EXPECT_EQ(xar_count(&curve.comprefs), 0);
    EXPECT_EQ(g_layer_calls, before + 1);
    xar_free(&curve.comprefs);
}

TEST_F(EntSchema, CurveSetReadRebuildsItsBackLinksAndLastMember) {
    sec_spline members[3] = {};
    members[0].next_line_ptr = reinterpret_cast<sec_entity*>(&members[1]);
    members[1].next_line_ptr = reinterpret_cast<sec_entity*>(&members[2]);
    sec_crv_set_ent set = {};
    set.first_ent = reinterpret_cast<sec_entity*>(&members[0]);
    set.last_ent = reinterpret_cast<sec_entity*>(&set); // stale
    ugc_dd_entry* r = record("(crv_set_ent)");
    EXPECT_EQ(r->after_read(&set, r, nullptr), 0);
    EXPECT_EQ(members[0].prev_line_ptr, nullptr);
    EXPECT_EQ(members[1].prev_line_ptr, reinterpret_cast<sec_entity*>(&members[0]));
    EXPECT_EQ(members[2].prev_line_ptr, reinterpret_cast<sec_entity*>(&members[1]));
    EXPECT_EQ(set.last_ent, reinterpret_cast<sec_entity*>(&members[2]));

    r->on_read_start(&set, r, nullptr);
    EXPECT_EQ(set.first_ent, nullptr);
    EXPECT_EQ(set.last_ent, nullptr);
}

TEST_F(EntSchema, EquationCurveWithoutExpressionsIsReported) {
    sec_crv_fr_eqn curve = {};
    ugc_dd_entry* r = record("(crv_fr_eqn)");
    CaptureStderr();
    EXPECT_NE(r->after_read(&curve, r, nullptr), 0);
    EXPECT_NE(GetCapturedStderr().find("Pointer is NULL."), std::string::npos);
}

TEST_F(EntSchema, VertexWithoutRibbonStackIsReportedAndStillWritten) {
    sec_vertex_ent vertex = {};
    ugc_dd_entry* r = record("(vertex_ent)");
    CaptureStderr();
    EXPECT_EQ(r->before_write(&vertex, r, nullptr), 0);
    EXPECT_NE(GetCapturedStderr().find("aux handling for vertices is cargo code: implement it"),
              std::string::npos);
    vertex.properties = SEC_VERTEX_RIBBON_STACK;
    CaptureStderr();
    EXPECT_EQ(r->before_write(&vertex, r, nullptr), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
}

} // namespace
