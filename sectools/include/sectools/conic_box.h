// Conic entities (30 ellipse, 58 full ellipse, 31 parabola, 32 hyperbola): exact boxes of conic
// arcs, the outline callback, the smallest sampling step, the classification of a general
// second-degree equation and two small predicates.
//
// The natural parameter u in [0, 1] maps to the conic's own parameter x = t0 + u (t1 - t0):
// ellipse (c1 cos x, c2 sin x), hyperbola (c1 sec x, c2 tan x), parabola (x, c1 x^2), in the
// plane of local_sys. Boxes are {xmin, ymin, zmin, xmax, ymax, zmax}.
#pragma once
#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// Widens box by the points of the conic between natural parameters a and b (either order, the
// flip honoured) placed by the 4 x 4 matrix (null: none); with init set the first point starts
// the box. Answers 0.
int conic_box_between(const sec_entity* ent, double a, double b, const double m4[4][4],
                      double box[6], int init);
// Outline callback of the conic types: the whole conic's box, both z bounds 0. Answers 0.
int conic_2d_outline(const sec_entity* ent, double box[6]);
// The smallest sampling step (calc_deriv_step) over the conic's ends and characteristic points
// (the ellipse's axis points, the vertex of a parabola or hyperbola).
double conic_min_deriv_step(const sec_entity* ent);
// The conic type (30 ellipse, 31 parabola, 32 hyperbola) of A x^2 + B x y + C y^2 + D x + E y + F
// = 0, coefficients in that order; -1 for a degenerate or imaginary conic.
int conic_type_from_coeffs(const double coeffs[6]);
// The same after dividing the coefficients in place by their norm, with zero tests at working
// precision (floating_equal).
int conic_type_from_coeffs_norm(double coeffs[6]);
// 1 when the ellipse's local axes are not all within the cosine 0.9986 of the world axes, else
// 0. Another type is reported "invalid input entity" and answers 0.
int ellipse_is_tilted(const sec_entity* ent);
// 1 for a non-null ellipse (30) or full ellipse (58), else 0.
int is_ellipse_entity(const sec_entity* ent);

QUARNEL_END_C
