// Display names of entity type codes, used by the entity dump and by diagnostics.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct tal_file;

QUARNEL_BEGIN_C

// The table name of a code, or "unknown". The text is static.
const char* get_ent_type_base_name(int32_t code);

// The table name (or "unknown") followed by " entity", except for the codes that take the bare
// name (filled point, dimension, arc_z, placeholder, composite curve, datum, axis). The text lives
// in one module buffer that the next call overwrites: not re-entrant.
const char* get_ent_type_name(int32_t code);

// Writes " t0 = %g\n t1 = %g\n". For an angle range (is_not_angle 0) a start angle that whole
// turns bring within 1e-9 of 0 is printed so moved, and the end angle moved with it.
void print_param_range(tal_file* file, double t0, double t1, int32_t is_not_angle);

QUARNEL_END_C
