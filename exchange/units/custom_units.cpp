// A model's own units and systems of units: creation, change and deletion of custom units, the
// "Custom" systems that stand for unit records no standard system matches, and copying units
// from one model's database into another's.
#include <units/model_units.h>

#include "unit_internal.h"

#include <hooks/hooks.h>
#include <kernel/status.h>
#include <qb/format.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/text.h>
#include <qb/xar.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int32_t custom_list_growth = 16;
// Two units are the same when their factors agree this closely.
constexpr double same_tolerance = 1e-9;
// Copies of derived units name further units; deeper than this is taken as a cycle.
constexpr int32_t copy_nesting_max = 10;
// Basic units name references; a longer chain is a cycle.
constexpr int32_t reference_nesting_max = 16;
// Longest search for a free "<prefix><n>" name.
constexpr int32_t unique_name_tries = 100000;

// Notifications of the host about changed units of a model.
constexpr int32_t notify_unit_changed = 5038;
constexpr int32_t notify_derived_created = 5039;
constexpr int32_t notify_unit_deleted = 5040;
constexpr int32_t notify_system_created = 5042;
constexpr int32_t notify_flags = 4;
constexpr int32_t notify_extra = 1028;

// A mass unit named by its text in a system is cut to this many characters and "...".
constexpr int32_t mass_text_keep = 28;

// The reference units of the three record kinds.
constexpr const char16_t* ref_of_mass = u"lbm";

// A group model holds a unit database of its own.
constexpr int32_t model_type_group = 27;

constexpr const char16_t* custom_system_prefix = u"unit_system";
constexpr const char16_t* custom_unit_prefix = u"unit";

using names_t = char16_t[UM_BASIC_COUNT][UM_NAME_MAX + 1];

bool same_custom_name(const char16_t* a, const char16_t* b) {
    return wscmp(a, b) == 0;
}

bool empty(const char16_t* name) {
    return name == nullptr || name[0] == 0;
}

bool fits(const char16_t* name) {
    return wslen(name) <= UM_NAME_MAX;
}

bool same_factor(const um_pair& a, const um_pair& b) {
    return std::fabs(a.scale - b.scale) <= same_tolerance &&
           std::fabs(a.offset - b.offset) <= same_tolerance;
}

template <typename T>
void append_custom(T*** list, T* object) {
    if (*list == nullptr)
        *list = static_cast<T**>(xar_alloc(0, sizeof(T*), custom_list_growth));
    xar_append(list, 1, &object);
}

template <typename T>
void remove_from(T*** list, const T* object) {
    const int32_t n = xar_count(list);
    for (int32_t i = 0; i < n; ++i)
        if ((*list)[i] == object) {
            xar_remove(list, i, 1);
            return;
        }
}

void copy_names(names_t target, const char16_t (*source)[UM_NAME_MAX + 1]) {
    for (int q = 0; q < UM_BASIC_COUNT; ++q) {
        target[q][0] = 0;
        if (source != nullptr && fits(source[q]))
            wscpy(target[q], source[q]);
    }
}

// Narrow form of a name for a report.
struct narrow {
    explicit narrow(const char16_t* name) { wstostr(name ? name : u"", text, sizeof text); }
    char text[4 * UM_NAME_MAX + 4];
};

void notify(int32_t code, sld_part* model) {
    MTrackNotifyBasic(code, model, nullptr, notify_flags, notify_extra);
}

void reset_factor_caches(unit_info* model) {
    const int32_t n = xar_count(&model->systems);
    for (int32_t i = 0; i < n; ++i)
        if (um_pair* cache = model->systems[i]->factor_cache)
            for (int32_t q = 0; q < UM_QUANTITY_COUNT; ++q)
                cache[q] = {-1.0, 0.0};
}

// A name no unit or system of any layer uses.
bool name_in_use(unit_info* model, const char16_t* name) {
    return um_get_unit_id(model, name, 1, nullptr) >= 0 ||
           um_find_sys_unit(model, name, nullptr) != nullptr;
}

// A name a new unit of the model cannot take: a unit of the model or of the standard database.
bool unit_name_taken(unit_info* model, const char16_t* name) {
    unit_info* std_db = um_std_db();
    return um_find_basic_unit_in(model, name) || um_find_derived_unit_in(model, name) ||
           um_find_basic_unit_in(std_db, name) || um_find_derived_unit_in(std_db, name);
}

// A unit of the standard or the file database, basic or derived.
bool is_static_unit(const char16_t* name) {
    for (unit_info* db : {um_std_db(), um_file_db()})
        if (um_find_basic_unit_in(db, name) || um_find_derived_unit_in(db, name))
            return true;
    return false;
}

