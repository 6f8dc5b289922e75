// Reading a part or assembly back from a model file: the drivers, the sectioned and single-record
// read and the callbacks that turn what the engine filled in into a working part
// (store/model_file.h).
#include "dbkey_schema_internal.h"
#include "part_schema_internal.h"
#include "read_keys_internal.h"
#include "store_reach.h"

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/text.h>
#include <qb/tfa.h>
#include <qb/ugc_io.h>
#include <qb/xar.h>
#include <regen/part_backup.h>
#include <sectools/ent_list.h>
#include <store/dbkey.h>
#include <store/dbkey_translate.h>
#include <store/feat_access.h>
#include <store/feat_choice.h>
#include <store/feat_list.h>
#include <store/fid_tab_copy.h>
#include <store/fidtab_field.h>
#include <store/fix_bits.h>
#include <store/geom_alloc.h>
#include <store/geom_records.h>
#include <store/geom_schema.h>
#include <store/idhist.h>
#include <store/incr_schema.h>
#include <store/model_file.h>
#include <store/name_list.h>
#include <store/part_accuracy.h>
#include <store/part_model.h>
#include <store/record_checks.h>
#include <store/record_create.h>
#include <store/sret_info.h>
#include <units/model_units.h>
#include <units/unit_db.h>
#include <xml/pobj.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_set>
#include <vector>

using namespace part_dd;

