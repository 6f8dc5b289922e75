// Feature data access: object-type table, attribute and flag bits, type predicates, the current
// feature and the walks over a part's features.
#include <store/feat_access.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <store/dbkey.h>
#include <store/feat_list.h>
#include <store/part.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>

#include <string.h>

namespace {

// One row of the object-type table: object type, general type, id kind, history kind, id-table
// field type.
struct obj_type_row {
    int32_t type, general, id_kind, hist_kind, field_type;
};

// Searched front to back; the first row whose key column matches wins.
const obj_type_row k_obj_types[] = {
    {5, 5, 5, 1, 1},            // face
    {5, 5, 5, 1, 1},            // samesrfs
    {622, 622, 5, 1, 1},        // sld_list
    {176, 176, 5, 1, 1},        // datum
    {919, 5, 5, 1, -1},         // pntsrf
    {581, 5, -1, 1, -1},        // face
    {6, 6, 6, 2, 2},            // edge
    {920, 6, 6, 2, -1},         // edge_on_srf
    {71, 6, -1, 2, -1},         // edge_end
    {72, 6, -1, 2, -1},         // edge_end
    {21, 21, 86, 3, 3},         // axis
    {25, 25, 86, 3, 3},         // csys
    {57, 57, 86, 3, 3},         // dtmqlt
    {62, 62, 86, 3, 3},         // curve
    {66, 62, 86, 3, 3},         // point
    {74, 62, 86, 3, 3},         // curve_end
    {75, 62, 86, 3, 3},         // curve_end
    {86, 86, 86, 3, 3},         //
    {96, 3, 86, 3, 3},          // cable
    {174, 62, 86, 3, 3},        // pipeseg
    {180, 62, 86, 3, 3},        // comp_crv
    {402, 62, 86, 3, 3},        //
    {407, 25, 86, 3, 3},        // csys_axis
    {408, 25, 86, 3, 3},        // csys_axis
    {409, 25, 86, 3, 3},        // csys_axis
    {630, 630, 86, 3, 3},       // facet
    {660, 6, 86, 3, 3},         // edgpnt
    {661, 62, 86, 3, 3},        // crvpnt
    {831, 57, 86, 3, 3},        // dtmqlt
    {219, 219, 86, 3, 3},       // annot_elem
    {504, 504, -1, 3, 3},       // location
    {642, 626, -1, -1, 3},      // ic_end
    {643, 626, -1, -1, 3},      // ic_end
    {625, 625, 640, 4, 7},      // lo_face
    {626, 626, 640, 4, 7},      // lo_edge
    {640, 640, 640, 4, 7},      //
    {913, 913, 640, 4, 7},      // lo_pnt
    {914, 914, 640, 4, 7},      // lo_plane
    {915, 915, 640, 4, 7},      // lo_csys
    {916, 916, 640, 4, 7},      // lo_axis
    {45103, 45103, -1, -1, -1}, // ao_edge
    {45100, 45100, -1, -1, -1}, // ao_entlist
    {45102, 45102, -1, -1, -1}, // ao_surface
    {45101, 45101, -1, -1, -1}, // ao_srflist
    {45104, 45104, -1, -1, -1}, // ao_vert
    {912, 912, -1, -1, -1},     // top_vrtx
    {910, 910, -1, -1, -1},     // top_curve
    {911, 911, -1, -1, -1},     // top_face
    {45105, 45105, -1, -1, -1}, //
    {2, 2, -1, -1, -1},         // part
    {3, 3, -1, -1, -1},         // membfeat
    {3, 3, -1, -1, -1},         // group
    {8, 8, -1, -1, -1},         // dimension
    {3, 3, -1, -1, -1},         // sketch
    {18, 18, -1, -1, -1},       //
    {68, 68, -1, -1, -1},       // note
    {90, 90, -1, -1, -1},       // cosmetic
    {117, 117, -1, -1, -1},     //
    {256, 256, -1, -1, -1},     // silhedge
    {256, 256, -1, -1, -1},     // silhedge_gen_srf
    {309, 309, -1, -1, -1},     //
    {385, 385, -1, -1, -1},     //
    {500, 500, -1, -1, -1},     //
    {617, 617, -1, -1, -1},     //
    {11000, 11000, -1, -1, -1}, //
    {652, 652, -1, -1, -1},     // fct_vtx
    {13000, 13000, -1, -1, -1}, //
    {45000, 45000, -1, -1, -1}, //
    {45001, 45001, -1, -1, -1}, // fct_face
    {45002, 45002, -1, -1, -1}, // fct_edge
    {11200, 11200, -1, -1, -1}, // sim_volume
    {11201, 11201, -1, -1, -1}, // sim_pnt_pattern
    {70019, 70019, -1, -1, -1}, // mdo_joint
    {70025, 70025, -1, -1, -1}, // mdo_jtaxis
    {70026, 70026, -1, -1, -1}, // mdo_jtaxis
    {70027, 70027, -1, -1, -1}, // mdo_jtaxis
    {70028, 70028, -1, -1, -1}, // mdo_jtaxis
    {70029, 70029, -1, -1, -1}, // mdo_jtaxis
    {70030, 70030, -1, -1, -1}, // mdo_jtaxis
    {70024, 70024, -1, -1, -1}, // mdo_slot_axis
    {70021, 70021, -1, -1, -1}, // mdo_slot
    {465, 465, -1, -1, -1},     //
    {2002, 2002, -1, -1, -1},   // ao_entpnts
    {240, 240, -1, -1, -1},     // parameter
    {19, 19, -1, -1, -1},       //
    {1, -1, -1, -1, -1},        //
    {16, -1, -1, -1, -1},       //
    {27, -1, -1, -1, -1},       //
    {28, -1, -1, -1, -1},       // ref_dim
    {32, -1, -1, -1, -1},       // gtol
    {34, -1, -1, -1, -1},       //
    {42, -1, -1, -1, -1},       // surffin_prt
    {69, -1, -1, -1, -1},       //
    {76, -1, -1, -1, -1},       // symbol_3d
    {76, -1, -1, -1, -1},       // dtl_symbol
    {120, -1, -1, -1, -1},      //
    {123, -1, -1, -1, -1},      // prt_or_asm
    {220, -1, -1, -1, -1},      // set_datum_tag
    {220, -1, -1, -1, -1},      // datum_tag
    {220, -1, -1, -1, -1},      // point_tag
    {45106, -1, -1, -1, -1},    //
    {101, 3, -1, -1, -1},       // channel
};
static_assert(sizeof(k_obj_types) / sizeof(k_obj_types[0]) == 102, "the table has 102 rows");

enum : int32_t {
    OBJ_SKET_QUILT_FACE = 608, // never a valid input here
    SECTION_ENT_FIRST = 256,   // section-entity type codes
    SECTION_ENT_LAST = 299,
    MODEL_TYPE_GROUP = 27, // a model whose first feature the host knows
};

template <typename Key>
const obj_type_row* find_row(Key key, int32_t value) {
    for (const obj_type_row& row : k_obj_types) {
        if (row.*key == value)
            return &row;
    }
    return nullptr;
}

// The process-wide current feature.
td_feature_record* g_cur_feat = nullptr;

const int32_t* attr_words(const td_feature_record* feature) {
    return feature && feature->feat_type_ptr ? feature->feat_type_ptr->attributes : nullptr;
}

int attr_in_range(int32_t n) {
    return n >= 1 && n <= FEAT_ATTR_WORDS * 32;
}

int32_t* flag_word(void* record) {
    // Every record these flags apply to begins with its id and kind; the flag word is third.
    return static_cast<int32_t*>(record) + 2;
}

const int32_t* flag_word(const void* record) {
    return static_cast<const int32_t*>(record) + 2;
}

int test_flag_bits(const void* record, int32_t mask) {
    return record && (*flag_word(record) & mask) != 0 ? 1 : 0;
}

void clear_flag_bits(void* record, int32_t mask) {
    if (record && !marking_mem_to_preserve())
        *flag_word(record) &= ~mask;
}

int is_kind3(const td_feature_record* feature) {
    return feature && feature->t_feature == FEAT_KIND_FEATURE;
}

int block_type(const td_feature_record* feature) {
    return feature && feature->feat_type_ptr ? feature->feat_type_ptr->type : FEAT_TYPE_NONE;
}

int32_t feat_form(const td_feature_record* feature) {
    return feature && feature->feat_type_ptr ? feature->feat_type_ptr->form : 0;
}

int is_part_or_assembly(const sld_part* part) {
    return part && is_part_or_assembly_type(part->type);
}

int has_footer_list(const sld_part* part) {
    return is_part_or_assembly(part) && part->footer;
}

td_feature_record* footer_first(const sld_part* part) {
    return has_footer_list(part) ? part->footer->foot_first_feat_ptr : nullptr;
}

int is_footer_feat3(const td_feature_record* feature) {
    return is_kind3(feature) && feat_attr_is_set(feature, FEAT_ATTR_FOOTER);
}

} // namespace

