// Read and write steps of a part's geometry records: pointer fields to ids around a write and
// back after it and after a read, registration of what is read under its id, the fix-ups of old
// quilts, faceted quilts and topology references, faceted quilts' own indexes, the shared
// primitives' reference form and the spline primitives' stored form.
#include "geom_schema_internal.h"
#include "read_keys_internal.h"

#include <store/dbkey.h>
#include <store/dbkey_translate.h>
#include <store/geom_alloc.h>
#include <store/part.h>
#include <store/part_accuracy.h>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/sec_entity.h>
#include <tessellation/facet_records.h>

#include <cstring>
#include <initializer_list>

using namespace geom_dd;

namespace {

// Records of these kinds are read under their id, which keys them in the part.
constexpr int32_t k_quilt_attr_keep_bits = 0x00ffffff; // bits 0 to 23
constexpr int32_t k_vers_quilt_attr_last_old = 1399;
constexpr int32_t k_vers_flip_data_dropped = 1321;
constexpr int32_t k_fct_attr_outline = 0x8;
constexpr int32_t k_ent_type_spline = 12;
constexpr int32_t k_ent_type_mask = 0xff;
constexpr int32_t k_max_prim_fields = 32;

int32_t version_of(const ugc_file* file) {
    return file != nullptr ? ugc_file_get_version(file) : INT32_MAX;
}

// The part whose records are being written or read: the kernel's current part, which the
// retrieval keeps as the part being read.
sld_part* reading_part(void) {
    return get_cur_part();
}

// The part a surface or edge belongs to, else the current one.
const sld_part* owning_part(const sld_part* model) {
    return model != nullptr ? model : get_cur_part();
}

// Keys a read record under its id in the part; a negative id (a record private to its holder)
// is not keyed, nor is anything while the part has no key table yet. The part being read starts
// with an empty main table: it grows to hold the id, as it does for the features read, but not
// past the ids the file can stand for: such an id fails the record's read (K_NO_TABLE), so that
// a small damaged file cannot grow the table by hundreds of megabytes.
int key_read_record(sld_part* part, void* record, int32_t id, const ugc_file* file) {
    if (part == nullptr || part->tab_key_struct == nullptr || id < 0)
        return K_OK;
    if (!is_subtable_key(id)) {
        const int64_t limit = part_dd::read_key_limit(file);
        if (id >= limit) {
            dbg_err_syserr("key_read_record", "id %d is beyond the keys this part can hold (%lld)",
                           id, static_cast<long long>(limit));
            return K_NO_TABLE;
        }
        if (id >= dbkey_count(part))
            if (const int rc = dbkey_resize(part, id + 1); rc != K_OK)
                return rc;
    }
    if (dbkey_put(part, record, id) == K_OK)
        part_dd::read_key_noted(id);
    return K_OK;
}

template <typename T>
void to_id(T*& field) {
    dbkey_ptr_to_id(&field, 0);
}
template <typename T>
void to_ptr(const sld_part* part, T*& field) {
    dbkey_id_to_ptr(part, &field);
}

// Reference fields read whose record was not keyed yet (a record later in the file): they keep
// their id until the part is read whole (geom_dd_resolve_read_refs).
void** g_read_refs = nullptr; // growable array of field addresses

// The record keyed under a positive id, quietly null for a key past the tables.
void* keyed_record(const sld_part* part, int32_t id) {
    if (part == nullptr || part->tab_key_struct == nullptr || id <= 0)
        return nullptr;
    int32_t index = 0;
    const int32_t selector = key_split(id, &index);
    if (selector >= 0 && selector >= dbkey_subtable_count(part))
        return nullptr;
    return index < dbkey_count_in(part, selector) ? dbkey_get(part, id) : nullptr;
}

// A field read: its id becomes the record keyed under it, or waits for it.
template <typename T>
void read_ref(sld_part* part, T*& field) {
    int32_t id = 0;
    std::memcpy(&id, &field, sizeof id);
    if (id <= 0) {
        dbkey_id_to_ptr(part, &field); // 0 stays null; a negative id names nothing
        return;
    }
    if (!get_dbkey_translation())
        return;
    void* record = keyed_record(part, id);
    if (record != nullptr) {
        dbkey_id_to_ptr(part, &field);
        return;
    }
    void* address = &field;
    if (g_read_refs == nullptr)
        g_read_refs = static_cast<void**>(xar_alloc(0, sizeof(void*), 32));
    xar_append(&g_read_refs, 1, &address);
}

// ---- Faceted quilts' own indexes ------------------------------------------------------------

// The index a pointer word holds (its first four bytes), and the word for an index.
int32_t index_word(const void* field) {
    int32_t index = 0;
    std::memcpy(&index, field, sizeof index);
    return index;
}
template <typename T>
void put_index(T*& field, int32_t index) {
    const intptr_t word = index;
    std::memcpy(&field, &word, sizeof word);
}
template <typename T>
int32_t index_of(const T* element) {
    return element != nullptr ? element->work_index : -1;
}
template <typename T>
T* element_at(void* har, int32_t index, bool& bad) {
    if (index < 0)
        return nullptr;
    void** slot = static_cast<void**>(har_access(har, index));
    if (slot == nullptr) {
        bad = true;
        return nullptr;
    }
    return static_cast<T*>(*slot);
}
template <typename T, typename F>
void each_in(void* har, F&& fn) {
    const int32_t n = har_total(har);
    for (int32_t i = 0; i < n; ++i) {
        void** slot = static_cast<void**>(har_access(har, i));
        if (slot != nullptr && *slot != nullptr)
            fn(*static_cast<T*>(*slot), i);
    }
}

void fct_to_indexes(new_faceted_qlt* fct) {
    each_in<tri_fct_vertex>(fct->vtx_har, [](tri_fct_vertex& v, int32_t i) { v.work_index = i; });
    each_in<tri_fct_vtx_data>(fct->vtx_data_har,
                              [](tri_fct_vtx_data& d, int32_t i) { d.work_index = i; });
    each_in<tri_fct_facet>(fct->facet_har, [](tri_fct_facet& f, int32_t i) { f.work_index = i; });
    each_in<tri_fct_vertex>(fct->vtx_har, [](tri_fct_vertex& v, int32_t) {
        put_index(v.facet_ptr, index_of(v.facet_ptr));
    });
    each_in<tri_fct_facet>(fct->facet_har, [](tri_fct_facet& f, int32_t) {
        for (int k = 0; k < 3; ++k) {
            put_index(f.vtx_ptr[k], index_of(f.vtx_ptr[k]));
            put_index(f.vtx_data_ptr[k], index_of(f.vtx_data_ptr[k]));
            put_index(f.nbr_ptr[k], index_of(f.nbr_ptr[k]));
        }
    });
}

// Indexes back to pointers; an index past its array (a damaged file) gives null, reported once.
void fct_to_pointers(new_faceted_qlt* fct) {
    bool bad = false;
    each_in<tri_fct_vertex>(fct->vtx_har, [&](tri_fct_vertex& v, int32_t) {
        v.facet_ptr = element_at<tri_fct_facet>(fct->facet_har, index_word(&v.facet_ptr), bad);
    });
    each_in<tri_fct_facet>(fct->facet_har, [&](tri_fct_facet& f, int32_t) {
        for (int k = 0; k < 3; ++k) {
            f.vtx_ptr[k] = element_at<tri_fct_vertex>(fct->vtx_har, index_word(&f.vtx_ptr[k]), bad);
            f.vtx_data_ptr[k] = element_at<tri_fct_vtx_data>(fct->vtx_data_har,
                                                             index_word(&f.vtx_data_ptr[k]), bad);
            f.nbr_ptr[k] =
                element_at<tri_fct_facet>(fct->facet_har, index_word(&f.nbr_ptr[k]), bad);
        }
    });
    if (bad)
        dbg_err_crash("newfct_after_read", "faceted quilt %d refers past its arrays", fct->id);
}

// ---- Primitives -----------------------------------------------------------------------------

// The kinds of an alternative's fields as they were before a write changed them, one set per
// alternative (writes of primitives do not nest).
struct saved_kinds {
    bool saved;
    int32_t kinds[k_max_prim_fields];
};
saved_kinds g_saved[k_prim_count] = {};

constexpr int32_t k_prim_type_codes[k_prim_count] = {
    PLANE,   CYLINDER, CONE,     TORUS,   COONS,       SPLSRF,     FILLET_SRF, RULED_SRF,
    SRF_REV, TAB_CYL,  B_SPLSRF, FRGNSRF, OFFSET_CONE, CYL_SPLSRF, SPLSRF2DER};

int32_t alternative_index(const ugc_dd_entry* entry) {
    if (entry == nullptr || entry->name == nullptr)
        return -1;
    for (int32_t i = 0; i < k_prim_count; ++i)
        if (std::strcmp(entry->name, g_srf_prims[i].name) == 0)
            return i;
    return -1;
}

// The alternative's field list: the entry the engine hands over, else the table's own.
ugc_dd_entry* alternative_of(ugc_dd_entry* entry, int32_t index) {
    return entry != nullptr && entry->members != nullptr ? entry : &g_srf_prims[index];
}

void save_kinds(ugc_dd_entry* alt, int32_t index) {
    saved_kinds& s = g_saved[index];
    for (int32_t j = 0; j < alt->member_count && j < k_max_prim_fields; ++j)
        s.kinds[j] = alt->members[j].kind;
    s.saved = true;
}

void restore_kinds(ugc_dd_entry* alt, int32_t index) {
    saved_kinds& s = g_saved[index];
    if (!s.saved)
        return;
    for (int32_t j = 0; j < alt->member_count && j < k_max_prim_fields; ++j)
        alt->members[j].kind = s.kinds[j];
    s.saved = false;
}

void mark(ugc_dd_entry* alt, const char* name, bool absent) {
    if (ugc_dd_entry* field = ugc_find_dd_entry(alt, name))
        field->kind = absent ? (field->kind | UGC_K_ABSENT) : (field->kind & ~UGC_K_ABSENT);
}

bool is_old_coons_spline(const char* name) {
    return std::strncmp(name, "p_", 2) == 0 && std::strstr(name, "_spline") != nullptr;
}

// Only the reference to the original surface is written: every data field absent, the share
// slot present.
void mark_reference_only(ugc_dd_entry* alt) {
    for (int32_t j = 0; j < alt->member_count; ++j) {
        ugc_dd_entry& field = alt->members[j];
        if (std::strcmp(field.name, "shrsrf_data") == 0)
            field.kind &= ~UGC_K_ABSENT;
        else if (!is_old_coons_spline(field.name))
            field.kind |= UGC_K_ABSENT;
    }
}

// The full form of a spline primitive: every derivative array stored, no boundary.
void mark_full_spline_form(ugc_dd_entry* alt, bool second_der) {
    for (const char* full : {"u_tangts", "v_tangts", "uv_deriv"})
        mark(alt, full, false);
    for (const char* end : {"end_u_tangts", "end_v_tangts", "end_uv_deriv"})
        mark(alt, end, true);
    if (!second_der)
        return;
    for (const char* full : {"uuv[0]", "uuv[1]", "vvu[0]", "vvu[1]"})
        mark(alt, full, false);
    for (const char* end :
         {"start_uuv_der", "end_uuv_der", "start_vvu_der", "end_vvu_der", "corner_der4"})
        mark(alt, end, true);
}

using splsrf_calc_derivs_fn = void (*)(prim_splsrf*, const int32_t*, const int32_t*, int32_t,
                                       int32_t);
using splsrf_match_fn = int (*)(const prim_splsrf*);
constexpr int32_t k_spline_closed = 4;
constexpr int32_t k_spline_both_ends = 3;

template <typename F>
F spline_family_fn(const char* name) {
    const tal_func fn = tal_call(name);
    return fn == tal_call_get_default() ? nullptr : reinterpret_cast<F>(fn);
}

void free_spline_scratch(void) {
    xar_free(&g_spline.end_u_tangts);
    xar_free(&g_spline.end_v_tangts);
}

// The grid of a spline primitive whose points fill it; false otherwise.
bool spline_grid(const prim_splsrf* s, int32_t& nu, int32_t& nv) {
    nu = xar_count(&s->u_params);
    nv = xar_count(&s->v_params);
    return nu >= 2 && nv >= 2 && xar_count(&s->i_points) == nu * nv;
}

double (*vec_array(int32_t count))[3] {
    auto* a = static_cast<double(*)[3]>(xar_alloc(0, sizeof(double[3]), k_point_step));
    if (a != nullptr && count > 0)
        xar_extend(&a, count);
    return a;
}

// Chooses the stored form of a spline primitive before its write: the boundary form, with the
// boundary values in the scratch places, when the spline family says its derivative arrays are
// what the boundary rebuilds; otherwise the full form.
void choose_spline_form(ugc_dd_entry* alt, prim_splsrf* s) {
    free_spline_scratch();
    const auto match = spline_family_fn<splsrf_match_fn>(GEOM_DD_SPLSRF_MATCH_END_DATA);
    int32_t nu = 0, nv = 0;
    if (match == nullptr || !spline_grid(s, nu, nv) || xar_count(&s->u_tangts) != nu * nv ||
        xar_count(&s->v_tangts) != nu * nv || xar_count(&s->uv_deriv) != nu * nv || match(s) == 0) {
        mark_full_spline_form(alt, false);
        return;
    }
    const bool u_closed = s->tan_cond[0] == k_spline_closed;
    const bool v_closed = s->tan_cond[1] == k_spline_closed;
    if (!u_closed) {
        // The u tangents of the first and of the last row.
        g_spline.end_u_tangts = vec_array(2 * nv);
        for (int32_t j = 0; j < nv; ++j)
            for (int c = 0; c < 3; ++c) {
                g_spline.end_u_tangts[j][c] = s->u_tangts[j][c];
                g_spline.end_u_tangts[nv + j][c] = s->u_tangts[(nu - 1) * nv + j][c];
            }
    }
    if (!v_closed) {
        // The v tangents of the first and of the last column.
        g_spline.end_v_tangts = vec_array(2 * nu);
        for (int32_t i = 0; i < nu; ++i)
            for (int c = 0; c < 3; ++c) {
                g_spline.end_v_tangts[i][c] = s->v_tangts[i * nv][c];
                g_spline.end_v_tangts[nu + i][c] = s->v_tangts[i * nv + nv - 1][c];
            }
    }
    mark(alt, "end_uv_deriv", u_closed || v_closed);
    if (!u_closed && !v_closed) {
        const int32_t at[4] = {0, nv - 1, (nu - 1) * nv, nu * nv - 1};
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                g_spline.end_uv_deriv[k][c] = s->uv_deriv[at[k]][c];
    }
}

// A spline read in the boundary form gets its full derivative arrays back: the boundary values
// in their places, the directions with stored tangents taken as given at both ends, every corner
// twist kept, the rest computed by the spline family. False when the family is not there or the
// grid does not hold.
bool rebuild_spline_arrays(prim_splsrf* s) {
    const auto calc = spline_family_fn<splsrf_calc_derivs_fn>(GEOM_DD_SPLSRF_CALC_DERIVS);
    int32_t nu = 0, nv = 0;
    if (calc == nullptr || !spline_grid(s, nu, nv))
        return false;
    const int32_t n = nu * nv;
    for (double(**a)[3] : {&s->u_tangts, &s->v_tangts, &s->uv_deriv}) {
        if (xar_alloc_or_resize(a, n, sizeof(double[3]), k_point_step) == nullptr)
            return false;
        for (int32_t k = 0; k < n; ++k)
            (*a)[k][0] = (*a)[k][1] = (*a)[k][2] = 0.0;
    }
    int32_t codes[2] = {s->tan_cond[0], s->tan_cond[1]};
    if (xar_count(&g_spline.end_u_tangts) == 2 * nv && codes[0] != k_spline_closed) {
        for (int32_t j = 0; j < nv; ++j)
            for (int c = 0; c < 3; ++c) {
                s->u_tangts[j][c] = g_spline.end_u_tangts[j][c];
                s->u_tangts[(nu - 1) * nv + j][c] = g_spline.end_u_tangts[nv + j][c];
            }
        codes[0] = k_spline_both_ends;
    }
    if (xar_count(&g_spline.end_v_tangts) == 2 * nu && codes[1] != k_spline_closed) {
        for (int32_t i = 0; i < nu; ++i)
            for (int c = 0; c < 3; ++c) {
                s->v_tangts[i * nv][c] = g_spline.end_v_tangts[i][c];
                s->v_tangts[i * nv + nv - 1][c] = g_spline.end_v_tangts[nu + i][c];
            }
        codes[1] = k_spline_both_ends;
    }
    if (codes[0] != k_spline_closed && codes[1] != k_spline_closed) {
        const int32_t at[4] = {0, nv - 1, (nu - 1) * nv, nu * nv - 1};
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                s->uv_deriv[at[k]][c] = g_spline.end_uv_deriv[k][c];
    }
    static const int32_t all_corners[4] = {1, 1, 1, 1};
    calc(s, codes, all_corners, 0, 0);
    return true;
}

// After the read of a spline primitive: an unshared one read without its full arrays is rebuilt
// from its boundary; the scratch places are emptied. Without the spline family the boundary
// cannot be rebuilt, which is said.
void finish_spline_read(const char* routine, prim_splsrf* s) {
    const bool boundary_read = g_spline.end_u_tangts != nullptr ||
                               g_spline.end_v_tangts != nullptr ||
                               (s != nullptr && xar_count(&s->i_points) > 0);
    if (s != nullptr && s->shrsrf_data.other_id <= 0 && xar_count(&s->u_tangts) == 0 &&
        boundary_read && !rebuild_spline_arrays(s))
        dbg_err_crash(routine, "spline derivatives read in boundary form are not rebuilt");
    free_spline_scratch();
    std::memset(g_spline.end_uv_deriv, 0, sizeof g_spline.end_uv_deriv);
}

// What a read of the boundary form left in the scratch places goes; the full arrays cannot be
// rebuilt without the spline family's derivative computation, which is said.
void drop_spline_boundary(const char* routine, bool full_arrays_empty) {
    const bool boundary_read = g_spline.end_u_tangts != nullptr || g_spline.end_v_tangts != nullptr;
    if (full_arrays_empty && boundary_read)
        dbg_err_crash(routine, "spline derivatives read in boundary form are not rebuilt");
    xar_free(&g_spline.end_u_tangts);
    xar_free(&g_spline.end_v_tangts);
}

int prim_before_write_at(void* record, ugc_dd_entry* entry, int32_t index) {
    if (record == nullptr || index < 0)
        return 0;
    ugc_dd_entry* alt = alternative_of(entry, index);
    const int32_t type = k_prim_type_codes[index];
    auto* prim = static_cast<srf_prim*>(record);
    save_kinds(alt, index);
    if (shrsrf_prewrite_get_save_other_id(type, prim) > 0) {
        mark_reference_only(alt);
        return 0;
    }
    // The cylindrical spline's inner record chooses its form in its own before-write: the
    // engine adjusts that record only when it comes to write it, which would undo a choice made
    // here.
    if (type == SPLSRF)
        choose_spline_form(alt, &prim->splsrf);
    else if (type == SPLSRF2DER)
        mark_full_spline_form(alt, true);
    return 0;
}

int prim_after_write_at(void* record, ugc_dd_entry* entry, int32_t index) {
    if (record == nullptr || index < 0)
        return 0;
    ugc_dd_entry* alt = alternative_of(entry, index);
    restore_kinds(alt, index);
    if (k_prim_type_codes[index] == SPLSRF)
        free_spline_scratch();
    // The cylindrical spline's inner record is put back as its adjust set it.
    if (k_prim_type_codes[index] == CYL_SPLSRF)
        if (ugc_dd_entry* inner = ugc_find_dd_entry(alt, "splsrf"); inner && inner->members)
            splsrf_adjust(inner, nullptr);
    return 0;
}

} // namespace

