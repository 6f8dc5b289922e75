// The entity type registry: the registration array, the direct table and the look-ups.
#include <sectools/ent_type.h>

#include <qb/mem.h>
#include <qb/report.h>
#include <qb/xar.h>

#include <kernel/status.h>

namespace {

// Registration order is kept: each record is appended, and the direct table points into this
// array once it is built, which is why nothing may be appended afterwards.
ent_type_info* ent_type_regs = nullptr;
const ent_type_info* direct_ent_table[ENT_DIRECT_TABLE_SIZE] = {};

constexpr int32_t ENT_REGS_GROWTH = 10;

// An unregistered code, or a look-up before the table is built.
const ent_type_info* lookup(int32_t type, bool report) {
    const ent_type_info* info = direct_ent_table[type & SEC_TYPE_CODE_MASK];
    if (info) {
        return info;
    }
    if (report) {
        dbg_err_crash("get_ent_info_by_type", "inadmissible entity type %d", type);
    }
    return direct_ent_table[SEC_ENT_FALLBACK];
}

// One field of a type's row, or `missing` when the type has no row (reported by the look-up).
template <typename T>
T info_field(int32_t type, T ent_type_info::*member, T missing) {
    const ent_type_info* info = lookup(type, true);
    return info ? info->*member : missing;
}

} // namespace