namespace {

constexpr int32_t k_retr_banner_from = 103;   // files after 102 start with a banner line
constexpr int32_t k_retr_probe_kind = 29;     // a probe of any model file
constexpr int32_t k_retr_neutral_from = 1250; // files read with the neutral-aware callback
constexpr int32_t k_retr_dbms_op = 9;         // the database operation of a retrieval
constexpr int32_t k_retr_key_kind = 'H';
constexpr int32_t k_retr_header_bytes = 1024;
constexpr int32_t k_retr_misc_ids_current_from = 559; // older misc id tables want the host's update
// A surface copy reusing its source's ids: type, form bit, choice and the attribute that marks it.
constexpr int32_t k_retr_srfcpy_type = 942;
constexpr int32_t k_retr_srfcpy_form = 4096;
constexpr int32_t k_retr_srfcpy_choice = 18;
constexpr int32_t k_retr_srfcpy_attr = 45;
constexpr size_t k_retr_sect_name_max = 32;

// A part or an assembly: the only models a model file holds.
bool retr_known_model_type(int32_t type) {
    return type == MODEL_TYPE_PART || type == MODEL_TYPE_ASSEMBLY;
}

// Rows whose section may be missing from a file.
bool retr_optional_row(int32_t bit) {
    return bit == SLD_SEC_LARGE_TEXT || bit == SLD_SEC_NONVIS_GEOM || bit == SLD_SEC_NEUT_PART ||
           bit == SLD_SEC_NEUT_ASSEM;
}

int32_t retr_mask_of(int32_t filter) {
    return filter == RETR_FILTER_BASIC     ? RETR_MASK_BASIC
           : filter == RETR_FILTER_NEUTRAL ? RETR_MASK_NEUTRAL
                                           : RETR_MASK_ALL;
}

// The model name of a path: its name part without folder, extension and version.
bool retr_model_name_of(const char16_t* path, char16_t* name, size_t capacity) {
    if (path == nullptr || path[0] == 0)
        return false;
    return parse_model_name(path, name, capacity) == TFA_OK && name[0] != 0;
}

// Where a model of `file_type` named `name` is looked for: the base library's resolution of a
// model name to the full name of its file.
int retr_full_path_of(int32_t file_type, const char16_t* name, char16_t* out) {
    if (name == nullptr || name[0] == 0 || wslen(name) >= MODEL_PATH_LEN)
        return K_NOT_FOUND;
    return get_full_path_for_model(file_type, name, out, MODEL_PATH_LEN) == TFA_OK ? K_OK
                                                                                   : K_NOT_FOUND;
}

void retr_register_name(ugc_file* in, const char16_t* name, sld_part* part, int32_t type) {
    const int32_t list = name_list_of_model_type(type);
    tal_file* origin = tfa_alloc_wfile(name);
    const int32_t id =
        add_object_to_namelist_full(name, part, 0, type, origin, origin, nullptr, -1, 0);
    if (origin != nullptr)
        tfa_dispose(origin);
    (void)in;
    if (id < 0) {
        part->id = RETR_UNNAMED_PART_ID;
        return;
    }
    part->id = id;
    set_name_list_flag100(list, id, 0);
    set_name_list_flag80(list, id, 1);
}

// Takes a half-read part out of the session: its name list item and its records.
void retr_discard(sld_part* part) {
    if (part == nullptr)
        return;
    // A model type the file damaged would keep the release from giving back the units read.
    if (!retr_known_model_type(part->type))
        part->type = MODEL_TYPE_PART;
    const int32_t list = name_list_of_model_type(part->type);
    if (part->id >= 0 && get_name_list_item_model(list, part->id) == part)
        remove_name_list_item(list, part->id);
    for (int32_t t : {MODEL_TYPE_ASSEMBLY, MODEL_TYPE_PART}) {
        const int32_t l = name_list_of_model_type(t);
        if (part->id >= 0 && get_name_list_item_model(l, part->id) == part)
            remove_name_list_item(l, part->id);
    }
    restore_feat_ents_from_arr(nullptr, 0, 0);
    free_g_model(part);
}

td_feature_record* retr_last_feat(td_feature_record* f) {
    td_feature_record* last = nullptr;
    int32_t guard = 0;
    for (; f != nullptr && guard < (1 << 24); f = f->next_feat_ptr, ++guard)
        last = f;
    return last;
}

// The record the part holds under a plain or sub-table key; null for a key beyond its table.
void* retr_key_get(const sld_part* part, int32_t key) {
    if (key < 0 || part->tab_key_struct == nullptr)
        return nullptr;
    if (!is_subtable_key(key) && key >= dbkey_count(part))
        return nullptr;
    return dbkey_get(part, key);
}

// The main-table keys a read may file: a key carries the index of its record in 25 bits, so no
// part holds an id beyond that range. A file read from bytes is held further to what its size
// can stand for: ids below 2^20 always, higher ones up to 64 per byte of the file. A part whose
// ids run that high has consumed them in records, and its file is that large; a small damaged
// file cannot make the read grow the key table by hundreds of megabytes.
constexpr int64_t k_retr_key_range = int64_t{DBKEY_INDEX_MASK} + 1;
constexpr int64_t k_retr_key_floor = int64_t{1} << 20;
constexpr int64_t k_retr_keys_per_byte = 64;

int64_t retr_key_limit(const ugc_file* file) {
    const int64_t bytes = ugc_file_input_size(file);
    if (bytes <= 0)
        return k_retr_key_range;
    const int64_t by_size = std::max(k_retr_key_floor, bytes * k_retr_keys_per_byte);
    return std::min(k_retr_key_range, by_size);
}

// Files a record read under its key, growing the main table to hold it; a key at or beyond
// `limit` is refused.
int retr_key_put(sld_part* part, void* record, int32_t key, int64_t limit = k_retr_key_range) {
    if (key < 0)
        return K_NO_TABLE;
    if (!is_subtable_key(key) && key >= limit) {
        dbg_err_syserr("retr_key_put", "id %d is beyond the keys this part can hold (%lld)", key,
                       static_cast<long long>(limit));
        return K_NO_TABLE;
    }
    if (!is_subtable_key(key) && key >= dbkey_count(part)) {
        if (int rc = dbkey_resize(part, key + 1); rc != K_OK)
            return rc;
    }
    const int rc = dbkey_put(part, record, key);
    if (rc == K_OK)
        part_dd::read_key_noted(key);
    return rc;
}

// Keys filed while the current section is read (read_keys_internal.h).
std::vector<int32_t> g_retr_section_keys;
bool g_retr_noting_keys = false;

// The keys the entity lists put back at the end of a read may file (see retr_key_limit).
int64_t g_retr_ents_key_limit = k_retr_key_range;

// Whether the feature keeps no entities in a file; waits for the section-entity family's test
// of a feature, until then every feature keeps its entities.
bool retr_feat_ents_not_stored(const td_feature_record*) {
    return false;
}

// Whether the feature draws curves, points or coordinate systems, whose entities are all
// registered; waits for the family's test, until then every feature is taken to, which
// registers every entity with an id.
bool retr_feat_keeps_ent_ids(const td_feature_record*) {
    return true;
}

// Entity codes registered for features that draw none of those: construction and axis lines
// and sweep frames.
bool retr_registered_code(int32_t code) {
    return code == 11 || code == 13 || code == 52;
}

// Registrable entities of a feature get keys.
bool retr_ent_registrable(const td_feature_record* f, const sec_entity* e) {
    const int32_t code = e->type & 0xff;
    if (retr_feat_ents_not_stored(f) || code == 50 || e->id == -1)
        return false;
    return retr_feat_keeps_ent_ids(f) || retr_registered_code(code);
}

// The section features of the oldest files, whose entities get new keys instead of their ids.
constexpr int32_t k_retr_new_ent_keys_last = 381;
bool retr_renumbers_entities(const td_feature_record* f, int32_t version) {
    if (version < 1 || version > k_retr_new_ent_keys_last || f->feat_type_ptr == nullptr)
        return false;
    const int32_t type = f->feat_type_ptr->type;
    if (type != 931 && type != 949 && type != 950)
        return false;
    auto* sections = static_cast<void*>(f->gsec_ptr);
    return sections != nullptr && xar_count(&sections) > 0;
}

// Entries of an old history form (records of `words` int32 words each, in a huge or growable
// array) join the table's current form; the scratch array is freed.
void retr_old_hist_har(fid_tab* tab, int32_t type, void** scratch) {
    const int32_t n = har_total(*scratch);
    for (int32_t i = 0; i < n; ++i) {
        const void* entry = har_access(*scratch, i);
        fidtab_field_append(tab, type, 1, &entry);
    }
    har_free(scratch);
}

void retr_old_hist_xar(fid_tab* tab, int32_t type, size_t size, void** scratch) {
    const int32_t n = xar_count(scratch);
    for (int32_t i = 0; i < n; ++i) {
        const void* entry = static_cast<const char*>(*scratch) + size * static_cast<size_t>(i);
        fidtab_field_append(tab, type, 1, &entry);
    }
    xar_free(scratch);
}

// The legacy fix words each id table of the read came with. What the id table's after-read
// would allocate waits for the end of the whole read (retr_finish_fid_tab): a read that fails
// half-way is undone by the engine, which knows only the blocks it allocated itself.
struct retr_legacy_words {
    fid_tab* tab;
    int32_t words[11];
};
std::vector<retr_legacy_words> g_retr_legacy;

// What the read start of a part made outside the part record, so that a read the engine
// abandons (freeing the record it allocated) leaves none of it behind.
struct retr_started {
    sld_part* part = nullptr; // compared, never read, once the read has failed
    int32_t list = -1;
    int32_t id = -1;
    dbkey_table* keys = nullptr;
};
retr_started g_retr_started;

// The geometry containers only carry the records, which their own read files into the part.
void retr_release_geom_arrays() {
    for (int32_t instance = GEOM_DD_ACTIVE; instance <= GEOM_DD_EXTERNAL; ++instance) {
        geom_arrays* a = geom_dd_arrays(instance);
        har_free(&a->srf_array);
        har_free(&a->crv_array);
        xar_free(&a->qlt_array);
        xar_free(&a->lo_array);
        xar_free(&a->faceted_qlt_array);
        xar_free(&a->new_faceted_qlt_array);
    }
}

// The scratch places a read fills for the after-reads to consume: after a failed read, what the
// sections read before the failing one left there goes.
void retr_release_scratch() {
    for (void*& custom : g_unit_scratch.custom_unit_arr)
        release_pointer_xar(&custom, &rlsmem);
    xar_free(&g_part_scratch.parent_table);
    xar_free(&g_part_scratch.dep_dims_array);
    xar_free(&g_part_scratch.quilt_list);
    dbkey_stored_release();
    retr_release_geom_arrays();
}

// Undoes what the read start made for a part whose read failed.
void retr_undo_start(bool part_freed) {
    retr_release_scratch();
    retr_started s = g_retr_started;
    g_retr_started = {};
    g_retr_legacy.clear();
    // The waiting references point into records the engine has freed with the part.
    geom_dd_read_refs_release();
    uv_curve_pending_release();
    if (s.part == nullptr)
        return;
    if (s.id >= 0 && get_name_list_item_model(s.list, s.id) == s.part)
        remove_name_list_item(s.list, s.id);
    if (part_freed && s.keys != nullptr) {
        sld_part holder{};
        holder.tab_key_struct = s.keys;
        dbkey_release(&holder);
    }
    if (get_cur_part() == s.part)
        set_cur_part(nullptr);
    if (get_cur_solid_part() == s.part)
        set_cur_solid_part(nullptr);
}

void retr_finish_fid_tab(fid_tab* tab, int32_t version) {
    const int32_t* legacy = nullptr;
    for (const retr_legacy_words& w : g_retr_legacy)
        if (w.tab == tab)
            legacy = w.words;
    fidtab_fix_bits_ensure(tab, legacy);
    if (version < 232)
        fidtab_fix_bit_set(tab, 11, 0);
    fidtab_field_alloc_if_null(tab, FIDTAB_PAIR);
    if (tab->par_id_tab == nullptr)
        tab->par_id_tab = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 2));
    FeatureHisttkRestartAll(tab);
    for (int32_t kind = IDHIST_SURF; kind <= IDHIST_LO; ++kind)
        FeatureHisttkDelay(tab, kind);
    fidtab_field_alloc_if_null(tab, FIDTAB_SURF);
    fidtab_field_alloc_if_null(tab, FIDTAB_EDGE);
    fidtab_field_alloc_if_null(tab, FIDTAB_MISC);
    if (version < k_retr_misc_ids_current_from)
        upd_misc_id_tab(tab);
    for (int32_t kind = IDHIST_SURF; kind <= IDHIST_LO; ++kind)
        FeatureIdhistReset(tab, kind);
    if (tab->feat_dates_ptr == nullptr)
        tab->feat_dates_ptr = static_cast<feat_dates*>(getmem(sizeof(feat_dates)));
}