// --- Object types ---------------------------------------------------------------------------

int32_t obj_type_general(int32_t type) {
    const obj_type_row* row = find_row(&obj_type_row::type, type);
    return row ? row->general : -1;
}

int32_t obj_type_collapse(int32_t type) {
    switch (type) {
    case 350:
    case 351:
        return OBJ_TYPE_AXIS;
    case 352:
    case 353:
        return OBJ_TYPE_EDGE;
    case 354:
    case 355:
        return OBJ_TYPE_SEC_ENTITY;
    case 356:
    case 357:
    case 362:
    case 363:
        return OBJ_TYPE_SURFACE;
    case 358:
    case 359:
        return OBJ_TYPE_QUILT;
    case 360:
    case 361:
        return OBJ_TYPE_COMP_CURVE;
    case 365:
    case 366:
        return 625;
    case 367:
    case 368:
        return 626;
    default:
        return type;
    }
}

int32_t detail_to_general(int32_t type) {
    type = obj_type_collapse(type);
    if (type >= SECTION_ENT_FIRST && type <= SECTION_ENT_LAST)
        return OBJ_TYPE_SURFACE;
    if (type == OBJ_SKET_QUILT_FACE) {
        dbg_err_crash("detail_to_general", "T_SKET_QUILT_FACE shouldn't be in input");
        return -1;
    }
    const int32_t general = obj_type_general(type);
    return general == OBJ_TYPE_MISC ? -1 : general;
}

