// Rows and columns of a B-spline surface's control net as B-spline curves, and the parameter
// limits within which a rational quadratic direction keeps a positive weight.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct prim_b_splsrf;
struct sec_entity;

// The number of control points of the net in direction dir (0 u, 1 v): knots - 1 for a periodic
// direction, knots - degree - 1 otherwise; 0 for null.
QUARNEL_API int32_t b_splsrf_net_count(const prim_b_splsrf* data, int32_t dir);

// Fills the B-spline entity (type 19, set up by the caller) with row i (dir 0: the control points
// (i, j) over j, with the v knots and degree) or column i (dir 1: the points (k, i) over k, with
// the u knots and degree) of the net, with their weights when the surface has them. `type` is
// B_SPLSRF or HUGE_B_SPLSRF (chunked net). K_OK; K_INVALID_INPUT for null arguments, another
// entity type, a bad direction or an index outside the net.
QUARNEL_API int b_splsrf_iso_curve(const prim_b_splsrf* data, int32_t type, int32_t i, int32_t dir,
                                   sec_entity* ent);

// limits = (-999999999.9999999, 999999999.9999999), narrowed for a rational direction of degree 2
// with exactly six knots (one quadratic span): the parameters beyond [0, 1] where the weight of
// some row of the net first falls to zero, mapped onto the knot range. `huge` non-zero: the
// HUGE_B_SPLSRF layout. K_OK; K_INVALID_INPUT for null arguments or a bad direction.
QUARNEL_API int b_splsrf_quad_limits(const prim_b_splsrf* data, int32_t dir, double limits[2],
                                     int32_t huge);
