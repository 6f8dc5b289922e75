// A model's record arrays by database type, and small questions about models.
#include <store/applinfo.h>
#include <store/history.h>
#include <store/model_arrays.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <geometry/geom_kinds.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <cmath>

namespace {

enum model_class { CLASS_NONE, CLASS_PART, CLASS_UDF, CLASS_DRAWING };

model_class class_of(int32_t type) {
    switch (type) {
    case MODEL_TYPE_ASSEMBLY:
    case MODEL_TYPE_PART:
        return CLASS_PART;
    case MODEL_TYPE_UDF_LIKE:
        return CLASS_UDF;
    case MODEL_TYPE_DRAWING:
    case MODEL_TYPE_DRAWING_19:
    case MODEL_TYPE_DRAWING_33:
    case MODEL_TYPE_DRAWING_105:
    case MODEL_TYPE_DRAWING_121:
    case MODEL_TYPE_DRAWING_122:
    case MODEL_TYPE_DRAWING_128:
        return CLASS_DRAWING;
    default:
        return CLASS_NONE;
    }
}

// Where a database type may be kept.
enum keep_rule {
    KEEP_ALL,         // part, type 27, drawing
    KEEP_42,          // part and type 27; a drawing answers 100 at once
    KEEP_PART_UDF,    // part and type 27
    KEEP_PART,        // part only
    KEEP_DRAWING,     // drawing only
    KEEP_DWG_RECORDS, // drawing only, an array of records
    KEEP_DWG_TABLES,  // drawing only, in its drawing tables
    KEEP_DWG_19,      // drawing of type 19 only
    KEEP_44,          // reported on a drawing, answered all the same
    KEEP_NOT_LISTED,
};

struct type_rule {
    int32_t db_type;
    keep_rule rule;
    int32_t record_size; // KEEP_DWG_RECORDS: the size of one record
};

constexpr int32_t k_appl_info_ext_obj = 10;
constexpr int32_t k_db_type_ext_obj = 385;

constexpr type_rule k_rules[] = {
    {8, KEEP_ALL, 0},
    {28, KEEP_ALL, 0},
    {32, KEEP_ALL, 0},
    {39, KEEP_ALL, 0},
    {61, KEEP_ALL, 0},
    {45, KEEP_ALL, 0},
    {68, KEEP_ALL, 0},
    {76, KEEP_ALL, 0},
    {109, KEEP_ALL, 0},
    {42, KEEP_42, 0},
    {69, KEEP_PART_UDF, 0},
    {220, KEEP_PART_UDF, 0},
    {849, KEEP_PART_UDF, 0},
    {196, KEEP_PART, 0},
    {385, KEEP_PART, 0},
    {18, KEEP_DRAWING, 0},
    {79, KEEP_DRAWING, 0},
    {83, KEEP_DRAWING, 0},
    {92, KEEP_DRAWING, 0},
    {150, KEEP_DRAWING, 0},
    {159, KEEP_DRAWING, 0},
    {171, KEEP_DRAWING, 0},
    {377, KEEP_DRAWING, 0},
    {20314, KEEP_DRAWING, 0},
    {20319, KEEP_DRAWING, 0},
    {131, KEEP_DWG_RECORDS, 56},
    {179, KEEP_DWG_RECORDS, 108},
    {229, KEEP_DWG_RECORDS, 20},
    {125, KEEP_DWG_TABLES, 0},
    {153, KEEP_DWG_TABLES, 0},
    {252, KEEP_DWG_TABLES, 0},
    {253, KEEP_DWG_TABLES, 0},
    {305, KEEP_DWG_TABLES, 0},
    {306, KEEP_DWG_TABLES, 0},
    {308, KEEP_DWG_TABLES, 0},
    {311, KEEP_DWG_TABLES, 0},
    {340, KEEP_DWG_TABLES, 0},
    {345, KEEP_DWG_TABLES, 0},
    {347, KEEP_DWG_TABLES, 0},
    {348, KEEP_DWG_TABLES, 0},
    {349, KEEP_DWG_TABLES, 0},
    {376, KEEP_DWG_TABLES, 0},
    {534, KEEP_DWG_TABLES, 0},
    {535, KEEP_DWG_TABLES, 0},
    {177, KEEP_DWG_19, 0},
    {44, KEEP_44, 0},
};

const type_rule* rule_of(int32_t db_type) {
    for (const type_rule& r : k_rules)
        if (r.db_type == db_type)
            return &r;
    return nullptr;
}

bool class_keeps(const type_rule& r, model_class c, int32_t model_type) {
    switch (r.rule) {
    case KEEP_ALL:
        return c != CLASS_NONE;
    case KEEP_42:
    case KEEP_PART_UDF:
        return c == CLASS_PART || c == CLASS_UDF;
    case KEEP_PART:
        return c == CLASS_PART;
    case KEEP_DRAWING:
    case KEEP_DWG_RECORDS:
    case KEEP_DWG_TABLES:
    case KEEP_44:
        return c == CLASS_DRAWING;
    case KEEP_DWG_19:
        return c == CLASS_DRAWING && model_type == MODEL_TYPE_DRAWING_19;
    case KEEP_NOT_LISTED:
        break;
    }
    return false;
}

model_array_slot* find_slot(model_array_slot* slots, int32_t db_type) {
    for (int32_t i = 0; i < xar_count(&slots); ++i)
        if (slots[i].db_type == db_type)
            return &slots[i];
    return nullptr;
}

// The array of the part's external-object items (application-info items of type 10).
void* ext_obj_array(sld_part* part) {
    sld_appl_info** found = nullptr;
    const int32_t n = find_sld_appl_info_items(part, -1, k_appl_info_ext_obj, nullptr, &found);
    void* array = nullptr;
    if (n > 1)
        dbg_err_crash("find_ext_obj_sld_appl", "too much");
    if (n > 0 && found[0] != nullptr)
        array = &found[0]->data;
    xar_free(&found);
    return array;
}

} // namespace

