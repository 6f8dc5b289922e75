// Views of an entity as the record of its type, and its type code. Every entity record starts
// with the common head, so the entity code reads a record of the type its code names.
#pragma once
#include <stdint.h>

#include <sectools/sec_entity.h>

namespace sectools_detail {

template <typename T>
inline T* as(sec_entity* ent) {
    return reinterpret_cast<T*>(ent);
}
template <typename T>
inline const T* as(const sec_entity* ent) {
    return reinterpret_cast<const T*>(ent);
}

// The type code: the low byte of the type word.
inline int32_t code_of(const sec_entity* ent) {
    return ent->type & SEC_TYPE_CODE_MASK;
}

} // namespace sectools_detail