// The rest of a feature's after-read that allocates (see retr_finish_fid_tab).
void retr_finish_feature(td_feature_record* f, int32_t version) {
    if (f->idtab_ptr != nullptr) {
        retr_finish_fid_tab(f->idtab_ptr, version);
        if (version >= 650 && version <= 700 && fidtab_fix_bit_test(f->idtab_ptr, 181)) {
            fidtab_fix_bit_set(f->idtab_ptr, 181, 0);
            fidtab_fix_bit_set(f->idtab_ptr, 184, 1);
        }
    }
    if (f->intrs_pairs_ptr != nullptr)
        for (int32_t** arr : {&f->intrs_pairs_ptr->srf_ids1, &f->intrs_pairs_ptr->srf_ids2})
            if (*arr == nullptr)
                *arr = static_cast<int32_t*>(xar_alloc(0, sizeof(int32_t), 5));
    // The section name is set again from the name read, so that a stored default name leaves
    // the feature without one of its own.
    if (f->sect_name != nullptr) {
        char16_t name[k_retr_sect_name_max + 1] = {};
        for (size_t i = 0; i < k_retr_sect_name_max && f->sect_name[i] != 0; ++i)
            name[i] = f->sect_name[i];
        feat_set_sectname(f, name);
    }
}

// Factor pairs (0, 0) are factors not known to the file: they get the "not computed" pair.
void retr_default_missing_factors(um_pair* factors) {
    for (int32_t q = 0; q < UM_QUANTITY_COUNT; ++q)
        if (factors[q].scale == 0.0 && factors[q].offset == 0.0)
            factors[q] = {-1.0, 0.0};
}

// The systems of the unit database read that came without factors get a block of "not
// computed" pairs, now that the read can no longer fail.
void retr_finish_sys_units(unit_info* info) {
    if (info == nullptr)
        return;
    const int32_t n = info->systems != nullptr ? xar_count(&info->systems) : 0;
    for (int32_t i = 0; i < n; ++i) {
        Sys_unit_def* system = info->systems[i];
        if (system == nullptr || system->factor_cache != nullptr)
            continue;
        system->factor_cache = static_cast<um_pair*>(getmem(sizeof(um_pair) * UM_QUANTITY_COUNT));
        retr_default_missing_factors(system->factor_cache);
    }
}

// The units of a part or assembly read: records from the database the file carried (or the
// defaults when it carried none), then a database of this session built from those records.
void retr_finish_units(sld_part* part, int32_t version) {
    if (part->type != MODEL_TYPE_PART && part->type != MODEL_TYPE_ASSEMBLY)
        return;
    if (part->unit_arr == nullptr)
        alloc_init_model_units(part);
    if (part->p_unit_info != nullptr)
        unit_mgr_to_unit_rec_arr(part, 0);
    um_free_model_sysunits(part);
    um_new_db(part, 0, version);
}

// Datum axes are fitted to the part's box as read. Fitting them must leave the box, the accuracy
// reference and its rule as they were, and the part current.
void retr_fit_axes(sld_part* part) {
    double outline[2][3];
    std::memcpy(outline, part->outline, sizeof outline);
    const double reference = get_accuracy_size();
    const int rule = swap_accuracy_use_outline(0);
    sld_part* current = get_cur_part();
    set_cur_part(part);
    axis_update(part, 0, &part->outline[0][0]);
    trim_axis_lines(part, 0);
    std::memcpy(part->outline, outline, sizeof outline);
    set_cur_part(current);
    set_accuracy_size(reference);
    swap_accuracy_use_outline(rule);
}

// The part's after-read gave up: what the read left in scratch places goes, and the caller
// gives up the part (whose records hold what the after-read had put on them).
int retr_after_read_failed(int status) {
    retr_release_scratch();
    restore_feat_ents_from_arr(nullptr, 0, 0);
    geom_dd_read_refs_release();
    uv_curve_pending_release();
    return status;
}

