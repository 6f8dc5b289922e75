// Composite curve operations: recognising one, flattening it into a plain entity list, reversing
// it, positions of its components along the whole curve, and flag bits on it and its owned
// components; and appending an entity behind another in a list.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// 1 when the low byte of the type word is 41 (composite curve), else 0. The entity must not be
// null (null answers 0).
QUARNEL_API int is_comp_crv(const sec_entity* ent);

// A new next-linked list of deep copies of the components in order, each copy's flip multiplied
// by its component_flip; first and last receive the list's ends (null without components).
// Answers the number of components (0 for null or another type).
QUARNEL_API int32_t compcrv_to_entity_list(const sec_entity* composite, sec_entity** first,
                                           sec_entity** last);

// The position along the composite, in component units (0 to n), of the local parameter t of
// component i.
QUARNEL_API void compcrv_param_of_component(const sec_entity* composite, int32_t i, double t,
                                            double* out);

// Reverses the order of the component references and negates each component_flip (composite
// curves only; other entities are left alone).
QUARNEL_API void reverse_compcrv_comps(sec_entity* composite);

// Sets (on non-zero) or clears the bits in the type word, for a composite also in every owned
// (copied) component. Answers 0.
QUARNEL_API int set_compcrv_type_flags(sec_entity* ent, int32_t bits, int on);

// Links `added` behind `ent` (null: added starts a list) and ends the list there. Answers added.
QUARNEL_API sec_entity* link_entity_after(sec_entity* ent, sec_entity* added);

QUARNEL_END_C
