// Unit databases: objects, key tables, the static databases and the lookups by name.
#include <units/unit_db.h>

#include "unit_internal.h"

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/text.h>
#include <qb/xar.h>

namespace {

unit_info* std_db = nullptr;
unit_info* file_db = nullptr;
bool std_initiated = false;

constexpr int32_t list_growth = 16;
// The system that stands for "no model" when the principal system is asked for.
constexpr const char16_t* default_system_name = u"Inch lbm Second (Talvex Default)";

bool same_name(const char16_t* a, const char16_t* b) {
    return wscmp(a, b) == 0;
}

template <typename T>
void free_list(T*** list, void (*release)(T*)) {
    int32_t n = xar_count(list);
    for (int32_t i = 0; i < n; ++i)
        release((*list)[i]);
    xar_free(list);
}

void release_unit(Unit_def* unit) {
    rlsmem(unit);
}
void release_derived(Derived_unit_def* unit) {
    rlsmem(unit);
}
void release_system(Sys_unit_def* system) {
    um_release_sys_unit(system);
}

// The seven standard systems, usable by name before the standard table has been read.
struct builtin_system {
    const char16_t* name;
    int32_t type;
    const char16_t* units[UM_BASIC_COUNT];
};
constexpr builtin_system builtin_systems[] = {
    {u"Meter Kilogram Second (MKS)", UM_SYS_MLT, {u"m", u"kg", u"N", u"sec", u"K", u"rad"}},
    {u"Centimeter Gram Second (CGS)", UM_SYS_MLT, {u"cm", u"g", u"dyne", u"sec", u"C", u"rad"}},
    {u"millimeter Newton Second (mmNs)", UM_SYS_FLT, {u"mm", u"tonne", u"N", u"sec", u"C", u"rad"}},
    {u"Foot Pound Second (FPS)", UM_SYS_FLT, {u"ft", u"slug", u"lbf", u"sec", u"F", u"rad"}},
    {u"Inch Pound Second (IPS)", UM_SYS_FLT, {u"in", u"", u"lbf", u"sec", u"F", u"rad"}},
    {u"Inch lbm Second (Talvex Default)", UM_SYS_MLT, {u"in", u"lbm", u"", u"sec", u"F", u"rad"}},
    {u"millimeter Kilogram Sec (mmKs)", UM_SYS_MLT, {u"mm", u"kg", u"", u"sec", u"C", u"rad"}},
};
constexpr int32_t builtin_count = sizeof builtin_systems / sizeof builtin_systems[0];

Sys_unit_def builtin_records[builtin_count];
bool builtin_ready = false;

Sys_unit_def* builtin_system_by_name(const char16_t* name) {
    if (!builtin_ready) {
        for (int32_t i = 0; i < builtin_count; ++i) {
            Sys_unit_def& record = builtin_records[i];
            record.id = -1;
            record.kind = UM_OBJ_SYSTEM;
            wscpy(record.name, builtin_systems[i].name);
            record.type = builtin_systems[i].type;
            for (int q = 0; q < UM_BASIC_COUNT; ++q) {
                wscpy(record.unit_names[q], builtin_systems[i].units[q]);
                record.unit_ids[q] = -1;
            }
            record.factor_cache = nullptr;
        }
        builtin_ready = true;
    }
    for (Sys_unit_def& record : builtin_records)
        if (same_name(record.name, name))
            return &record;
    return nullptr;
}

// The database and index that an id names; null with a report when it names none.
unit_info* db_of_id(unit_info* model, int32_t id, int32_t* index, const char* routine) {
    if (id < 0) {
        dbg_err_crash(routine, "Negative id %d", id);
        return nullptr;
    }
    if (id >= UM_MODEL_ID_BASE) {
        if (model == nullptr) {
            dbg_err_crash(routine, "Ambiguous id %d", id);
            return nullptr;
        }
        *index = id - UM_MODEL_ID_BASE;
        return model;
    }
    if (id >= UM_FILE_ID_BASE) {
        *index = id - UM_FILE_ID_BASE;
        return um_file_db();
    }
    *index = id;
    return um_std_db();
}

void new_factor_cache(Sys_unit_def* system) {
    system->factor_cache = static_cast<um_pair*>(getmem(sizeof(um_pair) * UM_QUANTITY_COUNT));
    for (int32_t q = 0; q < UM_QUANTITY_COUNT; ++q)
        system->factor_cache[q] = {-1.0, 0.0};
}

} // namespace

