// Private to the base library: the start-up step that builds and enters the object system's
// own records (the root, the basic value types, the type-mismatch exception). The library's one
// registrar calls it first, while the library loads, before any other thread can look a name up.
#pragma once

void qb_rtti_register_own_records();

// The same for the value sequences and the index exceptions of the sequences.
void qb_sequence_register_own_records();
