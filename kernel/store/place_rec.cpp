// The placement record as merges and stored references use it.
#include <store/place_rec.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <store/dbkey.h>
#include <store/feat_access.h>
#include <store/feat_list.h>
#include <store/geom_records.h>
#include <store/part.h>

namespace {

constexpr double k_param_top = 1.000000001; // a parameter just past 1 is still on the record

template <typename R>
R* registered(const sld_part* part, int32_t id, int32_t kind) {
    if (part == nullptr || part->tab_key_struct == nullptr || id < 0)
        return nullptr;
    void* record = dbkey_get(part, id);
    if (record == nullptr || static_cast<const int32_t*>(record)[1] != kind)
        return nullptr;
    return static_cast<R*>(record);
}

int put_id(place_rec* placement, int32_t place_rec::*field, const void* record) {
    if (placement == nullptr)
        return K_INVALID_INPUT;
    placement->*field = record ? *static_cast<const int32_t*>(record) : -1;
    return K_OK;
}

bool is_feature_or_member(const td_feature_record* f) {
    return f && (f->t_feature == FEAT_KIND_FEATURE || f->t_feature == FEAT_KIND_MEMBER);
}

int eval_edge(const stored_ref* reference, double t, double point[3]) {
    const tal_func fn = tal_call(PLACE_SRV_EVAL_XYZ_EDGE);
    if (fn == tal_call_get_default()) {
        dbg_err_crash("get_ref_obj_xyz", "the edge evaluation is not bound");
        return K_FAILED;
    }
    reinterpret_cast<place_srv_eval_edge_fn>(fn)(static_cast<const edge_record*>(reference->record),
                                                 t, point, nullptr, nullptr, nullptr);
    return K_OK;
}

int eval_entity(const stored_ref* reference, double t, double point[3]) {
    return eval_section_entity(static_cast<const sec_entity*>(reference->record), t, point, nullptr,
                               nullptr);
}

bool in_bounds(double t) {
    return t >= 0.0 && t <= k_param_top;
}

} // namespace

place_rec* alloc_place_rec(void) {
    auto* placement = static_cast<place_rec*>(getmem(sizeof(place_rec)));
    placement->tail_feat_id = -1;
    placement->base_feat_id = -1;
    placement->quilt_id = -1;
    placement->srf_id = -1;
    placement->edge_id = -1;
    for (int i = 0; i < 3; ++i)
        placement->local_sys[i][i] = 1.0;
    placement->own_ref_id = -1;
    placement->orient = 1;
    return placement;
}

void free_place_instr(place_instr* instruction) {
    if (instruction == nullptr)
        return;
    xar_free(&instruction->memb_id_tab1);
    xar_free(&instruction->memb_id_tab2);
    for (int32_t i = 0; i < xar_count(&instruction->plin_info_arr); ++i) {
        if (plin_info* info = instruction->plin_info_arr[i]) {
            rlsmem(info->data);
            rlsmem(info);
        }
    }
    xar_free(&instruction->plin_info_arr);
    rlsmem(instruction);
}

void free_place_rec(place_rec* placement) {
    if (placement == nullptr)
        return;
    for (int32_t i = 0; i < xar_count(&placement->place_instruction_ptrs); ++i)
        free_place_instr(placement->place_instruction_ptrs[i]);
    xar_free(&placement->place_instruction_ptrs);
    xar_free(&placement->trf_arr);
    rlsmem(placement->merge_topol);
    rlsmem(placement);
}

// ---- Plin info and attributes -----------------------------------------------------------------

namespace {

constexpr int32_t k_plin_type_max = 99;
constexpr int32_t k_plin_arr_growth = 4;
using plin_spec_alloc_fn = void (*)(int32_t type, void** data);

} // namespace

int is_valid_plin_info_type(int32_t type) {
    return type >= 1 && type <= k_plin_type_max && type != 28 && type != 42;
}

int alloc_plin_info(int32_t type, void* data, plin_info** out) {
    if (out == nullptr)
        return K_INVALID_INPUT;
    *out = nullptr;
    if (data != nullptr && !is_valid_plin_info_type(type)) {
        dbg_err_crash("alloc_plin_info", "invalid plin info type");
        return K_INVALID_INPUT;
    }
    if (data == nullptr) {
        static const tal_func spec_alloc = tal_call("alloc_plin_spec_info");
        if (spec_alloc != tal_call_get_default())
            reinterpret_cast<plin_spec_alloc_fn>(spec_alloc)(type, &data);
    }
    auto* info = static_cast<plin_info*>(getmem(sizeof(plin_info)));
    info->type = type;
    info->data = data;
    *out = info;
    return K_OK;
}