extern "C" {

unit_info* um_new_unit_info(void) {
    auto* info = static_cast<unit_info*>(getmem(sizeof(unit_info)));
    info->principal_id = -1;
    info->prev_principal_id = -1;
    for (um_pair& pair : info->basic_factors)
        pair = {1.0, 0.0};
    return info;
}

void um_free_unit_info(unit_info* info) {
    if (info == nullptr)
        return;
    free_list(&info->units, release_unit);
    free_list(&info->derived_units, release_derived);
    free_list(&info->systems, release_system);
    xar_free(&info->keys);
    info->change_count = 0;
}

void um_dispose_unit_info(unit_info** holder) {
    if (holder == nullptr || *holder == nullptr)
        return;
    um_free_unit_info(*holder);
    relmem(holder);
}

unit_info* um_std_db(void) {
    if (std_db == nullptr)
        std_db = um_new_unit_info();
    return std_db;
}

unit_info* um_file_db(void) {
    if (file_db == nullptr)
        file_db = um_new_unit_info();
    return file_db;
}

int32_t umdb_add_object(unit_info* model, int standard, um_object* object) {
    if (object == nullptr) {
        dbg_err_crash("umdb_add_object", "NULL object");
        return -1;
    }
    unit_info* db = model != nullptr ? model : standard ? um_std_db() : um_file_db();
    int32_t base = model != nullptr ? UM_MODEL_ID_BASE : standard ? 0 : UM_FILE_ID_BASE;
    int32_t index = xar_count(&db->keys);
    if (db->keys == nullptr)
        db->keys = static_cast<um_object**>(xar_alloc(0, sizeof(um_object*), list_growth));
    if (xar_append(&db->keys, 1, &object) == nullptr)
        return -1;
    object->id = base + index;
    return object->id;
}

int umdb_key_put(unit_info* model, um_object* object, int32_t id) {
    unit_info* db;
    int32_t index;
    if (model != nullptr && id >= UM_MODEL_ID_BASE) {
        db = model;
        index = id - UM_MODEL_ID_BASE;
    } else if (id >= UM_FILE_ID_BASE && id < UM_MODEL_ID_BASE) {
        db = um_file_db();
        index = id - UM_FILE_ID_BASE;
    } else if (id < UM_FILE_ID_BASE && model == nullptr) {
        db = um_std_db();
        index = id;
    } else {
        dbg_err_crash("umdb_key_put", "Ambiguous id %d", id);
        return K_INVALID_INPUT;
    }
    int32_t count = xar_count(&db->keys);
    if (index < 0) {
        dbg_err_crash("umdb_key_put", "Id = %d is not in range [0,%d]", id, count);
        return K_INVALID_INPUT;
    }
    if (db->keys == nullptr)
        db->keys = static_cast<um_object**>(xar_alloc(0, sizeof(um_object*), list_growth));
    if (index >= count && xar_extend(&db->keys, index + 1 - count) == nullptr)
        return K_INVALID_INPUT;
    db->keys[index] = object;
    if (object != nullptr)
        object->id = id;
    return K_OK;
}

um_object* umdb_key_get(unit_info* model, int32_t id) {
    int32_t index = 0;
    unit_info* db = db_of_id(model, id, &index, "umdb_key_get");
    if (db == nullptr)
        return nullptr;
    int32_t count = xar_count(&db->keys);
    if (index >= count) {
        dbg_err_crash("umdb_key_get", "Id = %d is not in range [0,%d]", id, count);
        return nullptr;
    }
    return db->keys[index];
}

Unit_def* umdb_get_basic_unit(unit_info* model, int32_t id) {
    um_object* object = umdb_key_get(model, id);
    if (object == nullptr)
        return nullptr;
    if (object->kind != UM_OBJ_UNIT) {
        dbg_err_crash("umdb_get_basic_unit", "Wrong type %d", object->kind);
        return nullptr;
    }
    return reinterpret_cast<Unit_def*>(object);
}

Derived_unit_def* umdb_get_derived_unit(unit_info* model, int32_t id) {
    um_object* object = umdb_key_get(model, id);
    if (object == nullptr)
        return nullptr;
    if (object->kind != UM_OBJ_DERIVED) {
        dbg_err_crash("umdb_get_derived_unit", "Wrong type %d", object->kind);
        return nullptr;
    }
    return reinterpret_cast<Derived_unit_def*>(object);
}

int um_is_basic_unit(unit_info* model, int32_t id) {
    if (id < 0 || (id >= UM_MODEL_ID_BASE && model == nullptr))
        return 0;
    um_object* object = umdb_key_get(model, id);
    return object != nullptr && object->kind == UM_OBJ_UNIT ? 1 : 0;
}

Sys_unit_def* umdb_get_unit_sys(unit_info* model, int32_t id) {
    if (id == -1 && model == nullptr)
        return um_find_sys_unit(nullptr, default_system_name, nullptr);
    bool principal = id == -1;
    if (principal)
        id = model->principal_id;
    if (id < 0)
        return nullptr;
    um_object* object = umdb_key_get(model, id);
    if (object == nullptr)
        return nullptr;
    if (object->kind != UM_OBJ_SYSTEM) {
        dbg_err_crash("umdb_get_unit_sys", "Wrong type %d", object->kind);
        return nullptr;
    }
    auto* system = reinterpret_cast<Sys_unit_def*>(object);
    if (principal && !same_name(system->name, model->principal_name)) {
        char found[4 * UM_NAME_MAX + 4], wanted[4 * UM_NAME_MAX + 4];
        dbg_err_crash("umdb_get_unit_sys",
                      "Search for principal sys: found sys unit name %s, but principal is %s",
                      wstostr(system->name, found, sizeof found),
                      wstostr(model->principal_name, wanted, sizeof wanted));
    }
    return system;
}

Unit_def* um_find_basic_unit_in(unit_info* db, const char16_t* name) {
    if (db == nullptr || name == nullptr)
        return nullptr;
    int32_t n = xar_count(&db->units);
    for (int32_t i = 0; i < n; ++i)
        if (same_name(db->units[i]->name, name))
            return db->units[i];
    return nullptr;
}

Derived_unit_def* um_find_derived_unit_in(unit_info* db, const char16_t* name) {
    if (db == nullptr || name == nullptr)
        return nullptr;
    int32_t n = xar_count(&db->derived_units);
    for (int32_t i = 0; i < n; ++i)
        if (same_name(db->derived_units[i]->name, name))
            return db->derived_units[i];
    return nullptr;
}

Sys_unit_def* um_find_sys_unit_in(unit_info* db, const char16_t* name, int32_t* index) {
    if (db == nullptr || name == nullptr)
        return nullptr;
    int32_t n = xar_count(&db->systems);
    for (int32_t i = 0; i < n; ++i)
        if (same_name(db->systems[i]->name, name)) {
            if (index != nullptr)
                *index = i;
            return db->systems[i];
        }
    return nullptr;
}

Unit_def* um_find_basic_unit(unit_info* model, const char16_t* name) {
    Unit_def* unit = um_find_basic_unit_in(model, name);
    if (unit == nullptr)
        unit = um_find_basic_unit_in(um_std_db(), name);
    if (unit == nullptr)
        unit = um_find_basic_unit_in(um_file_db(), name);
    return unit;
}

Derived_unit_def* um_find_derived_unit(unit_info* model, const char16_t* name) {
    Derived_unit_def* unit = um_find_derived_unit_in(model, name);
    if (unit == nullptr)
        unit = um_find_derived_unit_in(um_std_db(), name);
    if (unit == nullptr)
        unit = um_find_derived_unit_in(um_file_db(), name);
    return unit;
}

Sys_unit_def* um_find_sys_unit(unit_info* model, const char16_t* name, int32_t* index) {
    if (name == nullptr) {
        if (model == nullptr)
            return nullptr;
        name = model->principal_name;
    }
    Sys_unit_def* system = um_std_initiated() ? um_find_sys_unit_in(um_std_db(), name, nullptr)
                                              : builtin_system_by_name(name);
    if (system == nullptr)
        system = um_find_sys_unit_in(model, name, index);
    if (system == nullptr)
        system = um_find_sys_unit_in(um_file_db(), name, nullptr);
    return system;
}

int um_get_derived_unit_info(unit_info* model, const char16_t* name, int32_t* quantity,
                             char16_t* expression) {
    Derived_unit_def* unit = um_find_derived_unit_in(um_std_db(), name);
    if (unit == nullptr)
        unit = um_find_derived_unit_in(um_file_db(), name);
    if (unit == nullptr)
        unit = um_find_derived_unit_in(model, name);
    if (unit == nullptr)
        return K_NOT_FOUND;
    if (quantity != nullptr)
        *quantity = unit->quantity;
    if (expression != nullptr)
        wscpy(expression, unit->expression);
    return K_OK;
}

int um_get_sys_unit_info(unit_info* model, const char16_t* name, int32_t* type,
                         char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1]) {
    Sys_unit_def* system = um_find_sys_unit(model, name, nullptr);
    if (system == nullptr)
        return K_NONE_FOUND;
    if (type != nullptr)
        *type = system->type;
    if (unit_names != nullptr)
        for (int q = 0; q < UM_BASIC_COUNT; ++q)
            wscpy(unit_names[q], system->unit_names[q]);
    return K_OK;
}

