// The entity type registry: rows as the type tables give them, look-ups, and the standard field
// access through the slots.
#include <sectools/ent_alloc.h>
#include <sectools/ent_fields.h>
#include <sectools/ent_type.h>

#include <sectools_test/ent_registry_env.h>

#include <gtest/gtest.h>

#include <stddef.h>

#include <qb/xar.h>

#include <string>
#include <vector>

namespace {

int count_of(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++n;
    }
    return n;
}

struct slot_at {
    int32_t slot;
    size_t at;
};

struct row_case {
    int32_t code;
    uint32_t props;
    int32_t kind;
    uint32_t role;
    uint32_t class_bit;
    size_t size;
    std::vector<slot_at> slots;
};

#define AT(slot, record, field)                                                                    \
    slot_at {                                                                                      \
        slot, offsetof(record, field)                                                              \
    }
constexpr size_t conic_origin = offsetof(sec_conic, local_sys) + 9 * sizeof(double);
constexpr size_t csys_origin = offsetof(sec_coord_sys, local_sys) + 9 * sizeof(double);

// The rows of every registered type, with the record sizes of their layouts.
const std::vector<row_case> row_cases = {
    {2, 0x10B, 3, 64, 2, sizeof(sec_line), {AT(0, sec_line, end1), AT(1, sec_line, end2)}},
    {5, 0x009, 0, 2, 2, sizeof(sec_line), {AT(0, sec_line, end1), AT(1, sec_line, end2)}},
    {3,
     0x11F,
     3,
     64,
     4,
     sizeof(sec_arc),
     {AT(0, sec_arc, end1), AT(1, sec_arc, end2), AT(2, sec_arc, center), AT(3, sec_arc, radius),
      AT(4, sec_arc, t0), AT(5, sec_arc, t1)}},
    {15,
     0x13F,
     3,
     64,
     4,
     sizeof(sec_arc_z),
     {AT(0, sec_arc_z, end1), AT(1, sec_arc_z, end2), AT(2, sec_arc_z, center),
      AT(3, sec_arc_z, radius), AT(4, sec_arc_z, t0), AT(5, sec_arc_z, t1),
      AT(8, sec_arc_z, z_vec)}},
    {22,
     0x19E,
     3,
     64,
     4,
     sizeof(sec_trf_arc),
     {AT(2, sec_trf_arc, center), AT(3, sec_trf_arc, radius), AT(4, sec_trf_arc, t0),
      AT(5, sec_trf_arc, t1), AT(7, sec_trf_arc, x_vec)}},
    {10,
     0x114,
     1,
     0,
     4,
     sizeof(sec_circle),
     {AT(2, sec_circle, center), AT(3, sec_circle, radius)}},
    {12, 0x10B, 1, 64, 8, sizeof(sec_spline), {}},
    {59, 0x10B, 1, 64, 8, sizeof(sec_spline2nd), {}},
    {55, 0x14B, 1, 64, 8, sizeof(sec_cyl_spline), {}},
    {19, 0x10B, 1, 64, 16, sizeof(sec_b_spline), {}},
    {11, 0x009, 0, 2, 128, sizeof(sec_line3d), {AT(0, sec_line3d, end1), AT(1, sec_line3d, end2)}},
    {13, 0x009, 0, 0, 128, sizeof(sec_line3d), {AT(0, sec_line3d, end1), AT(1, sec_line3d, end2)}},
    {42, 0x104, 0, 0, 1, sizeof(sec_point), {AT(2, sec_point, pnt)}},
    {1, 0x104, 0, 0, 1, sizeof(sec_point), {AT(2, sec_point, pnt)}},
    {51, 0, 0, 0, 0, sizeof(sec_vertex_ent), {AT(1, sec_vertex_ent, pnt)}},
    {30,
     0x14F,
     3,
     0,
     32,
     sizeof(sec_conic),
     {AT(0, sec_conic, end1), AT(1, sec_conic, end2), slot_at{2, conic_origin},
      AT(4, sec_conic, t0), AT(5, sec_conic, t1), AT(6, sec_conic, local_sys)}},
    {58,
     0x14C,
     1,
     0,
     32,
     sizeof(sec_conic),
     {AT(0, sec_conic, end1), AT(1, sec_conic, end2), slot_at{2, conic_origin},
      AT(4, sec_conic, t0), AT(5, sec_conic, t1), AT(6, sec_conic, local_sys)}},
    {31,
     0x14F,
     3,
     0,
     32,
     sizeof(sec_conic),
     {AT(0, sec_conic, end1), AT(1, sec_conic, end2), slot_at{2, conic_origin},
      AT(4, sec_conic, t0), AT(5, sec_conic, t1), AT(6, sec_conic, local_sys)}},
    {32,
     0x14F,
     3,
     0,
     32,
     sizeof(sec_conic),
     {AT(0, sec_conic, end1), AT(1, sec_conic, end2), slot_at{2, conic_origin},
      AT(4, sec_conic, t0), AT(5, sec_conic, t1), AT(6, sec_conic, local_sys)}},
    {29, 0x101, 0, 0, 64, sizeof(sec_arrow), {AT(0, sec_arrow, end1), AT(1, sec_arrow, end2)}},
    {18,
     0x044,
     0,
     4,
     0,
     sizeof(sec_coord_sys),
     {slot_at{2, csys_origin}, AT(6, sec_coord_sys, local_sys)}},
    {4, 0, 0, 8, 0, sizeof(sec_dimen), {}},
    {34, 0x102, 3, 0, 256, sizeof(sec_polyline), {}},
    {35, 0x102, 0, 0, 512, sizeof(sec_multiline), {}},
    {41, 0x103, 0, 0, 1024, sizeof(sec_compcrv), {}},
    {49,
     0x004,
     0,
     0,
     1,
     sizeof(sec_placeholder),
     {AT(0, sec_placeholder, coord), AT(2, sec_placeholder, coord)}},
    {17, 0, 0, 32, 0, sizeof(sec_axis_datum), {}},
    {16, 0, 0, 32, 0, sizeof(sec_axis_datum), {}},
    {50, 0, 0, 0, 0, sizeof(sec_cosmetic), {}},
    // The dummy is the common header alone, its orientation word included.
    {25, 0, 0, 0, 2048, sizeof(sec_entity), {}},
    {53, 0x10B, 1, 64, 0, sizeof(sec_knot_piece), {}},
    {62, 0x142, 0, 0, 0, sizeof(sec_crv_fr_eqn), {}},
    {66, 0x10B, 1, 64, 16, sizeof(sec_huge_b_spline), {}},
    {54, 0x102, 1, 0, 0, sizeof(sec_edge_curve), {}},
    {56, 0x10B, 1, 64, 8, sizeof(sec_uv_curve), {}},
    {57, 0x101, 0, 0, 0, sizeof(sec_crv_set_ent), {}},
    {6, 0, 0, 16, 0, sizeof(sec_text), {}},
    {47,
     0x104,
     0,
     0,
     1,
     sizeof(sec_sketched_text),
     {AT(0, sec_sketched_text, att_point), AT(2, sec_sketched_text, att_point)}},
};
#undef AT