// A system of the standard (or before initiation the built-in) list, or of the file database.
bool is_static_system(const char16_t* name) {
    return um_find_sys_unit(nullptr, name, nullptr) != nullptr;
}

// Whether `unit` is measured, through its chain of references, from `base`.
bool measured_from(unit_info* model, const Unit_def* unit, const Unit_def* base) {
    for (int32_t depth = 0; unit != nullptr && depth < reference_nesting_max; ++depth) {
        if (unit == base)
            return true;
        if (unit->ref_name[0] == 0 || same_custom_name(unit->ref_name, unit->name))
            return false;
        unit = um_find_basic_unit(model, unit->ref_name);
    }
    return unit != nullptr;
}

void make_principal(unit_info* model, Sys_unit_def* system) {
    model->prev_principal_id = model->principal_id;
    model->principal_id = system->id;
    wscpy(model->principal_name, system->name);
    ++model->change_count;
}

// A new derived unit in the model's database, numbered and listed; 0, 92, 100 or 125.
int new_derived_unit(unit_info* model, const char16_t* name, int32_t quantity,
                     const char16_t* expression, int32_t flags, Derived_unit_def** created) {
    if (model == nullptr || empty(name) || !fits(name) || expression == nullptr ||
        wslen(expression) > UM_EXPR_MAX || quantity < 0 || quantity >= UM_QUANTITY_COUNT)
        return K_INVALID_INPUT;
    if (um_get_unit_id(model, name, 0, nullptr) >= 0)
        return K_REFUSED;
    um_cue_value value;
    if (um_eval_unit_expr(model, expression, &value, nullptr) != K_OK)
        return K_NONE_FOUND;
    auto* unit = static_cast<Derived_unit_def*>(getmem(sizeof(Derived_unit_def)));
    unit->kind = UM_OBJ_DERIVED;
    wscpy(unit->name, name);
    unit->quantity = quantity;
    wscpy(unit->expression, expression);
    for (int q = 0; q < UM_BASIC_COUNT; ++q)
        unit->basic_ids[q] = value.unit_ids[q];
    unit->std_factor = {-1.0, 0.0};
    unit->flags = flags;
    if (umdb_add_object(model, 0, reinterpret_cast<um_object*>(unit)) < 0) {
        rlsmem(unit);
        return K_NONE_FOUND;
    }
    append_custom(&model->derived_units, unit);
    ++model->change_count;
    if (created != nullptr)
        *created = unit;
    return K_OK;
}

int copy_basic(unit_info* target, unit_info* source, int32_t id, int create, int32_t* new_id,
               int32_t depth);
int copy_derived(unit_info* target, unit_info* source, int32_t id, int create, int32_t* new_id,
                 int32_t depth);

int copy_unit(unit_info* target, unit_info* source, int32_t id, int create, int32_t* new_id,
              int32_t depth) {
    if (target == nullptr || id < 0 || new_id == nullptr)
        return K_INVALID_INPUT;
    if (id < UM_FILE_ID_BASE || target == source) {
        *new_id = id;
        return K_OK;
    }
    if (id >= UM_MODEL_ID_BASE && source == nullptr)
        return K_INVALID_INPUT;
    um_object* object = umdb_key_get(source, id);
    if (object == nullptr || object->kind == UM_OBJ_SYSTEM)
        return K_INVALID_INPUT;
    return object->kind == UM_OBJ_UNIT ? copy_basic(target, source, id, create, new_id, depth)
                                       : copy_derived(target, source, id, create, new_id, depth);
}

int copy_basic(unit_info* target, unit_info* source, int32_t id, int create, int32_t* new_id,
               int32_t depth) {
    Unit_def* unit = umdb_get_basic_unit(source, id);
    um_pair factor;
    if (unit == nullptr || um_get_unit_std_factor(source, id, &factor) != K_OK)
        return K_NONE_FOUND;
    const int32_t n = xar_count(&target->units);
    for (int32_t i = 0; i < n; ++i) {
        Unit_def* candidate = target->units[i];
        um_pair own;
        if (candidate->quantity == unit->quantity &&
            um_get_unit_std_factor(target, candidate->id, &own) == K_OK &&
            same_factor(own, factor)) {
            *new_id = candidate->id;
            return K_OK;
        }
    }
    if (!create)
        return K_NONE_FOUND;
    if (unit->ref_id == unit->id) {
        // A base unit of its own that the target has no equal of: the two databases measure
        // this quantity from different starting units.
        dbg_err_crash("umdb_get_create_same_basic_unit_in_model",
                      "Given two models have different initial standard units");
        return K_NONE_FOUND;
    }
    int32_t ref_id = -1;
    if (depth >= reference_nesting_max ||
        copy_unit(target, source, unit->ref_id, 1, &ref_id, depth + 1) != K_OK)
        return K_NONE_FOUND;
    Unit_def* ref = umdb_get_basic_unit(target, ref_id);
    if (ref == nullptr)
        return K_NONE_FOUND;
    char16_t name[UM_NAME_MAX + 1];
    wscpy(name, unit->name);
    if (unit_name_taken(target, name) &&
        um_unique_unit_name(target, 0, unit->quantity, name) != K_OK)
        return K_NONE_FOUND;
    const um_pair scale_offset = {unit->scale, unit->offset};
    Unit_def* copy = um_create_custom_unit(target, name, unit->quantity, &scale_offset, ref->name);
    if (copy == nullptr)
        return K_NONE_FOUND;
    *new_id = copy->id;
    return K_OK;
}

