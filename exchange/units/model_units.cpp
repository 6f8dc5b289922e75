// Units of a model: the unit array and the model's unit database.
#include <units/model_units.h>

#include "unit_internal.h"

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <qb/text.h>
#include <qb/xar.h>

#include <cstring>

namespace {

constexpr int32_t UNIT_ARRAY_GROWTH = 2;
constexpr int32_t SELECTOR_COUNT = 3;
// A model kind that has no units and is not worth a report.
constexpr int32_t MODEL_TYPE_NO_UNITS = 300;
// A group model: has a unit database but no unit array.
constexpr int32_t MODEL_TYPE_GROUP = 27;
// "Inch lbm Second (Talvex Default)" is the sixth standard system.
constexpr int32_t DEFAULT_SYSTEM_POSITION = 6;

bool is_solid(const sld_part* model) {
    return model->type == MODEL_TYPE_ASSEMBLY || model->type == MODEL_TYPE_PART;
}

bool has_unit_info_type(const sld_part* model) {
    return is_solid(model) || model->type == MODEL_TYPE_GROUP;
}

// The quantity of the principal system that a selector reads.
int32_t quantity_of_selector(int32_t selector) {
    switch (selector) {
    case 0:
        return UM_LENGTH;
    case 1:
        return UM_MASS;
    case 2:
        return UM_TIME;
    default:
        return -1;
    }
}

// The selector of a quantity kind (0 length, 1 mass, 3 time), -1 for another.
int32_t selector_of_kind(int32_t kind) {
    switch (kind) {
    case UM_LENGTH:
        return 0;
    case UM_MASS:
        return 1;
    case UM_TIME:
        return 2;
    default:
        return -1;
    }
}

// The unit a record's factor measures from: inch, pound mass, hour.
const char16_t* reference_of_selector(int32_t selector) {
    switch (selector) {
    case 0:
        return u"in";
    case 1:
        return u"lbm";
    default:
        return u"hr";
    }
}

void set_record(unit_rec* rec, int32_t kind, int32_t type, const char16_t* name, double factor) {
    reset_unit_rec(rec);
    set_unit_rec_values(rec, type, factor, name);
    rec->kind = kind;
}

unit_info* info_of(sld_part* model) {
    return model ? model->p_unit_info : nullptr;
}

// The assembly of this id never carries units of its own.
constexpr int32_t MODEL_ID_NO_UPDATE = -2004;
// The name under which records that match no standard system get a system of their own.
constexpr const char16_t* CUSTOM_SYSTEM_NAME = u"Custom";
// A named factor below this cannot scale a length.
constexpr double MIN_LENGTH_FACTOR = 1e-9;
constexpr double FACTOR_TOLERANCE = 1e-9;

bool check_switch = true;

// Lowers the check switch for one lookup and restores it, whatever it was.
class CheckOff {
public:
    CheckOff() : saved_(um_set_unit_check_switch(0)) {}
    ~CheckOff() { um_set_unit_check_switch(saved_); }
    CheckOff(const CheckOff&) = delete;
    CheckOff& operator=(const CheckOff&) = delete;

private:
    int saved_;
};

// Instances share their units with their generic model, which alone is kept consistent.
bool is_instance_model(sld_part* model) {
    return is_instance(model) != 0;
}

// A part or assembly whose records and unit database are kept consistent.
bool keeps_units(sld_part* model) {
    return model && is_solid(model) && model->p_unit_info && !is_instance_model(model);
}

// Host hooks for the units of drawings and groups, and for the host's own model parameters.
using DrawingUnitsFn = unit_rec* (*)(sld_part*);
using GroupUnitsFn = unit_rec* (*)(sld_part*, int32_t);
using ModelParamsFn = void (*)(sld_part*, void**);

template <typename Fn>
Fn bound_hook(const char* name) {
    return tal_is_bound(name) ? reinterpret_cast<Fn>(tal_call(name)) : nullptr;
}

// Drawings and the models that carry a drawing's units.
bool is_drawing_type(int32_t type) {
    switch (type) {
    case 4:
    case 19:
    case 33:
    case 105:
    case 121:
    case 122:
    case 128:
        return true;
    default:
        return false;
    }
}

// The record at the selector's position of the array (older arrays are positional), or null.
unit_rec* record_at(sld_part* model, int32_t selector) {
    return selector >= 0 && selector < model_unit_count(model) ? &model->unit_arr[selector]
                                                               : nullptr;
}

} // namespace

