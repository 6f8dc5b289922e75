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
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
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

// ---------------------------------------------------------------------------------------------
// Stored fields against the records as the model file describes them: names, order and kinds,
// written out by hand, and where each field lies in the record, in the order the records keep
// their members.

// The shape of a stored field.
enum class Ty {
    I32,    // signed 32-bit
    I16,    // 16-bit
    DBL,    // double
    PNT,    // three doubles
    SYS,    // four rows of three doubles
    DARR,   // growable array of doubles
    PTS,    // growable array of points (plain or record form)
    ARR,    // growable array of sub-records
    LIST,   // the generic entity list
    ONE,    // a single entity
    INCL,   // a shared sub-record loaded in its place
    PTR,    // a pointer to a record or a text
    OWNED,  // described by its owner (host, part store), not by this table
    REC,    // a sub-record inside the record
    OUT2X3, // two rows of three doubles in an outside variable
    OUTI2X3,
    OUTI,   // one integer in an outside variable
    TEXT81, // the text value: a wide string of 81
    I32X2,  // two 32-bit words
};
enum : unsigned { PLAIN = 0, COND = 1, SKIP = 2, ANYFLAG = 4 };

struct StoredField {
    const char* name;
    Ty type;
    unsigned flags = PLAIN;
    const char* dflt = nullptr; // checked when given
};
struct StoredRecord {
    const char* name;
    std::vector<StoredField> fields;
};