struct name_copy {
    unit_info* target;
    unit_info* source;
    int32_t depth;
};

int copy_named_unit(const char16_t* name, void* data) {
    auto* ctx = static_cast<name_copy*>(data);
    const int32_t id = um_get_unit_id(ctx->source, name, 1, nullptr);
    if (id < 0) {
        dbg_err_crash("umdb_get_create_same_derived_unit_in_model",
                      "Reference unit name not found");
        return K_NONE_FOUND;
    }
    int32_t copied = -1;
    return copy_unit(ctx->target, ctx->source, id, 1, &copied, ctx->depth) == K_OK ? K_OK
                                                                                   : K_NONE_FOUND;
}

int copy_derived(unit_info* target, unit_info* source, int32_t id, int create, int32_t* new_id,
                 int32_t depth) {
    Derived_unit_def* unit = umdb_get_derived_unit(source, id);
    um_pair factor;
    if (unit == nullptr || um_get_unit_std_factor(source, id, &factor) != K_OK)
        return K_NONE_FOUND;
    const int32_t n = xar_count(&target->derived_units);
    for (int32_t i = 0; i < n; ++i) {
        Derived_unit_def* candidate = target->derived_units[i];
        um_pair own;
        if (um_quantities_compatible(candidate->quantity, unit->quantity) &&
            um_get_unit_std_factor(target, candidate->id, &own) == K_OK &&
            same_factor(own, factor)) {
            *new_id = candidate->id;
            return K_OK;
        }
    }
    if (!create)
        return K_NONE_FOUND;
    if (depth >= copy_nesting_max)
        return K_NONE_FOUND;
    name_copy ctx{target, source, depth + 1};
    if (um_expr_names(unit->expression, copy_named_unit, &ctx) != K_OK)
        return K_NONE_FOUND;
    char16_t name[UM_NAME_MAX + 1];
    wscpy(name, unit->name);
    int32_t flags = unit->flags;
    if (unit_name_taken(target, name)) {
        if (um_unique_unit_name(target, 0, unit->quantity, name) != K_OK)
            return K_NONE_FOUND;
        flags |= UM_FLAG_STANDARD;
    }
    Derived_unit_def* copy = nullptr;
    if (new_derived_unit(target, name, unit->quantity, unit->expression, flags, &copy) != K_OK)
        return K_NONE_FOUND;
    *new_id = copy->id;
    return K_OK;
}

// The force position of an MLT system, or the mass position of an FLT system, from the coherent
// unit combinations of the other units; left empty when no combination has them.
void complete_coherent(int32_t type, names_t names) {
    char length[4 * UM_NAME_MAX + 4], mass[4 * UM_NAME_MAX + 4], force[4 * UM_NAME_MAX + 4],
        time[4 * UM_NAME_MAX + 4];
    wstostr(names[UM_LENGTH], length, sizeof length);
    wstostr(names[UM_TIME], time, sizeof time);
    wstostr(names[UM_MASS], mass, sizeof mass);
    wstostr(names[UM_FORCE], force, sizeof force);
    const int32_t position = type == UM_SYS_MLT ? UM_FORCE : UM_MASS;
    names[position][0] = 0;
    char* filled = type == UM_SYS_MLT ? force : mass;
    filled[0] = 0;
    if (um_coherent_units(length, mass, force, time) == K_OK)
        strtows(filled, names[position], UM_NAME_MAX + 1);
}

} // namespace

