// Conic arcs as one rational quadratic B-spline segment: the test for such an entity and the
// arc built from its two ends, their tangents and one more point.
#pragma once
#include <sectools/sec_entity.h>

// Non-zero when `entity` is a B-spline (code 19 or 66) of degree 2 with weights, exactly 6 knots
// (the first three within 1e-5 of 0, the last three within 1e-5 of 1) and three control points;
// then `shape` (may be null) receives its shape value, the middle weight over the geometric mean
// of the end weights (below 1 an ellipse, 1 a parabola, above 1 a hyperbola). 0 otherwise.
int is_conic_b_spline_ent(const sec_entity* entity, double* shape);

// Writes into `out` (a code-19 B-spline; its arrays are replaced) the conic arc from `start` to
// `end`, tangent there to `start_tan` and to `end_tan` (which points back into the curve, from
// the end toward the tangents' meeting point), and through `middle`: knots 0 0 0 1 1 1, end
// weights 1, the middle weight into `shape` (may be null), control points homogeneous.
// 0 when written; 25 (nothing written) when no such arc exists: tangents parallel or not
// meeting ahead of both ends, or the middle point not strictly inside the triangle of the ends
// and the meeting point.
int conic_b_spline_from_points(const double start[3], const double end[3],
                               const double start_tan[3], const double end_tan[3],
                               const double middle[3], double* shape, sec_entity* out);