// ---- Unit array ---------------------------------------------------------------------------------

unit_rec* get_model_unit_arr(sld_part* model) {
    if (!model)
        return nullptr;
    if (!is_solid(model)) {
        dbg_err_syserr("get_model_unit_arr", "Invalid model type %d", model->type);
        return nullptr;
    }
    return model->unit_arr;
}

int32_t model_unit_count(sld_part* model) {
    return model && is_solid(model) ? xar_count(&model->unit_arr) : 0;
}

unit_rec* find_model_unit_rec(sld_part* model, int32_t kind) {
    const int32_t count = model_unit_count(model);
    for (int32_t i = 0; i < count; ++i)
        if (model->unit_arr[i].kind == kind)
            return &model->unit_arr[i];
    return nullptr;
}

int get_model_unit_rec_values(sld_part* model, int32_t index, int32_t* type, double* factor,
                              char16_t* name, int32_t* kind) {
    if (index < 0 || index >= model_unit_count(model))
        return 0;
    return get_unit_rec_fields(&model->unit_arr[index], type, factor, name, kind);
}

int alloc_init_model_units(sld_part* model) {
    if (!model || !is_solid(model)) {
        dbg_err_syserr("alloc_init_model_units", "Invalid model type %d", model ? model->type : -1);
        return K_NONE_FOUND;
    }
    if (model->unit_arr) {
        dbg_err_crash("alloc_init_model_units", "Unit array exists");
        return K_NONE_FOUND;
    }
    auto* records =
        static_cast<unit_rec*>(xar_alloc(SELECTOR_COUNT, sizeof(unit_rec), UNIT_ARRAY_GROWTH));
    set_record(&records[0], UNIT_KIND_LENGTH, UNIT_INCH, u"INCH", 1.0);
    set_record(&records[1], UNIT_KIND_MASS, UNIT_POUND, u"POUND", 1.0);
    set_record(&records[2], UNIT_KIND_TIME, UNIT_HOURS, u"HOURS", 1.0);
    model->unit_arr = records;
    um_update_model_unit_info(model);
    return K_OK;
}

void free_model_units(sld_part* model) {
    if (!model)
        return;
    if (!is_solid(model)) {
        dbg_err_syserr("free_model_units", "Invalid model type %d", model->type);
        return;
    }
    xar_free(&model->unit_arr);
}

// ---- Records by selector ------------------------------------------------------------------------

unit_rec* get_model_unit_ptr_(sld_part* model, int32_t selector) {
    if (!model)
        return nullptr;
    if (is_solid(model)) {
        if (check_switch)
            um_check_model_unit_info(model);
        const int32_t kind = selector; // the record kinds are the selectors
        return find_model_unit_rec(model, kind);
    }
    if (model->type == MODEL_TYPE_NO_UNITS)
        return nullptr;
    static const DrawingUnitsFn drawing_units = bound_hook<DrawingUnitsFn>("get_unit_ptr_of_dwg");
    static const GroupUnitsFn group_units = bound_hook<GroupUnitsFn>("get_group_unit_ptr");
    if (model->type == MODEL_TYPE_GROUP) {
        if (group_units)
            return group_units(model, selector);
        dbg_err_syserr("get_model_unit_ptr_", "group not bounded");
        return nullptr;
    }
    if (is_drawing_type(model->type) && drawing_units)
        return drawing_units(model);
    dbg_err_syserr("get_model_unit_ptr_", "Invalid model type %d", model->type);
    return nullptr;
}