int32_t obj_type_hist_kind(int32_t type) {
    if (type == -1)
        return -1;
    const obj_type_row* row = find_row(&obj_type_row::type, type);
    return row ? row->hist_kind : -1;
}

int32_t field_type_hist_kind(int32_t field_type) {
    if (field_type == -1)
        return -1;
    const obj_type_row* row = find_row(&obj_type_row::field_type, field_type);
    return row ? row->hist_kind : -1;
}

int32_t obj_type_id_kind(int32_t type) {
    switch (type) {
    case OBJ_TYPE_SURFACE:
        return OBJ_TYPE_SURFACE;
    case OBJ_TYPE_EDGE:
        return OBJ_TYPE_EDGE;
    case OBJ_TYPE_CSYS:
    case OBJ_TYPE_SEC_ENTITY:
        return OBJ_TYPE_MISC;
    case OBJ_TYPE_MISC:
    case -1:
        return -1;
    default:
        break;
    }
    const int32_t general = detail_to_general(type);
    if (general == -1)
        return -1;
    const obj_type_row* row = find_row(&obj_type_row::type, general);
    return row ? row->id_kind : -1;
}

int32_t misc_to_type(int32_t misc_type, int32_t srch1) {
    switch (misc_type) {
    case 500:
        if (srch1 == 531 || srch1 == 541)
            return OBJ_TYPE_AXIS;
        return misc_code_is_csys(srch1) ? OBJ_TYPE_CSYS : OBJ_TYPE_SEC_ENTITY;
    case 501:
        return OBJ_TYPE_QUILT;
    case 503:
        return OBJ_TYPE_FACET;
    case 504:
        return OBJ_TYPE_ANNOT_ELEM;
    case 505:
        return OBJ_TYPE_TOOL_MOTION;
    default:
        dbg_err_crash("misc_to_type", "unknown misc hist type: %d", misc_type);
        return -1;
    }
}

