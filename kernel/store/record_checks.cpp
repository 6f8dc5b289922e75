// Checks on records found by id, id tables of feature-like records, logical-object element sets
// and the name tables of the types that diagnostics print.
#include <store/annot_elem.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/geom_records.h>
#include <store/id_owner.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>
#include <store/record_checks.h>

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>
#include <sectools/sec_entity.h>

#include <iterator>

#include "store_reach.h"

namespace {

const kernel_record_head* head_of(const void* record) {
    return static_cast<const kernel_record_head*>(record);
}

const geom_head* geom_of(const void* record) {
    return static_cast<const geom_head*>(record);
}

int32_t entity_type(const void* record) {
    return static_cast<const sec_entity_head*>(record)->type & 0xff;
}

bool is_entity(const void* record) {
    return head_of(record)->kind == OBJ_TYPE_SEC_ENTITY;
}

bool is_csys_record(const void* record) {
    return head_of(record)->kind == OBJ_TYPE_CSYS ||
           (is_entity(record) && entity_type(record) == OBJ_ENT_CSYS);
}

bool in_list(int32_t type, std::initializer_list<int32_t> list) {
    for (int32_t t : list)
        if (t == type)
            return true;
    return false;
}

bool is_lo_type(int32_t type) {
    return type == 625 || type == 626 || (type >= 913 && type <= 916);
}

// Surface type codes run from 34 to 99, edge types up to 33; 100 and above is neither.
constexpr int32_t GEOM_TYPE_LIMIT = 100;

// The record under `id`, null for an id outside the part's table without a report.
const void* quiet_get(const sld_part* part, int32_t id) {
    int32_t index = -1;
    const int32_t selector = key_split(id, &index);
    if (part == nullptr || id < 0 || index >= dbkey_count_in(part, selector))
        return nullptr;
    return dbkey_get(part, id);
}

constexpr int32_t FEAT_FORM_COMPONENT = 1000;

// The attribute of a section entity that entity_has_attr10 tests.
constexpr int32_t ENTITY_ATTR_10 = 10;

// Bits of an edge's mark word.
constexpr int32_t EDGE_FLAG_1 = 0x1;
constexpr int32_t EDGE_FLAG_2 = 0x2; // a component of an assembly

bool is_point_class(int32_t entity_type) {
    return entity_type == OBJ_ENT_POINT || entity_type == OBJ_ENT_FILLED_POINT;
}

void report_owner_change(int32_t id, int32_t type, int32_t old_type, int32_t owner_id,
                         int32_t old_owner_id) {
    dbg_err_crash("validate_n_update_id_owner",
                  "Id's owner of id %d have suddenly changed:\n                   type %d "
                  "old_type %d owner_id %d old_owner_id %d",
                  id, type, old_type, owner_id, old_owner_id);
}

} // namespace