int has_model_length_unit(sld_part* model, unit_rec** rec) {
    unit_rec* found = get_model_length_unit(model);
    if (rec)
        *rec = found;
    return found ? 1 : 0;
}

int TaldbGetModelUnits(sld_part* model, int32_t selector, int32_t* type, char16_t* name,
                       double* factor) {
    const unit_rec* rec = get_model_unit_ptr_(model, selector);
    if (!rec)
        return 0;
    get_unit_rec_values(rec, type, factor, name);
    return 1;
}

int TaldbSetModelUnits(sld_part* model, int32_t selector, int32_t type, const char16_t* name,
                       double factor) {
    unit_rec* rec = get_model_unit_ptr_(model, selector);
    if (!rec || !set_unit_rec_info_(rec, type, factor, name, selector))
        return 0;
    static const ModelParamsFn collect = bound_hook<ModelParamsFn>("um_collect_model_params");
    static const ModelParamsFn convert = bound_hook<ModelParamsFn>("um_convert_model_params");
    // The host keeps what it needs to convert its own parameters in one value between the calls.
    void* work = nullptr;
    if (collect)
        collect(model, &work);
    um_update_model_unit_info(model);
    if (convert)
        convert(model, &work);
    return 1;
}

unit_rec* get_model_length_unit(sld_part* model) {
    return get_model_unit_ptr_(model, 0);
}

unit_rec* get_model_mass_unit(sld_part* model) {
    return get_model_unit_ptr_(model, 1);
}

int32_t get_unit_type(sld_part* model) {
    const unit_rec* rec = get_model_length_unit(model);
    return rec ? rec->type : UNIT_TYPE_NONE;
}

int get_model_unit_name(sld_part* model, int32_t selector, char16_t* name) {
    if (!model || !name)
        return K_NONE_FOUND;
    if (is_solid(model)) {
        char16_t unit[UM_NAME_MAX + 1] = {};
        const int32_t quantity = quantity_of_selector(selector);
        if (quantity < 0 || um_get_sys_unit_name(model, nullptr, quantity, unit) != K_OK)
            return K_NONE_FOUND;
        char narrow[4 * UM_NAME_MAX + 4], record[UM_NAME_MAX + 1];
        wstostr(unit, narrow, sizeof narrow);
        if (um_file_unit_record_name(narrow, record) == K_OK) {
            strtows(record, name, UM_NAME_MAX + 1);
            return K_OK;
        }
        std::memcpy(name, unit, sizeof unit);
        return K_NOT_FOUND;
    }
    const unit_rec* rec = get_model_unit_ptr_(model, selector);
    if (!rec)
        return K_NONE_FOUND;
    std::memcpy(name, rec->name, sizeof rec->name);
    return K_OK;
}

int get_unit_name(sld_part* model, char16_t* name) {
    return get_model_unit_name(model, 0, name);
}

double get_model_unit_factor(sld_part* model, int32_t selector) {
    if (!model)
        return 1.0;
    if (is_solid(model)) {
        unit_info* info = info_of(model);
        const int32_t quantity = quantity_of_selector(selector);
        Sys_unit_def* system = info ? umdb_get_unit_sys(info, -1) : nullptr;
        um_pair factor{};
        if (!system || quantity < 0 ||
            um_get_sys_quantity_factor(info, system, quantity, &factor) != K_OK)
            return 1.0;
        return factor.scale;
    }
    const unit_rec* rec = get_model_unit_ptr_(model, selector);
    return rec ? rec->factor : 1.0;
}

double get_unit_factor(sld_part* model) {
    return get_model_unit_factor(model, 0);
}

int set_model_unit_arr(sld_part* model, const unit_rec* rec) {
    if (!model || !is_solid(model)) {
        dbg_err_syserr("set_model_unit_arr", "Invalid model type %d", model ? model->type : -1);
        return K_NONE_FOUND;
    }
    xar_free(&model->unit_arr);
    auto* records = static_cast<unit_rec*>(xar_alloc(2, sizeof(unit_rec), UNIT_ARRAY_GROWTH));
    copy_unit_rec(rec, &records[0]);
    set_record(&records[1], UNIT_KIND_MASS, UNIT_POUND, u"POUND", 1.0);
    model->unit_arr = records;
    return um_update_model_unit_info(model);
}