extern "C" {

// ---- The database of a model -------------------------------------------------------------------

Unit_def* um_create_custom_unit(unit_info* model, const char16_t* name, int32_t quantity,
                                const um_pair* scale_offset, const char16_t* ref_name) {
    if (model == nullptr || empty(name) || !fits(name) || empty(ref_name) || !fits(ref_name) ||
        scale_offset == nullptr || quantity < 0 || quantity >= UM_BASIC_COUNT)
        return nullptr;
    if (unit_name_taken(model, name))
        return nullptr;
    if (!um_check_coeff(scale_offset, quantity))
        return nullptr;
    const Unit_def* ref = um_find_basic_unit(model, ref_name);
    if (ref == nullptr || !um_quantities_compatible(ref->quantity, quantity))
        return nullptr;
    auto* unit = static_cast<Unit_def*>(getmem(sizeof(Unit_def)));
    unit->kind = UM_OBJ_UNIT;
    wscpy(unit->name, name);
    unit->quantity = quantity;
    unit->scale = scale_offset->scale;
    unit->offset = scale_offset->offset;
    wscpy(unit->ref_name, ref_name);
    unit->ref_id = -1;
    unit->std_factor = {-1.0, 0.0};
    if (umdb_add_object(model, 0, reinterpret_cast<um_object*>(unit)) < 0) {
        rlsmem(unit);
        return nullptr;
    }
    append_custom(&model->units, unit);
    umdb_set_ref_unit_id(model, model, unit);
    ++model->change_count;
    return unit;
}

int um_update_model_units(unit_info* model) {
    if (model == nullptr)
        return K_INVALID_INPUT;
    for (int32_t i = 0; i < xar_count(&model->units); ++i)
        model->units[i]->std_factor = {-1.0, 0.0};
    for (int32_t i = 0; i < xar_count(&model->derived_units); ++i)
        model->derived_units[i]->std_factor = {-1.0, 0.0};
    reset_factor_caches(model);
    int status = K_OK;
    for (int32_t i = 0; i < xar_count(&model->derived_units); ++i) {
        Derived_unit_def* unit = model->derived_units[i];
        um_cue_value value;
        if (um_eval_unit_expr(model, unit->expression, &value, nullptr) != K_OK) {
            status = K_NONE_FOUND;
            continue;
        }
        for (int q = 0; q < UM_BASIC_COUNT; ++q)
            unit->basic_ids[q] = value.unit_ids[q];
    }
    ++model->change_count;
    return status;
}

int um_unique_unit_name(unit_info* model, int for_system, int32_t quantity, char16_t* name) {
    if (name == nullptr)
        return K_INVALID_INPUT;
    char16_t prefix[UM_NAME_MAX + 1];
    if (for_system) {
        wscpy(prefix, custom_system_prefix);
    } else if (quantity == -1) {
        wscpy(prefix, custom_unit_prefix);
    } else {
        const char* quantity_name = um_quantity_name(quantity);
        if (quantity_name == nullptr)
            return K_INVALID_INPUT;
        strtows(quantity_name, prefix, UM_NAME_MAX + 1);
    }
    for (int32_t n = 1; n <= unique_name_tries; ++n) {
        char16_t candidate[2 * UM_NAME_MAX + 2];
        tal_wsprintf(candidate, sizeof candidate / sizeof candidate[0], "%ws%d", prefix, n);
        if (!fits(candidate))
            return K_NONE_FOUND;
        if (!name_in_use(model, candidate)) {
            wscpy(name, candidate);
            return K_OK;
        }
    }
    return K_NONE_FOUND;
}

int32_t um_count_sys_using_unit(unit_info* model, const char16_t* name, int32_t position,
                                Sys_unit_def*** list) {
    if (model == nullptr || name == nullptr || position < 0 || position >= UM_BASIC_COUNT)
        return 0;
    int32_t count = 0;
    const int32_t n = xar_count(&model->systems);
    for (int32_t i = 0; i < n; ++i)
        if (same_custom_name(model->systems[i]->unit_names[position], name)) {
            ++count;
            if (list != nullptr)
                append_custom(list, model->systems[i]);
        }
    return count;
}

int um_same_model_sys_units(unit_info* model, int32_t type,
                            const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1],
                            char16_t* name) {
    if (model == nullptr || unit_names == nullptr)
        return K_INVALID_INPUT;
    const int32_t n = xar_count(&model->systems);
    for (int32_t i = 0; i < n; ++i) {
        const Sys_unit_def* system = model->systems[i];
        if (type != 0 && system->type == type && um_same_units(system, type, unit_names)) {
            if (name != nullptr)
                wscpy(name, system->name);
            return K_OK;
        }
    }
    return K_NOT_FOUND;
}

