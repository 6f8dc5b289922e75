// Section dimensions ("(dimen)") and section loops ("sechdr"): their records, allocation and
// release, and their stored form with the conversions a read applies.
#include "ent_schema_fields.h"

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <sectools/ent_list.h>
#include <sectools/ent_schema.h>
#include <sectools/gsec_ops.h>
#include <sectools/gsec_schema.h>

#include <initializer_list>
#include <utility>

using namespace sec_dd;

namespace {

// ---- Outside variables of the old dimension form -----------------------------------------------

struct gl_old_refs {
    sec_entity* first_it = nullptr;
    int32_t sense1 = 0;
    sec_entity* second_it = nullptr;
    int32_t sense2 = 0;
};
gl_old_refs g_gl_old;

void gl_drop_old_refs() {
    release_sec_entities(g_gl_old.first_it);
    release_sec_entities(g_gl_old.second_it);
    g_gl_old = gl_old_refs{};
}

// ---- Dimensions -------------------------------------------------------------------------------

constexpr ugc_dd_entry gl_outside(ugc_dd_entry e, void* where) {
    e.kind |= UGC_K_EXTERNAL | UGC_K_NOT_WRITTEN;
    e.ext_addr = where;
    e.mem_offset = 0;
    return e;
}

ugc_dd_entry g_gl_dim_ref_fields[] = {place("p_ent", OFF(sec_dim_ref, p_ent)),
                                      f_int("sense", OFF(sec_dim_ref, sense))};
ugc_dd_entry g_gl_dim_data_fields[] = {
    f_dbl("bck_value", OFF(sec_dim_data, bck_value)),
    f_int("is_original", OFF(sec_dim_data, is_original), "1"),
    f_int("places_denom", OFF(sec_dim_data, places_denom), "-1")};

#define DM(field) OFF(sec_dim_rec, field)
ugc_dd_entry g_gl_dimen_fields[] = {
    f_int("id", DM(id)),
    {.name = "db_type",
     .kind = UGC_K_INT32 | UGC_K_NOT_WRITTEN,
     .default_text = "62",
     .mem_offset = DM(db_type)},
    f_int("type", DM(type)),
    f_int("dimtype", DM(dimtype)),
    gl_outside(place("first_it", 0), &g_gl_old.first_it),
    gl_outside(f_int("sense1", 0), &g_gl_old.sense1),
    gl_outside(place("second_it", 0), &g_gl_old.second_it),
    gl_outside(f_int("sense2", 0), &g_gl_old.sense2),
    {.name = "dim_ref",
     .kind = UGC_K_XAR,
     .default_text = "NULL",
     .dim1 = k_xar_step,
     .elem_size = sizeof(sec_dim_ref),
     .members = g_gl_dim_ref_fields,
     .member_count = count_of(g_gl_dim_ref_fields),
     .mem_offset = DM(dim_ref)},
    f_dbl("value", DM(value)),
    f_int("direct", DM(direct)),
    f_dbl("offset", DM(offset)),
    // The host's displayed dimension; without the host's record it is not stored.
    place("disp_dim_ptr", DM(disp_dim_ptr)),
    gs_rec_ptr("dim_data_ptr", DM(dim_data_ptr), sizeof(sec_dim_data), g_gl_dim_data_fields),
    place("entity", DM(entity))};
#undef DM

int gl_dimen_read_start(void*, ugc_dd_entry*, ugc_file*) {
    gl_drop_old_refs();
    return 0;
}
ugc_dd_entry* gl_dimen_adjust(ugc_dd_entry* entry, ugc_file* file);

// A list of dimensions, from its first.
ugc_dd_entry g_gl_dimen_list = {.name = "(dimen)",
                                .kind = UGC_K_CHAINED | UGC_K_PTR,
                                .default_text = "NULL",
                                .on_read_start = &gl_dimen_read_start,
                                .after_read = &postread_sec_dimen,
                                .elem_size = sizeof(sec_dim_rec),
                                .members = g_gl_dimen_fields,
                                .member_count = count_of(g_gl_dimen_fields),
                                .adjust = &gl_dimen_adjust};

// ---- Loops ------------------------------------------------------------------------------------

#define LP(field) OFF(loop_list, field)
ugc_dd_entry g_gl_loop_fields[] = {f_int("sect_edg_count", LP(sect_edg_count), "-1"),
                                   f_int("sect_flip", LP(sect_flip)),
                                   f_int("open", LP(open), "-1"),
                                   gs_fixed_int("delete_id", LP(delete_id), 2),
                                   place("entity", LP(entity)),
                                   place("next_cntr_ptr", LP(next_cntr_ptr))};
#undef LP
ugc_dd_entry g_gl_sechdr_fields[] = {f_int("sect_id", OFF(sechdr, sect_id), "-1"),
                                     {.name = "first_loop_ptr",
                                      .kind = UGC_K_CHAINED | UGC_K_PTR,
                                      .default_text = "NULL",
                                      .after_read = &postread_loop_list,
                                      .elem_size = sizeof(loop_list),
                                      .members = g_gl_loop_fields,
                                      .member_count = count_of(g_gl_loop_fields),
                                      .mem_offset = OFF(sechdr, first_loop_ptr)}};

ugc_dd_entry g_gl_sechdr = {.name = "sechdr",
                            .kind = UGC_K_PTR,
                            .default_text = "NULL",
                            .elem_size = sizeof(sechdr),
                            .members = g_gl_sechdr_fields,
                            .member_count = count_of(g_gl_sechdr_fields)};

// ---- Set-up -----------------------------------------------------------------------------------

bool g_gl_structured = false;

void gl_structure() {
    if (g_gl_structured)
        return;
    g_gl_structured = true;
    setup_entity_dictionary();
    const ugc_dd_entry one = *sec_dd_entity_ptr();

    // Dimensions: their references and old references are single entities, the link chains.
    ugc_dd_entry dim_rec = {.members = g_gl_dimen_fields,
                            .member_count = count_of(g_gl_dimen_fields)};
    ugc_replace_entry(ugc_find_dd_entry(&dim_rec, "dim_ref"), "p_ent", &one, -1);
    for (auto [name, where] : {std::pair<const char*, void*>{"first_it", &g_gl_old.first_it},
                               {"second_it", &g_gl_old.second_it}}) {
        ugc_dd_entry* field = ugc_replace_entry(&dim_rec, name, &one, -1);
        field->kind |= UGC_K_EXTERNAL | UGC_K_NOT_WRITTEN;
        field->ext_addr = where;
    }
    const ugc_dd_entry dim_link = gs_chain("entity", 0, sizeof(sec_dim_rec), g_gl_dimen_fields);
    ugc_replace_entry(&dim_rec, "entity", &dim_link, -1);

    // Loops: the entity list and the next loop.
    ugc_dd_entry loop_rec = {.members = g_gl_loop_fields,
                             .member_count = count_of(g_gl_loop_fields)};
    ugc_replace_entry(&loop_rec, "entity", sec_dd_entity_list(), -1);
    const ugc_dd_entry loop_link =
        gs_chain("next_cntr_ptr", 0, sizeof(loop_list), g_gl_loop_fields);
    ugc_replace_entry(&loop_rec, "next_cntr_ptr", &loop_link, -1);
}

// The host's record of displayed dimensions, asked for every file; without one the field is
// not stored.
ugc_dd_entry* gl_dimen_adjust(ugc_dd_entry* entry, ugc_file*) {
    gl_structure();
    if (entry == nullptr)
        return entry;
    using ddd_fn = ugc_dd_entry* (*)();
    ugc_dd_entry* host = tal_is_bound("ddf_disp_dim")
                             ? reinterpret_cast<ddd_fn>(tal_call("ddf_disp_dim"))()
                             : nullptr;
    if (host == nullptr) {
        const ugc_dd_entry unstored = place("disp_dim_ptr", 0);
        ugc_replace_entry(entry, "disp_dim_ptr", &unstored, -1);
        return entry;
    }
    ugc_dd_entry disp = *host;
    disp.kind |= UGC_K_PTR;
    disp.default_text = "NULL";
    ugc_replace_entry(entry, "disp_dim_ptr", &disp, -1);
    return entry;
}

void gl_release_dim_ref_entities(sec_dim_rec* dim) {
    for (int32_t i = 0; i < xar_count(&dim->dim_ref); ++i) {
        release_sec_entities(dim->dim_ref[i].p_ent);
        dim->dim_ref[i].p_ent = nullptr;
    }
}

} // namespace