extern "C" {

int obj_matches_type(int32_t type, const void* record, int32_t id) {
    if (record == nullptr)
        return 0;
    const kernel_record_head* head = head_of(record);
    if (in_list(type, {3, 18, 57, 100, 117, 309, 385, 640, 805, 907, 17001, 54000}))
        return head->id == id && head->kind == type ? 1 : 0;
    switch (type) {
    case OBJ_TYPE_SURFACE:
        return head->kind == OBJ_TYPE_SURFACE && head->id == id ? 1 : 0;
    case OBJ_TYPE_EDGE:
    case OBJ_TYPE_EDGE_71:
    case OBJ_TYPE_EDGE_72:
        return head->kind == OBJ_TYPE_EDGE && head->id == id ? 1 : 0;
    case OBJ_TYPE_AXIS:
        return is_entity(record) && head->id == id &&
                       (entity_type(record) == OBJ_ENT_AXIS ||
                        entity_type(record) == OBJ_ENT_AXIS_DATUM)
                   ? 1
                   : 0;
    case OBJ_TYPE_CSYS:
    case 407:
    case 408:
    case 409:
        return is_csys_record(record) && head->id == id ? 1 : 0;
    case OBJ_TYPE_SEC_ENTITY:
    case OBJ_TYPE_ENTITY_74:
    case OBJ_TYPE_ENTITY_75:
        return is_entity(record) && head->id == id ? 1 : 0;
    case OBJ_TYPE_POINT:
        return is_entity(record) && head->id == id && entity_type(record) == OBJ_ENT_POINT ? 1 : 0;
    case OBJ_TYPE_SURFACE_OR_EDGE:
        return (head->kind == OBJ_TYPE_SURFACE || head->kind == OBJ_TYPE_EDGE) && head->id == id
                   ? 1
                   : 0;
    case OBJ_TYPE_COMP_CURVE:
        return is_entity(record) && head->id == id && entity_type(record) == OBJ_ENT_COMP_CURVE ? 1
                                                                                                : 0;
    case OBJ_TYPE_ANNOT_ELEM:
        return head->kind == OBJ_TYPE_ANNOT_ELEM &&
                       ae_obj_id_get(static_cast<const ae_obj*>(record)) == id
                   ? 1
                   : 0;
    case OBJ_TYPE_OLD_ASSM_MEMBER:
        return match_assm_memb(const_cast<void*>(record), id) != 0 ? 1 : 0;
    default:
        if (is_lo_type(type))
            return head->kind == OBJ_TYPE_LOGICAL_OBJECT && head->id == id ? 1 : 0;
        return 1;
    }
}

int32_t obj_id_by_type(int32_t type, const void* record) {
    if (record == nullptr)
        return -1;
    // A component feature answers the host's component id.
    if (type == OBJ_TYPE_FEATURE && head_of(record)->kind == OBJ_TYPE_FEATURE &&
        feat_form_type(static_cast<const td_feature_record*>(record)) == FEAT_FORM_COMPONENT)
        return get_component_id(static_cast<const component_record*>(record));
    if (in_list(type, {3, 5, 6, 18, 21, 25, 57, 62, 117, 385, 625, 626, 804, 805, 907}))
        return head_of(record)->id;
    if (type == OBJ_TYPE_ANNOT_ELEM)
        return ae_obj_id_get(static_cast<const ae_obj*>(record));
    if (type == 17001)
        return get_relsym_set_id(const_cast<void*>(record));
    return -1;
}

int is_tab_key_type(int32_t type) {
    if (type == OBJ_TYPE_OLD_ASSM_MEMBER) {
        dbg_err_syserr("is_tab_key_type", "old type %d", type);
        return 1;
    }
    return in_list(type, {3,  5,   6,   18,  21,  25,  57,  62,  66,  71,  72,  74,  75,
                          93, 100, 117, 123, 180, 219, 309, 385, 625, 626, 804, 805, 17001})
               ? 1
               : 0;
}

int geom_is_registered(const void* record) {
    if (record == nullptr)
        return 0;
    const geom_head* geom = geom_of(record);
    if (geom->part == nullptr || geom->id < 0)
        return 0;
    // Looked up quietly: an unregistered id is an answer here, not a fault. A sub-table key is
    // measured by its index within its own table.
    int32_t index = 0;
    const int32_t selector = key_split(geom->id, &index);
    if (index >= dbkey_count_in(geom->part, selector))
        return 0;
    return dbkey_get(geom->part, geom->id) == record ? 1 : 0;
}

sld_part* get_geom_model(const void* geom) {
    if (geom == nullptr)
        return nullptr;
    const geom_head* head = geom_of(geom);
    if (head->part == nullptr || geom_is_registered(geom))
        return head->part;
    dbg_err_crash("get_geom_model", "Geom %d has wrong model_ptr", head->id);
    return nullptr;
}

sld_part* get_edge_model(const void* edge) {
    if (edge == nullptr)
        return nullptr;
    const geom_head* head = geom_of(edge);
    if (head->part == nullptr || geom_is_registered(edge))
        return head->part;
    dbg_err_crash("get_edge_model", "Edge %d has wrong model_ptr", head->id);
    return nullptr;
}

td_feature_record* get_geom_feat_ptr(const void* geom) {
    if (geom == nullptr)
        return nullptr;
    const geom_head* head = geom_of(geom);
    if (head->id < 0 || head->type >= GEOM_TYPE_LIMIT || !geom_is_registered(geom) ||
        head->feat_id < 0)
        return nullptr;
    void* feature = dbkey_get(head->part, head->feat_id);
    if (feature == nullptr || head_of(feature)->kind != OBJ_TYPE_FEATURE)
        return nullptr;
    return static_cast<td_feature_record*>(feature);
}

td_feature_record* get_edge_feat_ptr(const void* edge) {
    if (edge == nullptr)
        return nullptr;
    const geom_head* head = geom_of(edge);
    if (head->part == nullptr) {
        dbg_err_crash("get_edge_feat_ptr", "Edge %d has model_ptr == NULL", head->id);
        return nullptr;
    }
    if (head->feat_id < 0)
        return nullptr;
    void* feature = dbkey_get(head->part, head->feat_id);
    if (feature == nullptr || head_of(feature)->kind != OBJ_TYPE_FEATURE)
        return nullptr;
    return static_cast<td_feature_record*>(feature);
}

int same_part(const void* a, const void* b) {
    if (a == nullptr || b == nullptr)
        return 0;
    sld_part* part = geom_of(a)->part;
    return part != nullptr && part == geom_of(b)->part ? 1 : 0;
}

int same_part_and_feat(const void* a, const void* b) {
    return same_part(a, b) && geom_of(a)->feat_id == geom_of(b)->feat_id ? 1 : 0;
}

int same_owning_feat(const void* record, const void* geom) {
    if (!geom_is_registered(record))
        return 0;
    td_feature_record* feature = get_geom_feat_ptr(record);
    return feature != nullptr && feature == get_geom_feat_ptr(geom) ? 1 : 0;
}

int geom_has_type(const void* geom, int32_t type) {
    return geom != nullptr && geom_of(geom)->type == type ? 1 : 0;
}

double get_geom_part_eps(const void* geom) {
    if (geom != nullptr) {
        const geom_head* head = geom_of(geom);
        if (head->id >= 0 && head->part != nullptr && head->part != get_cur_part())
            return get_part_model_eps(head->part);
    }
    return get_new_part_eps();
}

int feat_form_is_938_977_1103(const td_feature_record* feature) {
    const int32_t form = feat_form_type(feature);
    return in_list(form, {938, 977, 1103, -1}) ? 1 : 0;
}

int feat_of_record_is_member(sld_part* part, const void* record) {
    if (record == nullptr)
        return 0;
    const geom_head* head = geom_of(record);
    if (part == nullptr)
        part = head->part;
    if (part == nullptr || head->feat_id < 0)
        return 0;
    const void* feature = quiet_get(part, head->feat_id);
    return feature != nullptr && head_of(feature)->kind == OBJ_TYPE_XSEC_MEMBER ? 1 : 0;
}

int edge_of_member_on_ref(const edge_record* edge) {
    if (edge == nullptr || !feat_of_record_is_member(edge->model_ptr, edge))
        return 0;
    for (int side = 0; side < 2; ++side)
        if (edge->crv_hdr_geom_ptr[side] == nullptr && edge->ref_geom[side] != nullptr)
            return 1;
    return 0;
}

int geom_in_part_or_unused(const sld_part* part, const geom_record* geom) {
    if (part == nullptr || geom == nullptr)
        return 0;
    for (const geom_record* g = part->frst_geom_ptr; g != nullptr; g = g->next_geom_ptr)
        if (g == geom)
            return 1;
    for (const quilt_record* q = part->first_quilt_ptr; q != nullptr; q = q->next_quilt_ptr)
        for (const geom_record* g = q->first_geom_ptr; g != nullptr; g = g->next_geom_ptr)
            if (g == geom)
                return 0;
    return 1;
}

void set_edge_flag1(edge_record* edge) {
    if (edge != nullptr)
        edge->crv_mark |= EDGE_FLAG_1;
}

int is_edge_flag1_set(const edge_record* edge) {
    return edge != nullptr && (edge->crv_mark & EDGE_FLAG_1) != 0 ? 1 : 0;
}

void set_edge_flag2(edge_record* edge) {
    if (edge != nullptr)
        edge->crv_mark |= EDGE_FLAG_2;
}

int edge_flag2_is_set(const edge_record* edge) {
    return edge != nullptr && (edge->crv_mark & EDGE_FLAG_2) != 0 ? 1 : 0;
}

void free_topol_ref_data(topol_ref_rec** slot) {
    if (slot == nullptr || *slot == nullptr)
        return;
    topol_ref_rec* refs = *slot;
    xar_free(&refs->parent_feats);
    xar_free(&refs->GeomOwn_feat_id_arr);
    if (refs->srf_flip_dat != nullptr) { // surfaces only, but never leaked
        xar_free(&refs->srf_flip_dat->ft_ids_flip_orient);
        xar_free(&refs->srf_flip_dat->ft_ids_trf_incr_flip);
        xar_free(&refs->srf_flip_dat->ft_ids_merge_mirror);
        rlsmem(refs->srf_flip_dat);
    }
    rlsmem(refs);
    *slot = nullptr;
}

void free_edge_record(edge_record* edge) {
    if (edge == nullptr)
        return;
    xar_free(&edge->crv_pnt_arr);
    free_topol_ref_data(&edge->topol_ref_data);
    rlsmem(edge);
}

int get_fid_table(const void* record, fid_tab** idtab) {
    if (idtab == nullptr || record == nullptr)
        return K_FAILED;
    *idtab = nullptr;
    switch (head_of(record)->kind) {
    case OBJ_TYPE_XSEC_MEMBER:
        get_xsec_memb_idtab(const_cast<void*>(record), idtab);
        return K_OK;
    case OBJ_TYPE_ASSM_MEMBER:
        get_fem_ass_memb_idtab(const_cast<void*>(record), idtab);
        return K_OK;
    case OBJ_TYPE_FEATURE:
        break;
    default:
        if (get_run_mode() != 0)
            iqel_printf("get_fid_table: unknown type, handled like feature\n");
        break;
    }
    *idtab = static_cast<const td_feature_record*>(record)->idtab_ptr;
    return K_OK;
}

int get_feat_idtab_for_hist(td_feature_record* feature, fid_tab** idtab) {
    if (idtab == nullptr)
        return K_FAILED;
    *idtab = nullptr;
    if (feature == nullptr)
        return K_FAILED;
    if (rndall_has_hidden_idtab(feature)) {
        get_rndall_hidden_idtab(feature, idtab);
        return K_OK;
    }
    *idtab = feature->idtab_ptr;
    return K_OK;
}

int id_to_feat_hook(sld_part* part, int32_t id, int32_t* value, td_feature_record** feature) {
    return id_to_feat(part, id, value, feature);
}

int owner_types_compatible(int32_t new_type, int32_t old_type) {
    if (new_type == old_type)
        return K_OK;
    if ((old_type == OBJ_TYPE_SURFACE || old_type == OBJ_TYPE_EDGE) &&
        detail_to_general(new_type) == old_type)
        return K_OK;
    if (new_type == OBJ_TYPE_SEC_ENTITY &&
        (old_type == OBJ_TYPE_AXIS || old_type == OBJ_TYPE_CSYS ||
         detail_to_general(old_type) == OBJ_TYPE_SEC_ENTITY))
        return K_OK;
    if (old_type == OBJ_TYPE_SEC_ENTITY &&
        (new_type == OBJ_TYPE_AXIS || new_type == OBJ_TYPE_CSYS ||
         detail_to_general(new_type) == OBJ_TYPE_SEC_ENTITY))
        return K_OK;
    if ((new_type == OBJ_TYPE_ENTITY_74 || new_type == OBJ_TYPE_ENTITY_75) &&
        old_type == OBJ_TYPE_COMP_CURVE)
        return K_OK;
    if (is_lo_type(new_type) && old_type == OBJ_TYPE_LOGICAL_OBJECT)
        return K_OK;
    return K_UNKNOWN_DB_TYPE;
}

int32_t refine_entity_type(int32_t type, const void* entity) {
    if (type == -1)
        type = entity != nullptr ? head_of(entity)->kind : -1;
    if (type != OBJ_TYPE_SEC_ENTITY || entity == nullptr || !is_entity(entity))
        return type;
    const int32_t code = entity_type(entity);
    if (code == OBJ_ENT_AXIS || code == OBJ_ENT_AXIS_DATUM)
        return OBJ_TYPE_AXIS;
    if (is_point_class(code))
        return OBJ_TYPE_POINT;
    if (code == OBJ_ENT_CSYS)
        return OBJ_TYPE_CSYS;
    if (code == OBJ_ENT_COMP_CURVE)
        return OBJ_TYPE_COMP_CURVE;
    return OBJ_TYPE_SEC_ENTITY;
}

int validate_n_update_id_owner(int32_t type, id_owner_entry* owner, const void* entity, int32_t id,
                               int32_t owner_id, int32_t value) {
    if (owner == nullptr)
        return K_INVALID_INPUT;
    const int32_t old_type = owner->db_type;
    const int32_t old_owner = owner->owner_id;
    auto changed = [&] { report_owner_change(id, type, old_type, owner_id, old_owner); };
    if (owner->db_type != type) {
        if (owner->db_type == -1) {
            const int32_t general = detail_to_general(type);
            if (general == OBJ_TYPE_SURFACE || general == OBJ_TYPE_EDGE)
                owner->db_type = general;
            else if (type == OBJ_TYPE_ENTITY_74 || type == OBJ_TYPE_ENTITY_75)
                owner->db_type = OBJ_TYPE_COMP_CURVE;
            else if (is_lo_type(type))
                owner->db_type = OBJ_TYPE_LOGICAL_OBJECT;
            else
                owner->db_type = refine_entity_type(type, entity);
        } else {
            if (owner->db_type == OBJ_TYPE_SEC_ENTITY)
                owner->db_type = refine_entity_type(OBJ_TYPE_SEC_ENTITY, entity);
            if (owner_types_compatible(type, owner->db_type) != K_OK) {
                changed();
                return K_UNKNOWN_DB_TYPE;
            }
        }
    }
    owner->owner_id = owner_id;
    if (old_owner == -1 || old_owner == owner_id) {
        owner->attr = value;
        return K_OK;
    }
    changed();
    return K_INVALID_INPUT;
}

int lo_type_is_768_769(int32_t type) {
    return type == 768 || type == 769 ? 1 : 0;
}

int lo_type_is_700(int32_t type) {
    return type == 700 ? 1 : 0;
}

int lo_type_is_701(int32_t type) {
    return type == 701 ? 1 : 0;
}

int entity_has_attr10(const void* entity) {
    // The attribute test belongs to regeneration support, above the store.
    const auto has_attr = store_reach::bound<store_reach::entity_has_attr_fn>("entity_has_attr");
    return entity != nullptr && has_attr != nullptr && has_attr(entity, ENTITY_ATTR_10) ? 1 : 0;
}

int set_entity_data_link(void* entity, int32_t link) {
    if (entity == nullptr || !is_entity(entity))
        return K_INVALID_INPUT;
    switch (entity_type(entity)) {
    case SEC_ENT_POINT:
        static_cast<sec_point*>(entity)->feat_id = link;
        return K_OK;
    case SEC_ENT_COORD_SYS:
        static_cast<sec_coord_sys*>(entity)->feat_id = link;
        return K_OK;
    default:
        return K_NOT_APPLICABLE;
    }
}

} // extern "C"