int um_fill_su_def(unit_info* model, Sys_unit_def* system, const char16_t* name, int32_t type,
                   const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1], int fresh) {
    if (system == nullptr || name == nullptr)
        return K_INVALID_INPUT;
    if (!fits(name)) {
        dbg_err_crash("um_fill_su_def", "name too long.");
        return K_NONE_FOUND;
    }
    wscpy(system->name, name);
    if (type != -1)
        system->type = type;
    copy_names(system->unit_names, unit_names);
    um_set_su_unit_ids(model, system);
    rlsmem(system->factor_cache);
    system->factor_cache = static_cast<um_pair*>(getmem(sizeof(um_pair) * UM_QUANTITY_COUNT));
    for (int32_t q = 0; q < UM_QUANTITY_COUNT; ++q)
        system->factor_cache[q] = {-1.0, 0.0};
    if (fresh)
        system->id = -1;
    return K_OK;
}

Sys_unit_def* um_new_sys_unit(unit_info* model, int standard, const char16_t* name, int32_t type,
                              const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1]) {
    Sys_unit_def* system = um_alloc_sys_unit(u"", type);
    if (um_fill_su_def(model, system, name, type, unit_names, 1) != K_OK ||
        umdb_add_object(model, standard, reinterpret_cast<um_object*>(system)) < 0) {
        um_release_sys_unit(system);
        return nullptr;
    }
    return system;
}

int um_find_or_create_su(unit_info* model, const char16_t* name, int32_t type,
                         const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1], int force_new,
                         Sys_unit_def** system) {
    if (model == nullptr || empty(name) || unit_names == nullptr || system == nullptr)
        return K_INVALID_INPUT;
    *system = nullptr;
    if (!force_new) {
        char16_t found[UM_NAME_MAX + 1];
        Sys_unit_def* same = nullptr;
        bool matched = false;
        if (um_same_sys_units(type, unit_names, found) == K_OK) {
            matched = true;
            same = um_find_sys_unit(model, found, nullptr);
        } else if (um_same_model_sys_units(model, type, unit_names, found) == K_OK) {
            matched = true;
            same = um_find_sys_unit_in(model, found, nullptr);
        }
        if (matched) {
            if (same == nullptr) {
                dbg_err_crash("um_find_or_create_su", "Data inconsistent");
                return K_NONE_FOUND;
            }
            *system = same;
            return K_REFUSED;
        }
    }
    if (is_static_system(name)) {
        dbg_err_crash("um_find_or_create_su",
                      "Attempt to create a custom unit with the name of a standard one.");
        return K_NONE_FOUND;
    }
    char16_t own_name[UM_NAME_MAX + 1];
    if (!fits(name)) {
        dbg_err_crash("um_find_or_create_su", "name too long.");
        return K_NONE_FOUND;
    }
    wscpy(own_name, name);
    const bool taken = um_find_sys_unit_in(model, name, nullptr) != nullptr;
    if (taken && um_unique_unit_name(model, 1, -1, own_name) != K_OK)
        return K_NONE_FOUND;
    Sys_unit_def* created = um_new_sys_unit(model, 0, own_name, type, unit_names);
    if (created == nullptr)
        return K_NONE_FOUND;
    append_custom(&model->systems, created);
    if (taken && same_custom_name(model->principal_name, name))
        wscpy(model->principal_name, own_name);
    ++model->change_count;
    *system = created;
    return K_OK;
}

int um_for_each_sys_unit(unit_info* model, um_sys_visit first, um_sys_visit second, void* data) {
    if (model == nullptr)
        return K_OK;
    for (int32_t i = 0; i < xar_count(&model->systems); ++i) {
        Sys_unit_def* system = model->systems[i];
        int status = first != nullptr ? first(model, system, data) : K_OK;
        if (status == K_NOT_APPLICABLE)
            continue;
        if (status != K_OK)
            return status;
        status = second != nullptr ? second(model, system, data) : K_OK;
        if (status != K_OK)
            return status;
    }
    return K_OK;
}

int um_copy_unit_to_model(unit_info* target, unit_info* source, int32_t id, int create,
                          int32_t* new_id) {
    return copy_unit(target, source, id, create, new_id, 0);
}

int umdb_get_create_same_basic_unit_in_model(unit_info* target, unit_info* source, int32_t id,
                                             int create, int32_t* new_id) {
    if (target == nullptr || new_id == nullptr || id < 0)
        return K_INVALID_INPUT;
    return copy_basic(target, source, id, create, new_id, 0);
}

int umdb_get_create_same_derived_unit_in_model(unit_info* target, unit_info* source, int32_t id,
                                               int create, int32_t* new_id) {
    if (target == nullptr || new_id == nullptr || id < 0)
        return K_INVALID_INPUT;
    return copy_derived(target, source, id, create, new_id, 0);
}

// ---- Operations on a model
// -----------------------------------------------------------------------