int find_plin_info(const place_instr* instruction, int32_t type) {
    if (instruction == nullptr) {
        dbg_err_crash("find_plin_info", "invalid input");
        return 0;
    }
    for (int32_t i = 0; i < xar_count(&instruction->plin_info_arr); ++i) {
        const plin_info* info = instruction->plin_info_arr[i];
        if (info != nullptr && info->type == type && info->data != nullptr)
            return 1;
    }
    return 0;
}

int put_plin_info(place_instr* instruction, int32_t type, void* data) {
    if (instruction == nullptr) {
        dbg_err_crash("put_plin_info", "invalid input");
        rlsmem(data);
        return K_INVALID_INPUT;
    }
    if (find_plin_info(instruction, type)) {
        dbg_err_crash("put_plin_info", "plin info of same type exists");
        rlsmem(data);
        return K_OK;
    }
    plin_info* info = nullptr;
    if (const int status = alloc_plin_info(type, data, &info); status != K_OK) {
        rlsmem(data);
        return status;
    }
    if (instruction->plin_info_arr == nullptr)
        instruction->plin_info_arr =
            static_cast<plin_info**>(xar_alloc(0, sizeof(plin_info*), k_plin_arr_growth));
    xar_append(&instruction->plin_info_arr, 1, &info);
    return K_OK;
}

int instr_attr_is_set(const place_instr* instruction, int32_t bit) {
    if (instruction == nullptr || bit < 0 || bit >= 32 * PLIN_ATTR_WORDS)
        return 0;
    return (static_cast<uint32_t>(instruction->attr[bit / 32]) >> (bit % 32)) & 1u;
}

void instr_attr_clear(place_instr* instruction, int32_t bit) {
    if (instruction == nullptr || bit < 0 || bit >= 32 * PLIN_ATTR_WORDS)
        return;
    instruction->attr[bit / 32] = static_cast<int32_t>(
        static_cast<uint32_t>(instruction->attr[bit / 32]) & ~(1u << (bit % 32)));
}

quilt_record* get_merge_ref_quilt(const sld_part* part, const place_rec* placement) {
    return placement ? registered<quilt_record>(part, placement->quilt_id, DB_TYPE_QUILT) : nullptr;
}
int put_merge_ref_quilt(place_rec* placement, const quilt_record* quilt) {
    return put_id(placement, &place_rec::quilt_id, quilt);
}
geom_record* get_merge_ref_srf(const sld_part* part, const place_rec* placement) {
    return placement ? registered<geom_record>(part, placement->srf_id, DB_TYPE_GEOM) : nullptr;
}
int put_merge_ref_srf(place_rec* placement, const geom_record* geom) {
    return put_id(placement, &place_rec::srf_id, geom);
}
edge_record* get_merge_ref_edge(const sld_part* part, const place_rec* placement) {
    return placement ? registered<edge_record>(part, placement->edge_id, DB_TYPE_EDGE) : nullptr;
}
int put_merge_ref_edge(place_rec* placement, const edge_record* edge) {
    return put_id(placement, &place_rec::edge_id, edge);
}

merge_topology* get_merge_topology(const place_rec* placement) {
    return placement ? placement->merge_topol : nullptr;
}

int get_merge_points(const place_rec* placement, double points[3][3]) {
    if (placement == nullptr || points == nullptr)
        return K_INVALID_INPUT;
    for (int i = 0; i < 3; ++i)
        copy_vector(placement->points[i], points[i]);
    return K_OK;
}

int put_merge_points(place_rec* placement, const double points[3][3]) {
    if (placement == nullptr || points == nullptr)
        return K_INVALID_INPUT;
    for (int i = 0; i < 3; ++i)
        copy_vector(points[i], placement->points[i]);
    return K_OK;
}

int put_merge_max_part_size(sld_part*, place_rec* placement, double size) {
    if (placement == nullptr) {
        dbg_err_crash("put_merge_max_part_size", "could not allocate merge topology");
        return K_FAILED;
    }
    if (placement->merge_topol == nullptr)
        placement->merge_topol = static_cast<merge_topology*>(getmem(sizeof(merge_topology)));
    placement->merge_topol->max_part_size = size;
    return K_OK;
}

