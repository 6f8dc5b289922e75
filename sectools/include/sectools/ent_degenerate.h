// Whether a section entity has collapsed to a point (against the model epsilon, read at each
// call), and two small tests callers make before building geometry from an entity.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// 1 when the entity degenerates to a point, by type: a point always; a line whose ends are
// closer than eps; an arc (3, 15, 22) of radius below eps (the point: its centre) or of length
// (range times radius) below eps (the point: its middle); splines (12, 59) and B-splines (19)
// whose points all lie within eps of their centroid (the point); an equation curve (62) whose
// points at its break parameters do. Every other type answers 0 (huge splines are reported as
// not handled). `point` (optional) is written when the answer is 1.
QUARNEL_API int degenerate_entity(const sec_entity* ent, double* point);

// 1 when every one of the points (a growable array) lies within sqrt(eps2) of their centroid
// (equality counts as within); with weights (a growable array, or null) the points are
// homogeneous and divided by their weights first. The centroid is written when asked. 0 for no
// points.
QUARNEL_API int point_set_collapses(const sec_vec3* points, const double* weights, double eps2,
                                    double* point);

// 1 when the diagonal of the entity's outline is strictly shorter than size (0 for null).
QUARNEL_API int entity_outline_below(const sec_entity* ent, double size);

// 0 for null and for the point-like types (point, coordinate system, filled point), else 1.
QUARNEL_API int has_extent(const sec_entity* ent);

QUARNEL_END_C