int set_unit_info(sld_part* model, unit_info* info) {
    if (model == nullptr)
        return K_INVALID_INPUT;
    if (model->type != MODEL_TYPE_PART && model->type != MODEL_TYPE_ASSEMBLY &&
        model->type != model_type_group) {
        dbg_err_crash("set_unit_info", "Invalid model type %d", model->type);
        return K_NONE_FOUND;
    }
    model->p_unit_info = info;
    return K_OK;
}

int um_has_no_unit_info(sld_part* model) {
    return model != nullptr && model->p_unit_info != nullptr ? K_OK : K_NONE_FOUND;
}

int umdb_init_unit_db(sld_part* model) {
    unit_info* info = model != nullptr ? model->p_unit_info : nullptr;
    if (info == nullptr) {
        dbg_err_crash("umdb_init_unit_db", "NULL unit info");
        return K_NONE_FOUND;
    }
    if (info->keys == nullptr)
        info->keys = static_cast<um_object**>(xar_alloc(0, sizeof(um_object*), custom_list_growth));
    return K_OK;
}

um_object*** get_model_um_db(int* is_static, sld_part* model, int standard) {
    if (model != nullptr) {
        if (is_static != nullptr)
            *is_static = 0;
        if (umdb_init_unit_db(model) != K_OK)
            return nullptr;
        return &model->p_unit_info->keys;
    }
    if (is_static != nullptr)
        *is_static = 1;
    unit_info* db = standard ? um_std_db() : um_file_db();
    if (db == nullptr) {
        dbg_err_crash("get_model_um_db", "static umdb not initialized.");
        return nullptr;
    }
    // A static table grows from nothing with its first object (umdb_add_object).
    return &db->keys;
}

int um_modify_custom_unit(sld_part* model, const char16_t* name, int32_t quantity,
                          const um_pair* scale_offset, const char16_t* ref_name) {
    unit_info* info = um_get_unit_info(model);
    if (info == nullptr || empty(name) || scale_offset == nullptr || empty(ref_name) ||
        !fits(ref_name))
        return K_INVALID_INPUT;
    if (um_find_basic_unit_in(um_std_db(), name) != nullptr)
        return K_REFUSED;
    Unit_def* unit = um_find_basic_unit_in(info, name);
    if (unit == nullptr)
        return K_NOT_FOUND;
    // A change that would leave a unit without a valid factor or reference is refused before
    // anything changes: every factor of the model depends on it.
    const int32_t new_quantity = quantity == -1 ? unit->quantity : quantity;
    if (new_quantity < 0 || new_quantity >= UM_BASIC_COUNT ||
        !um_check_coeff(scale_offset, new_quantity))
        return K_INVALID_INPUT;
    if (!same_custom_name(ref_name, name)) {
        const Unit_def* ref = um_find_basic_unit(info, ref_name);
        if (ref == nullptr || !um_quantities_compatible(ref->quantity, new_quantity) ||
            measured_from(info, ref, unit))
            return K_INVALID_INPUT;
    }
    unit->quantity = new_quantity;
    unit->scale = scale_offset->scale;
    unit->offset = scale_offset->offset;
    wscpy(unit->ref_name, ref_name);
    unit->std_factor = {-1.0, 0.0};
    unit->ref_id = -1;
    umdb_set_ref_unit_id(info, info, unit);
    reset_factor_caches(info);
    um_update_model_units(info);
    notify(notify_unit_changed, model);
    return K_OK;
}

int um_define_custom_unit(sld_part* model, const char16_t* name, int32_t quantity,
                          const um_pair* scale_offset, const char16_t* ref_name, int notify_host,
                          int allow_modify) {
    unit_info* info = um_get_unit_info(model);
    if (info == nullptr || empty(name) || scale_offset == nullptr)
        return K_INVALID_INPUT;
    if (is_static_unit(name))
        return K_REFUSED;
    if (Unit_def* unit = um_find_basic_unit_in(info, name)) {
        const bool same = std::fabs(unit->scale - scale_offset->scale) <= same_tolerance &&
                          std::fabs(unit->offset - scale_offset->offset) <= same_tolerance &&
                          ref_name != nullptr && same_custom_name(unit->ref_name, ref_name);
        if (!allow_modify || same)
            return K_REFUSED;
        return um_modify_custom_unit(model, name, quantity, scale_offset, ref_name);
    }
    if (um_create_custom_unit(info, name, quantity, scale_offset, ref_name) == nullptr)
        return K_NONE_FOUND;
    if (notify_host)
        notify(notify_unit_changed, model);
    return K_OK;
}