// --- Feature type codes ---------------------------------------------------------------------

int32_t feat_form_type(const td_feature_record* feature) {
    if (!feature)
        return FEAT_TYPE_NONE;
    if (feature->t_feature == FEAT_KIND_FEATURE)
        return block_type(feature);
    if (feature->t_feature == FEAT_KIND_MEMBER)
        return FEAT_TYPE_MEMBER;
    return FEAT_TYPE_NONE;
}

int feat_has_type(const td_feature_record* feature, int32_t code) {
    return is_kind3(feature) && feature->feat_type_ptr && feature->feat_type_ptr->type == code;
}

int cur_feat_has_type(const td_feature_record* feature, int32_t code) {
    const td_feature_record* f = feature ? feature : g_cur_feat;
    return f && feat_form_type(f) == code ? 1 : 0;
}

int feat_block_type_1061(const td_feature_record* feature) {
    return feature && feature->feat_type_ptr && feature->feat_type_ptr->type == 1061;
}

int rec_type_is_1061(const void* record) {
    return record && static_cast<const int32_t*>(record)[1] == 1061;
}

#define FEAT_TYPE_IS(code)                                                                         \
    int is_feat_type_##code(const td_feature_record* feature) {                                    \
        return feature && feat_form_type(feature) == code ? 1 : 0;                                 \
    }
FEAT_TYPE_IS(927)
FEAT_TYPE_IS(1005)
FEAT_TYPE_IS(1052)
FEAT_TYPE_IS(1084)
FEAT_TYPE_IS(1107)
FEAT_TYPE_IS(1232)
FEAT_TYPE_IS(1238)
FEAT_TYPE_IS(1241)
FEAT_TYPE_IS(1242)
FEAT_TYPE_IS(1244)
#undef FEAT_TYPE_IS

int is_feat_type_947(const td_feature_record* feature) {
    return feat_has_type(feature, 947);
}

int is_feat_type_1061(const td_feature_record* feature) {
    return feat_has_type(feature, 1061);
}

int is_feat_type_1104_1232(const td_feature_record* feature) {
    const int32_t t = feat_form_type(feature);
    return feature && (t == 1104 || t == 1232) ? 1 : 0;
}

int feat_type_not_in_set_c(const td_feature_record* feature) {
    if (!feature)
        return 0;
    switch (feat_form_type(feature)) {
    case 923:
    case 926:
    case 963:
    case 978:
    case 979:
    case 1000:
    case 1005:
    case 1067:
    case 1076:
    case 1077:
        return 0;
    default:
        return 1;
    }
}

int is_feat_type_942_form_0x20000(const td_feature_record* feature) {
    return feature && feat_form_type(feature) == 942 && (feat_form(feature) & 0x20000) ? 1 : 0;
}

int is_feat_type_942_form_0x1000(const td_feature_record* feature) {
    const td_feature_record* f = feature ? feature : g_cur_feat;
    return f && feat_form_type(f) == 942 && (feat_form(f) & 0x1000) ? 1 : 0;
}

int is_feat_type_942_form_0x8000(const td_feature_record* feature) {
    return feature && feat_form_type(feature) == 942 && (feat_form(feature) & 0x8000) ? 1 : 0;
}

int feat_form_8_blend_0x40000(const td_feature_record* feature) {
    if (!feature || !(feat_form(feature) & 8))
        return 0;
    return blend_flags_test(feature, 0x40000);
}

int feat_form_128(const td_feature_record* feature) {
    return (feat_form(feature) & 128) ? 1 : 0;
}

int is_type_956_or_1238(int32_t type) {
    return type == 956 || type == 1238;
}

