// Annotation elements: the records, the part's sorted array of them, the increments that carry
// their changes between features, and tool motion records.
#include <store/annot_elem.h>

#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/part.h>
#include <store/record_checks.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double AE_TRF_TOL = 1e-9;
constexpr int32_t AE_INCR_GROWTH = 10;

int32_t option_bit(int32_t option) {
    return option >= 1 && option <= 32 ? static_cast<int32_t>(1u << (option - 1)) : 0;
}

void set_identity(double trf[4][3]) {
    copy_matrix(nullptr, trf);
}

bool trf_equal(const double a[4][3], const double b[4][3]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(a[i][j] - b[i][j]) > AE_TRF_TOL)
                return false;
    return true;
}

bool children_equal(const int32_t* a, const int32_t* b) {
    const int32_t n = xar_count(&a);
    if (n != xar_count(&b))
        return false;
    return n == 0 || std::memcmp(a, b, sizeof(int32_t) * static_cast<size_t>(n)) == 0;
}

// The change bits between two elements of the same id.
int32_t change_bits(const ae_obj* from, const ae_obj* to) {
    int32_t bits = 0;
    if (from->header.item.id != to->header.item.id ||
        from->header.item.type != to->header.item.type)
        bits |= AE_INCR_ITEM;
    if (from->header.annot.annot_id != to->header.annot.annot_id ||
        from->header.annot.annot_type != to->header.annot.annot_type)
        bits |= AE_INCR_ANNOT;
    if (from->header.appl.appl_id != to->header.appl.appl_id ||
        from->header.appl.appl_type != to->header.appl.appl_type)
        bits |= AE_INCR_APPL;
    if (from->header.attr.options != to->header.attr.options)
        bits |= AE_INCR_ATTR;
    if (from->owner.Owner_Type != to->owner.Owner_Type ||
        from->owner.Owner_Id != to->owner.Owner_Id ||
        from->owner.Owner_Sub_Id != to->owner.Owner_Sub_Id)
        bits |= AE_INCR_OWNER;
    if (!trf_equal(from->gen_info.AE_trf, to->gen_info.AE_trf) ||
        !children_equal(from->gen_info.Children_Ids, to->gen_info.Children_Ids))
        bits |= AE_INCR_GEN_INFO;
    return bits;
}