extern "C" {

void register_ent_type(int32_t type, uint32_t props, int32_t kind, uint32_t role,
                       uint32_t class_bit, int32_t size, ent_init_fcn init_fcn,
                       ent_clean_fcn clean_fcn, ent_point_count_fcn point_count_fcn,
                       ent_copy_geom_fcn copy_geom_fcn, int32_t user_word,
                       ent_outline_fcn outline_fcn, ent_eval_fcn eval_fcn,
                       const int32_t field_slots[ENT_SLOT_COUNT]) {
    if (!ent_type_regs) {
        ent_type_regs =
            static_cast<ent_type_info*>(xar_alloc(0, sizeof(ent_type_info), ENT_REGS_GROWTH));
    }
    ent_type_info info = {};
    info.type = type;
    info.props = props;
    info.kind = kind;
    info.role = role;
    info.class_bit = class_bit;
    info.size = size;
    info.init_fcn = init_fcn;
    info.clean_fcn = clean_fcn;
    info.point_count_fcn = point_count_fcn;
    info.copy_geom_fcn = copy_geom_fcn;
    info.user_word = user_word;
    info.outline_fcn = outline_fcn;
    info.eval_fcn = eval_fcn;
    for (int i = 0; i < ENT_SLOT_COUNT; ++i) {
        info.field_slots[i] = field_slots ? field_slots[i] : ENT_SLOT_ABSENT;
    }
    xar_append(&ent_type_regs, 1, &info);
}

void build_ent_type_table(void) {
    register_ent_type(SEC_ENT_FALLBACK, 0, 0, 0, ENT_CLASS_NONE, -1, nullptr, nullptr,
                      entity_point_count_default, copy_ent_geom, 0, nullptr, nullptr, nullptr);
    fill_direct_ent_table(xar_count(&ent_type_regs), direct_ent_table, ENT_DIRECT_TABLE_SIZE,
                          ent_type_regs);
}

void fill_direct_ent_table(int32_t count, const ent_type_info** table, int32_t table_size,
                           const ent_type_info* first) {
    for (int32_t i = 0; i < table_size; ++i) {
        table[i] = nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        const ent_type_info* info = first + i;
        if (info->type < 0 || info->type >= table_size) {
            dbg_err_crash("fill_direct_ent_table", "type out of range");
            continue;
        }
        if (table[info->type]) {
            dbg_err_crash("fill_direct_ent_table", "twice defined type");
            continue;
        }
        table[info->type] = info;
    }
}

int set_ent_eval_fcn(int32_t type, ent_eval_fcn eval_fcn) {
    const int32_t code = type & SEC_TYPE_CODE_MASK;
    // The table points into the registration array, so the row itself takes the callback.
    for (int32_t i = 0; i < xar_count(&ent_type_regs); ++i) {
        if (ent_type_regs[i].type == code && direct_ent_table[code] == &ent_type_regs[i]) {
            ent_type_regs[i].eval_fcn = eval_fcn;
            return K_OK;
        }
    }
    dbg_err_crash("set_ent_eval_fcn", "inadmissible entity type %d", type);
    return K_NOT_FOUND;
}

const ent_type_info* get_ent_info_by_type(int32_t type) {
    return lookup(type, true);
}

ent_init_fcn get_ent_init_fcn(int32_t type) {
    return info_field(type, &ent_type_info::init_fcn, ent_init_fcn{nullptr});
}

ent_clean_fcn get_ent_clean_fcn(int32_t type) {
    return info_field(type, &ent_type_info::clean_fcn, ent_clean_fcn{nullptr});
}

ent_point_count_fcn get_ent_point_count_fcn(int32_t type) {
    return info_field(type, &ent_type_info::point_count_fcn, ent_point_count_fcn{nullptr});
}

ent_copy_geom_fcn get_ent_copy_geom_fcn(int32_t type) {
    return info_field(type, &ent_type_info::copy_geom_fcn, ent_copy_geom_fcn{nullptr});
}

ent_outline_fcn get_ent_outline_fcn(int32_t type) {
    return info_field(type, &ent_type_info::outline_fcn, ent_outline_fcn{nullptr});
}

ent_eval_fcn get_ent_eval_fcn(int32_t type) {
    return info_field(type, &ent_type_info::eval_fcn, ent_eval_fcn{nullptr});
}

int32_t get_ent_info_size(int32_t type) {
    return info_field(type, &ent_type_info::size, int32_t{-1});
}

int32_t get_ent_size(int32_t type) {
    int32_t code = type & SEC_TYPE_CODE_MASK;
    switch (type) {
    case SEC_ENT_CIRCLE_ALIAS:
        code = SEC_ENT_CIRCLE;
        break;
    case SEC_ENT_ARC_ALIAS:
        code = SEC_ENT_ARC;
        break;
    case SEC_ENT_ARC_Z_ALIAS1:
    case SEC_ENT_ARC_Z_ALIAS2:
        code = SEC_ENT_ARC_Z;
        break;
    case SEC_ENT_LINE_ALIAS:
        code = SEC_ENT_LINE;
        break;
    default:
        break;
    }
    return get_ent_info_size(code);
}

void get_int_from_entity(const sec_entity* ent, int32_t slot, void* result, int32_t nbytes) {
    // A null entity reads as type word -1, whose low byte is the fallback: no report, no field.
    const ent_type_info* info = lookup(ent ? ent->type : -1, ent != nullptr);
    if (!result) {
        dbg_err_crash("get_int_from_entity", "null ptr for results");
        return;
    }
    if (!ent || !info || slot < 0 || slot >= ENT_SLOT_COUNT || nbytes <= 0) {
        return;
    }
    const int32_t at = info->field_slots[slot];
    if (at == ENT_SLOT_ABSENT) {
        return;
    }
    bytcpy_func(result, reinterpret_cast<const char*>(ent) + at, static_cast<size_t>(nbytes));
}

void set_int_in_entity(sec_entity* ent, int32_t slot, const void* new_data, int32_t nbytes) {
    const ent_type_info* info = lookup(ent ? ent->type : -1, ent != nullptr);
    if (!new_data) {
        dbg_err_crash("set_int_in_entity", "null ptr to new_data");
        return;
    }
    if (!ent || !info || slot < 0 || slot >= ENT_SLOT_COUNT || nbytes <= 0) {
        return;
    }
    const int32_t at = info->field_slots[slot];
    if (at == ENT_SLOT_ABSENT) {
        return;
    }
    bytcpy_func(reinterpret_cast<char*>(ent) + at, new_data, static_cast<size_t>(nbytes));
}

int entity_point_count_default(const sec_entity* ent) {
    dbg_err_syserr("entity_point_count", "W-unknown type %d", ent ? ent->type : -1);
    return -1;
}

void copy_ent_geom(const sec_entity* source, sec_entity* /*target*/) {
    dbg_err_crash("copy_ent_geom", "not implemented for %d.",
                  source ? (source->type & SEC_TYPE_CODE_MASK) : -1);
}

} // extern "C"