int feat_type_in_set_a(int32_t type) {
    switch (type) {
    case 923:
    case 932:
    case 1031:
    case 1084:
    case 1105:
    case 1110:
    case 1225:
    case 1238:
        return 1;
    default:
        return 0;
    }
}

int feat_type_in_set_b(int32_t type) {
    switch (type) {
    case 923:
    case 926:
    case 931:
    case 933:
    case 979:
    case 1083:
        return 1;
    default:
        return 0;
    }
}

int misc_code_is_csys(int32_t code) {
    return code == 534 || code == 542 || code == 571;
}

// --- Attribute bits -------------------------------------------------------------------------

int32_t feat_attr_block_size(void) {
    return static_cast<int32_t>(sizeof(int32_t) * FEAT_ATTR_WORDS);
}

void set_feat_attr(td_feature_record* feature, int32_t n) {
    if (!feature || !feature->feat_type_ptr || !attr_in_range(n))
        return;
    feature->feat_type_ptr->attributes[(n - 1) / 32] |= int32_t(1u << ((n - 1) % 32));
}

void clear_feat_attr(td_feature_record* feature, int32_t n) {
    if (!feature || !feature->feat_type_ptr || !attr_in_range(n))
        return;
    feature->feat_type_ptr->attributes[(n - 1) / 32] &= ~int32_t(1u << ((n - 1) % 32));
}

int feat_attr_is_set(const td_feature_record* feature, int32_t n) {
    const int32_t* words = attr_words(feature);
    if (!words || !attr_in_range(n))
        return 0;
    return (uint32_t(words[(n - 1) / 32]) >> ((n - 1) % 32)) & 1u;
}

int feat_attr_1_set(const td_feature_record* feature) {
    return feat_attr_is_set(feature, 1);
}

int feat_attr_72_set(const td_feature_record* feature) {
    return feat_attr_is_set(feature, 72);
}

int feat_attr_138_set(const td_feature_record* feature) {
    return is_kind3(feature) && feat_attr_is_set(feature, 138);
}

int feat_attr_154_set(const td_feature_record* feature) {
    return is_kind3(feature) && feat_attr_is_set(feature, 154);
}

int feat_attr_157_set(const td_feature_record* feature) {
    return is_kind3(feature) && feat_attr_is_set(feature, 157);
}

int feat_attr_154_or_157_set(const td_feature_record* feature) {
    return feat_attr_154_set(feature) || feat_attr_157_set(feature);
}

int feat_attr_168_set(const td_feature_record* feature) {
    return is_kind3(feature) && feat_attr_is_set(feature, 168);
}

int is_feat_type_933_attr_70(const td_feature_record* feature) {
    return is_kind3(feature) && block_type(feature) == 933 && feat_attr_is_set(feature, 70);
}

int bits_test(int32_t a, int32_t b) {
    return (a & b) != 0;
}

void blend_flags_set(td_feature_record* feature, int32_t mask) {
    if (feature && feature->feat_type_ptr && feature->feat_type_ptr->param_choice_ptr)
        feature->feat_type_ptr->param_choice_ptr->blend_choice |= mask;
}

int blend_flags_test(const td_feature_record* feature, int32_t mask) {
    if (!feature || !feature->feat_type_ptr || !feature->feat_type_ptr->param_choice_ptr)
        return 0;
    return bits_test(feature->feat_type_ptr->param_choice_ptr->blend_choice, mask);
}

// --- Flag bits ------------------------------------------------------------------------------

int feat_flag_test(const void* record, int32_t n) {
    if (!record || n < 1)
        return 0;
    return test_flag_bits(record, int32_t(1u << ((n - 1) % 32)));
}

void feat_flag_set(void* record, int32_t n) {
    if (record && n >= 1)
        *flag_word(record) |= int32_t(1u << ((n - 1) % 32));
}

void feat_flag_clear(void* record, int32_t n) {
    if (n >= 1)
        clear_flag_bits(record, int32_t(1u << ((n - 1) % 32)));
}

int is_obj_flag1_set(const void* record) {
    return test_flag_bits(record, FEAT_FLAG_1);
}

void obj_flag1_set(void* record) {
    if (record)
        *flag_word(record) |= FEAT_FLAG_1;
}

