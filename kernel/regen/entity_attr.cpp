// Attributes of section entities.
#include <regen/entity_attr.h>

#include <sectools/sec_entity.h>

namespace {

constexpr int32_t ATTR_BITS = 32;

} // namespace

int entity_has_attr(const void* entity, int32_t n) {
    if (entity == nullptr || n < 1 || n > ATTR_BITS)
        return 0;
    const auto* head = static_cast<const sec_entity*>(entity);
    if (head->db_type != SEC_ENT_DB_TYPE)
        return 0;
    int32_t word = 0;
    switch (head->type & SEC_TYPE_CODE_MASK) {
    case SEC_ENT_DIMENSION:
        return 0;
    case SEC_ENT_TEXT:
        word = static_cast<const sec_text*>(entity)->txt_attrib;
        break;
    default:
        word = head->gen_info.attributes;
        break;
    }
    return (static_cast<uint32_t>(word) >> (n - 1)) & 1u;
}
