// Model-file schema of a feature's placement and of symbol values: the placement record, its
// instructions with their plin info, the version rules of old files, and the symbol value record
// whose stored value its type chooses.
#include <store/place_rec.h>
#include <store/place_rec_schema.h>

#include "part_schema_fields.h"

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>

using namespace part_dd;

namespace {

// ---- Read scratch -----------------------------------------------------------------------------

int32_t g_place_numinstr = 0;
int32_t g_place_old_attr = 0;
place_more_info* g_place_more_info = nullptr;
double (*g_place_local_sys2)[4][3] = nullptr;

constexpr int32_t k_instr_growth = 4;
constexpr int32_t k_plin_growth = 4;

int32_t file_version(const ugc_file* file) {
    return file != nullptr ? ugc_file_get_version(file) : INT32_MAX;
}

// ---- Plin info ----------------------------------------------------------------------------------

#define PI(f) PS_OFF(plin_info, f)
ugc_dd_entry g_plin_fields[] = {
    f_int("type", PI(type), "0"),
    // The data block is the type's own business: this entry neither writes nor reads it.
    {.name = "data", .kind = UGC_K_ABSENT, .mem_offset = PI(data)}};
#undef PI

// ---- Instructions -------------------------------------------------------------------------------

#define MI(f) PS_OFF(place_more_info, f)
ugc_dd_entry g_more_info_fields[] = {f_int("id_type1", MI(id_type1), "-1"),
                                     f_int("id_type2", MI(id_type2), "-1"),
                                     f_dbl("offset2", MI(offset2), "0.0")};
#undef MI

#define IN(f) PS_OFF(place_instr, f)
ugc_dd_entry g_instr_fields[] = {
    f_int("type", IN(type), "0"),
    f_dbl("offset", IN(offset), "0.0"),
    f_int("dim_id", IN(dim_id), "0"),
    f_int("ref_id", IN(ref_id), "-1"),
    f_int("geometry1_id", IN(geometry1_id), "0"),
    f_int("geometry2_id", IN(geometry2_id), "0"),
    f_int("memb_num1", IN(memb_num1), "0"),
    f_int("memb_num2", IN(memb_num2), "0"),
    f_ixar("memb_id_tab1", IN(memb_id_tab1)),
    f_ixar("memb_id_tab2", IN(memb_id_tab2)),
    // Old files only; the adjust gives it its external place.
    {.name = "more_info",
     .kind = UGC_K_PTR | UGC_K_NOT_WRITTEN | UGC_K_EXTERNAL,
     .default_text = "NULL",
     .elem_size = PS_SIZE(place_more_info),
     .members = g_more_info_fields,
     .member_count = count_of(g_more_info_fields)},
    named("attr"), // by the adjust: three words, or one old word kept outside
    {.name = "plin_info_arr",
     .kind = UGC_K_XAR | UGC_K_PTR,
     .default_text = "NULL",
     .dim1 = k_plin_growth,
     .after_read = &plin_info_after_read,
     .elem_size = PS_SIZE(plin_info),
     .members = g_plin_fields,
     .member_count = count_of(g_plin_fields),
     .mem_offset = IN(plin_info_arr)},
    f_darr("uv", IN(uv), 2)};
constexpr ugc_dd_entry k_attr_words = {.name = "attr",
                                       .kind = UGC_K_FIXED | UGC_K_INT32,
                                       .default_text = "0",
                                       .dim1 = PLIN_ATTR_WORDS,
                                       .mem_offset = IN(attr)};
#undef IN

ugc_dd_entry g_attr_old = {.name = "attr",
                           .kind = UGC_K_EXTERNAL | UGC_K_INT32,
                           .default_text = "0",
                           .ext_addr = &g_place_old_attr};

// ---- The placement record -----------------------------------------------------------------------

ugc_dd_entry g_local_sys2_fields[] = {f_darr("local_sys2", 0, 4, 3, "1.0")};
ugc_dd_entry g_local_sys2 = {.name = "local_sys2",
                             .kind = UGC_K_PTR | UGC_K_NOT_WRITTEN | UGC_K_EXTERNAL,
                             .default_text = "NULL",
                             .elem_size = static_cast<int32_t>(sizeof(double[4][3])),
                             .members = g_local_sys2_fields,
                             .member_count = count_of(g_local_sys2_fields),
                             .ext_addr = &g_place_local_sys2};

#define PR(f) PS_OFF(place_rec, f)
ugc_dd_entry g_placement_fields[] = {{.name = "local_sys",
                                      .kind = UGC_K_ATTR_400000 | UGC_K_FIXED | UGC_K_DOUBLE,
                                      .default_text = "1.0",
                                      .dim1 = 4,
                                      .dim2 = 3,
                                      .mem_offset = PR(local_sys)},
                                     f_int("own_ref_id", PR(own_ref_id), "-1"),
                                     f_int("orient", PR(orient), "1"),
                                     named("numinstr"),
                                     named("place_instruction_ptrs"),
                                     named("trf_arr"),
                                     named("local_sys2")};

ugc_dd_entry g_placement = {.name = "placement_record",
                            .kind = UGC_K_ATTR_2000000 | UGC_K_PTR,
                            .default_text = "NULL",
                            .after_read = &placement_record_after_read,
                            .elem_size = PS_SIZE(place_rec),
                            .members = g_placement_fields,
                            .member_count = count_of(g_placement_fields),
                            .adjust = &placement_record_adjust};

const ugc_dd_entry k_numinstr = {.name = "numinstr",
                                 .kind = UGC_K_NOT_WRITTEN | UGC_K_EXTERNAL | UGC_K_INT32,
                                 .default_text = "0",
                                 .ext_addr = &g_place_numinstr};
const ugc_dd_entry k_instructions = {.name = "place_instruction_ptrs",
                                     .kind = UGC_K_ATTR_2000000 | UGC_K_XAR | UGC_K_PTR,
                                     .default_text = "NULL",
                                     .dim1 = k_instr_growth,
                                     .after_read = &place_instr_after_read,
                                     .elem_size = PS_SIZE(place_instr),
                                     .members = g_instr_fields,
                                     .member_count = count_of(g_instr_fields),
                                     .adjust = &place_instr_adjust};
// Declared only: the transforms are worked out again, never stored.
const ugc_dd_entry k_trf_arr = {.name = "trf_arr"};
#undef PR

// ---- Symbol values ------------------------------------------------------------------------------

ugc_dd_entry g_sym_d_fields[] = {f_dbl("d_val", 0, "0.0")};
ugc_dd_entry g_sym_s_fields[] = {f_wtext("s_val", 0, SYMBOL_TEXT_LEN)};
ugc_dd_entry g_sym_i_fields[] = {f_int("i_val", 0, "0")};
ugc_dd_entry g_sym_l_fields[] = {f_i16("l_val", 0, "0")};
using sym_value_t = decltype(symbol_value_rec::value);
ugc_dd_entry g_sym_alternatives[] = {
    record("(d_val)", 0, PS_SIZE(double), g_sym_d_fields),
    record("(s_val)", 0, PS_SIZE(char16_t[SYMBOL_TEXT_LEN]), g_sym_s_fields),
    record("(i_val)", 0, PS_SIZE(int32_t), g_sym_i_fields),
    record("(l_val)", 0, PS_SIZE(int16_t), g_sym_l_fields),
    {.name = "(NO_val)", .kind = UGC_K_ABSENT}};
enum sym_alt { SYM_D, SYM_S, SYM_I, SYM_L, SYM_NO };

ugc_dd_entry g_sym_fields[] = {f_int("type", PS_OFF(symbol_value_rec, type), "0"),
                               {.name = "value",
                                .kind = UGC_K_CHOICE,
                                .elem_size = PS_SIZE(sym_value_t),
                                .members = g_sym_alternatives,
                                .member_count = count_of(g_sym_alternatives),
                                .select = &symbol_value_fcn,
                                .mem_offset = PS_OFF(symbol_value_rec, value)}};
ugc_dd_entry g_symbol_value = {.name = "value",
                               .default_text = "NULL",
                               .after_read = &symbol_value_after_read,
                               .elem_size = PS_SIZE(symbol_value_rec),
                               .members = g_sym_fields,
                               .member_count = count_of(g_sym_fields)};

// The text clean-up of frozen symbol characters belongs to the text family; until it is bound
// under this name old texts keep their doubled characters.
constexpr const char* k_remove_dup_chars = "remove_dup_special_chars";
using remove_dup_fn = void (*)(char16_t* text);

} // namespace

