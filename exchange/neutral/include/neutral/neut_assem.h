// The neutral-assembly record of an assembly: the assembly's neutral-part record and its members,
// each naming a model of the session by type and name, with the member's placement. The session
// name lists register the record under the assembly's name with model type NEUT_ASSEM_TYPE, so
// that a walk over an assembly tree reaches the members from the assembly's name alone.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;

// The model type under which the session name lists keep neutral-assembly records.
inline constexpr int32_t NEUT_ASSEM_TYPE = 634;
// Wide characters of a member's model name and display name, the terminating zero included.
inline constexpr int32_t NEUT_MEMB_NAME_LEN = 32;

// One member of an assembly (hooks pass it as `component_record`; its first word is its id).
struct component_record {
    int32_t memb_id;                         // the member's id in the assembly
    int32_t model_type;                      // kernel model type of the member's model
    char16_t model_name[NEUT_MEMB_NAME_LEN]; // the member model's name in the session
    char16_t disp_name[NEUT_MEMB_NAME_LEN];  // the display name, empty for the model name
    double vectors[4][3];                    // placement: x, y and z axes, then the origin
};

struct Neutral_assem {
    void* assem_top;            // the assembly's neutral-part record, owned elsewhere
    component_record** members; // growable array of owned member records
};

QUARNEL_BEGIN_C

// A new record without members.
Neutral_assem* alloc_neut_assem(void);
// Appends a member of (type, name) with the identity placement and answers it; the name is cut
// to NEUT_MEMB_NAME_LEN - 1 characters. Null for a null record or name.
component_record* neut_assem_add_member(Neutral_assem* record, int32_t memb_id, int32_t model_type,
                                        const char16_t* model_name);
// Releases every member and the member array; the record stays, without members.
void neut_assem_free_members(Neutral_assem* record);
// Releases the members and the record itself (not its neutral-part record); null is ignored.
void release_neut_assem(Neutral_assem* record);
// The member's display name when not empty, else its model name; null for no member.
const char16_t* get_model_disp_name(const component_record* member);

QUARNEL_END_C

QUARNEL_BEGIN_C

// Adds `component` as a member of the assembly under the component's session name: the member id
// is one past the largest of the record's members (1 for the first), the placement the identity.
// The member through `out` when given. K_OK; K_INVALID_INPUT for a null model, an assembly that
// is not one (type 1 with its neutral-assembly record) or a component without a session name.
int add_import_member(sld_part* assembly, sld_part* component, component_record** out);

QUARNEL_END_C
