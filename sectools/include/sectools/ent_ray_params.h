// Where a section entity passes near a straight line: the parameters of the entity at which its
// distance from the line has a local minimum that lies within a tolerance.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// The line is given by a point on it (`origin`) and two unit vectors `n` and `m` that span the
// plane perpendicular to it; the distance of a point P from the line is the length of
// ((P - origin) . n, (P - origin) . m). The entity is sampled over [0, 1] (its own sense, as
// eval_section_entity gives it), each local minimum of that distance is refined, and those no
// farther than `tol` are appended, in increasing order of parameter, to the growable array of
// doubles held by `params` (made when it holds none). Answers how many were appended: 0 for a
// null entity or output, for the placeholder entity (type 25), and for an entity that cannot be
// evaluated.
QUARNEL_API int32_t entity_near_ray_params(const sec_entity* ent, const double n[3],
                                           const double m[3], const double origin[3], double tol,
                                           double** params);

QUARNEL_END_C