TEST(EntTypeRegistry, EveryRowAsTabulated) {
    testing::internal::CaptureStderr();
    for (const row_case& c : row_cases) {
        SCOPED_TRACE(c.code);
        const ent_type_info* info = get_ent_info_by_type(c.code);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->type, c.code);
        EXPECT_EQ(info->props, c.props);
        EXPECT_EQ(info->kind, c.kind);
        EXPECT_EQ(info->role, c.role);
        EXPECT_EQ(info->class_bit, c.class_bit);
        EXPECT_EQ(info->size, static_cast<int32_t>(c.size));
        EXPECT_EQ(info->user_word, 0);
        int32_t expected[ENT_SLOT_COUNT];
        for (int32_t& v : expected) {
            v = ENT_SLOT_ABSENT;
        }
        for (const slot_at& s : c.slots) {
            expected[s.slot] = static_cast<int32_t>(s.at);
        }
        for (int i = 0; i < ENT_SLOT_COUNT; ++i) {
            EXPECT_EQ(info->field_slots[i], expected[i]) << "slot " << i;
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(EntTypeRegistry, DefaultCallbacksExceptForTheKnotPiece) {
    for (const row_case& c : row_cases) {
        const ent_type_info* info = get_ent_info_by_type(c.code);
        if (c.code == SEC_ENT_KNOT_PIECE) {
            EXPECT_EQ(info->point_count_fcn, nullptr);
            EXPECT_EQ(info->copy_geom_fcn, nullptr);
            EXPECT_EQ(info->init_fcn, nullptr);
            EXPECT_EQ(info->clean_fcn, nullptr);
        } else {
            EXPECT_NE(info->point_count_fcn, nullptr) << c.code;
            EXPECT_NE(info->copy_geom_fcn, nullptr) << c.code;
        }
    }
    // Types with no copy of their own share the default; a circle has its own.
    EXPECT_EQ(get_ent_copy_geom_fcn(SEC_ENT_SLINE), &copy_ent_geom);
    EXPECT_NE(get_ent_copy_geom_fcn(SEC_ENT_CIRCLE), &copy_ent_geom);
}

TEST(EntTypeRegistry, FlagBitsAboveTheLowByteSelectTheRowQuietly) {
    testing::internal::CaptureStderr();
    const ent_type_info* info = get_ent_info_by_type(SEC_FLAG_KNOWN | SEC_FLAG_SUPP_DISP | 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(info->type, 2);
}

TEST(EntTypeRegistry, UnregisteredCodesAreReportedAndGetTheFallback) {
    for (int32_t code : {0, 46, 40, 64, 65, 67}) {
        SCOPED_TRACE(code);
        testing::internal::CaptureStderr();
        const ent_type_info* info = get_ent_info_by_type(code);
        std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count_of(out, "inadmissible entity type " + std::to_string(code)), 1) << out;
        EXPECT_EQ(count_of(out, "get_ent_info_by_type"), 1) << out;
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->type, SEC_ENT_FALLBACK);
        EXPECT_EQ(info->size, -1);
        EXPECT_EQ(info->outline_fcn, nullptr);
        EXPECT_EQ(info->point_count_fcn, &entity_point_count_default);
        EXPECT_EQ(info->copy_geom_fcn, &copy_ent_geom);
        for (int32_t at : info->field_slots) {
            EXPECT_EQ(at, ENT_SLOT_ABSENT);
        }
    }
}

TEST(EntTypeRegistry, SizesOfAliasesAndMissingTypes) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(get_ent_size(20), static_cast<int32_t>(sizeof(sec_circle)));
    EXPECT_EQ(get_ent_size(21), static_cast<int32_t>(sizeof(sec_arc)));
    EXPECT_EQ(get_ent_size(26), static_cast<int32_t>(sizeof(sec_arc_z)));
    EXPECT_EQ(get_ent_size(27), static_cast<int32_t>(sizeof(sec_arc_z)));
    EXPECT_EQ(get_ent_size(28), static_cast<int32_t>(sizeof(sec_line)));
    EXPECT_EQ(get_ent_size(SEC_FLAG_CONSTRUCTION | 2), static_cast<int32_t>(sizeof(sec_line)));
    EXPECT_LT(get_ent_size(40), 1);
    EXPECT_LT(get_ent_size(255), 1);
    testing::internal::GetCapturedStderr();
}