// The old forms of the id table's histories that a file read into scratch places.
void retr_old_id_forms(fid_tab* tab, fid_tab_read_scratch* s) {
    retr_old_hist_har(tab, FIDTAB_SURF, &s->srf_id_tab);
    retr_old_hist_har(tab, FIDTAB_EDGE, &s->edg_id_tab);
    retr_old_hist_xar(tab, FIDTAB_MISC, sizeof(misc_id_entry), &s->misc_id_tab);
    retr_old_hist_xar(tab, FIDTAB_LO, sizeof(lo_id_entry), &s->lo_id_tab);
    // The oldest forms (bare id words) have no history keys to carry over.
    har_free(&s->srf_id_arr);
    har_free(&s->edg_id_arr);
}

} // namespace

namespace part_dd {

void read_key_noted(int32_t key) {
    if (g_retr_noting_keys)
        g_retr_section_keys.push_back(key);
}

int64_t read_key_limit(const ugc_file* file) {
    return file != nullptr ? retr_key_limit(file) : k_retr_key_range;
}

} // namespace part_dd

// ---- The old quilt list ----------------------------------------------------------------------

namespace part_dd {

int convert_old_quilt_list(sld_part* part) {
    const int32_t n =
        g_part_scratch.quilt_list != nullptr ? xar_count(&g_part_scratch.quilt_list) : 0;
    int32_t made = 0;
    for (int32_t i = 0; part != nullptr && i < n; ++i) {
        const quilt_list_item item = g_part_scratch.quilt_list[i];
        td_feature_record* f = feat_by_id(part, item.feat_id);
        if (f == nullptr || item.first_geom_ptr == 0)
            continue;
        // An id that names no surface of the part gives no quilt.
        auto* geom = static_cast<geom_record*>(
            dbkey_match(nullptr, part, item.first_geom_ptr, OBJ_TYPE_SURFACE));
        if (geom == nullptr)
            continue;
        quilt_record* quilt =
            make_feat_quilt(part, f, geom, HIST_FEATURE_QUILT, HIST_FEATURE_QUILT, f->id, -1);
        if (quilt == nullptr)
            continue;
        ++made;
        quilt->used_by_feat_id = item.quilted_in_feat_id;
        if (topo_increment* incr = f->topology_increment; incr != nullptr) {
            const int32_t m = incr->qlt_geom != nullptr ? xar_count(&incr->qlt_geom) : 0;
            for (int32_t k = 0; k < m; ++k)
                if (incr->qlt_geom[k].p_quilt == nullptr) {
                    incr->qlt_geom[k].p_quilt = quilt;
                    incr->qlt_geom[k].quilt_id = quilt->quilt_id;
                    break;
                }
        }
        td_feature_record* user =
            item.quilted_in_feat_id > 0 ? feat_by_id(part, item.quilted_in_feat_id) : nullptr;
        if (topo_increment* incr = user != nullptr ? user->topology_increment : nullptr) {
            const int32_t m = incr->qlt_used != nullptr ? xar_count(&incr->qlt_used) : 0;
            for (int32_t k = 0; k < m; ++k)
                if (incr->qlt_used[k].p_quilt == nullptr) {
                    incr->qlt_used[k].p_quilt = quilt;
                    incr->qlt_used[k].quilt_id = quilt->quilt_id;
                    incr->qlt_used[k].used_by = item.quilted_in_feat_id;
                    break;
                }
            if (incr->first_quilt == nullptr)
                incr->first_quilt = quilt;
        }
    }
    xar_free(&g_part_scratch.quilt_list);
    // The increments of a part that kept its quilts this way describe the old lists: they go.
    if (n > 0 && part != nullptr)
        if (auto release =
                store_reach::bound<store_reach::release_part_backup_fn>("release_part_backup"))
            for (td_feature_record* f = part->first_feat_ptr; f != nullptr; f = f->next_feat_ptr) {
                release(f->topology_increment);
                f->topology_increment = nullptr;
            }
    return made;
}

} // namespace part_dd