extern "C" {

ugc_dd_entry* ddf_sec_dimen(void) {
    gl_structure();
    return &g_gl_dimen_list;
}

ugc_dd_entry* ddf_sechdr(void) {
    gl_structure();
    return &g_gl_sechdr;
}

int alloc_sec_dim_rec(sec_dim_rec** out) {
    if (out == nullptr)
        return GSEC_ST_BAD_SIZE;
    auto* dim = static_cast<sec_dim_rec*>(getmem(sizeof(sec_dim_rec)));
    dim->id = -1;
    dim->db_type = SEC_ENT_DB_TYPE;
    dim->dim_ref = static_cast<sec_dim_ref*>(xar_alloc(0, sizeof(sec_dim_ref), k_xar_step));
    dim->dim_data_ptr = static_cast<sec_dim_data*>(getmem(sizeof(sec_dim_data)));
    dim->dim_data_ptr->is_original = 1;
    dim->dim_data_ptr->places_denom = -1;
    *out = dim;
    return 0;
}

void release_sec_dim_recs(sec_dim_rec** first) {
    if (first == nullptr)
        return;
    gl_structure();
    // The references' entities go by the entity records, the rest by the stored form.
    for (sec_dim_rec* dim = *first; dim != nullptr; dim = dim->entity)
        gl_release_dim_ref_entities(dim);
    ugc_free_struct(&g_gl_dimen_list, first);
    *first = nullptr;
}

int alloc_sechdr(sechdr** out) {
    if (out == nullptr)
        return GSEC_ST_BAD_SIZE;
    auto* hdr = static_cast<sechdr*>(getmem(sizeof(sechdr)));
    hdr->sect_id = -1;
    *out = hdr;
    return 0;
}

int alloc_loop_list(loop_list** out) {
    if (out == nullptr)
        return GSEC_ST_BAD_SIZE;
    auto* loop = static_cast<loop_list*>(getmem(sizeof(loop_list)));
    loop->sect_edg_count = -1;
    loop->sect_flip = 1;
    loop->open = -1;
    loop->delete_id[0] = -1;
    loop->delete_id[1] = -1;
    *out = loop;
    return 0;
}

void release_sechdr(sechdr** hdr) {
    if (hdr == nullptr || *hdr == nullptr)
        return;
    gl_structure();
    for (loop_list* loop = (*hdr)->first_loop_ptr; loop != nullptr;) {
        loop_list* next = loop->next_cntr_ptr;
        release_sec_entities(loop->entity);
        rlsmem(loop);
        loop = next;
    }
    rlsmem(*hdr);
    *hdr = nullptr;
}

int postread_sec_dimen(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* dim = static_cast<sec_dim_rec*>(record);
    if (dim == nullptr) {
        gl_drop_old_refs();
        return 0;
    }
    if (dim->dim_ref == nullptr)
        dim->dim_ref = static_cast<sec_dim_ref*>(xar_alloc(0, sizeof(sec_dim_ref), k_xar_step));
    if (file != nullptr && ugc_file_get_version(file) <= GSEC_VERS_DIM_REFS_LAST) {
        // The two references of the old form become the first two of the array.
        if (xar_count(&dim->dim_ref) < 2)
            xar_resize(&dim->dim_ref, 2);
        const sec_dim_ref old[2] = {{g_gl_old.first_it, g_gl_old.sense1},
                                    {g_gl_old.second_it, g_gl_old.sense2}};
        for (int32_t i = 0; i < 2; ++i) {
            release_sec_entities(dim->dim_ref[i].p_ent);
            dim->dim_ref[i] = old[i];
        }
        g_gl_old = gl_old_refs{};
    }
    gl_drop_old_refs();
    if (dim->dim_data_ptr == nullptr) {
        dim->dim_data_ptr = static_cast<sec_dim_data*>(getmem(sizeof(sec_dim_data)));
        dim->dim_data_ptr->bck_value = dim->value;
        dim->dim_data_ptr->is_original = 1;
        dim->dim_data_ptr->places_denom = -1;
    }
    return 0;
}

int postread_loop_list(void* record, ugc_dd_entry*, ugc_file*) {
    auto* loop = static_cast<loop_list*>(record);
    if (loop == nullptr)
        return 0;
    sec_entity* prev = nullptr;
    for (sec_entity* ent = loop->entity; ent != nullptr; ent = ent->next_line_ptr) {
        ent->prev_line_ptr = prev;
        prev = ent;
    }
    loop->last_ent_ptr = prev;
    return 0;
}

} // extern "C"