std::vector<StoredField> operator+(std::vector<StoredField> a, const std::vector<StoredField>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// id, db_type (never written: it reads as 62), the type word and the display sub-record.
std::vector<StoredField> head() {
    return {{"id", Ty::I32, PLAIN, "0"},
            {"db_type", Ty::I32, SKIP, "62"},
            {"type", Ty::I32, PLAIN, "0"},
            {"gen_info", Ty::INCL}};
}
// The records that leave out their own type code and a default flip (a current file: "1").
std::vector<StoredField> head_cond(const char* code) {
    return {{"id", Ty::I32, PLAIN, "0"},
            {"db_type", Ty::I32, SKIP, "62"},
            {"type", Ty::I32, COND, code},
            {"gen_info", Ty::INCL},
            {"flip", Ty::I32, COND, "1"}};
}
const StoredField k_flip = {"flip", Ty::I32, PLAIN, "0"};
const StoredField k_link = {"entity", Ty::LIST};

const std::vector<StoredField> k_arc_own = {{"center", Ty::PNT}, {"radius", Ty::DBL},
                                            {"end1", Ty::PNT},   {"end2", Ty::PNT},
                                            {"t0", Ty::DBL},     {"t1", Ty::DBL}};
// The spline of a current file keeps only its end tangents.
const std::vector<StoredField> k_spline_own = {{"tan_cond", Ty::I32},
                                               {"i_pnts", Ty::PTS},
                                               {"tangts", Ty::PTS, SKIP},
                                               {"end_tangts", Ty::OUT2X3},
                                               {"params", Ty::DARR}};

const std::vector<StoredRecord>& stored_records() {
    static const std::vector<StoredRecord> records = {
        {"(line)",
         head_cond("2") + std::vector<StoredField>{{"end1", Ty::PNT}, {"end2", Ty::PNT}, k_link}},
        {"(arc)", head_cond("3") + k_arc_own + std::vector<StoredField>{k_link}},
        {"(arc_z)", head() + std::vector<StoredField>{k_flip} + k_arc_own +
                        std::vector<StoredField>{{"z_vec", Ty::PNT}, k_link}},
        {"(trf_arc)", head() + std::vector<StoredField>{k_flip,
                                                        {"center", Ty::PNT},
                                                        {"radius", Ty::DBL},
                                                        {"t0", Ty::DBL},
                                                        {"t1", Ty::DBL},
                                                        {"x_vec", Ty::PNT},
                                                        {"y_vec", Ty::PNT},
                                                        {"z_vec", Ty::PNT},
                                                        k_link}},
        {"(circle)",
         head_cond("10") +
             std::vector<StoredField>{{"center", Ty::PNT}, {"radius", Ty::DBL}, k_link}},
        {"(point)", head() + std::vector<StoredField>{k_flip,
                                                      {"pnt", Ty::PNT},
                                                      {"ref_id", Ty::I32},
                                                      {"feat_id", Ty::I32},
                                                      k_link}},
        {"(line3d)", head() + std::vector<StoredField>{{"geom_id", Ty::I32},
                                                       {"end1", Ty::PNT},
                                                       {"end2", Ty::PNT},
                                                       {"orig_len", Ty::DBL, PLAIN, "-1.0"},
                                                       {"next_line_ptr", Ty::PTR, SKIP},
                                                       {"next_entity_ptr", Ty::LIST}}},
        {"(conic)", head() + std::vector<StoredField>{k_flip,
                                                      {"end1", Ty::PNT},
                                                      {"end2", Ty::PNT},
                                                      {"t0", Ty::DBL},
                                                      {"t1", Ty::DBL},
                                                      {"c1", Ty::DBL},
                                                      {"c2", Ty::DBL},
                                                      {"local_sys", Ty::SYS},
                                                      k_link}},
        {"(spline)", head() + std::vector<StoredField>{k_flip} + k_spline_own +
                         std::vector<StoredField>{k_link}},
        {"(spline2ndDer)", head() + std::vector<StoredField>{k_flip} + k_spline_own +
                               std::vector<StoredField>{{"der2st", Ty::PTR, SKIP},
                                                        {"der2end", Ty::PTR, SKIP},
                                                        {"end_2ndder", Ty::OUT2X3},
                                                        {"curvt_cond", Ty::OUTI2X3},
                                                        k_link}},
        {"(cyl_spline)", head() + std::vector<StoredField>{k_flip,
                                                           {"local_sys", Ty::SYS},
                                                           {"tan_cond", Ty::I32},
                                                           {"i_pnts", Ty::PTS},
                                                           {"tangts", Ty::PTS},
                                                           {"params", Ty::DARR},
                                                           k_link}},
        {"(b_spline)",
         head() + std::vector<StoredField>{k_flip,
                                           {"tan_cond", Ty::I32},
                                           {"degree", Ty::I32},
                                           {"params", Ty::DARR},
                                           {"weights", Ty::DARR},
                                           {"c_pnts", Ty::PTS},
                                           {"max_deg_fast_eval", Ty::I32, PLAIN, "-1"},
                                           k_link}},
        {"(compcrv)", head() + std::vector<StoredField>{{"always_1", Ty::I32},
                                                        {"flip", Ty::I32, SKIP},
                                                        {"comprefs", Ty::ARR},
                                                        {"closed", Ty::I32},
                                                        {"attributes", Ty::I32},
                                                        k_link}},
        {"(sket_train)", head() +
                             std::vector<StoredField>{
                                 k_flip, {"components", Ty::ARR}, {"attributes", Ty::I32}, k_link}},
        {"(crv_set_ent)",
         head() +
             std::vector<StoredField>{
                 k_flip, {"end1", Ty::PNT}, {"end2", Ty::PNT}, {"first_ent", Ty::PTR}, k_link}},
        {"(uv_curve)",
         head_cond("56") + std::vector<StoredField>{{"ref_geom", Ty::I32, PLAIN, "-1"},
                                                    {"release_ref_geom", Ty::I32, COND},
                                                    {"loc_geom", Ty::OWNED},
                                                    {"crv2d", Ty::ONE},
                                                    {"local_sys", Ty::SYS},
                                                    k_link}},
        {"(crv_fr_eqn)", head() + std::vector<StoredField>{k_flip,
                                                           {"local_sys", Ty::SYS},
                                                           {"csys_type", Ty::I32},
                                                           {"expression", Ty::PTR},
                                                           {"t0", Ty::DBL, PLAIN, "0.0"},
                                                           {"t1", Ty::DBL, PLAIN, "1.0"},
                                                           {"params", Ty::DARR},
                                                           {"periodic", Ty::I32},
                                                           {"parser_version", Ty::I32},
                                                           k_link}},
        {"(coord_sys)", head() + std::vector<StoredField>{{"sys_type", Ty::I32},
                                                          {"ref_csys_type", Ty::I32, PLAIN, "-1"},
                                                          {"radius", Ty::DBL},
                                                          {"local_sys", Ty::SYS},
                                                          {"feat_id", Ty::I32, PLAIN, "-1"},
                                                          k_link}},
        {"(axis_datum)", head() + std::vector<StoredField>{{"text_ptr", Ty::PTR},
                                                           {"line_ptr", Ty::PTR},
                                                           {"attributes", Ty::I32},
                                                           {"view_id", Ty::I32, PLAIN, "-1"},
                                                           {"p_attach", Ty::OWNED},
                                                           k_link}},
        {"(arrow)",
         head() +
             std::vector<StoredField>{
                 k_flip, {"arrow_type", Ty::I32}, {"end1", Ty::PNT}, {"end2", Ty::PNT}, k_link}},
        {"(polygon)", head() + std::vector<StoredField>{k_flip,
                                                        {"fill_color", Ty::I32, PLAIN, "-1"},
                                                        {"vertex", Ty::PTS},
                                                        k_link}},
        {"(ImageEnt)", head() + std::vector<StoredField>{k_flip,
                                                         {"fill_color", Ty::I32, PLAIN, "-1"},
                                                         {"vertex", Ty::PTS},
                                                         {"im_buffer", Ty::PTR, ANYFLAG},
                                                         k_link}},
        {"(placeholder)", head() +
                              std::vector<StoredField>{
                                  k_flip, {"depth_level", Ty::I32}, {"coord", Ty::PNT}, k_link}},
        {"(sketched_text)",
         head() + std::vector<StoredField>{k_flip,
                                           {"att_point", Ty::PNT},
                                           {"text_ptr", Ty::PTR},
                                           {"height_in_sec_units", Ty::DBL, PLAIN, "1.0"},
                                           {"rev_num", Ty::I32},
                                           {"font_name", Ty::PTR},
                                           {"p_sym_handler", Ty::OWNED},
                                           {"control_by_param", Ty::I32},
                                           {"alignment", Ty::I32, PLAIN, "32"},
                                           k_link}},
        {"(cosmetic)", head() + std::vector<StoredField>{{"owner_type", Ty::I32},
                                                         {"owner_id", Ty::I32},
                                                         {"text_ptr", Ty::PTR},
                                                         {"cosm_disp_ents", Ty::PTR},
                                                         {"plane_ptr", Ty::PTR},
                                                         {"attr", Ty::I32},
                                                         {"next_ent", Ty::LIST}}},
        {"(vertex_ent)", head() + std::vector<StoredField>{{"properties", Ty::I32},
                                                           {"real_vert_id", Ty::I32},
                                                           {"vertex_info_ar", Ty::ARR},
                                                           {"pnt", Ty::PNT},
                                                           k_link}},
        {"(dummy_ent)",
         {{"id", Ty::I32, SKIP, "0"},
          {"db_type", Ty::I32, PLAIN, "62"},
          {"type", Ty::I32, PLAIN, "0"},
          {"gen_info", Ty::INCL},
          k_flip,
          k_link}},
        {"(rg_entity)", head() + std::vector<StoredField>{k_flip,
                                                          {"att_point", Ty::PNT},
                                                          {"model_id", Ty::I32, PLAIN, "-1"},
                                                          {"placement", Ty::REC},
                                                          {"attributes", Ty::I32},
                                                          k_link}},
        {"(ole)", head() + std::vector<StoredField>{{"obj", Ty::PTR}, k_link}},
    };
    return records;
}

// The short text and its forms.
std::vector<StoredField> text_fields(const StoredField& last) {
    return {{"db_type", Ty::I32, SKIP, "62"},
            {"type", Ty::I32, COND, "6"},
            {"text_type", Ty::I32},
            {"text_value", Ty::TEXT81},
            {"txt_attrib", Ty::I32},
            {"txt_attrib2", Ty::I32},
            {"coord", Ty::PNT},
            {"owner_id", Ty::I32, COND, "-1"},
            {"aux_id", Ty::I32, COND, "-1"},
            {"part_id", Ty::I32X2, COND, "-1"},
            {"height", Ty::DBL, PLAIN, "-1.0"},
            {"width_factor", Ty::DBL, PLAIN, "0.8"},
            {"angle", Ty::DBL, COND},
            {"font_id", Ty::I32, COND},
            {"format_info", Ty::INCL},
            {"slant_angle", Ty::DBL, COND},
            {"thickness", Ty::DBL, COND},
            last};
}
std::vector<StoredField> long_text_fields(bool better_defaults) {
    std::vector<StoredField> f = text_fields({"annot_ref_idx", Ty::I32, COND});
    f[0] = {"db_type", Ty::I32, better_defaults ? SKIP : PLAIN, "62"};
    f[6] = {"coord", Ty::PNT, SKIP};
    if (better_defaults) {
        f[4].flags = f[5].flags = COND; // the attribute words
        f[10].flags = COND;             // height
        f[11] = {"width_factor", Ty::DBL, COND, "-1.0"};
        f[16] = {"thickness", Ty::DBL, COND, "-1.0"};
    }
    return f + std::vector<StoredField>{{"actual_vertical_extent_start", Ty::DBL, COND, "-1.0"},
                                        {"actual_vertical_extent_end", Ty::DBL, COND, "-1.0"},
                                        {"first_stroke", Ty::LIST}};
}

// What is wrong with a field's shape, or "".
std::string shape_fault(const ugc_dd_entry& f, Ty type) {
    const int32_t shape = f.kind & ~(UGC_K_CONDITIONAL | UGC_K_NOT_WRITTEN | UGC_K_ABSENT);
    auto dims = [&](int32_t d1, int32_t d2) { return f.dim1 == d1 && f.dim2 == d2; };
    bool ok = false;
    switch (type) {
    case Ty::I32:
        ok = shape == UGC_K_INT32;
        break;
    case Ty::I16:
        ok = shape == UGC_K_INT16;
        break;
    case Ty::DBL:
        ok = shape == UGC_K_DOUBLE;
        break;
    case Ty::PNT:
        ok = shape == (UGC_K_FIXED | UGC_K_DOUBLE) && dims(3, 0);
        break;
    case Ty::SYS:
        ok = shape == (UGC_K_FIXED | UGC_K_DOUBLE) && dims(4, 3);
        break;
    case Ty::DARR:
        ok = shape == (UGC_K_XAR | UGC_K_DOUBLE) && f.dim2 == 0;
        break;
    case Ty::PTS:
        ok = (shape == (UGC_K_XAR | UGC_K_DOUBLE) && f.dim2 == 3) ||
             (shape == UGC_K_XAR && f.member_count == 1 &&
              std::strcmp(f.members[0].name, "dum_array") == 0 &&
              shape_fault(f.members[0], Ty::PNT).empty());
        break;
    case Ty::ARR:
        ok = shape == UGC_K_XAR && f.members != nullptr && f.member_count > 0 && f.elem_size > 0;
        break;
    case Ty::LIST:
        ok = shape == (UGC_K_CHAINED | UGC_K_CHOICE | UGC_K_PTR) && f.select == &entity_fcn;
        break;
    case Ty::ONE:
        ok = shape == (UGC_K_CHOICE | UGC_K_PTR) &&
             (f.select == &entity_fcn || f.select == &entity_field_fcn);
        break;
    case Ty::INCL:
        ok = f.members != nullptr && f.member_count > 0;
        break;
    case Ty::PTR:
        ok = (shape & UGC_K_PTR) != 0 && (shape & UGC_K_CHOICE) == 0;
        break;
    case Ty::OWNED:
        ok = true;
        break;
    case Ty::REC:
        ok = (shape & ~UGC_K_TYPE_MASK) == 0 && f.members != nullptr && f.elem_size > 0;
        break;
    case Ty::OUT2X3:
        ok = shape == (UGC_K_EXTERNAL | UGC_K_FIXED | UGC_K_DOUBLE) && dims(2, 3) &&
             f.ext_addr != nullptr;
        break;
    case Ty::OUTI2X3:
        ok = shape == (UGC_K_EXTERNAL | UGC_K_FIXED | UGC_K_INT32) && dims(2, 3) &&
             f.ext_addr != nullptr;
        break;
    case Ty::OUTI:
        ok = shape == (UGC_K_EXTERNAL | UGC_K_INT32) && f.ext_addr != nullptr;
        break;
    case Ty::TEXT81:
        ok = (shape & ~UGC_K_TEXT_VALUE) == UGC_K_WCHAR && f.dim1 == 81;
        break;
    case Ty::I32X2:
        ok = shape == (UGC_K_FIXED | UGC_K_INT32) && dims(2, 0);
        break;
    }
    return ok ? ""
              : "kind 0x" +
                    [&] {
                        char text[16];
                        std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(f.kind));
                        return std::string(text);
                    }() +
                    " dims " + std::to_string(f.dim1) + "x" + std::to_string(f.dim2);
}