void obj_flag1_clear(void* record) {
    clear_flag_bits(record, FEAT_FLAG_1);
}

void obj_list_flag1_clear(td_feature_record* first) {
    for (td_feature_record* f = first; f; f = f->next_feat_ptr)
        obj_flag1_clear(f);
}

int obj_flag8_is_set(const void* record) {
    return test_flag_bits(record, FEAT_FLAG_8);
}

int obj_flag20_is_set(const void* record) {
    return test_flag_bits(record, FEAT_FLAG_20);
}

void obj_flag20_clear(void* record) {
    clear_flag_bits(record, FEAT_FLAG_20);
}

int obj_flag23_is_set(const void* record) {
    return test_flag_bits(record, FEAT_FLAG_23);
}

void obj_flag23_clear(void* record) {
    clear_flag_bits(record, FEAT_FLAG_23);
}

void put_feat_has_curves_attr(td_feature_record* feature) {
    if (feature)
        feature->indep_attributes |= FEAT_FLAG_HAS_CURVES;
}

// --- The current feature --------------------------------------------------------------------

td_feature_record* swap_cur_feat(td_feature_record* feature) {
    td_feature_record* previous = g_cur_feat;
    g_cur_feat = feature;
    return previous;
}

td_feature_record* get_cur_feat(void) {
    return g_cur_feat;
}

// --- Walks ----------------------------------------------------------------------------------

td_feature_record* get_first_feat_ex(sld_part* part, int use_array, td_feature_record** out) {
    td_feature_record* first = nullptr;
    if (part) {
        if (part->type == MODEL_TYPE_GROUP)
            first = get_first_group_feat(part);
        else if (use_array && xar_count(&part->layer_list) > 0)
            first = first_layer_feat(part);
        else
            first = part->first_feat_ptr;
    }
    if (out)
        *out = first;
    return first;
}

td_feature_record* get_first_feat(sld_part* part, td_feature_record** out) {
    return get_first_feat_ex(part, 1, out);
}

int get_first_second_list_feat(sld_part* part, int use_array, td_feature_record** out) {
    td_feature_record* first = nullptr;
    if (has_footer_list(part)) {
        layer_entry* list = part->footer->foot_layer_list;
        if (use_array && xar_count(&list) > 0)
            first = feat_by_id(part, list[0].feat_id);
        else
            first = part->footer->foot_first_feat_ptr;
    }
    if (out)
        *out = first;
    return first != nullptr;
}

int get_next_feat_quick(sld_part* part, td_feature_record* feature, td_feature_record** next,
                        int32_t* position, const layer_entry* list, int32_t mode) {
    int32_t hint = -1; // the position when the caller keeps none
    for (;;) {
        const int valid_position = position && *position >= 0;
        if (!feature && !valid_position) {
            dbg_print_info("get_next_feat_quick", "no feature to return");
            return 0;
        }
        td_feature_record* candidate = feature ? feature->next_feat_ptr : nullptr;
        const layer_entry* walk = list;
        if (!walk && is_part_or_assembly(part)) {
            layer_entry* const* holder = feat_list_of_feature(part, feature);
            walk = holder ? *holder : nullptr;
        }
        const int32_t count = xar_count(&walk);
        if (count == 0) {
            if (next)
                *next = candidate;
            if (position)
                *position = -1;
            return 0;
        }
        int32_t index = -1;
        if (valid_position && *position < count)
            index = *position;
        if (position)
            *position = -1;
        if (index < 0 && feat_list_index(walk, feature, &index, 1) != K_OK) {
            if (next)
                *next = candidate;
            return 0;
        }
        if (index == count - 1) {
            if (next)
                *next = nullptr;
            return 0;
        }
        td_feature_record* found = nullptr;
        int32_t found_index = -1;
        const int code = next_layer_entry_feat(part, walk, count, index, &found, &found_index);
        if (next)
            *next = found;
        if (position)
            *position = found ? found_index : -1;
        if (code == 0 || !found)
            return code;
        // Go on past entries the caller's mode does not stop at.
        int go_on = 0;
        if (mode == 0)
            go_on = 1;
        else if (mode == 1 || mode == 2)
            go_on = feat_layer_id_in(walk, count, found_index) == (mode == 1 ? -4 : -19);
        if (!go_on)
            return code;
        feature = found;
        position = position ? position : &hint;
        *position = found_index;
    }
}

