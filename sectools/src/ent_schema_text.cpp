// Model-file schema of the shared display and text-format sub-records and of the text entity,
// with the conversions that bring data read from older files to the current form.
#include "ent_schema_fields.h"

#include <qb/report.h>
#include <sectools/ent_schema.h>
#include <sectools/sec_entity.h>

#include <cstddef>

using namespace sec_dd;

namespace {

// ---- gen_info -------------------------------------------------------------------------------

// The display mode of files that kept it outside the display sub-record; -1 when none was read.
int32_t g_old_disp_mode = -1;
// The layer of files that kept one layer number in the display sub-record; -1 when none.
int32_t g_old_layer = -1;

// The current form stores no layers in the display sub-record: they live with the model.
constexpr ugc_dd_entry k_layers_current = {.kind = UGC_K_NOT_WRITTEN | UGC_K_ABSENT | UGC_K_INT32,
                                           .default_text = "-1"};
// The old form: one layer number, read into an outside variable.
constexpr ugc_dd_entry k_layers_old = {.kind = UGC_K_EXTERNAL | UGC_K_NOT_WRITTEN | UGC_K_INT32,
                                       .default_text = "-1",
                                       .ext_addr = &g_old_layer};

#define GI(field) OFF(sec_ent_gen_info, field)
ugc_dd_entry g_gen_info_fields[] = {
    cond(f_int("font", GI(font))),
    cond(f_int("color", GI(color))),
    cond(f_dbl("width", GI(width))),
    {.name = "layers",
     .kind = k_layers_current.kind,
     .default_text = k_layers_current.default_text},
    {.name = "disp_mode",
     .kind = UGC_K_EXTERNAL | UGC_K_NOT_WRITTEN | UGC_K_INT32,
     .default_text = "-1",
     .ext_addr = &g_old_disp_mode},
    cond(f_i16("new_disp_mode", GI(new_disp_mode))),
    cond(f_int("attributes", GI(attributes))),
    cond(f_i16("transparency", GI(transparency))),
};
#undef GI

ugc_dd_entry g_gen_info = {.name = "gen_info",
                           .kind = 0,
                           .after_read = &postread_gen_info,
                           .elem_size = static_cast<int32_t>(sizeof(sec_ent_gen_info)),
                           .members = g_gen_info_fields,
                           .member_count = count_of(g_gen_info_fields),
                           .adjust = [](ugc_dd_entry* entry, ugc_file* file) {
                               // The engine does not tell the old layer form yet: until it
                               // does, every file is read in the current form.
                               return ddi_old_layers(entry, file, 0);
                           }};

// ---- format_info ----------------------------------------------------------------------------

ugc_dd_entry g_format_info_fields[] = {
    cond(f_i16("places_denom", 0, "-1")),
};
ugc_dd_entry g_format_info = {.name = "format_info",
                              .kind = 0,
                              .elem_size = static_cast<int32_t>(sizeof(int16_t)),
                              .members = g_format_info_fields,
                              .member_count = count_of(g_format_info_fields)};

// ---- texts ----------------------------------------------------------------------------------

int g_write_part_id = 1;

// `part_id` goes out only while the store lets texts write it, and only when there is one.
ugc_dd_entry* part_id_written(ugc_dd_entry* field, void* record) {
    if (field == nullptr || record == nullptr || !g_write_part_id)
        return nullptr;
    return static_cast<const sec_text*>(record)->part_id[0] != -1 ? field : nullptr;
}

// The better-defaults form writes both attribute words when either is set.
ugc_dd_entry* attribs_written(ugc_dd_entry* field, void* record) {
    if (field == nullptr || record == nullptr)
        return nullptr;
    const auto* text = static_cast<const sec_text*>(record);
    return text->txt_attrib != 0 || text->txt_attrib2 != 0 ? field : nullptr;
}

#define TX(field) OFF(sec_text, field)
constexpr ugc_dd_entry text_value() {
    return {.name = "text_value",
            .kind = UGC_K_TEXT_VALUE | UGC_K_WCHAR,
            .default_text = "",
            .dim1 = SEC_TEXT_MAX_CHARS,
            .mem_offset = TX(text_value)};
}
constexpr ugc_dd_entry part_id() {
    return {.name = "part_id",
            .kind = UGC_K_CONDITIONAL | UGC_K_FIXED | UGC_K_INT32,
            .default_text = "-1",
            .dim1 = 2,
            .select = &part_id_written,
            .mem_offset = TX(part_id)};
}

// The short text: "(text)" as a list member, "text_" where it hangs off another record (its
// strokes take the place of the link).
#define TEXT_SHORT_FIELDS(link)                                                                    \
    skipped(f_int("db_type", TX(db_type), "62")), cond(f_int("type", TX(type), "6")),              \
        f_int("text_type", TX(text_type)), text_value(), f_int("txt_attrib", TX(txt_attrib)),      \
        f_int("txt_attrib2", TX(txt_attrib2)), f_pnt("coord", TX(coord)),                          \
        cond(f_int("owner_id", TX(owner_id), "-1")), cond(f_int("aux_id", TX(aux_id), "-1")),      \
        part_id(), f_dbl("height", TX(height), "-1.0"),                                            \
        f_dbl("width_factor", TX(width_factor), "0.8"), cond(f_dbl("angle", TX(angle))),           \
        cond(f_int("font_id", TX(font_id))), include("format_info", TX(format_info)),              \
        cond(f_dbl("slant_angle", TX(slant_angle))), cond(f_dbl("thickness", TX(thickness))), link

ugc_dd_entry g_text_fields[] = {TEXT_SHORT_FIELDS(place("entity", TX(next_line_ptr)))};
ugc_dd_entry g_text_u_fields[] = {TEXT_SHORT_FIELDS(place("first_stroke", TX(first_stroke)))};

// The long form: written record tag, no insertion point, annotation index and vertical extent.
ugc_dd_entry g_text_long_fields[] = {
    f_int("db_type", TX(db_type), "62"),
    cond(f_int("type", TX(type), "6")),
    f_int("text_type", TX(text_type)),
    text_value(),
    f_int("txt_attrib", TX(txt_attrib)),
    f_int("txt_attrib2", TX(txt_attrib2)),
    skipped(f_pnt("coord", TX(coord))),
    cond(f_int("owner_id", TX(owner_id), "-1")),
    cond(f_int("aux_id", TX(aux_id), "-1")),
    part_id(),
    f_dbl("height", TX(height), "-1.0"),
    f_dbl("width_factor", TX(width_factor), "0.8"),
    cond(f_dbl("angle", TX(angle))),
    cond(f_int("font_id", TX(font_id))),
    include("format_info", TX(format_info)),
    cond(f_dbl("slant_angle", TX(slant_angle))),
    cond(f_dbl("thickness", TX(thickness))),
    cond(f_int("annot_ref_idx", TX(annot_ref_idx))),
    cond(f_dbl("actual_vertical_extent_start", TX(actual_vertical_extent_start), "-1.0")),
    cond(f_dbl("actual_vertical_extent_end", TX(actual_vertical_extent_end), "-1.0")),
    place("first_stroke", TX(first_stroke)),
};

// The long form with more fields left at their defaults.
ugc_dd_entry g_text_better_fields[] = {
    skipped(f_int("db_type", TX(db_type), "62")),
    cond(f_int("type", TX(type), "6")),
    f_int("text_type", TX(text_type)),
    text_value(),
    when(f_int("txt_attrib", TX(txt_attrib)), &attribs_written),
    when(f_int("txt_attrib2", TX(txt_attrib2)), &attribs_written),
    skipped(f_pnt("coord", TX(coord))),
    cond(f_int("owner_id", TX(owner_id), "-1")),
    cond(f_int("aux_id", TX(aux_id), "-1")),
    part_id(),
    cond(f_dbl("height", TX(height), "-1.0")),
    cond(f_dbl("width_factor", TX(width_factor), "-1.0")),
    cond(f_dbl("angle", TX(angle))),
    cond(f_int("font_id", TX(font_id))),
    include("format_info", TX(format_info)),
    cond(f_dbl("slant_angle", TX(slant_angle))),
    cond(f_dbl("thickness", TX(thickness), "-1.0")),
    cond(f_int("annot_ref_idx", TX(annot_ref_idx))),
    cond(f_dbl("actual_vertical_extent_start", TX(actual_vertical_extent_start), "-1.0")),
    cond(f_dbl("actual_vertical_extent_end", TX(actual_vertical_extent_end), "-1.0")),
    place("first_stroke", TX(first_stroke)),
};
#undef TX

ugc_dd_entry* text_adjust(ugc_dd_entry* entry, ugc_file*) {
    place_text_fields(entry);
    return entry;
}

constexpr int32_t k_text_size = static_cast<int32_t>(sizeof(sec_text));

// The list member (no read step of its own: the table set-up gives it the host's), and the
// same record with the text conversions for other schemas.
ugc_dd_entry g_text_member = {.name = "(text)",
                              .kind = UGC_K_PTR,
                              .default_text = "NULL",
                              .elem_size = k_text_size,
                              .members = g_text_fields,
                              .member_count = count_of(g_text_fields),
                              .adjust = &text_adjust};
ugc_dd_entry g_text_u_member = {.name = "(text_)",
                                .kind = UGC_K_PTR,
                                .default_text = "NULL",
                                .elem_size = k_text_size,
                                .members = g_text_u_fields,
                                .member_count = count_of(g_text_u_fields),
                                .adjust = &text_adjust};
ugc_dd_entry g_text = {.name = "(text)",
                       .kind = UGC_K_PTR,
                       .default_text = "NULL",
                       .after_read = &postread_text_,
                       .elem_size = k_text_size,
                       .members = g_text_fields,
                       .member_count = count_of(g_text_fields),
                       .adjust = &text_adjust};
// Texts that hang off another record are written alone.
#define ALONE_TEXT(entry_name, fields)                                                             \
    {                                                                                              \
        .name = entry_name, .kind = UGC_K_PTR, .default_text = "NULL",                             \
        .after_read = &postread_text_, .before_write = &prewrite_text_,                            \
        .after_write = &postwrite_text_, .elem_size = k_text_size, .members = fields,              \
        .member_count = count_of(fields), .adjust = &text_adjust                                   \
    }
ugc_dd_entry g_text_u = ALONE_TEXT("text_", g_text_u_fields);
ugc_dd_entry g_text_long = ALONE_TEXT("ddf_text_", g_text_long_fields);
ugc_dd_entry g_text_better = ALONE_TEXT("ddf_text_better_defaults_", g_text_better_fields);
#undef ALONE_TEXT

// The list link of the text being written alone.
sec_entity* g_saved_text_link = nullptr;

// Text types of special symbols whose auxiliary id older files filled with stale values.
bool is_symbol_text_type(int32_t type) {
    static constexpr int32_t ranges[][2] = {
        {16, 18},   {28, 28},   {30, 30},   {37, 41},     {43, 45},    {52, 52},   {63, 64},
        {70, 74},   {83, 84},   {87, 89},   {95, 96},     {100, 104},  {107, 108}, {110, 112},
        {118, 118}, {122, 122}, {126, 126}, {2083, 2083}, {2117, 2117}};
    for (const auto& r : ranges)
        if (type >= r[0] && type <= r[1])
            return true;
    return false;
}

constexpr int32_t k_text_attr_old_release = 0x1000000; // files up to the attribute change
constexpr int32_t k_text_attr_old_form = 0x1000;       // files of the early text form

} // namespace