unit_rec* append_model_unit_rec(sld_part* model) {
    if (!model || !is_solid(model)) {
        dbg_err_syserr("append_model_unit_rec", "Invalid model type %d", model ? model->type : -1);
        return nullptr;
    }
    unit_rec empty;
    reset_unit_rec(&empty);
    if (!model->unit_arr) {
        model->unit_arr = static_cast<unit_rec*>(xar_alloc(0, sizeof(unit_rec), UNIT_ARRAY_GROWTH));
    }
    return static_cast<unit_rec*>(xar_append(&model->unit_arr, 1, &empty));
}

void set_model_unit_ptr(sld_part* model, const unit_rec* rec) {
    if (!model || !rec)
        return;
    unit_rec* target;
    {
        CheckOff off;
        target = get_model_unit_ptr_(model, rec->kind);
    }
    if (!target)
        return;
    copy_unit_rec(rec, target);
    um_update_model_unit_info(model);
}

void set_model_unit_rec(sld_part* model, const unit_rec* rec, int32_t selector) {
    if (!model)
        return;
    unit_rec* target;
    {
        CheckOff off;
        target = get_model_unit_ptr_(model, selector);
    }
    if (!target)
        return;
    copy_unit_rec(rec, target);
    um_update_model_unit_info(model);
}

double model_unit_factor_ratio(sld_part* model_a, sld_part* model_b, int32_t selector) {
    const double b = get_model_unit_factor(model_b, selector);
    return b == 0.0 ? 1.0 : get_model_unit_factor(model_a, selector) / b;
}

double model_length_factor_ratio(sld_part* model_a, sld_part* model_b) {
    return model_unit_factor_ratio(model_a, model_b, 0);
}

double unit_scale_between_models(sld_part* model, sld_part* other) {
    return model_length_factor_ratio(model, other);
}

int length_conv_factor_to(sld_part* model, const char16_t* unit_name, double* factor) {
    if (!model || !unit_name || !factor)
        return K_INVALID_INPUT;
    char16_t model_name[UM_NAME_MAX + 1] = {};
    if (get_unit_name(model, model_name) == K_OK && wscmp(model_name, unit_name) == 0) {
        *factor = 1.0;
        return K_OK;
    }
    double named = 1.0;
    const int32_t type = unit_name_to_type(unit_name);
    if (type != UNIT_TYPE_USER) {
        unit_rec rec;
        reset_unit_rec(&rec);
        if (build_unit_rec(&rec, type) == K_OK)
            named = rec.factor;
    }
    const double own = get_unit_factor(model);
    // A vanishing factor on either side would give no usable scale.
    if (named < MIN_LENGTH_FACTOR && named > -MIN_LENGTH_FACTOR)
        return K_DEGENERATE;
    if (own < MIN_LENGTH_FACTOR && own > -MIN_LENGTH_FACTOR)
        return K_DEGENERATE;
    *factor = named / own;
    return K_OK;
}

// ---- Consistency of records and the unit database ----------------------------------------------

int um_set_unit_check_switch(int on) {
    const int previous = check_switch ? 1 : 0;
    check_switch = on != 0;
    return previous;
}

