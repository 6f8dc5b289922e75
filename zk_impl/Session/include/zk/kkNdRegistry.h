// The library's persistent-object registry: the exchange library's registry that the library
// constructs when it is loaded, and what the session installs around it (the base library's
// plain-function binding with the XML serialiser, the hand-over of the registry to the base
// library, and the simplified-representation propagators).
#pragma once
#include <stdint.h>

#include <qb/ndreg.h>
#include <qfx/ndregistry.h>

// The rule by which the registry's objects answer requests for a type: a request for -1 takes
// every object; a request for -9 only objects of type -9; otherwise an object of type -9 answers
// a request for any type that has a session name list, and any other object a request for its
// own type, or for any type when the object's type is -1.
bool kkNdregTypeMatch(int32_t objectType, int32_t requestedType);

// The library's registry, with kkNdregTypeMatch as its rule.
ndregistry& kkGetNdRegistry();

// The nine callbacks the library binds for the registry's plain-function interface: the
// persistent-object layer's own (exchange/xml, kernel/store).
const ndreg_capi& kkNdregCallbacks();

// Binds the registry's plain-function interface (tal_search_get_path and `callbacks`) and
// installs the library's XML serialiser; answers the binding's status. A refused binding leaves
// what was bound before, and the serialiser is installed all the same.
int kkBindNdregCapi(const ndreg_capi& callbacks);

// Withdraws what a session installed: the propagator chain of the simplified representations,
// the registry handed to the base library, the serialiser (when it is still the library's) and
// the plain-function binding.
void kkWithdrawNdRegistry();