// ---- Logical-object element sets ------------------------------------------------------------

namespace {

constexpr int32_t LO_KIND_ANY = 2; // elements of this kind match every element of their kind
constexpr int32_t LO_KIND_FIRST = 1;
constexpr int32_t LO_KIND_LAST = 8;

// -1 when a comes first, 1 when b does, 0 when they count as equal. Elements of different kinds
// are not ordered against each other: they count as equal, and so does a pair of an unknown kind.
int compare_elem(const lo_elem& a, const lo_elem& b) {
    if (a.kind != b.kind)
        return 0;
    if (a.kind < LO_KIND_FIRST || a.kind > LO_KIND_LAST) {
        dbg_err_crash("compare_lo_elts", "wrong data");
        return 0;
    }
    if (a.kind == LO_KIND_ANY || a.value == b.value)
        return 0;
    return a.value < b.value ? -1 : 1;
}

void append_elem(lo_elem** out, const lo_elem& elem) {
    if (*out == nullptr)
        *out = static_cast<lo_elem*>(xar_alloc(0, sizeof(lo_elem), 4));
    xar_append(out, 1, &elem);
}

void empty_output(lo_elem** out) {
    if (out != nullptr && *out != nullptr)
        xar_resize(out, 0);
}

} // namespace

extern "C" {

int compare_lo_elts(lo_elem* const* a, lo_elem* const* b, lo_elem** common, lo_elem** only_a,
                    lo_elem** only_b) {
    empty_output(common);
    empty_output(only_a);
    empty_output(only_b);
    int32_t na = a != nullptr ? xar_count(a) : 0;
    int32_t nb = b != nullptr ? xar_count(b) : 0;
    int32_t i = 0, j = 0;
    while (i < na && j < nb) {
        int order = compare_elem((*a)[i], (*b)[j]);
        if (order == 0) {
            if (common != nullptr)
                append_elem(common, (*a)[i]);
            ++i;
            ++j;
        } else if (order < 0) {
            if (only_a != nullptr)
                append_elem(only_a, (*a)[i]);
            ++i;
        } else {
            if (only_b != nullptr)
                append_elem(only_b, (*b)[j]);
            ++j;
        }
    }
    for (; i < na; ++i)
        if (only_a != nullptr)
            append_elem(only_a, (*a)[i]);
    for (; j < nb; ++j)
        if (only_b != nullptr)
            append_elem(only_b, (*b)[j]);
    return K_OK;
}

int remove_lo_elts(lo_elem** a, lo_elem* const* b) {
    if (a == nullptr || *a == nullptr || b == nullptr || *b == nullptr)
        return K_OK;
    int32_t na = xar_count(a), nb = xar_count(b);
    int32_t i = 0, j = 0;
    while (i < na && j < nb) {
        int order = compare_elem((*a)[i], (*b)[j]);
        if (order == 0) {
            xar_remove(a, i, 1);
            --na;
            ++j;
        } else if (order < 0) {
            ++i;
        } else {
            ++j;
        }
    }
    return K_OK;
}

int add_lo_elts_arrays(lo_elem** a, lo_elem* const* b) {
    if (a == nullptr)
        return K_INVALID_INPUT;
    if (*a == nullptr) {
        dbg_err_crash("add_lo_elts_arrays", "object_data is NULL");
        *a = static_cast<lo_elem*>(xar_alloc(0, sizeof(lo_elem), 4));
    }
    int32_t nb = b != nullptr ? xar_count(b) : 0;
    for (int32_t j = 0; j < nb; ++j) {
        const lo_elem elem = (*b)[j];
        int32_t na = xar_count(a);
        int32_t at = 0;
        // Before the first element of a that the new one does not follow.
        while (at < na && compare_elem((*a)[at], elem) < 0)
            ++at;
        xar_insert(a, at, 1, &elem);
    }
    return K_OK;
}

} // extern "C"