// Checks a field list against its stored description: the same names in the same order, each
// of its shape, written always, conditionally or never, with its default.
void expect_stored(const ugc_dd_entry* record, const std::vector<StoredField>& expected) {
    ASSERT_NE(record, nullptr);
    SCOPED_TRACE(record->name != nullptr ? record->name : "(unnamed)");
    std::vector<std::string> names, wanted;
    for (int32_t i = 0; i < record->member_count; ++i)
        names.emplace_back(record->members[i].name != nullptr ? record->members[i].name : "?");
    for (const StoredField& f : expected)
        wanted.emplace_back(f.name);
    ASSERT_EQ(names, wanted);
    for (size_t i = 0; i < expected.size(); ++i) {
        const StoredField& want = expected[i];
        const ugc_dd_entry& got = record->members[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(shape_fault(got, want.type), "");
        if ((want.flags & ANYFLAG) == 0) {
            EXPECT_EQ((got.kind & UGC_K_CONDITIONAL) != 0, (want.flags & COND) != 0);
            EXPECT_EQ((got.kind & UGC_K_NOT_WRITTEN) != 0, (want.flags & SKIP) != 0);
        }
        if (want.dflt != nullptr) {
            ASSERT_NE(got.default_text, nullptr);
            EXPECT_STREQ(got.default_text, want.dflt);
        }
    }
}

TEST_F(EntSchema, EveryEntityRecordStoresItsFieldsInOrderWithTheirKinds) {
    for (const StoredRecord& r : stored_records()) {
        adjust(r.name, open(k_current_version, k_current_version));
        expect_stored(record(r.name), r.fields);
    }
    expect_stored(record("(text)"), text_fields(k_link));
    expect_stored(record("(text_)"), text_fields({"first_stroke", Ty::LIST}));
    expect_stored(ddf_text(), text_fields(k_link));
    expect_stored(ddf_layo_text_(), text_fields({"first_stroke", Ty::LIST}));
    expect_stored(ddf_text_(), long_text_fields(false));
    expect_stored(ddf_text_better_defaults_(), long_text_fields(true));
}

TEST_F(EntSchema, SharedAndNestedSubRecordsStoreTheirFieldsInOrder) {
    expect_stored(ddf_gen_info(), {{"font", Ty::I32, COND, "0"},
                                   {"color", Ty::I32, COND, "0"},
                                   {"width", Ty::DBL, COND, "0.0"},
                                   {"layers", Ty::OWNED, ANYFLAG},
                                   {"disp_mode", Ty::OUTI, SKIP},
                                   {"new_disp_mode", Ty::I16, COND, "0"},
                                   {"attributes", Ty::I32, COND, "0"},
                                   {"transparency", Ty::I16, COND, "0"}});
    expect_stored(ddf_format_info(), {{"places_denom", Ty::I16, COND, "-1"}});
    adjust("(compcrv)", open(k_current_version));
    expect_stored(field("(compcrv)", "comprefs"),
                  {{"component_ptr", Ty::ONE}, {"component_flip", Ty::I32}, {"copied", Ty::I32}});
    adjust("(sket_train)", open(k_current_version));
    expect_stored(
        field("(sket_train)", "components"),
        {{"component_ptr", Ty::ONE}, {"component_flip", Ty::I32}, {"start_param", Ty::DBL}});
    expect_stored(field("(vertex_ent)", "vertex_info_ar"),
                  {{"entid", Ty::I32}, {"end_type", Ty::I32, PLAIN, "-1"}});
    expect_stored(field("(cosmetic)", "cosm_disp_ents"), {{"first_disp_ent", Ty::LIST}});
    expect_stored(field("(cosmetic)", "plane_ptr"), {{"trf43", Ty::SYS}});
    expect_stored(field("(rg_entity)", "placement"), {{"placement_matr", Ty::SYS}});
    const ugc_dd_entry* obj = field("(ole)", "obj");
    ASSERT_NE(obj, nullptr);
    expect_stored(obj, {{"name", Ty::OWNED},
                        {"file", Ty::OWNED},
                        {"dir", Ty::OWNED},
                        {"point", Ty::PNT},
                        {"size", Ty::OWNED},
                        {"data", Ty::OWNED},
                        {"meta_file", Ty::REC}});
    for (const char* text : {"name", "file", "dir"}) {
        const ugc_dd_entry* f = ugc_find_dd_entry(const_cast<ugc_dd_entry*>(obj), text);
        EXPECT_EQ(f->kind & UGC_K_TYPE_MASK, UGC_K_WCHAR) << text;
        EXPECT_EQ(f->dim1, 260) << text;
    }
    const ugc_dd_entry* meta = ugc_find_dd_entry(const_cast<ugc_dd_entry*>(obj), "meta_file");
    expect_stored(
        meta, {{"index", Ty::OWNED}, {"lines", Ty::ARR}, {"texts", Ty::ARR}, {"polys", Ty::OWNED}});
    expect_stored(&meta->members[1], {{"color", Ty::I32},
                                      {"font", Ty::I32},
                                      {"width", Ty::DBL},
                                      {"p1", Ty::OWNED},
                                      {"p2", Ty::OWNED}});
    expect_stored(&meta->members[2], {{"color", Ty::I32},
                                      {"width", Ty::DBL},
                                      {"height", Ty::DBL},
                                      {"tangent", Ty::DBL},
                                      {"p", Ty::OWNED},
                                      {"style", Ty::I32},
                                      {"font", Ty::I32},
                                      {"text", Ty::I32}});
}

// Where fields lie: in each record the stored fields that live in it, in the order the record
// keeps its members. The first sits in the orientation word of the common header.
struct MemoryOrder {
    const char* record;
    std::vector<const char*> members;
};
const MemoryOrder k_memory_orders[] = {
    {"(line)", {"flip", "end1", "end2"}},
    {"(arc)", {"flip", "center", "radius", "end1", "end2", "t0", "t1"}},
    {"(arc_z)", {"flip", "center", "radius", "end1", "end2", "t0", "t1", "z_vec"}},
    {"(trf_arc)", {"flip", "radius", "center", "t0", "t1", "x_vec", "y_vec", "z_vec"}},
    {"(circle)", {"flip", "center", "radius"}},
    {"(point)", {"flip", "pnt", "ref_id", "feat_id"}},
    {"(line3d)", {"geom_id", "end1", "end2", "orig_len"}},
    {"(conic)", {"flip", "end1", "end2", "t0", "t1", "c1", "c2", "local_sys"}},
    {"(spline)", {"flip", "tan_cond", "i_pnts", "tangts", "params"}},
    {"(spline2ndDer)", {"flip", "tan_cond", "i_pnts", "tangts", "params", "der2st", "der2end"}},
    {"(cyl_spline)", {"flip", "local_sys", "tan_cond", "i_pnts", "tangts", "params"}},
    {"(b_spline)",
     {"flip", "tan_cond", "max_deg_fast_eval", "degree", "params", "weights", "c_pnts"}},
    {"(compcrv)", {"always_1", "comprefs", "closed", "attributes"}},
    {"(sket_train)", {"flip", "components", "attributes"}},
    {"(crv_set_ent)", {"flip", "end1", "end2", "first_ent"}},
    {"(uv_curve)", {"flip", "local_sys", "crv2d", "ref_geom", "release_ref_geom"}},
    {"(crv_fr_eqn)",
     {"flip", "csys_type", "local_sys", "expression", "t0", "t1", "params", "periodic",
      "parser_version"}},
    {"(coord_sys)", {"sys_type", "ref_csys_type", "radius", "local_sys", "feat_id"}},
    {"(axis_datum)", {"text_ptr", "line_ptr", "attributes", "view_id", "p_attach"}},
    {"(arrow)", {"flip", "arrow_type", "end1", "end2"}},
    {"(placeholder)", {"flip", "depth_level", "coord"}},
    {"(sketched_text)",
     {"flip", "rev_num", "att_point", "height_in_sec_units", "text_ptr", "font_name",
      "p_sym_handler", "control_by_param", "alignment"}},
    {"(cosmetic)", {"attr", "owner_type", "owner_id", "text_ptr", "cosm_disp_ents", "plane_ptr"}},
    {"(vertex_ent)", {"properties", "real_vert_id", "vertex_info_ar", "pnt"}},
    {"(rg_entity)", {"flip", "att_point", "model_id", "placement", "attributes"}},
    {"(dummy_ent)", {"flip"}},
};

// The bytes a field takes in its record, by its shape.
int32_t extent_of(const ugc_dd_entry& f) {
    const int32_t shape = f.kind & ~(UGC_K_CONDITIONAL | UGC_K_NOT_WRITTEN | UGC_K_ABSENT);
    if (shape & (UGC_K_PTR | UGC_K_XAR))
        return static_cast<int32_t>(sizeof(void*));
    int32_t unit = 0;
    switch (shape & UGC_K_TYPE_MASK) {
    case UGC_K_INT32:
        unit = 4;
        break;
    case UGC_K_INT16:
        unit = 2;
        break;
    case UGC_K_DOUBLE:
        unit = 8;
        break;
    case UGC_K_WCHAR:
        unit = 2;
        break;
    default:
        // A sub-record inside the record, or a field its owner describes.
        return f.elem_size > 0 ? f.elem_size : 1;
    }
    if (shape & UGC_K_FIXED)
        return unit * std::max(f.dim1, 1) * std::max(f.dim2, 1);
    if ((shape & UGC_K_TYPE_MASK) == UGC_K_WCHAR)
        return unit * f.dim1;
    return unit;
}

// Checks that the named fields lie one after another without overlap, from `first_at` on and
// within `size` bytes.
void expect_in_memory_order(const ugc_dd_entry* record, const std::vector<const char*>& members,
                            int32_t first_at, int32_t size) {
    ASSERT_NE(record, nullptr);
    SCOPED_TRACE(record->name);
    int32_t end = first_at;
    for (size_t i = 0; i < members.size(); ++i) {
        const ugc_dd_entry* f = ugc_find_dd_entry(const_cast<ugc_dd_entry*>(record), members[i]);
        ASSERT_NE(f, nullptr) << members[i];
        if (i == 0)
            EXPECT_EQ(f->mem_offset, first_at) << members[i] << " is not the first member";
        else
            EXPECT_GE(f->mem_offset, end)
                << members[i] << " lies before or over " << members[i - 1];
        end = f->mem_offset + extent_of(*f);
    }
    EXPECT_LE(end, size) << "the last field runs past the record";
}

TEST_F(EntSchema, FieldsLieInTheRecordInTheOrderItKeepsThem) {
    // The common header is the same in every record: the generic view of an entity says where.
    const auto at = [](size_t offset) { return static_cast<int32_t>(offset); };
    for (const MemoryOrder& m : k_memory_orders) {
        adjust(m.record, open(k_current_version, k_current_version));
        const ugc_dd_entry* r = record(m.record);
        expect_in_memory_order(r, m.members, at(offsetof(sec_entity, flip)), r->elem_size);
        SCOPED_TRACE(m.record);
        for (auto [name, offset] : {std::pair{"db_type", offsetof(sec_entity, db_type)},
                                    std::pair{"type", offsetof(sec_entity, type)},
                                    std::pair{"gen_info", offsetof(sec_entity, gen_info)}})
            EXPECT_EQ(field(m.record, name)->mem_offset, at(offset)) << name;
        if (ugc_find_dd_entry(record(m.record), "id") != nullptr)
            EXPECT_EQ(field(m.record, "id")->mem_offset, at(offsetof(sec_entity, id)));
        // The list link is the header's next-entity link.
        const char* link = std::strcmp(m.record, "(line3d)") == 0     ? "next_entity_ptr"
                           : std::strcmp(m.record, "(cosmetic)") == 0 ? "next_ent"
                                                                      : "entity";
        EXPECT_EQ(field(m.record, link)->mem_offset, at(offsetof(sec_entity, next_line_ptr)));
    }
    // The display sub-record and the sub-records of arrays.
    expect_in_memory_order(
        ddf_gen_info(), {"font", "color", "width", "new_disp_mode", "transparency", "attributes"},
        0, ddf_gen_info()->elem_size);
    for (const char* owner : {"(compcrv)", "(sket_train)", "(vertex_ent)"}) {
        const char* array = std::strcmp(owner, "(compcrv)") == 0      ? "comprefs"
                            : std::strcmp(owner, "(sket_train)") == 0 ? "components"
                                                                      : "vertex_info_ar";
        const ugc_dd_entry* a = field(owner, array);
        std::vector<const char*> names;
        for (int32_t i = 0; i < a->member_count; ++i)
            names.push_back(a->members[i].name);
        expect_in_memory_order(a, names, 0, a->elem_size);
    }
    // The text keeps its own layout after the links and the type word.
    const std::vector<const char*> text_order = {
        "text_type",   "height",   "angle",      "width_factor", "slant_angle",
        "thickness",   "coord",    "txt_attrib", "txt_attrib2",  "text_value",
        "format_info", "owner_id", "aux_id",     "font_id",      "part_id"};
    for (const ugc_dd_entry* text : {record("(text)"), ddf_text(), ddf_layo_text_()})
        expect_in_memory_order(text, text_order, at(offsetof(sec_entity, text_type)),
                               text->elem_size);
    expect_in_memory_order(ddf_text_(),
                           {"text_type", "height", "angle", "width_factor", "slant_angle",
                            "thickness", "coord", "actual_vertical_extent_start",
                            "actual_vertical_extent_end", "txt_attrib", "txt_attrib2", "text_value",
                            "format_info", "owner_id", "aux_id", "font_id", "annot_ref_idx",
                            "part_id", "first_stroke"},
                           at(offsetof(sec_entity, text_type)), ddf_text_()->elem_size);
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