int um_create_derived_unit(sld_part* model, const char16_t* name, int32_t quantity,
                           const char16_t* expression, int notify_host, int standard_flag,
                           Derived_unit_def** new_unit) {
    unit_info* info = um_get_unit_info(model);
    if (info == nullptr)
        return K_INVALID_INPUT;
    Derived_unit_def* created = nullptr;
    const int status = new_derived_unit(info, name, quantity, expression,
                                        standard_flag ? UM_FLAG_STANDARD : 0, &created);
    if (status != K_OK)
        return status;
    if (notify_host)
        notify(notify_derived_created, model);
    if (new_unit != nullptr)
        *new_unit = created;
    return K_OK;
}

int um_delete_unit(sld_part* model, const char16_t* name, int notify_host) {
    unit_info* info = um_get_unit_info(model);
    if (info == nullptr || empty(name))
        return K_INVALID_INPUT;
    um_object* object = nullptr;
    Unit_def* unit = um_find_basic_unit_in(info, name);
    Derived_unit_def* derived = unit ? nullptr : um_find_derived_unit_in(info, name);
    if (unit != nullptr)
        object = reinterpret_cast<um_object*>(unit);
    else if (derived != nullptr)
        object = reinterpret_cast<um_object*>(derived);
    else
        return K_NOT_FOUND;
    bool used = false;
    if (unit != nullptr) {
        used = um_count_sys_using_unit(info, name, unit->quantity, nullptr) > 0;
        for (int32_t i = 0; !used && i < xar_count(&info->units); ++i) {
            const Unit_def* other = info->units[i];
            used = other != unit && other->quantity == unit->quantity &&
                   (same_custom_name(other->ref_name, name) || other->ref_id == unit->id);
        }
    }
    for (int32_t i = 0; !used && i < xar_count(&info->derived_units); ++i)
        used = info->derived_units[i] != derived &&
               um_expr_uses_name(name, info->derived_units[i]->expression);
    if (!used)
        used = um_is_unit_used_in_params(model, object->id) != 0;
    if (used)
        return K_REFUSED;
    umdb_key_put(info, nullptr, object->id);
    if (unit != nullptr) {
        remove_from(&info->units, unit);
        rlsmem(unit);
    } else {
        remove_from(&info->derived_units, derived);
        rlsmem(derived);
    }
    if (notify_host)
        notify(notify_unit_deleted, model);
    ++info->change_count;
    return K_OK;
}

int um_check_create_unit_defs(sld_part* model, sld_part* source, int32_t type,
                              char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1]) {
    if (unit_names == nullptr)
        return K_INVALID_INPUT;
    if (type == UM_SYS_MLT || type == UM_SYS_FLT)
        complete_coherent(type, unit_names);
    unit_info* from = um_get_unit_info(source);
    for (int q = 0; q < UM_BASIC_COUNT; ++q) {
        if (unit_names[q][0] == 0)
            continue;
        const Unit_def* found = um_find_basic_unit(from, unit_names[q]);
        if (found == nullptr) {
            dbg_err_crash("um_check_create_unit_defs", "Can't find unit '%s'",
                          narrow(unit_names[q]).text);
            return K_NONE_FOUND;
        }
        if (model == nullptr)
            continue;
        const um_pair scale_offset = {found->scale, found->offset};
        const int status = um_define_custom_unit(model, found->name, found->quantity, &scale_offset,
                                                 found->ref_name, 0, 0);
        if (status != K_OK && status != K_REFUSED)
            dbg_err_crash("um_check_create_unit_defs", "Could not create '%s'",
                          narrow(found->name).text);
    }
    return K_OK;
}

int um_create_su(sld_part* model, const char16_t* name, int32_t type,
                 const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1],
                 Sys_unit_def** system) {
    unit_info* info = um_get_unit_info(model);
    if (info == nullptr || empty(name) || type < 0 || type > UM_SYS_FLT || unit_names == nullptr ||
        system == nullptr)
        return K_INVALID_INPUT;
    if (um_find_sys_unit(info, name, nullptr) != nullptr)
        return K_REFUSED;
    names_t names;
    copy_names(names, unit_names);
    if ((type == UM_SYS_MLT || type == UM_SYS_FLT) &&
        um_check_create_unit_defs(model, model, type, names) != K_OK)
        return K_INVALID_INPUT;
    const int status = um_find_or_create_su(info, name, type, names, 0, system);
    if (status == K_OK && type != 0)
        notify(notify_system_created, model);
    return status;
}