extern "C" {

// ---- Feature records -------------------------------------------------------------------------

int feature_read_start(void* record, ugc_dd_entry*, ugc_file*) {
    auto* f = static_cast<td_feature_record*>(record);
    if (f == nullptr)
        return K_INVALID_INPUT;
    f->layer_index = 0;
    return K_OK;
}

int feature_id_after_read(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* f = static_cast<td_feature_record*>(record);
    GeomSolidRetrInfo* info = geom_sret_fp_get_info(file);
    sld_part* part = get_cur_part();
    if (f == nullptr || part == nullptr)
        return K_OK;
    if (retr_key_get(part, f->id) != nullptr) {
        geom_sret_set_dup_flag(info, 1);
        return 1;
    }
    geom_sret_set_dup_flag(info, 0);
    return retr_key_put(part, f, f->id, retr_key_limit(file));
}

namespace {

// A feature's entities after a read, their ids held to `limit`.
int retr_ents_post_read(sld_part* part, td_feature_record* f, int32_t version, int64_t limit) {
    if (f == nullptr)
        return K_INVALID_INPUT;
    relink_entity_back_links(f->entity);
    const bool renumber = retr_renumbers_entities(f, version);
    if (part != nullptr)
        for (sec_entity* e = f->entity; e != nullptr; e = e->next_line_ptr) {
            if (!retr_ent_registrable(f, e))
                continue;
            if (renumber) {
                const int32_t key = dbkey_add_default(part, e);
                if (key < 0)
                    return K_NO_TABLE;
                part_dd::read_key_noted(key);
                e->id = key;
            } else if (int rc = retr_key_put(part, e, e->id, limit); rc != K_OK) {
                return rc;
            }
        }
    if (part != nullptr && f->entity != nullptr)
        postwrite_feat_ents(part, &f->entity, f, 0);
    return K_OK;
}

} // namespace

int feat_ents_post_read(sld_part* part, td_feature_record* f, int32_t version) {
    return retr_ents_post_read(part, f, version, g_retr_ents_key_limit);
}

int feature_after_read(void* record, ugc_dd_entry* entry, ugc_file* file) {
    auto* f = static_cast<td_feature_record*>(record);
    if (f == nullptr)
        return K_INVALID_INPUT;
    // The engine runs callbacks of whole records only: the id's registration comes first here.
    // A duplicate id (1) leaves the feature as read; an id no key can hold fails the read.
    if (const int id_status = feature_id_after_read(f, entry, file); id_status != K_OK)
        return id_status == 1 ? K_OK : id_status;
    const int32_t version = file != nullptr ? ugc_file_get_version(file) : get_save_ver();
    sld_part* part = get_cur_part();
    feat_type* t = f->feat_type_ptr;
    if (t != nullptr) {
        if (version < 815 && t->type == 1051)
            t->type = 1061;
        if (version >= 879 && version <= 886 && t->type == 1069)
            t->type = 1066;
    }
    if (part != nullptr) {
        f->model_id = part->id;
        f->model_type = part->type;
        f->model_keys = part->tab_key_struct;
    }
    if (t != nullptr) {
        if (t->form == -1)
            t->form = 0;
        if (t->type == 921 && (t->form & 0x40) == 0)
            t->form = 64;
    }
    if (f->entity != nullptr) {
        if (const int rc = retr_ents_post_read(part, f, version, retr_key_limit(file)); rc != K_OK)
            return rc;
    }
    // A surface copy that reuses its source's ids is marked so.
    if (part != nullptr && t != nullptr && t->type == k_retr_srfcpy_type &&
        (t->form & k_retr_srfcpy_form) != 0 && is_misc_choice(t, k_retr_srfcpy_choice))
        set_feat_attr(f, k_retr_srfcpy_attr);
    if (feat_block_type_1061(f)) {
        if (part != nullptr)
            grow_key_subtable_for_feat(part, f);
        set_dbkey_translation(1);
    }
    if (version < 950 && t != nullptr && feat_attr_is_set(f, 59)) {
        clear_feat_attr(f, 59);
        set_feat_attr(f, 60);
    }
    xar_free(&g_part_scratch.parent_table);
    xar_free(&g_part_scratch.dep_dims_array);
    return K_OK;
}

// ---- Id tables -------------------------------------------------------------------------------

int fid_tab_after_read(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* tab = static_cast<fid_tab*>(record);
    if (tab == nullptr)
        return K_INVALID_INPUT;
    const int32_t version = file != nullptr ? ugc_file_get_version(file) : get_save_ver();
    fid_tab_read_scratch* s = part_dd_fid_tab_scratch();
    retr_legacy_words kept{tab, {}};
    kept.words[0] = s->cr_flags;
    std::memcpy(kept.words + 1, s->more_cr_flags, sizeof s->more_cr_flags);
    g_retr_legacy.push_back(kept);
    s->cr_flags = 0;
    std::memset(s->more_cr_flags, 0, sizeof s->more_cr_flags);
    s->par_size = 0;
    retr_old_id_forms(tab, s);
    const int32_t nsrf = tab->srf_id_tab_ptr != nullptr ? xar_count(&tab->srf_id_tab_ptr) : 0;
    for (int32_t i = 0; i < nsrf; ++i) {
        srf_id_entry* e = tab->srf_id_tab_ptr[i];
        if (e == nullptr)
            continue;
        if (version < 625 && e->srch1 == 210 && e->srch3 != 0) {
            if (e->srch3 == 1) {
                e->srch1 = 267;
                e->srch3 = 0;
            } else {
                e->srch1 = 268;
                e->srch3 -= 2;
            }
        }
        if (version <= 1300 && e->srch1 == 270)
            e->srch1 = 2017;
        else if (version <= 1300 && e->srch1 == 271)
            e->srch1 = 2044;
    }
    return K_OK;
}

// ---- Smaller after-reads ---------------------------------------------------------------------

int merged_srfs_after_read(void* record, ugc_dd_entry*, ugc_file*) {
    auto** list = static_cast<merged_srf**>(record);
    if (list == nullptr || *list == nullptr)
        return K_OK;
    for (int32_t i = 0; i < xar_count(list); ++i) {
        for (int32_t j = xar_count(list) - 1; j > i; --j) {
            merged_srf& a = (*list)[i];
            const merged_srf& b = (*list)[j];
            if (a.geom_id != b.geom_id)
                continue;
            a.old_envlp[0][0] = std::min(a.old_envlp[0][0], b.old_envlp[0][0]);
            a.old_envlp[0][1] = std::max(a.old_envlp[0][1], b.old_envlp[0][1]);
            a.old_envlp[1][0] = std::min(a.old_envlp[1][0], b.old_envlp[1][0]);
            a.old_envlp[1][1] = std::max(a.old_envlp[1][1], b.old_envlp[1][1]);
            xar_remove(list, j, 1);
        }
    }
    return K_OK;
}

int param_choice_after_read(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* c = static_cast<feat_param_choice*>(record);
    if (c == nullptr)
        return K_INVALID_INPUT;
    const int32_t version = file != nullptr ? ugc_file_get_version(file) : get_save_ver();
    if (version < 951) {
        std::memset(c->misc_choice, 0, sizeof c->misc_choice);
        c->misc_choice[0] = g_part_scratch.misc_choice;
    }
    if (version < 1252)
        c->misc_choice[2] = 0;
    if (version < 1360)
        c->misc_choice[3] = 0;
    return K_OK;
}

int comp_data_after_read(void* record, ugc_dd_entry*, ugc_file*) {
    auto* data = static_cast<comp_data*>(record);
    if (data == nullptr)
        return K_INVALID_INPUT;
    // The engine gave the name its own block, which it takes back by itself only while it
    // still holds it: an empty name goes here, and the component has no model name.
    const object_name* name = data->model_ptr;
    if (name != nullptr && name->object_type == -1 && name->name[0] == 0)
        relmem(&data->model_ptr);
    return K_OK;
}

int footer_after_read(void* record, ugc_dd_entry*, ugc_file*) {
    auto* footer = static_cast<part_footer*>(record);
    if (footer == nullptr)
        return K_INVALID_INPUT;
    td_feature_record* last = footer->foot_first_feat_ptr;
    // A chain that comes back on itself has no end: bounded by a second walker at half speed.
    for (td_feature_record* slow = last; last != nullptr && last->next_feat_ptr != nullptr;) {
        last = last->next_feat_ptr;
        if (last->next_feat_ptr == nullptr)
            break;
        last = last->next_feat_ptr;
        slow = slow->next_feat_ptr;
        if (slow == last) {
            last = nullptr;
            break;
        }
    }
    footer->foot_last_feat_ptr = last;
    static constexpr int32_t k_cursor_start[FOOTER_CURSOR_WORDS] = {0, 0, -1, 0, 0};
    std::memcpy(footer->foot_cursor, k_cursor_start, sizeof footer->foot_cursor);
    return K_OK;
}

int xp_unit_after_read(void* record, ugc_dd_entry*, ugc_file*) {
    auto* unit = static_cast<Unit_def*>(record);
    if (unit == nullptr)
        return K_INVALID_INPUT;
    if (unit->std_factor.scale == 0.0)
        unit->std_factor = {-1.0, 0.0};
    return K_OK;
}

int custom_sys_unit_after_read(void* record, ugc_dd_entry*, ugc_file*) {
    auto* system = static_cast<Sys_unit_def*>(record);
    if (system == nullptr)
        return K_INVALID_INPUT;
    // Quantities a file of an older release did not know come in as the stored default (0, 0),
    // which no factor can be. A system stored without factors gets its block only once the whole
    // part is read (retr_finish_sys_units): a read that fails later frees the records it made
    // but would not know this block.
    if (system->factor_cache != nullptr)
        retr_default_missing_factors(system->factor_cache);
    return K_OK;
}

// ---- The part record -------------------------------------------------------------------------

int solid_read_start(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* part = static_cast<sld_part*>(record);
    if (part == nullptr)
        return K_INVALID_INPUT;
    GeomSolidRetrInfo* info = geom_sret_fp_get_info(file);
    const int32_t type = info != nullptr ? info->cur_retr_solid_type : GEOM_SRET_NO_TYPE;
    const char16_t* name = geom_sret_fp_get_cur_retr_solid_name(file);
    if (name != nullptr && name[0] != 0 && type != GEOM_SRET_NO_TYPE)
        retr_register_name(file, name, part, type);
    else
        part->id = RETR_UNNAMED_PART_ID;
    if (type != GEOM_SRET_NO_TYPE)
        part->type = type;
    set_cur_part(part);
    set_cur_solid_part(part);
    // A stored key table comes into a scratch place that nothing else may hold at the start.
    dbkey_stored_release();
    // Features and entities are filed into the key table as they are read.
    if (part->tab_key_struct == nullptr)
        dbkey_init(part, 0, static_cast<char>(k_retr_key_kind));
    g_retr_legacy.clear();
    g_retr_started = {part, name_list_of_model_type(part->type), part->id, part->tab_key_struct};
    geom_sret_init_data(info, GEOM_SOLID_RETR_CUR_PART, part);
    geom_sret_init_data(info, GEOM_SOLID_RETR_CUR_ASM, part);
    return K_OK;
}

int solid_after_read(void* record, ugc_dd_entry*, ugc_file* file) {
    auto* part = static_cast<sld_part*>(record);
    if (part == nullptr)
        return K_INVALID_INPUT;
    const int32_t version = file != nullptr ? ugc_file_get_version(file) : get_save_ver();
    part->attrib_count = part->attrib_array != nullptr ? xar_count(&part->attrib_array) : 0;
    // A feature in both chains is finished once; a set keeps that linear in the features.
    std::unordered_set<td_feature_record*> finished;
    for (td_feature_record* chain :
         {part->first_feat_ptr,
          part->footer != nullptr ? part->footer->foot_first_feat_ptr : nullptr})
        for (td_feature_record* f = chain; f != nullptr; f = f->next_feat_ptr)
            if (finished.insert(f).second)
                retr_finish_feature(f, version);
    g_retr_legacy.clear();
    g_retr_started = {};
    const int64_t key_limit = retr_key_limit(file);
    // The table the records filled takes the kind and lengths the part's table had when stored.
    if (const int rc = dbkey_install_stored(part, key_limit); rc != K_OK)
        return retr_after_read_failed(rc);
    // References to records later in the file kept their ids until the whole part was read.
    geom_dd_resolve_read_refs(part);
    dbkey_id_to_ptr(part, &part->frst_geom_ptr);
    dbkey_id_to_ptr(part, &part->first_quilt_ptr);
    dbkey_id_to_ptr(part, &part->first_lo_ptr);
    part->first_fct_rep_ptr =
        part->faceted_rep > 0 ? static_cast<new_faceted_qlt*>(
                                    dbkey_match(nullptr, part, part->faceted_rep, OBJ_TYPE_FACET))
                              : nullptr;
    // A surface copy that shares its source's primitive comes without one of its own.
    for (td_feature_record* f = part->first_feat_ptr; f != nullptr; f = f->next_feat_ptr)
        share_copy_srf_prims(part, f, 0, 0);
    g_retr_ents_key_limit = key_limit;
    const int ents = restore_feat_ents_from_arr(part, 1, version);
    g_retr_ents_key_limit = k_retr_key_range;
    if (ents != K_OK)
        return retr_after_read_failed(ents);
    uv_curve_pending_resolve(part);
    if (auto link = store_reach::bound<store_reach::link_feat_geometry_after_read_fn>(
            "link_feat_geometry_after_read"))
        link(part);
    retr_release_geom_arrays();
    part->last_feat_ptr = retr_last_feat(part->first_feat_ptr);
    if (part->footer != nullptr)
        relink_footer_feat_chain(part, 9999);
    retr_finish_sys_units(part->p_unit_info);
    retr_finish_units(part, version);
    // The custom units read into scratch have no place in the unit database: dropped.
    for (void*& custom : g_unit_scratch.custom_unit_arr)
        release_pointer_xar(&custom, &rlsmem);
    set_cur_part(part);
    convert_old_quilt_list(part);
    // The host's and the annotation module's records of the part; the part keeps no member list
    // yet, so the tolerances have no first member to start from.
    post_read_gtol_bind_g(nullptr, part, version);
    postread_aux_sections_bind_g(part, version);
    retr_fit_axes(part);
    geom_sret_fp_set_orig_model_name(file, nullptr);
    return K_OK;
}

// ---- Reading ---------------------------------------------------------------------------------

int read_solid_sections(ugc_file* in, int32_t mask, sld_part** model) {
    if (model != nullptr)
        *model = nullptr;
    auto* part = static_cast<sld_part*>(
        get_solidmem_addr(static_cast<int32_t>(sizeof(sld_part)), nullptr, in));
    if (part == nullptr)
        return K_FAILED;
    solid_read_start(part, nullptr, in);
    ugc_top_entry* solid = part_dd_solid();
    if (ugc_file_supports_tag_hints(in)) {
        std::vector<const char16_t*> tags;
        for (int32_t r = 0; r < solid->row_count; ++r)
            if ((solid->rows[r].bit & mask) != 0 && solid->rows[r].view != nullptr &&
                is_ugc_tag_in_file(in, solid->rows[r].tag))
                tags.push_back(solid->rows[r].tag);
        ugc_file_put_tag_hints(in, tags.data(), static_cast<int32_t>(tags.size()));
    }
    int status = K_OK;
    for (int32_t r = 0; r < solid->row_count && status == K_OK; ++r) {
        const ugc_section_row& row = solid->rows[r];
        if ((row.bit & mask) == 0 || row.view == nullptr)
            continue;
        g_retr_section_keys.clear();
        g_retr_noting_keys = true;
        status = ugc_read_tagstruct(in, row.view, row.tag, part);
        g_retr_noting_keys = false;
        // The records of a section whose read failed are gone: so are the keys filed for them.
        if (status != K_OK && status != UGC_NOT_IN_FILE)
            for (int32_t key : g_retr_section_keys)
                if (retr_key_get(part, key) != nullptr)
                    dbkey_put(part, nullptr, key);
        g_retr_section_keys.clear();
        if (status == UGC_NOT_IN_FILE && retr_optional_row(row.bit))
            status = K_OK;
    }
    if (status == K_OK && !retr_known_model_type(part->type))
        status = K_NOT_FOUND;
    if (status != K_OK) {
        retr_undo_start(false);
        retr_discard(part);
        return status < 0 ? K_NOT_FOUND : status;
    }
    if (const int rc = solid_after_read(part, nullptr, in); rc != K_OK) {
        retr_discard(part);
        return rc;
    }
    if (model != nullptr)
        *model = part;
    return K_OK;
}

int read_solid_records(int32_t filter, ugc_file* in, sld_part** model, int32_t sections) {
    if (model == nullptr || in == nullptr)
        return K_INVALID_INPUT;
    *model = nullptr;
    if (sections && should_use_solid_tags(in))
        return read_solid_sections(in, retr_mask_of(filter), model);
    char line[UGC_LINE_MAX];
    if (ugc_file_get_version(in) >= k_retr_banner_from) {
        go_to_ugc_banner(in);
        ugc_gets(in, line, UGC_LINE_MAX);
    }
    ugc_gets(in, line, UGC_LINE_MAX);
    sld_part* part = nullptr;
    // The part's after-read allocates: it runs once the engine can no longer fail and free the
    // records it made, which would leave what the after-read made behind.
    ugc_dd_entry& solid = part_dd_solid()->entry;
    const ugc_record_fn after_read = solid.after_read;
    solid.after_read = nullptr;
    const int status = ugc_readstruct(in, &solid, &part);
    solid.after_read = after_read;
    if (status != UGC_OK) {
        // The engine frees what it read; the names, keys and entity lists are the read's own.
        retr_undo_start(true);
        restore_feat_ents_from_arr(nullptr, 0, 0);
        return status < 0 ? K_NOT_FOUND : status;
    }
    if (part == nullptr || !retr_known_model_type(part->type)) {
        retr_undo_start(false);
        retr_discard(part);
        return K_NOT_FOUND;
    }
    if (const int rc = solid_after_read(part, &solid, in); rc != K_OK) {
        retr_discard(part);
        return rc;
    }
    *model = part;
    return K_OK;
}

int read_solid_keep_cur(int32_t file_type, ugc_file* in, int32_t* version, sld_part** model,
                        int32_t sections, int32_t filter) {
    if (model == nullptr || in == nullptr)
        return K_INVALID_INPUT;
    *model = nullptr;
    sld_part* kept_part = get_cur_part();
    sld_part* kept_solid = get_cur_solid_part();
    tal_setup_solid_retr_info_if_empty(in);
    geom_sret_fp_set_cur_retr_solid_type(in, file_type);
    set_retrieving_g_neutral(1);
    set_dbkey_translation(1);
    // The feature chain is followed through the feature record's next field, which the record's
    // adjust defines for the file: it must be in place before the engine meets the chain.
    feature_record_adjust(part_dd_find_record("feature_record"), in);
    sld_part* part = nullptr;
    const int status = read_solid_records(filter, in, &part, sections);
    if (status == K_OK && part != nullptr && part->type != file_type && part->id >= 0) {
        const int32_t list = name_list_of_model_type(file_type);
        if (item_is_loaded_named(list, part->id)) {
            const std::u16string name = get_name_list_item_name(list, part->id);
            remove_name_list_item(list, part->id);
            retr_register_name(in, name.c_str(), part, part->type);
        }
    }
    if (status == K_OK && part != nullptr) {
        *model = part;
        if (version != nullptr)
            *version = ugc_file_get_version(in);
    }
    set_cur_part(kept_part);
    set_cur_solid_part(kept_solid);
    set_retrieving_g_neutral(0);
    return status;
}

int retr_solid_from_file(int32_t file_type, const char16_t* name, const char16_t* path,
                         sld_part** model, int32_t* version, int32_t inst_type, int32_t filter) {
    if (model != nullptr)
        *model = nullptr;
    if (!ugc_inst_type(inst_type))
        inst_type = file_type == MODEL_TYPE_PART       ? UGC_KIND_PART
                    : file_type == MODEL_TYPE_ASSEMBLY ? UGC_KIND_ASSEMBLY
                                                       : UGC_KIND_MODEL;
    char16_t model_name[MODEL_PATH_LEN] = {};
    if (!retr_model_name_of(name, model_name, MODEL_PATH_LEN) || path == nullptr)
        return K_NOT_FOUND;
    dbmsop_info op{};
    dbmsop_info_init(&op, k_retr_dbms_op, file_type, path);
    ugc_open_info opened{-1, 0};
    ugc_file* in = ugc_open_input_dbmsop(path, inst_type, &opened, &op);
    dbmsop_info_clear(&op);
    if (in == nullptr)
        return K_NOT_FOUND;
    int32_t file_version = ugc_file_get_version(in);
    if (version != nullptr)
        *version = file_version;
    tal_setup_solid_retr_info_if_empty(in);
    geom_sret_fp_set_cur_retr_solid_name(in, path);
    sld_part* part = nullptr;
    const int status = read_solid_keep_cur(file_type, in, &file_version, &part, 1, filter);
    ugc_close_input(in);
    if (status != K_OK && status != K_READ_WITH_WARNING)
        return status;
    if (part != nullptr) {
        if (is_valid_language(opened.language))
            put_name_list_language(name_list_of_model_type(part->type), part->id, opened.language);
        if (file_type == MODEL_TYPE_PART)
            set_cur_part(part);
        else
            set_cur_solid_part(part);
    }
    if (model != nullptr)
        *model = part;
    return status == K_READ_WITH_WARNING || opened.warning ? K_READ_WITH_WARNING : K_OK;
}

int retr_model_by_name(const char16_t* name, int32_t file_type, int32_t full_path, int32_t* version,
                       sld_part** model, int32_t filter, int32_t inst_type,
                       retr_solid_fn callback) {
    setup_model_schema();
    if (model != nullptr)
        *model = nullptr;
    if (name == nullptr || callback == nullptr)
        return K_NOT_FOUND;
    char16_t path[MODEL_PATH_LEN] = {};
    if (full_path) {
        if (wslen(name) >= MODEL_PATH_LEN)
            return K_NOT_FOUND;
        wscpy(path, name);
    } else if (retr_full_path_of(file_type == -1 ? MODEL_TYPE_ASSEMBLY : file_type, name, path) !=
               K_OK) {
        return K_NOT_FOUND;
    }
    char16_t folder[MODEL_PATH_LEN] = {}, base[MODEL_PATH_LEN] = {}, ext[MODEL_PATH_LEN] = {},
             vers[MODEL_PATH_LEN] = {};
    if (generic_parse_filename_buffer(path, folder, base, ext, vers, MODEL_PATH_LEN) != TFA_OK)
        return K_NOT_FOUND;
    if (base[0] != 0 && ext[0] != 0) {
        int32_t file_version = 0;
        for (const char16_t* c = vers; *c >= u'0' && *c <= u'9'; ++c)
            file_version = file_version * 10 + (*c - u'0');
        if (tal_cat_full_path_name_ext(folder, base, ext, path, MODEL_PATH_LEN) != TFA_OK)
            return K_NOT_FOUND;
        if (const int made = make_file_full_name(file_type, file_version, path, MODEL_PATH_LEN))
            return made;
    }
    if (file_type == -1)
        file_type = MODEL_TYPE_ASSEMBLY;
    if (!user_run_mode())
        tal_printf("\nretrieving %s %ws ...\n", file_type == MODEL_TYPE_PART ? "part" : "assembly",
                   base);
    sld_part* read = nullptr;
    int status = callback(file_type, name, path, &read, version, inst_type, filter);
    if (file_type == MODEL_TYPE_ASSEMBLY && (status != K_OK || read == nullptr)) {
        if (read != nullptr && status != K_OK) {
            retr_discard(read);
            read = nullptr;
        }
        status = callback(MODEL_TYPE_PART, name, path, &read, version, inst_type, filter);
    }
    if (model != nullptr)
        *model = read;
    return status;
}

int retr_model_inst(const char16_t* name, int32_t file_type, int32_t full_path, int32_t* version,
                    sld_part** model, int32_t filter, int32_t inst_type) {
    return retr_model_by_name(name, file_type, full_path, version, model, filter, inst_type,
                              &retr_solid_from_file);
}

int retr_model(const char16_t* name, int32_t file_type, int32_t full_path, int32_t* version,
               sld_part** model, int32_t filter) {
    return retr_model_inst(name, file_type, full_path, version, model, filter, -1);
}

int retr_model_char(const char* name, int32_t file_type, int32_t full_path, int32_t* version,
                    sld_part** model) {
    if (model != nullptr)
        *model = nullptr;
    if (name == nullptr || std::strlen(name) >= static_cast<size_t>(MODEL_PATH_LEN))
        return K_NOT_FOUND;
    char16_t wide[MODEL_PATH_LEN] = {};
    strtows(name, wide, MODEL_PATH_LEN);
    return retr_model_by_name(wide, file_type, full_path, version, model, 0, -1,
                              &retr_solid_from_file);
}

int retr_model_neutral(const char16_t* name, int32_t file_type, int32_t full_path, int32_t* version,
                       sld_part** model, int32_t filter, int32_t inst_type) {
    // This engine keeps the neutral data in sections of its own, read like the others: the
    // standard callback serves.
    return retr_model_by_name(name, file_type, full_path, version, model, filter, inst_type,
                              &retr_solid_from_file);
}

int retrieve_g_model_file(const char16_t* path, int32_t kernel_type, int32_t full_path,
                          int32_t* version, sld_part** model, int32_t filter, int32_t inst_type) {
    if (model != nullptr)
        *model = nullptr;
    if (path == nullptr)
        return K_NOT_FOUND;
    ugc_file* probe = ugc_open_input(path, k_retr_probe_kind);
    if (probe == nullptr)
        return K_NOT_FOUND;
    const int32_t file_version = ugc_file_get_version(probe);
    ugc_close_input(probe);
    if ((kernel_type == MODEL_TYPE_ASSEMBLY || kernel_type == 10016) &&
        file_version >= k_retr_neutral_from)
        return retr_model_neutral(path, kernel_type, full_path, version, model, filter, inst_type);
    return retr_model_inst(path, kernel_type, full_path, version, model, filter, inst_type);
}

int32_t model_file_inst_type(const char16_t* path) {
    if (path == nullptr)
        return -1;
    tal_file* stream = tfa_alloc_wfile(path);
    if (stream == nullptr)
        return -1;
    int32_t type = -1;
    char header[k_retr_header_bytes] = {};
    if (file_get_header(stream, header, k_retr_header_bytes) == UGC_OK) {
        ugc_header parsed{};
        if (parse_file_header_lines(header, &parsed) == UGC_OK) {
            const int32_t t = find_dtype(parsed.type_text);
            type = t >= 0 && ugc_inst_type(t) ? t : -1;
        }
    }
    tfa_close(stream);
    tfa_dispose(stream);
    return type;
}

} // extern "C"