int get_next_feat_ex(sld_part* part, td_feature_record* feature, td_feature_record** next,
                     int32_t* position) {
    return get_next_feat_quick(part, feature, next, position, nullptr, -1);
}

int get_next_feat_mode2(sld_part* part, td_feature_record* feature, td_feature_record** next,
                        int32_t* position) {
    return get_next_feat_quick(part, feature, next, position, nullptr, 2);
}

int get_next_feat_or_second(sld_part* part, td_feature_record* feature, td_feature_record** next,
                            int32_t* position) {
    td_feature_record* found = nullptr;
    int code = get_next_feat_ex(part, feature, &found, position);
    if (!found && !feat_attr_is_set(feature, FEAT_ATTR_FOOTER) && has_footer_list(part)) {
        found = part->footer->foot_first_feat_ptr;
        const layer_entry* list = part->footer->foot_layer_list;
        if (xar_count(&list) > 0) {
            code = layer_step_code_of(list[0].layer_id);
            if (position)
                *position = 0;
        } else {
            code = 0;
            if (position)
                *position = -1;
        }
    }
    if (next)
        *next = found;
    return code;
}

td_feature_record* get_next_or_second_first(sld_part* part, td_feature_record* feature) {
    if (!feature)
        return nullptr;
    if (feature->next_feat_ptr)
        return feature->next_feat_ptr;
    if (is_footer_feat3(feature))
        return nullptr;
    return footer_first(part);
}

td_feature_record* next_feat_for_walk(sld_part* part, td_feature_record** seen,
                                      td_feature_record* feature) {
    if (!feature)
        return nullptr;
    td_feature_record* next = feature->next_feat_ptr;
    const int remembered = seen && *seen;
    if (!remembered && next && is_kind3(next) && block_type(next) == 947 &&
        (next->id & DBKEY_SUBTABLE_BIT) != 0 && next->id > 0) {
        if (seen)
            *seen = next;
        td_feature_record* head = footer_first(part);
        return head ? head : next;
    }
    if (next)
        return next;
    if (is_footer_feat3(feature))
        return seen ? *seen : nullptr;
    if (!remembered)
        return footer_first(part);
    return nullptr;
}

td_feature_record* get_next_active_feat(sld_part* part, td_feature_record* feature) {
    td_feature_record* cur = feature;
    int32_t position = -1;
    for (;;) {
        td_feature_record* next = nullptr;
        const int code = get_next_feat_quick(part, cur, &next, &position, nullptr, -1);
        if (code == 0 || !next)
            return next;
        cur = next;
    }
}

int feat_chain_to_array(td_feature_record* feature, td_feature_record*** array) {
    if (!array)
        return K_INVALID_INPUT;
    if (!*array)
        *array = static_cast<td_feature_record**>(xar_alloc(0, sizeof(td_feature_record*), 8));
    for (td_feature_record* f = feature; f; f = f->next_feat_ptr)
        xar_insert(array, 0, 1, &f);
    return K_OK;
}

namespace {

// The visit of one feature: the callback, then the host's visits of its alumni and stock members
// as the flags ask.
int visit_one_feat(sld_part* part, td_feature_record* feature, int32_t flags,
                   feat_visit_fn callback, void* data, int32_t position) {
    int result = callback(part, feature, data, position);
    if (result == 0 && (flags & VISIT_ALUMNI) && is_part_or_assembly(part))
        result = visit_relevant_alumni_feats(part, feature, callback, data);
    if (result == 0 && (flags & VISIT_STOCK_MEMBERS)) {
        feat_visit_ctx ctx{callback, data, (flags & VISIT_ALUMNI) ? 1 : 0};
        result = visit_stock_membs_top(part, feature, visit_with_alumni, &ctx);
    }
    return result;
}

} // namespace