extern "C" {

ugc_dd_entry* placement_record_entry(void) {
    return &g_placement;
}

void init_place_rec_ptr_ddt(ugc_dd_entry* field) {
    ugc_replace_entry(&g_placement, "numinstr", &k_numinstr, 0);
    ugc_replace_entry(&g_placement, "place_instruction_ptrs", &k_instructions,
                      PS_OFF(place_rec, place_instruction_ptrs));
    ugc_replace_entry(&g_placement, "trf_arr", &k_trf_arr, PS_OFF(place_rec, trf_arr));
    if (field == nullptr)
        return;
    const char* name = field->name;
    const int32_t offset = field->mem_offset;
    *field = g_placement;
    field->name = name;
    field->mem_offset = offset;
}

ugc_dd_entry* ugc_re_place_rec_ptr_entry_aux(ugc_dd_entry* record, ugc_file* /*file*/) {
    if (record == nullptr)
        return nullptr;
    return ugc_replace_entry(record, "place_rec_ptr", &g_placement, -1);
}

ugc_dd_entry* placement_record_adjust(ugc_dd_entry* entry, ugc_file* /*file*/) {
    ugc_replace_entry(entry != nullptr ? entry : &g_placement, "local_sys2", &g_local_sys2, 0);
    return entry;
}

int placement_record_after_read(void* /*record*/, ugc_dd_entry* /*entry*/, ugc_file* /*file*/) {
    // What old files hold beyond the placement is read and dropped.
    rlsmem(g_place_local_sys2);
    g_place_local_sys2 = nullptr;
    g_place_numinstr = 0;
    return 0;
}

ugc_dd_entry* place_instr_adjust(ugc_dd_entry* entry, ugc_file* file) {
    ugc_dd_entry* instr = entry;
    if (instr == nullptr)
        return nullptr;
    if (ugc_dd_entry* more = ugc_find_dd_entry(instr, "more_info"))
        more->ext_addr = &g_place_more_info;
    if (file_version(file) >= PLACE_VERS_ATTR_WORDS_FIRST)
        ugc_replace_entry(instr, "attr", &k_attr_words, k_attr_words.mem_offset);
    else
        ugc_replace_entry(instr, "attr", &g_attr_old, 0);
    return entry;
}

int place_instr_after_read(void* record, ugc_dd_entry* /*entry*/, ugc_file* file) {
    auto* instr = static_cast<place_instr*>(record);
    if (instr == nullptr)
        return 0;
    const int32_t version = file_version(file);
    if (version < PLACE_VERS_ATTR_WORDS_FIRST) {
        for (int32_t& word : instr->attr)
            word = 0;
        instr->attr[0] = g_place_old_attr;
        g_place_old_attr = 0;
    }
    if (version >= PLACE_VERS_QUERY_ATTR_CHECK &&
        instr_attr_is_set(instr, PLIN_ATTR_QUERY_CONTEXT)) {
        dbg_err_crash("postread_place_instr_attr",
                      "T_PART ref attr for query context plin is not reset !");
        instr_attr_clear(instr, PLIN_ATTR_QUERY_CONTEXT);
    }
    if (g_place_more_info != nullptr) {
        place_more_info* more = g_place_more_info;
        g_place_more_info = nullptr;
        put_plin_info(instr, PLIN_INFO_MORE_INFO, more);
    }
    return 0;
}

int plin_info_after_read(void* record, ugc_dd_entry* /*entry*/, ugc_file* file) {
    auto* info = static_cast<plin_info*>(record);
    if (info == nullptr)
        return 0;
    const int32_t version = file_version(file);
    if (version < PLACE_VERS_ATTR_WORDS_FIRST && info->type == PLIN_INFO_OLD_68)
        info->type = PLIN_INFO_TYPE_74;
    // The stored form carries no data block: the types that need one get a cleared block. A
    // block of the size the type needs today covers the short one of old type-53 records.
    const bool short_53 = version < PLACE_VERS_PLIN_SIZE_FIRST && info->type == PLIN_INFO_TYPE_53;
    if (info->data == nullptr && (info->type == PLIN_INFO_TYPE_74 || short_53))
        info->data = getmem(PLIN_DATA_BLOCK_SIZE);
    return 0;
}

int32_t* place_instr_old_attr_scratch(void) {
    return &g_place_old_attr;
}

place_more_info** place_instr_more_info_scratch(void) {
    return &g_place_more_info;
}

double (**place_local_sys2_scratch(void))[4][3] {
    return &g_place_local_sys2;
}

ugc_dd_entry* symbol_value_entry(void) {
    return &g_symbol_value;
}

ugc_dd_entry* symbol_value_fcn(ugc_dd_entry* /*choice*/, void* record) {
    const auto* value = static_cast<const symbol_value_rec*>(record);
    const int32_t type = value != nullptr ? value->type : 0;
    switch (type) {
    case SYMBOL_DOUBLE:
        return &g_sym_alternatives[SYM_D];
    case SYMBOL_TEXT:
        return &g_sym_alternatives[SYM_S];
    case SYMBOL_INT:
    case SYMBOL_INT_6:
    case SYMBOL_INT_SEMI:
        return &g_sym_alternatives[SYM_I];
    case SYMBOL_SHORT:
        return &g_sym_alternatives[SYM_L];
    default:
        dbg_err_syserr("symbol_value_fcn", "Invalid union member type = %d", type);
        return &g_sym_alternatives[SYM_NO];
    }
}

int symbol_value_after_read(void* record, ugc_dd_entry* /*entry*/, ugc_file* file) {
    auto* value = static_cast<symbol_value_rec*>(record);
    if (value == nullptr || value->type != SYMBOL_TEXT)
        return 0;
    const int32_t version = file_version(file);
    char16_t* text = value->value.s_val;
    if (version <= SYMBOL_VERS_FREEZE_LAST && coreutils_sret_fp_get_freeze_symbol_chars(file)) {
        const tal_func fn = tal_call(k_remove_dup_chars);
        if (fn != tal_call_get_default())
            reinterpret_cast<remove_dup_fn>(fn)(text);
    }
    if (version <= SYMBOL_VERS_LINE_FEED_LAST)
        for (int32_t i = 0; i < SYMBOL_TEXT_LEN && text[i] != u'\0'; ++i)
            if (text[i] == u'\n')
                text[i] = u' ';
    return 0;
}

} // extern "C"