int32_t um_get_unit_id(unit_info* model, const char16_t* name, int with_file_units,
                       um_object** found) {
    um_object* object = nullptr;
    unit_info* file = with_file_units ? um_file_db() : nullptr;
    if (Unit_def* unit = um_find_basic_unit_in(model, name))
        object = reinterpret_cast<um_object*>(unit);
    else if (Unit_def* unit = um_find_basic_unit_in(um_std_db(), name))
        object = reinterpret_cast<um_object*>(unit);
    else if (Unit_def* unit = um_find_basic_unit_in(file, name))
        object = reinterpret_cast<um_object*>(unit);
    else if (Derived_unit_def* d = um_find_derived_unit_in(model, name))
        object = reinterpret_cast<um_object*>(d);
    else if (Derived_unit_def* d = um_find_derived_unit_in(um_std_db(), name))
        object = reinterpret_cast<um_object*>(d);
    else if (Derived_unit_def* d = um_find_derived_unit_in(file, name))
        object = reinterpret_cast<um_object*>(d);
    if (found != nullptr)
        *found = object;
    return object != nullptr ? object->id : -1;
}

int um_same_sys_units(int32_t type, const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1],
                      char16_t* name) {
    if (unit_names == nullptr)
        return K_INVALID_INPUT;
    unit_info* db = um_std_db();
    int32_t n = xar_count(&db->systems);
    for (int32_t i = 0; i < n; ++i) {
        const Sys_unit_def* system = db->systems[i];
        const bool match = um_same_units(system, type, unit_names);
        if (match) {
            if (name != nullptr)
                wscpy(name, system->name);
            return K_OK;
        }
    }
    return K_NOT_FOUND;
}

