// Helpers shared by the sources of the unit family.
#pragma once
#include <units/unit_db.h>

// A new system record (id -1, no units, an empty factor cache); not yet in any database.
Sys_unit_def* um_alloc_sys_unit(const char16_t* name, int32_t type);
// Switches lookups of standard systems between the standard database and the built-in list.
void um_set_std_initiated(bool initiated);