int visit_feats(sld_part* part, int32_t flags, feat_visit_fn callback, void* data) {
    if (!part || !callback)
        return 0;
    int32_t mode = (flags & VISIT_MODE_2) ? 2 : -1;
    if (flags & VISIT_MAIN_LIST) {
        td_feature_record* f = get_first_feat(part, nullptr);
        int32_t position = -1;
        if (f && xar_count(&part->layer_list) > 0)
            position = layer_entry_index(part->layer_list, f->id);
        while (f) {
            const int result = visit_one_feat(part, f, flags, callback, data, position);
            if (result != 0)
                return result;
            td_feature_record* next = nullptr;
            get_next_feat_quick(part, f, &next, &position, nullptr, mode);
            f = next;
        }
    }
    if ((flags & VISIT_FOOTER_LIST) && has_footer_list(part)) {
        td_feature_record* f = nullptr;
        get_first_second_list_feat(part, 1, &f);
        const layer_entry* list = part->footer->foot_layer_list;
        int32_t position = f && xar_count(&list) > 0 ? layer_entry_index(list, f->id) : -1;
        while (f) {
            const int result = visit_one_feat(part, f, flags, callback, data, position);
            if (result != 0)
                return result;
            td_feature_record* next = nullptr;
            get_next_feat_quick(part, f, &next, &position, list, mode);
            f = next;
        }
    }
    return 0;
}

int visit_feats_12(sld_part* part, feat_visit_fn callback, void* data) {
    return visit_feats(part, VISIT_MAIN_LIST | VISIT_FOOTER_LIST, callback, data);
}

int visit_feats_12_or_14(sld_part* part, int flag, feat_visit_fn callback, void* data) {
    const int32_t flags = VISIT_MAIN_LIST | VISIT_FOOTER_LIST | (flag ? VISIT_STOCK_MEMBERS : 0);
    return visit_feats(part, flags, callback, data);
}

// --- Small helpers --------------------------------------------------------------------------

int int_map_alloc(int32_t** map, int32_t n, int32_t growth) {
    if (!map || n < 0)
        return K_INVALID_INPUT;
    *map = static_cast<int32_t*>(xar_alloc(n, sizeof(int32_t), growth));
    return *map ? K_OK : K_FAILED;
}

int32_t int_map_get(const int32_t* map, int32_t i) {
    if (!map || i < 0 || i >= xar_count(&map))
        return -1;
    return map[i];
}

void int_map_set(int32_t* map, int32_t i, int32_t value) {
    if (map && i >= 0 && i < xar_count(&map))
        map[i] = value;
}

void int_map_free(int32_t** map) {
    if (map)
        xar_free(map);
}

void int_map_copy(const int32_t* src, int32_t** dst) {
    if (!dst)
        return;
    *dst = nullptr;
    if (src)
        xar_copy(&src, dst);
}

void int_map_replace(const int32_t* src, int32_t** dst) {
    if (!dst)
        return;
    xar_free(dst);
    int_map_copy(src, dst);
}

int ptr_list_contains(const void* item, const void* list) {
    for (const void* p = list; p; p = *static_cast<void* const*>(p)) {
        if (p == item)
            return 1;
    }
    return 0;
}

int32_t first_listed_entry(void* const* array, const int32_t* ids, int32_t n, int32_t start) {
    const int32_t count = xar_count(&array);
    if (start < 0)
        start = 0;
    const int any = n == 0 || (n == 1 && ids && ids[0] == -1);
    for (int32_t i = start; i < count; ++i) {
        if (!array[i])
            continue;
        if (any)
            return i;
        const int32_t first_word = *static_cast<const int32_t*>(array[i]);
        for (int32_t k = 0; k < n; ++k) {
            if (ids && ids[k] == first_word)
                return i;
        }
    }
    return -1;
}

int32_t find_ref_by_id(void* const* array, int32_t id) {
    return first_listed_entry(array, &id, 1, 0);
}

int feat_global_switch(void) {
    return 1;
}