TEST(FillDirectEntTable, OutOfRangeAndTwiceDefinedCodesAreReported) {
    ent_type_info rows[3] = {};
    rows[0].type = 5;
    rows[1].type = 300;
    rows[2].type = 5;
    const ent_type_info* table[ENT_DIRECT_TABLE_SIZE];
    for (auto& t : table) {
        t = &rows[1];
    }
    testing::internal::CaptureStderr();
    fill_direct_ent_table(3, table, ENT_DIRECT_TABLE_SIZE, rows);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(out, "type out of range"), 1) << out;
    EXPECT_EQ(count_of(out, "twice defined type"), 1) << out;
    EXPECT_EQ(table[5], &rows[0]);
    for (int i = 0; i < ENT_DIRECT_TABLE_SIZE; ++i) {
        if (i != 5) {
            EXPECT_EQ(table[i], nullptr) << i;
        }
    }
}

// An entity of a type, allocated and released around one test.
struct ent_holder {
    sec_entity* e = nullptr;
    explicit ent_holder(int32_t type) { EXPECT_EQ(alloc_entity(type, &e), 0); }
    ~ent_holder() { release_sec_entity(e); }
};

TEST(EntFieldSlots, ReadingAbsentFieldsLeavesTheBufferUnchanged) {
    ent_holder line(SEC_ENT_LINE), arc(SEC_ENT_ARC), arc_z(SEC_ENT_ARC_Z);
    const double axis[3] = {0.0, 0.6, 0.8};
    set_int_in_entity(arc_z.e, ENT_SLOT_Z_VEC, axis, ENT_FIELD_VEC_BYTES);
    set_int_in_entity(arc.e, ENT_SLOT_Z_VEC, axis, ENT_FIELD_VEC_BYTES); // no field: no change

    testing::internal::CaptureStderr();
    double r = 7.5;
    get_int_from_entity(line.e, ENT_SLOT_RADIUS, &r, ENT_FIELD_DOUBLE_BYTES);
    EXPECT_EQ(r, 7.5);
    double v[3] = {1, 2, 3};
    get_int_from_entity(arc.e, ENT_SLOT_Z_VEC, v, ENT_FIELD_VEC_BYTES);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[2], 3);
    get_int_from_entity(nullptr, ENT_SLOT_END1, v, ENT_FIELD_VEC_BYTES);
    EXPECT_EQ(v[1], 2);
    get_int_from_entity(arc_z.e, ENT_SLOT_Z_VEC, v, ENT_FIELD_VEC_BYTES);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], 0.6);
    EXPECT_EQ(v[2], 0.8);
    EXPECT_EQ(reinterpret_cast<sec_arc_z*>(arc_z.e)->z_vec[2], 0.8);
}