int um_cmp_urec_udef(const char16_t* unit_name, sld_part* model, int32_t kind) {
    const int32_t selector = selector_of_kind(kind);
    const unit_rec* rec = record_at(model, selector);
    if (!rec) {
        dbg_err_crash("um_cmp_urec_udef", "Can't find Unit rec");
        return 0;
    }
    const Unit_def* unit = unit_name ? um_find_basic_unit(info_of(model), unit_name) : nullptr;
    if (!unit) {
        char narrow[4 * UM_NAME_MAX + 4] = {};
        if (unit_name)
            wstostr(unit_name, narrow, sizeof narrow);
        dbg_err_crash("um_cmp_urec_udef", "Can't find unit '%s'", narrow);
        return 0;
    }
    bool same = rec->kind == selector;
    bool check_factor = true;
    if (same && rec->type == UNIT_TYPE_USER) {
        same = wscmp(rec->name, unit->name) == 0;
    } else if (same) {
        // A known type stands for the table's unit of that type, and for nothing else.
        char table_name[UM_NAME_MAX + 1], narrow[4 * UM_NAME_MAX + 4];
        wstostr(unit->name, narrow, sizeof narrow);
        same = um_file_unit_name(selector, rec->type, table_name) == K_OK &&
               std::strcmp(table_name, narrow) == 0;
        // Known lengths carry the table's exact factors, which the unit's own may round.
        check_factor = selector != 0;
    }
    if (same && check_factor) {
        const double difference = rec->factor - unit->std_factor.scale;
        same = difference <= FACTOR_TOLERANCE && difference >= -FACTOR_TOLERANCE;
    }
    if (same)
        return 1;
    const Unit_def* basic = umdb_get_basic_unit(info_of(model), unit->ref_id);
    const char16_t* basic_name = basic ? basic->name : u"";
    tal_printf("\nUnit_def: name : %ws, scale : %g, basic : %ws", unit->name,
               unit->std_factor.scale, basic_name);
    tal_printf("\nUnit_rec: name : %ws, scale : %g, type : %d, basic : %ws\n", rec->name,
               rec->factor, rec->type, basic_name);
    dbg_err_crash("um_cmp_urec_udef", "Unit_rec and Unit_def are differ");
    return 0;
}

int um_check_model_unit_info(sld_part* model) {
    if (!keeps_units(model))
        return K_OK;
    unit_info* info = info_of(model);
    Sys_unit_def* system = um_find_sys_unit(info, info->principal_name, nullptr);
    if (!system) {
        dbg_err_crash("um_check_model_unit_info", "NULL Sys_unit_def");
        return K_INVALID_INPUT;
    }
    um_cmp_urec_udef(system->unit_names[UM_LENGTH], model, UM_LENGTH);
    return K_OK;
}

int um_unit_rec_to_unit_def(sld_part* model, int32_t selector, char16_t* name) {
    if (selector < 0 || selector >= SELECTOR_COUNT)
        return K_NULL_POINTER;
    const unit_rec* rec = record_at(model, selector);
    if (!rec || !name)
        return K_NONE_FOUND;
    if (rec->kind != selector) {
        dbg_err_crash("um_unit_rec_to_unit_def", "inconsistent unit array data");
        return K_NONE_FOUND;
    }
    if (rec->type == UNIT_TYPE_USER) {
        // A user-defined record names a custom unit of the model, measured from the record's
        // base unit; a unit of that name that exists already is taken as it is.
        const um_pair scale_offset = {rec->factor, 0.0};
        // A refusal (a standard unit, or one the model has) leaves the unit that has the name.
        um_define_custom_unit(model, rec->name, quantity_of_selector(selector), &scale_offset,
                              reference_of_selector(selector), 0, 0);
        const Unit_def* unit = um_find_basic_unit(info_of(model), rec->name);
        if (!unit || unit->quantity != quantity_of_selector(selector))
            return K_NONE_FOUND;
        wscpy(name, unit->name);
        return K_OK;
    }
    char table_name[UM_NAME_MAX + 1];
    if (um_file_unit_name(selector, rec->type, table_name) != K_OK)
        return K_NONE_FOUND;
    strtows(table_name, name, UM_NAME_MAX + 1);
    return K_OK;
}