int32_t get_merge_feat_base(sld_part* part, const place_rec* placement) {
    if (placement == nullptr || (placement->flags & PLACE_FLAG_NO_MERGE) ||
        placement->tail_feat_id < 0)
        return -1;
    td_feature_record* tail = part ? feat_by_id(part, placement->tail_feat_id) : nullptr;
    if (tail == nullptr) {
        dbg_err_crash("get_merge_feat_base", "Tail feat id %d is missing!",
                      placement->tail_feat_id);
        return -1;
    }
    return tail->place_rec_ptr ? tail->place_rec_ptr->base_feat_id : -1;
}

place_rec* find_merge_place_of_base(sld_part* part, const place_rec* placement) {
    const int32_t base = get_merge_feat_base(part, placement);
    if (base < 0)
        return nullptr;
    for (td_feature_record* f = part->first_feat_ptr; f; f = f->next_feat_ptr) {
        place_rec* other = f->place_rec_ptr;
        if (other && other != placement && get_merge_feat_base(part, other) == base)
            return other;
        if (f->id == placement->tail_feat_id)
            break;
    }
    return nullptr;
}

int ref_placement(const sld_part* part, const stored_ref* reference, place_rec** out) {
    if (reference == nullptr || out == nullptr)
        return K_INVALID_INPUT;
    *out = nullptr;
    if (reference->flags & (REF_FLAG_DIRECT_PLACE | REF_FLAG_DIRECT_PLACE2)) {
        *out = reference->place;
    } else if (part && part->tab_key_struct && reference->memb_id >= 0) {
        auto* member = static_cast<td_feature_record*>(dbkey_get(part, reference->memb_id));
        if (is_feature_or_member(member))
            *out = member->place_rec_ptr;
    }
    return *out ? K_OK : K_NOT_FOUND;
}

int ref_two_points(const sld_part* part, const stored_ref* reference, double out[6]) {
    if (out == nullptr)
        return K_INVALID_INPUT;
    place_rec* placement = nullptr;
    const int status = ref_placement(part, reference, &placement);
    if (status != K_OK)
        return status;
    copy_vector(placement->points[0], out);
    copy_vector(placement->points[1], out + 3);
    return K_OK;
}

int get_ref_obj_xyz(const stored_ref* reference, double point[3]) {
    if (reference == nullptr || point == nullptr || reference->record == nullptr)
        return K_INVALID_INPUT;
    const double t = reference->param;
    double local[3] = {0.0, 0.0, 0.0};
    int status = K_OK;
    switch (reference->kind) {
    case REF_KIND_EDGE:
    case REF_KIND_EDGE_ALT:
        if (!in_bounds(t))
            return K_INVALID_INPUT;
        status = eval_edge(reference, t, local);
        break;
    case REF_KIND_ENTITY:
    case REF_KIND_ENTITY_ALT: {
        const auto* entity = static_cast<const sec_entity*>(reference->record);
        const bool point_class = get_ent_info_by_type(entity->type)->class_bit == ENT_CLASS_POINT;
        if (!point_class && !in_bounds(t))
            return K_INVALID_INPUT;
        status = eval_entity(reference, point_class ? 0.0 : t, local);
        break;
    }
    case REF_KIND_POINT:
        status = eval_entity(reference, 0.0, local);
        break;
    case REF_KIND_EDGE_START:
    case REF_KIND_EDGE_END:
        status = eval_edge(reference, reference->kind == REF_KIND_EDGE_START ? 0.0 : 1.0, local);
        break;
    case REF_KIND_ENTITY_START:
    case REF_KIND_ENTITY_END:
        status =
            eval_entity(reference, reference->kind == REF_KIND_ENTITY_START ? 0.0 : 1.0, local);
        break;
    case REF_KIND_ENTITY_FREE:
        status = eval_entity(reference, t, local);
        break;
    default:
        dbg_err_crash("get_ref_obj_xyz", "%d type is not implemented.", reference->kind);
        return K_INVALID_INPUT;
    }
    if (status != K_OK)
        return status;
    trfxpnt(reference->memb_trf, local, point);
    return K_OK;
}