extern "C" {

// ---- Surfaces -------------------------------------------------------------------------------

int srf_before_write(void* record, ugc_dd_entry*, ugc_file*) {
    if (auto* geom = static_cast<geom_record*>(record))
        to_id(geom->next_geom_ptr);
    return 0;
}

int srf_after_write(void* record, ugc_dd_entry*, ugc_file*) {
    auto* geom = static_cast<geom_record*>(record);
    if (geom == nullptr)
        return 0;
    to_ptr(owning_part(geom->model_ptr), geom->next_geom_ptr);
    // The first surface written with a shared primitive becomes its original: the later ones
    // write only a reference to it.
    if (get_srf_prim_sharing() && geom->srf_prim_ptr != nullptr &&
        shrsrf_is_shared(geom->geom_type, geom->srf_prim_ptr) &&
        shrsrf_get_other_id(geom->geom_type, geom->srf_prim_ptr) <= 0)
        shrsrf_set_other_id(geom->geom_type, geom->srf_prim_ptr, geom->geom_id);
    return 0;
}

int srf_after_read(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* geom = static_cast<geom_record*>(record);
    if (geom == nullptr)
        return 0;
    sld_part* part = reading_part();
    // Keyed first, so that its own references to itself resolve.
    if (const int rc = key_read_record(part, geom, geom->geom_id, file); rc != K_OK)
        return rc;
    // The kind word is not stored.
    geom->db_type = DB_TYPE_GEOM;
    read_ref(part, geom->next_geom_ptr);
    // The contours came with the surface; their first edges come later in the file and wait.
    for (contour_record* c = geom->frst_cntr_ptr; c != nullptr; c = c->next_cntr_ptr)
        read_ref(part, c->frst_cntr_crv_hdr_ptr);
    geom->model_ptr = part;
    if (geom->srf_prim_ptr != nullptr)
        shrsrf_relink(part, geom->geom_type, &geom->srf_prim_ptr);
    return 0;
}

// ---- Edges ----------------------------------------------------------------------------------

int crv_before_write(void* record, ugc_dd_entry*, ugc_file*) {
    auto* edge = static_cast<edge_record*>(record);
    if (edge == nullptr)
        return 0;
    for (int side = 0; side < 2; ++side) {
        to_id(edge->crv_hdr_geom_ptr[side]);
        to_id(edge->next_crv_hdr_ptr[side]);
        to_id(edge->ref_geom[side]);
    }
    return 0;
}

namespace {
void edge_to_pointers(const sld_part* part, edge_record* edge) {
    for (int side = 0; side < 2; ++side) {
        to_ptr(part, edge->crv_hdr_geom_ptr[side]);
        to_ptr(part, edge->next_crv_hdr_ptr[side]);
        to_ptr(part, edge->ref_geom[side]);
    }
}
} // namespace

int crv_after_write(void* record, ugc_dd_entry*, ugc_file*) {
    if (auto* edge = static_cast<edge_record*>(record))
        edge_to_pointers(owning_part(edge->model_ptr), edge);
    return 0;
}

int crv_after_read(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* edge = static_cast<edge_record*>(record);
    if (edge == nullptr)
        return 0;
    sld_part* part = reading_part();
    // Keyed first, so that its own references to itself resolve.
    if (const int rc = key_read_record(part, edge, edge->crv_id, file); rc != K_OK)
        return rc;
    edge->db_type = DB_TYPE_EDGE; // not stored
    for (int side = 0; side < 2; ++side) {
        read_ref(part, edge->crv_hdr_geom_ptr[side]);
        read_ref(part, edge->next_crv_hdr_ptr[side]);
        read_ref(part, edge->ref_geom[side]);
    }
    edge->model_ptr = part;
    return 0;
}

// ---- Contours: ids read are resolved by their surface's after-read --------------------------

int cntr_before_write(void* record, ugc_dd_entry*, ugc_file*) {
    if (auto* cntr = static_cast<contour_record*>(record))
        to_id(cntr->frst_cntr_crv_hdr_ptr);
    return 0;
}

int cntr_after_write(void* record, ugc_dd_entry*, ugc_file*) {
    if (auto* cntr = static_cast<contour_record*>(record))
        to_ptr(get_cur_part(), cntr->frst_cntr_crv_hdr_ptr);
    return 0;
}

// ---- Quilts ---------------------------------------------------------------------------------

int qlt_before_write(void* record, ugc_dd_entry*, ugc_file*) {
    if (auto* quilt = static_cast<quilt_record*>(record)) {
        to_id(quilt->first_geom_ptr);
        to_id(quilt->next_quilt_ptr);
    }
    return 0;
}

int qlt_after_write(void* record, ugc_dd_entry*, ugc_file*) {
    if (auto* quilt = static_cast<quilt_record*>(record)) {
        to_ptr(get_cur_part(), quilt->first_geom_ptr);
        to_ptr(get_cur_part(), quilt->next_quilt_ptr);
    }
    return 0;
}

int qlt_after_read(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* quilt = static_cast<quilt_record*>(record);
    if (quilt == nullptr)
        return 0;
    sld_part* part = reading_part();
    // Keyed first, so that its own references to itself resolve.
    if (const int rc = key_read_record(part, quilt, quilt->quilt_id, file); rc != K_OK)
        return rc;
    read_ref(part, quilt->first_geom_ptr);
    read_ref(part, quilt->next_quilt_ptr);
    quilt->data_type = DB_TYPE_QUILT;
    // The old type word names the attribute bit of that quilt type.
    int32_t* old_type = geom_dd_quilt_type_scratch();
    if (*old_type > 0 && *old_type < 32)
        quilt->attr |= 1 << *old_type;
    *old_type = 0;
    if (version_of(file) <= k_vers_quilt_attr_last_old)
        quilt->attr &= k_quilt_attr_keep_bits;
    return 0;
}

// ---- Logical objects ------------------------------------------------------------------------

int lo_before_write(void* record, ugc_dd_entry*, ugc_file*) {
    if (auto* lo = static_cast<logical_object*>(record))
        to_id(lo->next_lo_ptr);
    return 0;
}

int lo_after_write(void* record, ugc_dd_entry*, ugc_file*) {
    if (auto* lo = static_cast<logical_object*>(record))
        to_ptr(get_cur_part(), lo->next_lo_ptr);
    return 0;
}

int lo_after_read(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* lo = static_cast<logical_object*>(record);
    if (lo == nullptr)
        return 0;
    sld_part* part = reading_part();
    // Keyed first, so that its own references to itself resolve.
    if (const int rc = key_read_record(part, lo, lo->lo_id, file); rc != K_OK)
        return rc;
    // The kind word is not stored; without it the object is not released with its feature.
    lo->db_type = DB_TYPE_LOGICAL_OBJECT;
    lo->model_ptr = part;
    read_ref(part, lo->next_lo_ptr);
    return 0;
}

// ---- Faceted quilts -------------------------------------------------------------------------

int fct_before_write(void* record, ugc_dd_entry*, ugc_file*) {
    if (auto* fct = static_cast<faceted_qlt*>(record))
        to_id(fct->next_fct_rep);
    return 0;
}

int fct_after_write(void* record, ugc_dd_entry*, ugc_file*) {
    if (auto* fct = static_cast<faceted_qlt*>(record))
        to_ptr(get_cur_part(), fct->next_fct_rep);
    return 0;
}

int fct_after_read(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* fct = static_cast<faceted_qlt*>(record);
    if (fct == nullptr)
        return 0;
    sld_part* part = reading_part();
    // Keyed first, so that its own references to itself resolve.
    if (const int rc = key_read_record(part, fct, fct->id, file); rc != K_OK)
        return rc;
    read_ref(part, fct->next_fct_rep);
    fct->type = DB_TYPE_FACET_REP;
    fct->work_word = 0;
    return 0;
}

int newfct_before_write(void* record, ugc_dd_entry*, ugc_file*) {
    auto* fct = static_cast<new_faceted_qlt*>(record);
    if (fct == nullptr)
        return 0;
    to_id(fct->next_fct_rep);
    fct_to_indexes(fct);
    return 0;
}

int newfct_after_write(void* record, ugc_dd_entry*, ugc_file*) {
    auto* fct = static_cast<new_faceted_qlt*>(record);
    if (fct == nullptr)
        return 0;
    to_ptr(owning_part(fct->model_ptr), fct->next_fct_rep);
    fct_to_pointers(fct);
    return 0;
}

int newfct_after_read(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* fct = static_cast<new_faceted_qlt*>(record);
    if (fct == nullptr)
        return 0;
    sld_part* part = reading_part();
    // Keyed first, so that its own references to itself resolve.
    if (const int rc = key_read_record(part, fct, fct->id, file); rc != K_OK)
        return rc;
    read_ref(part, fct->next_fct_rep);
    fct->type = DB_TYPE_FACET_REP;
    fct->model_ptr = part;
    fct_to_pointers(fct);
    // The outline is the tessellation family's to compute; until it is bound the record keeps
    // none, and says so by its flag.
    const tal_func outline = tal_call(GEOM_DD_FACETED_OUTLINE);
    if (outline != tal_call_get_default())
        reinterpret_cast<void (*)(new_faceted_qlt*)>(outline)(fct);
    else
        fct->attr &= ~k_fct_attr_outline;
    return 0;
}

// ---- Topology references --------------------------------------------------------------------

int topol_ref_after_read(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* ref = static_cast<topol_ref_rec*>(record);
    if (ref == nullptr || ref->srf_flip_dat == nullptr)
        return 0;
    // Files of this one version hold flip data that means nothing.
    if (version_of(file) == k_vers_flip_data_dropped) {
        srf_flip_rec* flip = ref->srf_flip_dat;
        xar_free(&flip->ft_ids_flip_orient);
        xar_free(&flip->ft_ids_trf_incr_flip);
        xar_free(&flip->ft_ids_merge_mirror);
        rlsmem(flip);
        ref->srf_flip_dat = nullptr;
    }
    return 0;
}

// ---- Primitives -----------------------------------------------------------------------------

int srf_prim_before_write(void* record, ugc_dd_entry* entry, ugc_file*) {
    return prim_before_write_at(record, entry, alternative_index(entry));
}

int srf_prim_after_write(void* record, ugc_dd_entry* entry, ugc_file*) {
    return prim_after_write_at(record, entry, alternative_index(entry));
}

int splsrf_inner_before_write(void* record, ugc_dd_entry* entry, ugc_file*) {
    if (record != nullptr && entry != nullptr && entry->members != nullptr)
        choose_spline_form(entry, static_cast<prim_splsrf*>(record));
    return 0;
}

int splsrf_inner_after_write(void* record, ugc_dd_entry* entry, ugc_file*) {
    if (record != nullptr && entry != nullptr && entry->members != nullptr)
        splsrf_adjust(entry, nullptr);
    free_spline_scratch();
    return 0;
}

int splsrf_after_read(void* record, ugc_dd_entry*, ugc_file*) {
    finish_spline_read("splsrf_after_read", static_cast<prim_splsrf*>(record));
    return 0;
}

int splsrf2der_after_read(void* record, ugc_dd_entry*, ugc_file*) {
    const auto* prim = static_cast<const prim_splsrf2der*>(record);
    drop_spline_boundary("splsrf2der_after_read", prim != nullptr &&
                                                      prim->shrsrf_data.other_id <= 0 &&
                                                      xar_count(&prim->u_tangts) == 0);
    return 0;
}

int fillet_srf_after_read(void* record, ugc_dd_entry*, ugc_file*) {
    auto* prim = static_cast<prim_fillet_srf*>(record);
    if (prim == nullptr || prim->shrsrf_data.other_id > 0 || prim->par_v_0 <= prim->par_v_1)
        return 0;
    // An unset range is the centre spline's whole parameter range.
    const auto* centre = reinterpret_cast<const sec_spline*>(prim->ctr_spline);
    if (centre == nullptr || (centre->type & k_ent_type_mask) != k_ent_type_spline)
        return 0;
    const int32_t n = xar_count(&centre->params);
    if (n < 1)
        return 0;
    prim->par_v_0 = centre->params[0];
    prim->par_v_1 = centre->params[n - 1];
    return 0;
}

// ---- Uv curves waiting for their reference surface ------------------------------------------

int uv_curve_pending_resolve(const sld_part* part) {
    const tal_func set_ref = tal_call(GEOM_DD_SET_UV_CURVE_REF);
    if (set_ref == tal_call_get_default()) {
        if (uv_curve_pending_count() > 0)
            dbg_err_crash("uv_curve_pending_resolve", "%s is not bound", GEOM_DD_SET_UV_CURVE_REF);
        uv_curve_pending_release();
        return K_FAILED;
    }
    int status = K_OK;
    for (int32_t i = 0; i < uv_curve_pending_count(); ++i) {
        sec_entity* curve = uv_curve_pending_at(i);
        if (curve == nullptr)
            continue;
        const int32_t id = reinterpret_cast<const sec_uv_curve*>(curve)->ref_geom;
        // Only a part surface is looked up; a curve without one, or with a surface private to
        // it that was not read, keeps what it has.
        if (id <= 0)
            continue;
        geom_record* srf = nullptr;
        put_index(srf, id);
        dbkey_id_to_ptr(part, &srf);
        if (srf != nullptr && (srf->db_type != DB_TYPE_GEOM || srf->geom_id != id)) {
            dbg_err_crash("uv_curve_pending_resolve", "record %d is not a surface", id);
            srf = nullptr;
        }
        // A surface that is not there leaves the stored id for a later look-up.
        if (srf == nullptr) {
            status = DBKEY_TRANSLATE_MISSING;
            continue;
        }
        reinterpret_cast<void (*)(sec_entity*, geom_record*)>(set_ref)(curve, srf);
    }
    uv_curve_pending_release();
    return status;
}

int geom_dd_resolve_read_refs(const sld_part* part) {
    int status = K_OK;
    for (int32_t i = 0; i < xar_count(&g_read_refs); ++i) {
        void* field = g_read_refs[i];
        int32_t id = 0;
        std::memcpy(&id, field, sizeof id);
        if (dbkey_id_to_ptr(part, field) == nullptr && id > 0)
            status = DBKEY_TRANSLATE_MISSING;
    }
    xar_free(&g_read_refs);
    return status;
}

int32_t geom_dd_read_refs_waiting(void) {
    return xar_count(&g_read_refs);
}

void geom_dd_read_refs_release(void) {
    xar_free(&g_read_refs);
}

} // extern "C"