TEST(EntFieldSlots, NullBuffersAreReported) {
    ent_holder arc(SEC_ENT_ARC);
    testing::internal::CaptureStderr();
    get_int_from_entity(arc.e, ENT_SLOT_RADIUS, nullptr, ENT_FIELD_DOUBLE_BYTES);
    set_int_in_entity(arc.e, ENT_SLOT_RADIUS, nullptr, ENT_FIELD_DOUBLE_BYTES);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(out, "null ptr for results"), 1) << out;
    EXPECT_EQ(count_of(out, "null ptr to new_data"), 1) << out;
}

TEST(EntFieldSlots, AccessorsOfAnArcAndAConic) {
    ent_holder arc(SEC_ENT_ARC), ellipse(SEC_ENT_ELLIPSE);
    sec_arc* a = reinterpret_cast<sec_arc*>(arc.e);
    a->radius = 2.5;
    a->t0 = 0.25;
    a->t1 = 1.75;
    a->end1[0] = 3;
    a->end2[1] = 4;
    a->center[2] = 5;
    EXPECT_EQ(get_ent_radius(arc.e), 2.5);
    EXPECT_EQ(get_ent_start_angle(arc.e), 0.25);
    EXPECT_EQ(get_ent_end_angle(arc.e), 1.75);
    EXPECT_EQ(get_ent_angle_range(arc.e), 1.5);
    double p[3] = {};
    EXPECT_EQ(get_ent_start_pnt(arc.e, p), 0);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(get_ent_end_pnt(arc.e, p), 0);
    EXPECT_EQ(p[1], 4);
    get_ent_field_vec(arc.e, p);
    EXPECT_EQ(p[2], 5);

    // A conic's centre is the origin row of its system.
    sec_conic* c = reinterpret_cast<sec_conic*>(ellipse.e);
    c->local_sys[3][0] = -1;
    c->local_sys[3][1] = -2;
    c->local_sys[3][2] = -3;
    get_ent_field_vec(ellipse.e, p);
    EXPECT_EQ(p[0], -1);
    EXPECT_EQ(p[1], -2);
    EXPECT_EQ(p[2], -3);
    EXPECT_EQ(get_ent_radius(ellipse.e), 0.0); // no radius slot
}

TEST(EntFlip, OnlyTypesWithTheOrientationWordHaveAFlip) {
    ent_holder circle(SEC_ENT_CIRCLE), csys(SEC_ENT_COORD_SYS);
    EXPECT_EQ(set_entity_flip(circle.e, -1), 0);
    EXPECT_EQ(get_entity_flip(circle.e), -1);
    // The coordinate system keeps its system type in that word.
    EXPECT_EQ(reinterpret_cast<sec_coord_sys*>(csys.e)->sys_type, -1);
    reinterpret_cast<sec_coord_sys*>(csys.e)->sys_type = 7;
    EXPECT_EQ(get_entity_flip(csys.e), 1);
    EXPECT_EQ(set_entity_flip(csys.e, -1), 0);
    EXPECT_EQ(reinterpret_cast<sec_coord_sys*>(csys.e)->sys_type, 7);
    EXPECT_EQ(get_entity_flip(nullptr), 1);
}

TEST(EntPointCount, DefaultWarnsAndPolylineUsesItsCountWord) {
    ent_holder circle(SEC_ENT_CIRCLE), poly(SEC_ENT_POLYLINE);
    testing::internal::CaptureStderr();
    EXPECT_EQ(entity_point_count(circle.e), -1);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(out, "W-unknown type 10"), 1) << out;
    EXPECT_EQ(count_of(out, "entity_point_count"), 1) << out;

    sec_polyline* p = reinterpret_cast<sec_polyline*>(poly.e);
    EXPECT_EQ(entity_point_count(poly.e), 0);
    xar_append(&p->pnts, 7, nullptr);
    EXPECT_EQ(entity_point_count(poly.e), 7); // count word -1: the array's count
    p->n_pnts = 5;
    EXPECT_EQ(entity_point_count(poly.e), 5);
}

} // namespace
