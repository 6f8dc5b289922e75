// Revision numbers of models.
#include <store/revnum.h>

#include <qb/mem.h>
#include <qb/report.h>

#include <cstddef>
#include <cstring>

namespace {

// Model kinds whose revision word points at a block, and those whose word is an int.
bool holds_block(int32_t type) {
    switch (type) {
    case 1:
    case 2:
    case 4:
    case 19:
    case 37:
    case 105:
    case 121:
    case 122:
        return true;
    default:
        return false;
    }
}

bool holds_int(int32_t type) {
    return type == 7 || type == 11 || type == 16;
}

// Every model record begins like sld_part up to its revision word.
int32_t model_type_of(const void* object) {
    return static_cast<const sld_part*>(object)->type;
}

void* revision_word(void* object) {
    return static_cast<char*>(object) + offsetof(sld_part, revnum_ptr);
}

} // namespace

part_revnum* alloc_revnum(void) {
    auto* revnum = static_cast<part_revnum*>(getmem(sizeof(part_revnum)));
    revnum->geom_revnum = REVNUM_NONE;
    return revnum;
}

void free_revnum(part_revnum* revnum) {
    rlsmem(revnum);
}

part_revnum* get_obj_revnum_str_ptr(void* object) {
    if (!object)
        return nullptr;
    const int32_t type = model_type_of(object);
    if (!holds_block(type)) {
        dbg_err_crash("get_obj_revnum_str_ptr", "invalid object type %d", type);
        return nullptr;
    }
    return static_cast<sld_part*>(object)->revnum_ptr;
}

int32_t* get_obj_revnum_int_ptr(void* object) {
    if (!object)
        return nullptr;
    const int32_t type = model_type_of(object);
    if (!holds_int(type)) {
        dbg_err_crash("get_obj_revnum_int_ptr", "invalid object type %d", type);
        return nullptr;
    }
    return static_cast<int32_t*>(revision_word(object));
}

int32_t get_obj_revnum(void* object, int32_t kind) {
    if (!object)
        return REVNUM_NO_OBJECT;
    const int32_t type = model_type_of(object);
    if (holds_block(type)) {
        const part_revnum* revnum = static_cast<sld_part*>(object)->revnum_ptr;
        if (!revnum)
            return REVNUM_NONE;
        switch (kind) {
        case 1:
            return revnum->geom_revnum;
        case 2:
            return revnum->cosm_revnum;
        case 3:
            return revnum->third_revnum;
        case 99:
            return revnum->last_revnum;
        default:
            return REVNUM_NONE;
        }
    }
    if (holds_int(type)) {
        int32_t value;
        std::memcpy(&value, revision_word(object), sizeof value);
        return kind == 1 || kind == 2 ? value : REVNUM_NONE;
    }
    return REVNUM_NO_OBJECT;
}

void set_obj_revnum_int(int32_t* slot, int32_t kind, int32_t value) {
    if (slot && (kind == 1 || kind == 2))
        *slot = value;
}

int32_t cmp_obj_revnum(void* object, int32_t revision) {
    const int32_t first = get_obj_revnum(object, 1);
    if (first == REVNUM_NO_OBJECT || first > revision)
        return REVNUM_CMP_NEWER;
    return REVNUM_CMP_NOT_NEWER;
}
