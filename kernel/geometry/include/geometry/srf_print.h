// The short text summary of a placed surface that debug dumps write: its id and type, its
// placement, its uv box and its 3D outline.
#pragma once
#include <quarnel/export.h>

struct geom_record;
struct sec_entity;
struct tal_file;

QUARNEL_BEGIN_C

// Writes to `file`: "geom id %d, type %d:\n"; for a type whose primitive begins with a local
// system, "local_sys:\n" and its X axis, Y axis, Z axis and origin, one "%15.6f%15.6f%15.6f\n"
// line each; then "\nenvlp:\n", "(%.6f, %.6f), (%.6f, %.6f)\n\n" (umin, vmin, umax, vmax),
// "outline:\n" and the minimum and maximum corners, "(%.6f, %.6f, %.6f)\n" each, the second
// followed by an empty line. `owner` (the entity whose surface this is) is not read. Nothing for
// a null file or surface. Bound under "print_basic_srf_to_tfa".
QUARNEL_API void print_basic_srf_to_tfa(tal_file* file, const geom_record* srf,
                                        const sec_entity* owner);

QUARNEL_END_C
