// Helpers shared by the sources of the unit family.
#pragma once
#include <units/unit_db.h>

// A new system record (id -1, no units, an empty factor cache); not yet in any database.
Sys_unit_def* um_alloc_sys_unit(const char16_t* name, int32_t type);
// Switches lookups of standard systems between the standard database and the built-in list.
void um_set_std_initiated(bool initiated);
// Releases a system record and its factor cache.
void um_release_sys_unit(Sys_unit_def* system);
// Whether a system has these units: with a type, the type, length, mass (MLT) or force (FLT),
// time, temperature and angle; with type 0 only length and mass.
bool um_same_units(const Sys_unit_def* system, int32_t type,
                   const char16_t unit_names[UM_BASIC_COUNT][UM_NAME_MAX + 1]);
