// Outlines of geometry lists: the union of the stored 3D boxes (`outline`, lower corner then
// upper corner) of the surfaces of a chain linked through next_geom_ptr. Hidden surfaces
// (boundary_type -1) do not count.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

enum geom_outline_constants : int32_t {
    GEOM_BOUNDARY_INVISIBLE = -1, // a hidden surface, left out of list outlines
};

QUARNEL_BEGIN_C

// Merges into `box` the stored outline of every visible surface of the chain from `first`, each
// mapped by `transform` (a 4 x 3 local-to-world frame) when one is given. With `first_flag` set
// the first visible surface initialises the box; otherwise the box given is grown. Answers 0 when
// at least one surface was merged, else `first_flag` as given (the box is then untouched).
int geom_list_outline_low(const geom_record* first, const double (*transform)[3], int first_flag,
                          double box[2][3]);
// geom_list_outline_low with the first flag set.
int geom_list_outline(const geom_record* first, const double (*transform)[3], double box[2][3]);

QUARNEL_END_C