namespace sec_dd {

// The entity list and the shared sub-records into every place of a text record that holds them.
void place_text_fields(ugc_dd_entry* text) {
    ugc_load_entry(text, "format_info", &g_format_info);
    ugc_replace_entry(text, "entity", sec_dd_entity_list(), -1);
    ugc_replace_entry(text, "first_stroke", sec_dd_entity_list(), -1);
}

ugc_dd_entry* text_member_record() {
    return &g_text_member;
}

ugc_dd_entry* text_u_member_record() {
    return &g_text_u_member;
}

} // namespace sec_dd

extern "C" {

ugc_dd_entry* ddf_gen_info(void) {
    return &g_gen_info;
}
ugc_dd_entry* ddf_format_info(void) {
    return &g_format_info;
}
ugc_dd_entry* ddf_layo_text_(void) {
    place_text_fields(&g_text_u);
    return &g_text_u;
}
ugc_dd_entry* ddf_text(void) {
    place_text_fields(&g_text);
    return &g_text;
}
ugc_dd_entry* ddf_text_(void) {
    place_text_fields(&g_text_long);
    return &g_text_long;
}
ugc_dd_entry* ddf_text_better_defaults_(void) {
    place_text_fields(&g_text_better);
    return &g_text_better;
}

int32_t* sec_dd_old_layer_value(void) {
    return &g_old_layer;
}

ugc_dd_entry* ddi_old_layers(ugc_dd_entry* entry, ugc_file*, int old_layers) {
    const ugc_dd_entry& form = old_layers ? k_layers_old : k_layers_current;
    ugc_replace_entry(entry, "layers", &form, -1);
    return entry;
}

int postread_gen_info(void* record, ugc_dd_entry*, ugc_file* file) {
    if (record == nullptr)
        return 0;
    auto* gi = static_cast<sec_ent_gen_info*>(record);
    const int32_t version = ugc_file_get_version(file);
    if (version < SEC_VERS_GI_NEG_FONT) {
        if (gi->font < 0)
            gi->font = 0;
        if (gi->color < 0)
            gi->color = 0;
    }
    if (version < SEC_VERS_GI_DISP_MODE) {
        // Font 0 or 1 in colour 5 was how old files drew an entity hidden.
        if ((gi->font == 0 || gi->font == 1) && gi->color == 5) {
            gi->font = 0;
            gi->color = 0;
            gi->new_disp_mode = 1;
        } else {
            gi->new_disp_mode = 0;
        }
    }
    if (version < SEC_VERS_GI_ATTRIBUTES && (gi->attributes < 0 || gi->attributes > 128))
        gi->attributes = 0;
    if (version <= SEC_VERS_GI_NEG_WIDTH_LAST && gi->width < 0.0)
        gi->width = 0.0;
    if (version <= SEC_VERS_GI_OLD_DISP_LAST && g_old_disp_mode != -1) {
        gi->new_disp_mode = static_cast<int16_t>(g_old_disp_mode);
        gi->transparency = 0;
    }
    g_old_disp_mode = -1;
    return 0;
}

int prewrite_text_(void* record, ugc_dd_entry*, ugc_file*) {
    if (record == nullptr)
        return 0;
    auto* text = static_cast<sec_text*>(record);
    g_saved_text_link = text->next_line_ptr;
    text->next_line_ptr = nullptr;
    return 0;
}

int postwrite_text_(void* record, ugc_dd_entry*, ugc_file*) {
    if (record == nullptr)
        return 0;
    static_cast<sec_text*>(record)->next_line_ptr = g_saved_text_link;
    g_saved_text_link = nullptr;
    return 0;
}

int postread_text_(void* record, ugc_dd_entry*, ugc_file* file) {
    if (record == nullptr)
        return 0;
    auto* text = static_cast<sec_text*>(record);
    // The box drawn around the text is run-time state; whatever a file held there is stale.
    text->bounding_box = nullptr;
    const int32_t version = ugc_file_get_version(file);
    if (version <= SEC_VERS_TX_ATTR_LAST)
        text->txt_attrib |= k_text_attr_old_release;
    if (version < SEC_VERS_TX_PLACES)
        text->format_info = -1;
    if (version >= SEC_VERS_TX_OLD_FIRST && version <= SEC_VERS_TX_OLD_LAST)
        text->txt_attrib |= k_text_attr_old_form;
    if (text->part_id[1] == 0 || text->part_id[0] == -1)
        text->part_id[1] = -1;
    if (version <= SEC_VERS_TX_SYMBOL_AUX_LAST &&
        is_symbol_text_type(gen_text_type(text->text_type)))
        text->aux_id = -1;
    return 0;
}

int set_write_text_part_id(int on) {
    g_write_part_id = on;
    return on;
}

int32_t gen_text_type(int32_t type) {
    return type & 0x1FBFF;
}

} // extern "C"

// The macros above are this file's own: a unity batch goes on with the next file.
#undef TEXT_SHORT_FIELDS