// ---- Type names -----------------------------------------------------------------------------

namespace {

struct type_name {
    int32_t type;
    const char* name;
};

const type_name k_srf_names[] = {
    {34, "PLANE"},       {36, "CYLINDER"},   {37, "CONE"},       {38, "TORUS"},
    {39, "COONS"},       {40, "SPLSRF"},     {41, "FILLET_SRF"}, {42, "RULED_SRF"},
    {43, "SRF_REV"},     {44, "TAB_CYL"},    {45, "B_SPLSRF"},   {46, "FRGNSRF"},
    {47, "OFFSET_CONE"}, {48, "CYL_SPLSRF"}, {50, "SPLSRF2DER"},
};

const type_name k_bnd_names[] = {
    {-5, "K_NOT_ATTACHED"}, {-4, "K_TRIMMED_NEW"},     {-2, "K_ATTACHED"},     {-1, "K_INVISIBLE"},
    {0, "K_TRIMMED"},       {1, "K_RECTANGULAR"},      {2, "K_OPEN_BOUNDARY"}, {4, "K_EXTENDED"},
    {5, "K_REVERSED"},      {15000, "K_ATTACHED_NEW"},
};

const type_name k_edge_names[] = {
    {0, "NORMAL_EDGE"},        {1, "ARTIFICIAL_EDGE"}, {2, "ONE_SIDED_EDGE"},
    {3, "HP_ARTIFICIAL_EDGE"}, {4, "INVISIBLE_EDGE"},  {5, "SPLIT_EDGE"},
    {6, "NON_REFINABLE_EDGE"}, {7, "UNINIT_EDGE"},     {8, "TANGENT_EDGE"},
    {9, "ATTACHED_EDGE"},      {10, "SILHOUETTE"},     {11, "REMAPPED_EDGE"},
};

const type_name k_quilt_hist_names[] = {
    {200, "FEATURE_QUILT"},
    {220, "HULL_BHD_STOOL_UP_QUILT"},
    {218, "HULL_BHD_STOOL_DOWN_QUILT"},
    {219, "HULL_BHD_MAIN_SRF_QUILT"},
    {223, "HULL_HATCH_OPENING"},
    {201, "QUILT_COPY_DIF"},
    {202, "INTERNAL_QUILT"},
    {203, "PLY_QUILT"},
    {204, "CORE_QUILT"},
    {205, "SUBASSY_QUILT"},
    {206, "QUILT_COPY"},
    {215, "QUILT_ROUGH"},
    {207, "QUILT_IMPORT"},
    {208, "QUILT_BENT"},
    {209, "QUILT_FLAT"},
    {210, "QUILT_SWEPT_WALL"},
    {211, "QUILT_GEN_ROUND"},
    {213, "QUILT_REMNANTS"},
    {214, "QUILT_SMT_PATCH"},
    {216, "QUILT_OFFSET_SIDE"},
    {221, "QUILT_BENT_DUMB"},
    {222, "QUILT_FLAT_DUMB"},
    {224, "STYLE QUILT"},
    {226, "ZONE_QUILT"},
    {227, "QUILT_SRCH2_GEOM"},
    {212, "QUILT_NON_ASSOC"},
    {225, "QUILT_GLOBALMODEL"},
    {228, "QUILT_FEM_2D"},
    {250, "MAX_QUILT_TYPE"},
};

// In table order: where a type has two rows, the first one names it.
const type_name k_hist_names[] = {
    {200, "SWEPT"},
    {201, "TOP"},
    {202, "BOTTOM"},
    {203, "END1"},
    {204, "END2"},
    {205, "CORNER FILLET"},
    {206, "DOME"},
    {207, "SWEEP SOLID"},
    {208, "FILLET"},
    {254, "SURF-SURF FILLET"},
    {255, "SURF-SURF2 FILLET"},
    {259, "SURF-EDGE FILLET"},
    {2003, "SURF-EDGE2 FILLET"},
    {2004, "EDGE-EDGE FILLET"},
    {2005, "EDGE-EDGE2 FILLET"},
    {209, "DRAFT"},
    {210, "OFFSET"},
    {267, "EDGE OFFSET"},
    {268, "VERTEX OFFSET"},
    {211, "DOME2"},
    {212, "IMPORT"},
    {2006, "IMPORT SPLIT"},
    {214, "COPY"},
    {2044, "ROUGH"},
    {215, "EXTEND"},
    {269, "CORNER EXTEND"},
    {216, "PROJECTED"},
    {217, "FOREIGN"},
    {218, "COPY DIF"},
    {250, "COPY TRF"},
    {219, "SIDE QUILT"},
    {251, "BEND QUILT"},
    {257, "BEND SRF"},
    {252, "OFFSET SHEETMETAL SRF"},
    {253, "TANGENT STR BLEND SRF"},
    {2008, "ENTITY TO SRF BLEND"},
    {2009, "ENTITY TO CRV BLEND"},
    {2010, "ENTITY TO SRF BLEND 2"},
    {261, "SURF-SURF TANG. BLEND"},
    {262, "SURF-SURF2 TANG. BLEND"},
    {256, "LIP DRAFTED SRF"},
    {258, "TWEAK CORNER DUMMY SRF"},
    {260, "HORIZ OFFSET SRF"},
    {405, "COMPOSITE JOGGLE SRF"},
    {406, "COMPOSITE CORNER JOGGLE SRF"},
    {402, "COMPOSITE SWEPT SRF"},
    {403, "COMPOSITE TOP SRF"},
    {407, "CORE SIDE SRF"},
    {263, "3-SURFACE FILLET"},
    {264, "3-SURFACE FILLET"},
    {404, "COMPOSITE INTERNAL SRF"},
    {265, "BACKUP SRF"},
    {266, "UNBENT SRF"},
    {2000, "SECONDARY BENT SRF"},
    {2001, "WRAPPED SRF"},
    {2022, "WRAPPED SRF DIF"},
    {2002, "NEUTRAL BEND SRF"},
    {2017, "REFINEMENT GEOM"},
    {2007, "TRANSITION SRF"},
    {2011, "REPARAMETRIZED BENT SRF"},
    {2012, "REPARAMETRIZED UNBENT SRF"},
    {2013, "UNBENT FLANGE SRF"},
    {2014, "BENT TWIST SRF"},
    {2015, "UNBENT TWIST SRF"},
    {2016, "FREE FORM MANIPULATED SRF"},
    {2018, "STORE OF REPLACED SURFACE"},
    {2019, "TRANSFORM STORAGE"},
    {2020, "STRETCH BEND RELIEF"},
    {2021, "QUILT CORNER FILLET"},
    {2023, "COPIED IMPORTED SURFACE"},
    {2024, "SHADOW LIP SURFACE"},
    {2025, "PATCH BETWEEN SHADOW LIP SURFACES"},
    {2026, "UNBEND TRF STORAGE"},
    {2028, "2SIDED SHEETMETAL PATCH"},
    {2029, "N-SIDED PATCH SURFACE"},
    {2030, "TRANSFORM QUILT STORAGE"},
    {2031, "SWEEP INTERM END1"},
    {2032, "SWEEP INTERM END2"},
    {2034, "UV CURVE REFERENCE GEOM"},
    {2033, "NON ASSOCIATIVE"},
    {2035, "OFFSET THRU TRANSFORM"},
    {2036, "RESOLVED HISTORY"},
    {2037, "IMPORT MERGE"},
    {2039, "IMPORT FIX SPLIT"},
    {2038, "APPROXIMATE OFFSET"},
    {800, "DTM_PLN_ARRAY"},
    {2040, "SWEPT_CUT"},
    {2041, "NEW DRAFT COPY"},
    {2042, "STYLE SURFACE"},
    {2043, "PLATE SURFACE"},
    {220, "SWEPT"},
    {221, "START"},
    {222, "SECOND"},
    {223, "INTERSECTION"},
    {224, "TRIMMED"},
    {248, "CLIPPED"},
    {225, "COINC1"},
    {226, "COINC2"},
    {227, "COINC3"},
    {228, "COPY"},
    {331, "ROUGH"},
    {229, "FILLET"},
    {230, "TWEAKED"},
    {231, "MERGED"},
    {232, "IMPORT"},
    {234, "PULLED"},
    {235, "EXTEND"},
    {237, "EXT TOP"},
    {288, "CORNER EXT"},
    {238, "DUMMY"},
    {239, "EXTENSION"},
    {240, "COPY DIF"},
    {241, "SIDE QUILT"},
    {242, "BEND EDGE"},
    {243, "OFFSET SHEETMETAL EDGE"},
    {244, "SIDE TANG STR BLEND EDGE"},
    {245, "FACE1 TANG STR BLEND EDGE"},
    {246, "FACE2 TANG STR BLEND EDGE"},
    {249, "BEND EDGE"},
    {247, "MFG ROUND EDGE"},
    {250, "SPLIT TWEAK EDGE"},
    {270, "SPLIT TWEAK EDGE"},
    {271, "TWEAK CORNER DUMMY EDGE"},
    {272, "SPLITTING EDGE"},
    {273, "HORIZ OFFSET EDGE"},
    {274, "SILHOUETTE EDGE"},
    {410, "COMPOSITE SIDE EDGE"},
    {275, "ONE SIDED QUILT EDGE"},
    {276, "OFFSET IN SRF EDGE"},
    {277, "WRAPPED EDGE FROM SKET PLANE ONTO SRF"},
    {278, "UNWRAPPED EDGE FROM SRF ONTO SKET PLANE"},
    {279, "TRIMMED IN UV"},
    {280, "BEND RELIEF"},
    {281, "BEND AREA SEPARATOR"},
    {282, "BEND SELF INTERSECTION"},
    {283, "SPLITTING EDGE WITH REF"},
    {283, "SPLITTING EDGE WITH REF DIF MODEL"},
    {285, "BACKUP EDGE"},
    {286, "COPY TRF"},
    {287, "SHEETMETAL RIP"},
    {289, "WRAPPED EDGE"},
    {562, "WRAPPED EDGE DIF"},
    {295, "OFFSET WITH SIDES EDGE"},
    {297, "EDG_MILL_BNDRY"},
    {298, "EDG_MILL_CRV"},
    {299, "TRANSITION AREA BOUNDARY"},
    {301, "INTF CHAIN"},
    {356, "INTF CHAIN COPY"},
    {340, "TRANS AREA BOUNDARY INFO"},
    {530, "ENT_SLINE"},
    {531, "ENT_AXIS"},
    {532, "ENT_POINT"},
    {533, "ENT_CURVE"},
    {570, "ENT_MACH_AREA"},
    {534, "ENT_CSYS"},
    {535, "ENT_CURVE_FOLLOW_SRF"},
    {536, "ENT_EDGE_CURVE"},
    {537, "ENT_ENT_CURVE"},
    {538, "ENT_SEGMENT"},
    {541, "ENT_AXIS_COPY"},
    {542, "ENT_CSYS_COPY"},
    {543, "ENT_POINT_COPY"},
    {544, "ENT_ISEG_ENT"},
    {545, "ENT_REF_FEAT"},
    {546, "ENT_REF_FEAT_DIF"},
    {547, "ENT_CURVE_EDGE"},
    {548, "ENT_CURVE_EDGE_DIF"},
    {566, "SMT MOLD LINE"},
    {567, "INTERFACE ENTITY"},
    {290, "ISO_SPLIT EDGE"},
    {291, "INTF_TRIMMED EDGE"},
    {292, "INTF_ISOSPLIT EDGE"},
    {293, "SPLIT VERTEX EDGE"},
    {550, "ENT_COMP_CURVE"},
    {294, "INTF INTERSECTION"},
    {552, "ENT_ENT_CURVE(EXT)"},
    {551, "ENT_EDGE_CURVE(EXT)"},
    {296, "FREE FORM EDGE"},
    {553, "ENT_APPROX_CRV"},
    {554, "ENT_PATH_VERT"},
    {555, "ENT_PATH_FOLL_VERT"},
    {556, "ENT_PATH_EXTENT"},
    {557, "ENT_RBN_START"},
    {558, "ENT_RBN_MIDDLE"},
    {559, "ENT_RBN_ENT"},
    {300, "PROJECTION"},
    {560, "ENT_FRAME_FROM_ENT"},
    {302, "SWEPT LEFT"},
    {303, "SWEPT MID"},
    {304, "SWEPT RIGHT"},
    {561, "ENT_FOLD_PNT"},
    {309, "COPIED IMPORTED EDGE"},
    {305, "INTF UVTRIM"},
    {306, "INTF EDGE CLOSE CONTOUR"},
    {307, "JOINED EDGE"},
    {308, "JOINED INTF EDGE"},
    {310, "SWEPT WALL TRAJECTORY"},
    {311, "SWEPT WALL TRAJECTORY EXTENSION"},
    {312, "SMT EDGE CONVERSION RELIEF"},
    {313, "SHEETMETAL TRIMMED EDGE"},
    {314, "SMT EDGE CONVERSION PIECE"},
    {315, "FEM BAR CURVE"},
    {316, "SHADOW LIP OUTER EDGE"},
    {317, "EDGE BETWEEN SHADOW LIPS"},
    {318, "FIXED PNT ON TRANS AREA BOUNDARY"},
    {319, "OUTER EDGE OF SHADOW PATCH"},
    {564, "CENTER OF GRAVITY SPINE"},
    {321, "N-SIDED PATCH INTERNAL EDGE"},
    {322, "ROUND INTERSECTION"},
    {323, "SRF DOMAIN EDGE"},
    {324, "SWP INTERM START"},
    {325, "SWP INTERM SEC"},
    {0, "UNINTIALIZED"},
    {326, "UNJOIN INTF EDGE"},
    {355, "UNJOIN EDGE"},
    {327, "NON ASSOCIATIVE"},
    {328, "RESOLVED HISTORY"},
    {329, "ROUND INTERSECTION NEW"},
    {330, "DRAFT DIMENSION"},
    {332, "VERTICAL SRF WINDOW EDGE"},
    {333, "NONDB INTF ISOSPLIT"},
    {334, "CORNER RELIEF SEPARATOR"},
    {335, "CORNER RELIEF SIDE"},
    {336, "CORNER RELIEF V-NOTCH"},
    {337, "CORNER RELIEF SWEEP INDEX"},
    {568, "ENT_PNT_CPY_VERT"},
    {569, "ENT_PNT_CRV_VERT"},
    {573, "ENT_PNT_EDG_END_DIF"},
    {574, "ENT_PNT_EDG_START_DIF"},
    {575, "ENT_PNT_CRV_END_DIF"},
    {576, "ENT_PNT_CRV_START_DIF"},
    {585, "ENT_POINT_EDGE_DIF"},
    {586, "ENT_POINT_EDGE"},
    {750, "LO_SRF_START"},
    {751, "LO_SRF_END"},
    {752, "LO_SRF_SIDE"},
    {753, "LO_SRF_ALL"},
    {754, "LO_EDG_START"},
    {755, "LO_EDG_END"},
    {756, "LO_EDG_LEFT"},
    {757, "LO_EDG_RIGHT"},
    {758, "LO_EDG_TAN"},
    {759, "LO_EDG_NTAN"},
    {760, "LO_SRF_USER"},
    {761, "LO_EDG_USER"},
    {762, "LO_SRF_COPY"},
    {763, "LO_EDG_COPY"},
    {764, "LO_SRF_COPY_DIF"},
    {765, "LO_EDG_COPY_DIF"},
    {766, "LO_EDG_INT"},
    {769, "LO_EDG_SPLIT"},
    {768, "LO_EDG_MULTIPATCH"},
    {767, "LO_SRF_MULTIPATCH"},
    {339, "REVOLUTIONARY PROJECTED EDGE"},
    {338, "REVOLUTIONARY SILHOUETTE EDGE"},
    {600, "ENT_TRIM_CONTINUE"},
    {601, "ENT_TRIM_EDGE_EDGE"},
    {602, "ENT_CPY_ORIG_ANLS"},
    {571, "ENT_CSYS_COPY_DIF"},
    {572, "ENT_PNT_COPY_DIF"},
    {217, "FACETED QUILT"},
    {341, "MIRROR TRF EDGE"},
    {342, "EDGE USED AS DUMMY"},
    {343, "EDG_TURN_SFT"},
    {344, "EDG_TURN_CONN"},
    {345, "EDG_WALL_TRAJ_RLF_EXT"},
    {346, "EDG_SMT_MERGE_RIP"},
    {347, "EDG_ARTIFICIAL_OFFSET"},
    {348, "EDG_PROJECTED_OFFSET"},
    {349, "NEW DRAFT COPY"},
    {350, "STYLE EDGE"},
    {577, "ENT_SHELLEXP_CURVE"},
    {578, "ENT_SHELLEXP_FRAME"},
    {579, "ENT_SHELLEXP_SPACE"},
    {351, "EDGE_HULL_PLATE"},
    {580, "STYLE CURVE SEG"},
    {581, "ENT_SHELLEXP_COMPT"},
    {582, "ENT_SHELLEXP_STIFF"},
    {372, "EXTERNAL ANALYSIS SURFACE"},
    {352, "EXTERNAL ANALYSIS EDGE"},
    {801, "ANNOT_ELEM"},
    {802, "ANNOT_ELEM_COPY_DIF"},
    {803, "ANNOT_ELEM_COPY"},
    {804, "ANNOT_ELEM_NO_COPY"},
    {2045, "ZONE_CLIP"},
    {353, "ZONE_CLIP"},
    {2046, "ROUND_CAPPING SURFACE"},
    {354, "SWEPT_WALL_SELF_INTERSECTING_TRAJECTORY"},
    {2047, "CORNER PATCH"},
    {583, "ENT_GLOBALMODEL"},
    {770, "LO_POINT_ALL"},
    {771, "LO_PLANE_ALL"},
    {772, "LO_AXIS_ALL"},
    {773, "LO_CSYS_ALL"},
    {584, "ENT_TEXT"},
    {357, "EDG_HILITE"},
    {774, "LO_POINT_COPY"},
    {775, "LO_POINT_COPY_DIF"},
    {776, "LO_PLANE_COPY"},
    {777, "LO_PLANE_COPY_DIF"},
    {778, "LO_CSYS_COPY"},
    {779, "LO_CSYS_COPY_DIF"},
    {780, "LO_AXIS_COPY"},
    {781, "LO_AXIS_COPY_DIF"},
};

template <size_t N>
const char* find_name(const type_name (&table)[N], int32_t type, const char* unknown) {
    for (const type_name& row : table)
        if (row.type == type)
            return row.name;
    return unknown;
}

} // namespace

extern "C" {

const char* srf_type_name(int32_t type) {
    return find_name(k_srf_names, type, "*** Unknown Type ***");
}

const char* bnd_type_name(int32_t type) {
    return find_name(k_bnd_names, type, "*** Unknown Boundary Type ***");
}

const char* edge_type_name(int32_t type) {
    return find_name(k_edge_names, type, "*** Unknown Type ***");
}

const char* quilt_hist_type_name(int32_t type) {
    return find_name(k_quilt_hist_names, type, "UNKNOWN QUILT HIST");
}

const char* hist_type_name(int32_t type) {
    return find_name(k_hist_names, type, "UNKNOWN");
}

} // extern "C"