int um_update_model_unit_info(sld_part* model) {
    if (!keeps_units(model) || model->id == MODEL_ID_NO_UPDATE)
        return K_OK;
    unit_info* info = info_of(model);
    int32_t type = 0;
    char16_t names[UM_BASIC_COUNT][UM_NAME_MAX + 1] = {};
    if (um_get_sys_unit_info(info, info->principal_name, &type, names) != K_OK)
        return K_INVALID_INPUT;
    char16_t old_mass[UM_NAME_MAX + 1];
    wscpy(old_mass, names[UM_MASS]);
    for (int32_t selector = 0; selector < 2; ++selector) {
        const unit_rec* rec = record_at(model, selector);
        if (!rec || !rec->name[0]) {
            dbg_err_crash("um_update_model_unit_info", "Can't find Unit rec");
            return K_INVALID_INPUT;
        }
        if (rec->kind != selector) {
            dbg_err_crash("um_update_model_unit_info", "inconsistent unit array data");
            return K_NONE_FOUND;
        }
        if (um_unit_rec_to_unit_def(model, selector, names[quantity_of_selector(selector)]) !=
            K_OK) {
            dbg_err_crash("um_update_model_unit_info", "Can't find Unit rec");
            return K_INVALID_INPUT;
        }
    }
    if (wscmp(old_mass, names[UM_MASS]) != 0)
        type = UM_SYS_MLT;
    // A standard system or one of the model's own with these units, else a new "Custom" one.
    Sys_unit_def* system = nullptr;
    const int status = um_find_or_create_su(info, CUSTOM_SYSTEM_NAME, type, names, 0, &system);
    if (status != K_OK && status != K_REFUSED)
        return status;
    return um_make_principal(model, system);
}

// ---- The unit database of a model ---------------------------------------------------------------

unit_info* um_get_unit_info(sld_part* model) {
    return info_of(model);
}

int um_new_db(sld_part* model, int with_time, int32_t /*version*/) {
    um_alloc_unit_info(model, 0, with_time);
    return info_of(model) ? K_OK : K_NONE_FOUND;
}

void um_free_model_sysunits(sld_part* model) {
    if (!model)
        return;
    if (!has_unit_info_type(model)) {
        dbg_err_syserr("um_free_model_sysunits", "Invalid model type %d", model->type);
        return;
    }
    um_dispose_unit_info(&model->p_unit_info);
}

int um_set_principal_by_mode(sld_part* model) {
    const int32_t mode = um_get_units_file_mode();
    if (mode <= 0 || !info_of(model) || !um_std_initiated())
        return K_OK;
    unit_info* std_db = um_std_db();
    if (xar_count(&std_db->systems) < mode)
        return K_OK;
    return umgr_su_set_principal(model, std_db->systems[mode - 1]->id, 1);
}

int um_get_sys_unit_name(sld_part* model, const char16_t* system_name, int32_t position,
                         char16_t* name) {
    unit_info* info = info_of(model);
    if (position < 0 || position >= UM_BASIC_COUNT || !info || !name)
        return K_INVALID_INPUT;
    Sys_unit_def* system = um_find_sys_unit(info, system_name, nullptr);
    if (!system)
        return K_INVALID_INPUT;
    std::memcpy(name, system->unit_names[position], sizeof system->unit_names[position]);
    return name[0] ? K_OK : K_NOT_FOUND;
}

int unit_info_to_unit_rec(int32_t kind, const char16_t* unit_name, sld_part* model,
                          unit_rec* record) {
    const int32_t selector = selector_of_kind(kind);
    if (selector < 0 || !unit_name || !record)
        return K_NONE_FOUND;
    char narrow[4 * UM_NAME_MAX + 4];
    wstostr(unit_name, narrow, sizeof narrow);
    const int32_t type = um_file_unit_type(selector, narrow);
    if (type != UNIT_TYPE_USER) {
        const int status = selector == 0   ? build_unit_rec(record, type)
                           : selector == 1 ? build_mass_units(record, type)
                                           : build_time_unit_rec(record, type);
        return status == K_OK ? K_OK : K_NONE_FOUND;
    }
    um_pair factor{};
    if (um_get_unit_std_factor_by_name(info_of(model), unit_name, &factor) != K_OK) {
        dbg_err_crash("unit_info_to_unit_rec", "Could not get basic unit factor");
        return K_NONE_FOUND;
    }
    set_unit_rec_values(record, UNIT_TYPE_USER, factor.scale, unit_name);
    return K_OK;
}