// First index whose id is not below `id` (the array is sorted by id; null entries are skipped
// over by treating them as smaller than everything, which keeps them at the front).
int32_t lower_bound(ae_obj* const* array, int32_t count, int32_t id) {
    int32_t lo = 0, hi = count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int32_t mid_id = array[mid] ? array[mid]->header.item.id : INT32_MIN;
        if (mid_id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int32_t element_id(const ae_obj* element) {
    return element ? element->header.item.id : -1;
}

void append_incr(ae_incr** out, int32_t kind, const ae_obj* element, const double trf[4][3]) {
    if (!*out)
        *out = static_cast<ae_incr*>(
            xar_alloc(0, static_cast<int32_t>(sizeof(ae_incr)), AE_INCR_GROWTH));
    auto* incr = static_cast<ae_incr*>(xar_extend(out, 1));
    if (!incr)
        return;
    incr->kind = kind;
    copy_ae_obj(element, &incr->elem);
    copy_matrix(trf, incr->trf);
}

void append_ptr(ae_obj*** array, ae_obj* element) {
    if (!*array)
        *array = static_cast<ae_obj**>(
            xar_alloc(0, static_cast<int32_t>(sizeof(ae_obj*)), AE_ELEMS_GROWTH));
    xar_append(array, 1, &element);
}

// The registered element of `id`, reported under `caller` when missing.
ae_obj* registered(const char* caller, sld_part* part, int32_t id) {
    int32_t index = 0;
    const int32_t selector = key_split(id, &index);
    if (id < 0 || index >= dbkey_count_in(part, selector))
        return nullptr;
    return static_cast<ae_obj*>(dbkey_match(caller, part, id, AE_RECORD_TYPE));
}

// Stores `element` under its id, growing the key table to reach it.
int store_under_id(sld_part* part, ae_obj* element) {
    const int32_t id = element->header.item.id;
    int32_t index = 0;
    const int32_t selector = key_split(id, &index);
    if (index >= dbkey_count_in(part, selector) &&
        dbkey_resize_in(part, index + 1, selector, 0) != K_OK)
        return K_FAILED;
    dbkey_put(part, nullptr, id);
    return dbkey_put(part, element, id);
}

// Takes the flagged parts of `incr` into `element`.
void take_flagged(ae_obj* element, const ae_incr* incr) {
    const int32_t bits = incr->kind;
    const ae_obj* from = &incr->elem;
    if (bits & AE_INCR_ITEM)
        element->header.item = from->header.item;
    if (bits & AE_INCR_ANNOT)
        element->header.annot = from->header.annot;
    if (bits & AE_INCR_APPL)
        element->header.appl = from->header.appl;
    if (bits & AE_INCR_ATTR)
        element->header.attr = from->header.attr;
    if (bits & AE_INCR_OWNER)
        element->owner = from->owner;
    if (bits & AE_INCR_GEN_INFO) {
        copy_matrix(from->gen_info.AE_trf, element->gen_info.AE_trf);
        xar_free(&element->gen_info.Children_Ids);
        xar_copy(&from->gen_info.Children_Ids, &element->gen_info.Children_Ids);
    }
}

// A change increment on the registered element of its id; answers the updated registered
// element, or null when the flags or the element are wrong (reported).
ae_obj* incr_append(sld_part* part, const ae_incr* incr) {
    if ((incr->kind & ~AE_INCR_CHANGE_MASK) != 0 || (incr->kind & AE_INCR_CHANGE_MASK) == 0) {
        dbg_err_crash("ae_obj_incr_append", "something wrong in incr flags");
        return nullptr;
    }
    ae_obj* target = registered("ae_obj_incr_append", part, incr->elem.header.item.id);
    if (!target) {
        dbg_err_crash("ae_obj_incr_append", "can not find ae to append");
        return nullptr;
    }
    const int was_displayed = ae_obj_option_is_set(target, AE_OPT_DISPLAY);
    take_flagged(target, incr);
    AnnotationTransform(part, target, incr->kind, const_cast<double*>(&incr->trf[0][0]));
    if (ae_obj_option_is_set(target, AE_OPT_DISPLAY) != was_displayed)
        assign_ae_dim_outline_csys(part, target);
    return target;
}

} // namespace

// --- Elements --------------------------------------------------------------------------------

void init_ae_obj(ae_obj* element) {
    if (!element)
        return;
    xar_free(&element->gen_info.Children_Ids);
    element->header.item = {-1, AE_RECORD_TYPE};
    element->header.annot = {-1, -1};
    element->header.appl = {-1, -1};
    element->header.attr = {0};
    element->owner = {-1, -1, -1};
    set_identity(element->gen_info.AE_trf);
}

ae_obj* alloc_ae_obj(void) {
    auto* element = static_cast<ae_obj*>(getmem(sizeof(ae_obj)));
    init_ae_obj(element);
    return element;
}

void copy_ae_obj(const ae_obj* source, ae_obj* destination) {
    if (!source || !destination || source == destination)
        return;
    int32_t* children = nullptr;
    xar_copy(&source->gen_info.Children_Ids, &children);
    xar_free(&destination->gen_info.Children_Ids);
    destination->header = source->header;
    destination->owner = source->owner;
    copy_matrix(source->gen_info.AE_trf, destination->gen_info.AE_trf);
    destination->gen_info.Children_Ids = children;
}

ae_obj* dup_ae_obj(const ae_obj* element) {
    if (!element)
        return nullptr;
    auto* copy = static_cast<ae_obj*>(getmem(sizeof(ae_obj)));
    copy_ae_obj(element, copy);
    return copy;
}

void free_ae_obj(ae_obj* element) {
    if (!element)
        return;
    xar_free(&element->gen_info.Children_Ids);
    rlsmem(element);
}

int32_t ae_obj_id_get(const ae_obj* element) {
    return element ? element->header.item.id : -1;
}

void ae_obj_id_set(ae_obj* element, int32_t id) {
    if (element)
        element->header.item.id = id;
}

int32_t ae_obj_annot_id_get(const ae_obj* element) {
    return element ? element->header.annot.annot_id : -1;
}

int32_t ae_obj_annot_type_get(const ae_obj* element) {
    return element ? element->header.annot.annot_type : -1;
}

int32_t ae_obj_owner_feat_id_get(const ae_obj* element) {
    return element && element->owner.Owner_Type == AE_OWNER_FEATURE ? element->owner.Owner_Id : -1;
}

int ae_obj_option_is_set(const ae_obj* element, int32_t option) {
    return element && (element->header.attr.options & option_bit(option)) != 0 ? 1 : 0;
}

void ae_obj_option_set(ae_obj* element, int32_t option, int on) {
    if (!element)
        return;
    if (on)
        element->header.attr.options |= option_bit(option);
    else
        element->header.attr.options &= ~option_bit(option);
}

void postread_ae_header_struct(ae_header* header) {
    if (!header)
        return;
    if (header->appl.appl_type == 0)
        header->appl.appl_type = -1;
    else if (header->appl.appl_type == 1)
        header->appl.appl_type = AE_APPL_TYPE_HISTORY;
    if (header->appl.appl_type != -1)
        header->annot.annot_type = -1;
}

// --- The part's arrays -----------------------------------------------------------------------

int alloc_model_annot_elems(sld_part* part) {
    if (!part)
        return K_INVALID_INPUT;
    if (!part->annot_elems)
        part->annot_elems = static_cast<ae_obj**>(
            xar_alloc(0, static_cast<int32_t>(sizeof(ae_obj*)), AE_ELEMS_GROWTH));
    return K_OK;
}

int alloc_model_annot_planes(sld_part* part) {
    if (!part)
        return K_INVALID_INPUT;
    if (!part->annotation_planes)
        part->annotation_planes = static_cast<void**>(
            xar_alloc(0, static_cast<int32_t>(sizeof(void*)), AE_PLANES_GROWTH));
    return K_OK;
}

ae_obj** get_model_annot_elems(const sld_part* part) {
    return part ? part->annot_elems : nullptr;
}

int32_t get_model_annot_elems_count(const sld_part* part) {
    return part ? xar_count(&part->annot_elems) : 0;
}

int32_t count_model_annot_elems(const sld_part* part) {
    const int32_t count = get_model_annot_elems_count(part);
    int32_t counted = 0;
    for (int32_t i = 0; i < count; ++i) {
        const ae_obj* element = part->annot_elems[i];
        if (!element || !ae_obj_option_is_set(element, AE_OPT_NOT_COUNTED))
            ++counted;
    }
    return counted;
}

int32_t find_model_annot_elem(const sld_part* part, int32_t id, int* found) {
    const int32_t count = get_model_annot_elems_count(part);
    const int32_t at = count ? lower_bound(part->annot_elems, count, id) : 0;
    const bool hit = at < count && element_id(part->annot_elems[at]) == id;
    if (found)
        *found = hit ? 1 : 0;
    return hit ? at : -1;
}

int insert_model_annot_elem(sld_part* part, ae_obj* element) {
    if (!part || !element || element->header.item.id < 0)
        return K_INVALID_INPUT;
    alloc_model_annot_elems(part);
    const int32_t count = xar_count(&part->annot_elems);
    const int32_t at = lower_bound(part->annot_elems, count, element->header.item.id);
    if (at < count && element_id(part->annot_elems[at]) == element->header.item.id) {
        dbg_err_crash("insert_model_annot_elem", "id %d is in the array already",
                      element->header.item.id);
        return K_FAILED;
    }
    return xar_insert(&part->annot_elems, at, 1, &element) ? K_OK : K_FAILED;
}

int remove_model_annot_elems(sld_part* part, int32_t id) {
    const int32_t at = find_model_annot_elem(part, id, nullptr);
    if (at < 0)
        return K_NOT_FOUND;
    xar_remove(&part->annot_elems, at, 1);
    return K_OK;
}

int put_model_annot_elem(sld_part* part, ae_obj* element) {
    if (!part || !element || element->header.item.id < 0)
        return K_INVALID_INPUT;
    const int32_t at = find_model_annot_elem(part, element->header.item.id, nullptr);
    if (at >= 0) {
        part->annot_elems[at] = element;
        return K_OK;
    }
    return insert_model_annot_elem(part, element);
}

void reset_model_annot_elems(sld_part* part) {
    if (part && part->annot_elems)
        xar_resize(&part->annot_elems, 0);
}

void release_annot_elem(sld_part* part, ae_obj** slot) {
    if (!slot || !*slot)
        return;
    ae_obj* element = *slot;
    const int32_t id = element->header.item.id;
    if (part) {
        const int32_t at = find_model_annot_elem(part, id, nullptr);
        if (at >= 0 && part->annot_elems[at] == element)
            xar_remove(&part->annot_elems, at, 1);
        if (id >= 0 && dbkey_get(part, id) == element)
            dbkey_put(part, nullptr, id);
    }
    free_ae_obj(element);
    *slot = nullptr;
}

int postread_model_ae_objs(sld_part* part, int32_t version) {
    if (!part)
        return K_INVALID_INPUT;
    const int32_t count = xar_count(&part->annot_elems);
    for (int32_t i = 0; i < count; ++i) {
        ae_obj* element = part->annot_elems[i];
        if (!element)
            continue;
        if (element->header.item.id == -1)
            dbg_err_crash("ae_obj_handle_id", "id does not exist");
        else
            store_under_id(part, element);
        if (version <= AE_IDENTITY_VERSION)
            set_identity(element->gen_info.AE_trf);
        if (version <= AE_CHILDREN_VERSION)
            xar_free(&element->gen_info.Children_Ids);
    }
    return K_OK;
}

void postread_ae_incrs(ae_incr* increments, int32_t version) {
    const int32_t count = xar_count(&increments);
    for (int32_t i = 0; i < count; ++i) {
        if (version <= AE_IDENTITY_VERSION)
            set_identity(increments[i].elem.gen_info.AE_trf);
        if (version <= AE_CHILDREN_VERSION)
            xar_free(&increments[i].elem.gen_info.Children_Ids);
    }
}

// --- Increments ------------------------------------------------------------------------------

int ae_obj_make_incr(sld_part* part, ae_obj* const* other, int32_t mode, ae_incr** out) {
    if (!part || !out)
        return K_INVALID_INPUT;
    *out = nullptr;
    td_feature_record* feature = get_cur_feat();
    const int32_t feat_id = feature ? feature->id : -1;
    double moved[4][3];
    const bool identity = feat_xforms_geom(part, feature, 0, &moved[0][0], 0) != 0;
    double unit[4][3];
    set_identity(unit);

    ae_obj* const* mine = part->annot_elems;
    const int32_t n_mine = xar_count(&mine);
    const int32_t n_other = xar_count(&other);
    int32_t i = 0, j = 0;
    while (i < n_mine || j < n_other) {
        const ae_obj* a = i < n_mine ? mine[i] : nullptr;
        const ae_obj* b = j < n_other ? other[j] : nullptr;
        if (i < n_mine && !a) {
            ++i;
            continue;
        }
        if (j < n_other && !b) {
            ++j;
            continue;
        }
        if (a && (!b || a->header.item.id < b->header.item.id)) {
            if (mode == 0)
                dbg_err_crash("ae_obj_make_incr",
                              "object id %d from feature %d should not be added to delete "
                              "increment",
                              a->header.item.id, feat_id);
            double inverse[4][3];
            invtranf(a->gen_info.AE_trf, inverse);
            append_incr(out, AE_INCR_REMOVE, a, identity ? unit : inverse);
            ++i;
        } else if (b && (!a || b->header.item.id < a->header.item.id)) {
            if (mode != 0)
                dbg_err_crash("ae_obj_make_incr",
                              "object id %d from feature %d should not be added to added "
                              "increment",
                              b->header.item.id, feat_id);
            append_incr(out, AE_INCR_ADD, b, identity ? unit : b->gen_info.AE_trf);
            ++j;
        } else {
            const int32_t bits = change_bits(a, b);
            if (bits)
                append_incr(out, bits, b, identity ? unit : b->gen_info.AE_trf);
            ++i;
            ++j;
        }
    }
    return K_OK;
}

void free_ae_incrs(ae_incr** increments) {
    if (!increments)
        return;
    const int32_t count = xar_count(increments);
    for (int32_t i = 0; i < count; ++i)
        xar_free(&(*increments)[i].elem.gen_info.Children_Ids);
    xar_free(increments);
}

void free_ae_obj_array(ae_obj*** elements) {
    if (!elements)
        return;
    const int32_t count = xar_count(elements);
    for (int32_t i = 0; i < count; ++i)
        free_ae_obj((*elements)[i]);
    xar_free(elements);
}

int ae_obj_incr_add(sld_part* part, ae_obj* const* elements, const ae_incr* increments,
                    ae_obj*** out) {
    if (!part || !out)
        return K_INVALID_INPUT;
    *out = nullptr;
    const int32_t n_elems = xar_count(&elements);
    const int32_t n_incrs = xar_count(&increments);
    int32_t i = 0, k = 0;
    while (i < n_elems || k < n_incrs) {
        ae_obj* element = i < n_elems ? elements[i] : nullptr;
        if (i < n_elems && !element) {
            ++i;
            continue;
        }
        const ae_incr* incr = k < n_incrs ? &increments[k] : nullptr;
        const int32_t incr_id = incr ? incr->elem.header.item.id : 0;
        if (element && (!incr || element->header.item.id < incr_id)) {
            append_ptr(out, dup_ae_obj(element));
            ++i;
            continue;
        }
        const bool same = element && element->header.item.id == incr_id;
        switch (incr->kind) {
        case AE_INCR_REMOVE:
            if (same)
                AnnotationTransform(part, element, incr->kind,
                                    const_cast<double*>(&incr->trf[0][0]));
            else
                dbg_err_crash("ae_obj_incr_add", "can not find ae to transform");
            break;
        case AE_INCR_ADD:
            // An element of the same id is replaced by the one added.
            append_ptr(out, dup_ae_obj(&incr->elem));
            break;
        default:
            if (ae_obj* updated = incr_append(part, incr))
                append_ptr(out, dup_ae_obj(updated));
            else if (same)
                append_ptr(out, dup_ae_obj(element));
            break;
        }
        if (same)
            ++i;
        ++k;
    }
    return K_OK;
}

int ae_obj_xar_put(sld_part* part, ae_obj* const* elements) {
    if (!part)
        return K_INVALID_INPUT;
    ae_obj** rebuilt =
        static_cast<ae_obj**>(xar_alloc(0, static_cast<int32_t>(sizeof(ae_obj*)), AE_ELEMS_GROWTH));
    const int32_t count = xar_count(&elements);
    for (int32_t i = 0; i < count; ++i) {
        const ae_obj* given = elements[i];
        if (!given)
            continue;
        if (ae_obj_option_is_set(given, AE_OPT_REVIVED))
            dbg_err_crash("ae_obj_xar_put", "found revived annot elem");
        ae_obj* target = registered("ae_obj_xar_put", part, given->header.item.id);
        if (!target) {
            dbg_err_crash("ae_obj_xar_put", "can not find ae to append");
            continue;
        }
        copy_ae_obj(given, target);
        const int32_t n = xar_count(&rebuilt);
        const int32_t at = lower_bound(rebuilt, n, target->header.item.id);
        if (at < n && rebuilt[at] == target)
            continue; // named twice
        xar_insert(&rebuilt, at, 1, &target);
    }
    xar_free(&part->annot_elems);
    part->annot_elems = rebuilt;
    return K_OK;
}

void mark_annot_elem_as_revived(ae_obj* element) {
    if (!element)
        return;
    ae_obj_option_set(element, AE_OPT_REVIVED, 1);
    dbg_print_info("mark_annot_elem_as_revived", "revived annot elem %d", element->header.item.id);
}

void remove_revived_annot_elem(sld_part* part, ae_obj* element) {
    if (!ae_obj_option_is_set(element, AE_OPT_REVIVED))
        return;
    const int32_t at = find_model_annot_elem(part, element->header.item.id, nullptr);
    if (at >= 0 && part->annot_elems[at] == element)
        xar_remove(&part->annot_elems, at, 1);
    ae_obj_option_set(element, AE_OPT_REVIVED, 0);
    dbg_print_info("remove_revived_annot_elem", "removed annot elem %d", element->header.item.id);
}

// --- Tool motions ----------------------------------------------------------------------------

tool_motion* alloc_tool_motion(int32_t owner_type, int32_t owner_id) {
    auto* record = static_cast<tool_motion*>(getmem(sizeof(tool_motion)));
    record->id = -1;
    record->type = OBJ_TYPE_TOOL_MOTION;
    record->owner_feat_id = -1;
    record->ref_id = -1;
    record->owner_id = -1;
    record->flags = 0;
    if (owner_type == OBJ_TYPE_FEATURE)
        record->owner_feat_id = owner_id;
    else
        record->owner_id = owner_id;
    return record;
}

void release_tool_motion(tool_motion* record) {
    rlsmem(record);
}