int umdb_set_ref_unit_id(unit_info* model, unit_info* db, Unit_def* unit) {
    if (unit == nullptr)
        return K_INVALID_INPUT;
    if (unit->ref_id != -1)
        return K_OK;
    if (unit->ref_name[0] == 0 || same_name(unit->ref_name, unit->name)) {
        unit->ref_id = unit->id;
        return K_OK;
    }
    um_object* object = nullptr;
    um_get_unit_id(model, unit->ref_name, 1, &object);
    char name[4 * UM_NAME_MAX + 4];
    if (object == nullptr || object->kind != UM_OBJ_UNIT) {
        dbg_err_crash("umdb_set_ref_unit_id", "Wrong ref unit type '%s' id %d",
                      wstostr(unit->ref_name, name, sizeof name),
                      object != nullptr ? object->id : -1);
        return K_NONE_FOUND;
    }
    auto* ref = reinterpret_cast<Unit_def*>(object);
    if (ref->id < 0 &&
        (umdb_add_object(db == model ? model : nullptr, db == um_std_db(), object) < 0 ||
         umdb_set_ref_unit_id(model, db, ref) != K_OK)) {
        dbg_err_crash("umdb_set_ref_unit_id", "Cant add ref unit '%s'",
                      wstostr(unit->ref_name, name, sizeof name));
        return K_NONE_FOUND;
    }
    unit->ref_id = ref->id;
    return K_OK;
}