namespace {

// Older models stored only a length record, or length and mass: the missing mass and time
// records are appended when first needed. The new record, or null.
unit_rec* complete_unit_array(sld_part* model, int32_t selector) {
    const int32_t count = model_unit_count(model);
    if (count == 0)
        return nullptr;
    if (selector == 1) {
        if (count != 1)
            return nullptr;
        unit_rec* appended = append_model_unit_rec(model);
        if (!appended)
            return nullptr;
        set_record(appended, UNIT_KIND_MASS, UNIT_POUND, u"POUND", 1.0);
        unit_rec mass = *appended;
        build_mass_units(&mass, get_user_unit_mass());
        set_model_unit_rec(model, &mass, 1);
        return find_model_unit_rec(model, UNIT_KIND_MASS);
    }
    if (selector == 2) {
        if (count != 2 && !complete_unit_array(model, 1))
            return nullptr;
        unit_rec* appended = append_model_unit_rec(model);
        if (!appended)
            return nullptr;
        set_record(appended, UNIT_KIND_TIME, UNIT_HOURS, u"HOURS", 1.0);
        return appended;
    }
    return nullptr;
}

} // namespace

int unit_def_to_unit_rec(int32_t kind, sld_part* model, const char16_t* unit_name) {
    const int32_t selector = selector_of_kind(kind);
    if (selector < 0) {
        dbg_err_crash("unit_def_to_unit_rec", "Illegal quantity type");
        return K_NONE_FOUND;
    }
    unit_rec* rec;
    {
        CheckOff off;
        rec = get_model_unit_ptr_(model, selector);
    }
    if (!rec)
        rec = complete_unit_array(model, selector);
    if (!rec) {
        dbg_err_crash("unit_def_to_unit_rec", "Can't get unit_rec of type %d", kind);
        return K_NONE_FOUND;
    }
    unit_rec copy = *rec;
    const int status = unit_info_to_unit_rec(kind, unit_name, model, &copy);
    if (status == K_OK)
        *rec = copy;
    return status;
}

int unit_mgr_to_unit_rec_arr(sld_part* model, int with_time) {
    unit_info* info = info_of(model);
    if (!info) {
        dbg_err_crash("unit_mgr_to_unit_rec_arr", "Could not find model or unit_info");
        return K_NONE_FOUND;
    }
    Sys_unit_def* system = um_find_sys_unit(info, info->principal_name, nullptr);
    if (!system) {
        dbg_err_crash("unit_mgr_to_unit_rec_arr", "Could not find principal system of units");
        // Leave the model with a usable principal system: the library's default one.
        if (um_std_initiated() && xar_count(&um_std_db()->systems) >= DEFAULT_SYSTEM_POSITION)
            umgr_su_set_principal(model, um_std_db()->systems[DEFAULT_SYSTEM_POSITION - 1]->id, 1);
        return K_NONE_FOUND;
    }
    int status = unit_def_to_unit_rec(UM_LENGTH, model, system->unit_names[UM_LENGTH]);
    if (status == K_OK && with_time)
        status = unit_def_to_unit_rec(UM_TIME, model, system->unit_names[UM_TIME]);
    if (status != K_OK)
        return status;
    if (system->unit_names[UM_MASS][0])
        return unit_def_to_unit_rec(UM_MASS, model, system->unit_names[UM_MASS]);
    // A force-length-time system names no mass unit: the record is made from a custom unit that
    // stands for the system's mass, which lives only as long as the rewrite when it is new.
    char16_t mass[UM_NAME_MAX + 1];
    int created = 0;
    status = um_custom_unit_mass_temp_create(model, system, mass, &created);
    if (status != K_OK && status != K_REFUSED)
        return status;
    status = unit_def_to_unit_rec(UM_MASS, model, mass);
    if (created) {
        const int deleted = um_delete_unit(model, mass, 0);
        if (deleted != K_OK) {
            char narrow[4 * UM_NAME_MAX + 4];
            dbg_err_crash("unit_mgr_to_unit_rec_arr", "Could not delete '%s'",
                          wstostr(mass, narrow, sizeof narrow));
            return deleted;
        }
    }
    return status;
}

