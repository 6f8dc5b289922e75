// Smooth pieces of section entities: how an entity is cut, in its normalised parameter [0, 1],
// into the pieces on which it is smooth (the cubic segments of a spline, the polynomial pieces of
// a B-spline between distinct knots, the straight segments of a polyline), the array of piece
// boundaries, and the evaluation at those boundaries.
//
// A frame entity (52) stands for its axis entity, answered by the function bound under
// "frame_axis_entity"; without one it is one piece over [0, 1].
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// The number of smooth pieces: splines (12, 59, 67) points - 1, cylindrical splines and equation
// curves (55, 62) parameters - 1, B-splines (19, 66) distinct knot values - 1 (-1 for an empty
// knot array), polylines vertices - 1, multilines their segment count, UV-curves the pieces of
// their two-dimensional curve, every other kind 1.
QUARNEL_API int ent_num_smooth_pieces(const sec_entity* ent);

// The start and end parameter of piece `index` into range[0] and range[1], both in [0, 1] over
// the whole entity and counted from the entity's start in its own direction. Kinds of one piece
// (and an index out of range of a spline's parameters) give [0, 1].
QUARNEL_API void ent_smooth_piece_range(const sec_entity* ent, int32_t index, double* range);

// A new growable array of pieces + 1 doubles: 0, the end of every piece, 1. Null for a null
// entity. Pieces that do not meet, or a last piece that does not end at 1, are reported ("wrong
// segments"); the array is answered all the same.
QUARNEL_API double* get_entity_param_array(const sec_entity* ent);

// The entity evaluated at every entry of its parameter array: new growable arrays of the points
// and of the first derivatives (either holder may be null to skip it). Answers the number of
// boundaries, 0 for a null entity.
QUARNEL_API int32_t eval_ent_at_param_array(const sec_entity* ent, sec_vec3** points,
                                            sec_vec3** ders);

// Start and step of n uniform parameters over [0, 1]: start 0 and step 1 / (n - 1), or from the
// end (start 1, step -1 / (n - 1)) when `reversed`. n below 2 gives the step 0.
QUARNEL_API void uniform_param_start_step(int reversed, int32_t n, double* start, double* step);

QUARNEL_END_C