int um_set_su_unit_ids(unit_info* model, Sys_unit_def* system) {
    if (system == nullptr)
        return K_INVALID_INPUT;
    for (int q = 0; q < UM_BASIC_COUNT; ++q) {
        Unit_def* unit = system->unit_names[q][0] != 0
                             ? um_find_basic_unit(model, system->unit_names[q])
                             : nullptr;
        int32_t id = unit != nullptr ? unit->id : -1;
        // A model's system refers to its own copy of a unit of the units file, so that the
        // model keeps its meaning wherever it is read.
        if (model != nullptr && id >= UM_FILE_ID_BASE && id < UM_MODEL_ID_BASE &&
            um_copy_unit_to_model(model, nullptr, id, 1, &id) != K_OK)
            id = -1;
        system->unit_ids[q] = id;
    }
    return K_OK;
}

void um_release_static_dbs(void) {
    um_dispose_unit_info(&std_db);
    um_dispose_unit_info(&file_db);
    std_initiated = false;
}

int um_std_initiated(void) {
    return std_initiated ? 1 : 0;
}

} // extern "C"

void um_set_std_initiated(bool initiated) {
    std_initiated = initiated;
}

Sys_unit_def* um_alloc_sys_unit(const char16_t* name, int32_t type) {
    auto* system = static_cast<Sys_unit_def*>(getmem(sizeof(Sys_unit_def)));
    system->id = -1;
    system->kind = UM_OBJ_SYSTEM;
    wscpy(system->name, name);
    system->type = type;
    for (int32_t& id : system->unit_ids)
        id = -1;
    new_factor_cache(system);
    return system;
}

void um_release_sys_unit(Sys_unit_def* system) {
    if (system == nullptr)
        return;
    rlsmem(system->factor_cache);
    rlsmem(system);
}

bool um_same_units(const Sys_unit_def* system, int32_t type,
                   const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1]) {
    if (type == 0)
        return same_name(system->unit_names[UM_LENGTH], unit_names[UM_LENGTH]) &&
               same_name(system->unit_names[UM_MASS], unit_names[UM_MASS]);
    const int32_t weight = type == UM_SYS_MLT ? UM_MASS : UM_FORCE;
    bool match = system->type == type &&
                 same_name(system->unit_names[UM_LENGTH], unit_names[UM_LENGTH]) &&
                 same_name(system->unit_names[weight], unit_names[weight]);
    for (int32_t q = UM_TIME; match && q <= UM_ANGLE; ++q)
        match = same_name(system->unit_names[q], unit_names[q]);
    return match;
}