extern "C" {

int set_model_array(sld_part* model, int32_t db_type, void* holder, int32_t form, int32_t elem_size,
                    int in_dwg_tables) {
    if (model == nullptr)
        return K_INVALID_INPUT;
    model_array_slot*& slots = in_dwg_tables ? model->dwg_tables : model->model_arrays;
    if (model_array_slot* slot = find_slot(slots, db_type)) {
        if (holder == nullptr) {
            xar_remove(&slots, static_cast<int32_t>(slot - slots), 1);
            return K_OK;
        }
        *slot = {db_type, form, elem_size, holder};
        return K_OK;
    }
    if (holder == nullptr)
        return K_OK;
    if (slots == nullptr)
        slots = static_cast<model_array_slot*>(xar_alloc(0, sizeof(model_array_slot), 4));
    const model_array_slot slot = {db_type, form, elem_size, holder};
    xar_append(&slots, 1, &slot);
    return K_OK;
}

void release_model_arrays(sld_part* model) {
    if (model == nullptr)
        return;
    xar_free(&model->model_arrays);
    xar_free(&model->dwg_tables);
    relmem(&model->runtime_attr);
}

int get_model_array_ptr_low(sld_part* model, int32_t db_type, void** array, int32_t* form,
                            int32_t* elem_size) {
    void* found = nullptr;
    int32_t found_form = MODEL_ARRAY_POINTERS;
    int32_t found_size = 4;
    int status = MODEL_ARRAY_ABSENT;
    const type_rule* rule = db_type == -1 ? nullptr : rule_of(db_type);
    if (rule == nullptr) {
        if (db_type != -1)
            dbg_err_crash("get_model_array_ptr", "Invalid db type %d !", db_type);
        status = MODEL_ARRAY_NOT_KEPT;
    } else if (model != nullptr) {
        const model_class c = class_of(model->type);
        if (rule->rule == KEEP_44 && c == CLASS_DRAWING)
            dbg_err_syserr("get_model_array_ptr", "should never get dwg models by this method");
        if (rule->rule == KEEP_DWG_RECORDS) {
            found_form = MODEL_ARRAY_RECORDS;
            found_size = rule->record_size;
        }
        if (class_keeps(*rule, c, model->type)) {
            if (db_type == k_db_type_ext_obj) {
                found = ext_obj_array(model);
            } else {
                model_array_slot* slots =
                    rule->rule == KEEP_DWG_TABLES ? model->dwg_tables : model->model_arrays;
                if (const model_array_slot* slot = find_slot(slots, db_type)) {
                    found = slot->holder;
                    found_form = slot->form;
                    if (slot->elem_size > 0)
                        found_size = slot->elem_size;
                }
            }
        }
        status = found != nullptr ? MODEL_ARRAY_FOUND : MODEL_ARRAY_ABSENT;
    } else {
        status = MODEL_ARRAY_NOT_KEPT;
    }
    if (array != nullptr)
        *array = found;
    if (form != nullptr)
        *form = found_form;
    if (elem_size != nullptr)
        *elem_size = found_size;
    return status;
}

int mg_get_model_item_ptr(sld_part* model, int32_t index, int32_t db_type, void** item) {
    if (item != nullptr)
        *item = nullptr;
    if (model == nullptr || item == nullptr)
        return 0;
    void* holder = nullptr;
    int32_t form = 0;
    int32_t size = 0;
    if (get_model_array_ptr_low(model, db_type, &holder, &form, &size) != MODEL_ARRAY_FOUND ||
        holder == nullptr)
        return 0;
    char* first = *static_cast<char**>(holder);
    if (index < 0 || index >= xar_count(holder) || first == nullptr)
        return 0;
    switch (form) {
    case MODEL_ARRAY_RECORDS:
        *item = first + static_cast<size_t>(index) * static_cast<size_t>(size);
        return 1;
    case MODEL_ARRAY_POINTERS:
        *item = reinterpret_cast<void**>(first)[index];
        return *item != nullptr ? 1 : 0;
    default:
        dbg_err_crash("mg_get_model_item_ptr", "unknown array type %d!", form);
        return 0;
    }
}

int get_dwg_runtime_attribute(const sld_part* model, int32_t bit) {
    if (model == nullptr || model->runtime_attr == nullptr || bit < 0 ||
        bit >= 32 * DWG_RUNTIME_ATTR_WORDS)
        return 0;
    return (static_cast<uint32_t>(model->runtime_attr[bit / 32]) >> (bit % 32)) & 1u;
}

int same_models_(const sld_part* a, const sld_part* b) {
    if (a == nullptr || b == nullptr)
        return 0;
    if (a == b)
        return 1;
    if (a->type == b->type && a->id == b->id && a->type != MODEL_TYPE_DRAWING_33)
        return 1;
    // Both may stand for one loaded component; the look-up is the host's.
    using component_fn = const sld_part* (*)(const sld_part*);
    const tal_func fn = tal_call("get_loaded_component_model");
    if (fn == tal_call_get_default())
        return 0;
    const auto resolve = reinterpret_cast<component_fn>(fn);
    const sld_part* ca = resolve(a);
    return ca != nullptr && ca == resolve(b) ? 1 : 0;
}

int diff_should_diff_att_geom(const void* record) {
    if (record == nullptr)
        return 0;
    const auto* words = static_cast<const int32_t*>(record);
    return words[0] == 11 || (words[0] == 14 && words[2] < 0) ? 1 : 0;
}

double part_abs_eps(const sld_part* part) {
    if (part == nullptr)
        return 0.0;
    double sum = 0.0;
    for (int j = 0; j < 3; ++j) {
        const double d = part->outline[1][j] - part->outline[0][j];
        sum += d * d;
    }
    return part->rel_part_eps * std::sqrt(sum);
}

int feat_type_932_967_968(const td_feature_record* feature) {
    if (feature == nullptr || feature->feat_type_ptr == nullptr)
        return 0;
    const int32_t type = feature->feat_type_ptr->type;
    return type == 932 || type == 967 || type == 968 ? 1 : 0;
}

int hist_type_always_stored(int32_t type) {
    if (is_listed_ref_type(type))
        return 1;
    switch (type) {
    case 265:
    case 285:
        return 1;
    default:
        return type >= 232 && type <= 432 && is_intf_edge_hist_type(type) ? 1 : 0;
    }
}

} // extern "C"
