// Ordering of the intersections of two entities: the pairs of parameters (t on the first entity,
// t on the second) and, optionally, the points they describe are sorted together on one of the
// two parameters.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// A pair of parameters: t on the first entity, t on the second.
typedef double sec_par2[2];

// Order of two parameter values for sort_ent_intersections: negative, 0 or positive.
typedef int (*ent_x_par_cmp_fn)(double a, double b, void* data);

QUARNEL_BEGIN_C

// Sorts the growable array *pairs, and the parallel growable array *points when given (null:
// pairs only), by parameter `index` (0 or 1) of each pair. Equal values keep their order; other
// values go by cmp(value 1, value 2, data) when cmp is given, else ascending. Fewer than two
// pairs: nothing. A point array of another count is reported "unequal array sizes." and
// nothing is sorted; so is a null pairs holder or an index other than 0 or 1.
QUARNEL_API void sort_ent_intersections(sec_par2** pairs, sec_vec3** points, int32_t index,
                                        ent_x_par_cmp_fn cmp, void* data);

QUARNEL_END_C