int um_copy_su(sld_part* model, const char16_t* from_name, const char16_t* new_name) {
    unit_info* info = um_get_unit_info(model);
    if (info == nullptr || empty(from_name) || empty(new_name))
        return K_INVALID_INPUT;
    if (um_find_sys_unit_in(info, new_name, nullptr) != nullptr ||
        (um_std_initiated() ? um_find_sys_unit_in(um_std_db(), new_name, nullptr)
                            : um_find_sys_unit(nullptr, new_name, nullptr)) != nullptr)
        return K_REFUSED;
    const Sys_unit_def* from = um_find_sys_unit(info, from_name, nullptr);
    if (from == nullptr)
        return K_NOT_FOUND;
    Sys_unit_def* copy = um_new_sys_unit(info, 0, new_name, from->type, from->unit_names);
    if (copy == nullptr)
        return K_NONE_FOUND;
    append_custom(&info->systems, copy);
    ++info->change_count;
    notify(notify_system_created, model);
    return K_OK;
}

int umgr_su_set_principal(sld_part* model, int32_t id, int notify_host) {
    unit_info* info = um_get_unit_info(model);
    if (info == nullptr)
        return K_INVALID_INPUT;
    um_object* object = id >= 0 ? umdb_key_get(info, id) : nullptr;
    if (object == nullptr) {
        dbg_err_crash("umgr_su_set_principal", "Can not find sys unit %d", id);
        return K_INVALID_INPUT;
    }
    if (object->kind != UM_OBJ_SYSTEM) {
        dbg_err_crash("umgr_su_set_principal", "Wrong type %d", object->kind);
        return K_INVALID_INPUT;
    }
    auto* system = reinterpret_cast<Sys_unit_def*>(object);
    if (id >= UM_FILE_ID_BASE && id < UM_MODEL_ID_BASE) {
        // A system of the units file is used through the model's own copy, so that the model
        // keeps its units without the file. A copy made before is used again.
        Sys_unit_def* copy = um_find_sys_unit_in(info, system->name, nullptr);
        if (copy == nullptr) {
            if (um_copy_su(model, system->name, system->name) != K_OK)
                return K_NONE_FOUND;
            copy = um_find_sys_unit_in(info, system->name, nullptr);
        }
        if (copy == nullptr) {
            dbg_err_crash("umgr_su_set_principal", "Can not find sys unit %s",
                          narrow(system->name).text);
            return K_INVALID_INPUT;
        }
        system = copy;
    }
    make_principal(info, system);
    if (notify_host)
        notify(notify_unit_changed, model);
    return K_OK;
}

int um_set_principal_by_name(sld_part* model, const char16_t* name) {
    unit_info* info = um_get_unit_info(model);
    if (info == nullptr || empty(name))
        return K_INVALID_INPUT;
    Sys_unit_def* system = um_find_sys_unit(info, name, nullptr);
    if (system == nullptr || system->id < 0)
        return K_INVALID_INPUT;
    return umgr_su_set_principal(model, system->id, 1);
}

int um_make_principal(sld_part* model, Sys_unit_def* system) {
    unit_info* info = um_get_unit_info(model);
    if (info == nullptr || system == nullptr || system->id < 0)
        return K_INVALID_INPUT;
    if (system->id != info->principal_id || !same_custom_name(system->name, info->principal_name))
        make_principal(info, system);
    return K_OK;
}

int um_custom_unit_mass_temp_create(sld_part* model, Sys_unit_def* system, char16_t* name,
                                    int* created) {
    unit_info* info = um_get_unit_info(model);
    if (created != nullptr)
        *created = 0;
    if (info == nullptr || system == nullptr || name == nullptr)
        return K_INVALID_INPUT;
    um_pair factor;
    if (um_get_sys_quantity_factor(info, system, UM_MASS, &factor) != K_OK) {
        dbg_err_crash("um_custom_unit_mass_temp_create", "Could not get scale for mass");
        return K_NONE_FOUND;
    }
    char16_t text[UM_TEXT_MAX + 1];
    um_quantity_unit_text(1, UM_MASS, system->unit_names, nullptr, text);
    if (wslen(text) >= UM_NAME_MAX) {
        text[mass_text_keep] = 0;
        wscpy(text + mass_text_keep, u"...");
    }
    wscpy(name, text);
    const bool existed = um_find_basic_unit_in(info, name) != nullptr;
    const um_pair scale_offset = {factor.scale, 0.0};
    const int status =
        um_define_custom_unit(model, name, UM_MASS, &scale_offset, ref_of_mass, 0, 1);
    if (status != K_OK && status != K_REFUSED) {
        dbg_err_crash("um_custom_unit_mass_temp_create", "Could not create '%s'",
                      narrow(name).text);
        return status;
    }
    if (created != nullptr)
        *created = status == K_OK && !existed ? 1 : 0;
    return status;
}

} // extern "C"