int um_alloc_unit_info(sld_part* model, int from_mode, int with_time) {
    if (!model || !has_unit_info_type(model))
        return K_INVALID_INPUT;
    um_dispose_unit_info(&model->p_unit_info);
    model->p_unit_info = um_new_unit_info();
    if (model->type == MODEL_TYPE_GROUP)
        return K_OK;
    for (um_pair& pair : model->p_unit_info->basic_factors)
        pair = {1.0, 0.0};
    if (um_default_su_from_unit_recs(from_mode, model, with_time) != K_OK)
        dbg_err_crash("um_alloc_unit_info", "Error creating default SU");
    return unit_mgr_to_unit_rec_arr(model, with_time);
}

int um_default_su_from_unit_recs(int from_mode, sld_part* model, int with_time) {
    unit_info* info = info_of(model);
    if (!info)
        return K_NONE_FOUND;
    char16_t names[UM_BASIC_COUNT][UM_NAME_MAX + 1] = {};
    for (int32_t selector = 0; selector < 2; ++selector) {
        const unit_rec* rec = record_at(model, selector);
        if (!rec)
            return K_NONE_FOUND;
        if (rec->kind != selector) {
            dbg_err_crash("um_default_su_from_unit_recs", "inconsistent unit array data");
            return K_NONE_FOUND;
        }
        if (um_unit_rec_to_unit_def(model, selector, names[quantity_of_selector(selector)]) != K_OK)
            return K_NONE_FOUND;
    }
    int32_t type = 0;
    const bool fahrenheit =
        get_user_unit_length() == UNIT_INCH || get_user_unit_length() == UNIT_FOOT;
    if (with_time && um_unit_rec_to_unit_def(model, 2, names[UM_TIME]) == K_OK) {
        wscpy(names[UM_ANGLE], u"rad");
        wscpy(names[UM_TEMPERATURE], fahrenheit ? u"F" : u"C");
        type = UM_SYS_MLT;
    }
    if (from_mode && um_get_units_file_mode() > 0) {
        // Before the standard systems exist the mode names nothing.
        const int status = um_set_principal_by_mode(model);
        return status == K_OK && info->principal_id < 0 ? K_NONE_FOUND : status;
    }
    Sys_unit_def* system = nullptr;
    const int status = um_create_su(model, CUSTOM_SYSTEM_NAME, type, names, &system);
    if (status == K_OK) {
        // A new system is completed into a full MLT system: seconds unless the time record named
        // a unit, radians, the coherent force unit and the temperature of the default length.
        system->type = UM_SYS_MLT;
        if (!system->unit_names[UM_TIME][0])
            wscpy(system->unit_names[UM_TIME], u"sec");
        wscpy(system->unit_names[UM_ANGLE], u"rad");
        wscpy(system->unit_names[UM_TEMPERATURE], fahrenheit ? u"F" : u"C");
        char length[4 * UM_NAME_MAX + 4], mass[4 * UM_NAME_MAX + 4], time[4 * UM_NAME_MAX + 4];
        char force[UM_NAME_MAX + 1] = {};
        wstostr(system->unit_names[UM_LENGTH], length, sizeof length);
        wstostr(system->unit_names[UM_MASS], mass, sizeof mass);
        wstostr(system->unit_names[UM_TIME], time, sizeof time);
        system->unit_names[UM_FORCE][0] = 0;
        if (um_coherent_units(length, mass, force, time) == K_OK)
            strtows(force, system->unit_names[UM_FORCE], UM_NAME_MAX + 1);
        for (int32_t q = 0; q < UM_QUANTITY_COUNT; ++q)
            system->factor_cache[q] = {-1.0, 0.0};
        um_set_su_unit_ids(info, system);
    } else if (status != K_REFUSED || !system) {
        return K_NONE_FOUND;
    }
    return um_make_principal(model, system);
}
