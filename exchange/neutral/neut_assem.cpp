// The neutral-assembly record (neutral/neut_assem.h).
#include <neutral/neut_assem.h>

#include <kernel/status.h>
#include <qb/mem.h>
#include <qb/xar.h>
#include <store/feat_list.h>
#include <store/part.h>

namespace {

constexpr int32_t kNeutMembGrowth = 4;

} // namespace

Neutral_assem* alloc_neut_assem(void) {
    return static_cast<Neutral_assem*>(getmem(sizeof(Neutral_assem)));
}

component_record* neut_assem_add_member(Neutral_assem* record, int32_t memb_id, int32_t model_type,
                                        const char16_t* model_name) {
    if (record == nullptr || model_name == nullptr)
        return nullptr;
    auto* member = static_cast<component_record*>(getmem(sizeof(component_record)));
    member->memb_id = memb_id;
    member->model_type = model_type;
    int32_t n = 0;
    for (; n < NEUT_MEMB_NAME_LEN - 1 && model_name[n] != 0; ++n)
        member->model_name[n] = model_name[n];
    for (int i = 0; i < 3; ++i)
        member->vectors[i][i] = 1.0;
    if (record->members == nullptr)
        record->members = static_cast<component_record**>(
            xar_alloc(0, sizeof(component_record*), kNeutMembGrowth));
    xar_append(&record->members, 1, &member);
    return member;
}

void neut_assem_free_members(Neutral_assem* record) {
    if (record == nullptr)
        return;
    const int32_t n = xar_count(&record->members);
    for (int32_t i = 0; i < n; ++i)
        rlsmem(record->members[i]);
    xar_free(&record->members);
}

void release_neut_assem(Neutral_assem* record) {
    if (record == nullptr)
        return;
    neut_assem_free_members(record);
    rlsmem(record);
}

const char16_t* get_model_disp_name(const component_record* member) {
    if (member == nullptr)
        return nullptr;
    return member->disp_name[0] != 0 ? member->disp_name : member->model_name;
}

int add_import_member(sld_part* assembly, sld_part* component, component_record** out) {
    if (out != nullptr)
        *out = nullptr;
    if (assembly == nullptr || component == nullptr || assembly->type != MODEL_TYPE_ASSEMBLY ||
        assembly->neut_assem == nullptr)
        return K_INVALID_INPUT;
    const char16_t* name = get_part_name_str(component);
    if (name == nullptr || name[0] == 0)
        return K_INVALID_INPUT;
    auto* record = static_cast<Neutral_assem*>(assembly->neut_assem);
    int32_t largest = 0;
    const int32_t n = xar_count(&record->members);
    for (int32_t i = 0; i < n; ++i)
        if (record->members[i]->memb_id > largest)
            largest = record->members[i]->memb_id;
    component_record* member = neut_assem_add_member(record, largest + 1, component->type, name);
    if (out != nullptr)
        *out = member;
    return K_OK;
}
