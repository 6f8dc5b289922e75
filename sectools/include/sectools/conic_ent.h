// Conic entities (30 ellipse, 31 parabola, 32 hyperbola, 58 full ellipse): creation from their
// parameters, the normalised local system and its transform, circular entities as ellipses, any
// curve recognised as a conic by a conic through six of its points, and conics from a quadratic
// form and two end points.
//
// A conic lies in the xy plane of its local system (conic_eval.h gives the local shapes). A
// quadratic form here is the six coefficients (qxx, qxy, qyy, qx, qy, q0) of
// qxx x^2 + qxy xy + qyy y^2 + qx x + qy y + q0 = 0.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

enum conic_ent_status : int {
    CONIC_DEGENERATE = -1,     // the fitted form is no conic (two lines, a point, nothing)
    CONIC_APPROXIMATED = 154,  // a conic was fitted to a source that is no conic
    CONIC_COPIED = 190,        // the source was a conic already and was copied
    CONIC_NOT_AN_ELLIPSE = 262 // ellipse_normalized_form of another kind
};

QUARNEL_BEGIN_C

// A conic of `code` in *cell (a new one when the cell is empty; K_FAILED, reported "wrong type
// %d", when it holds another code): flip 1, the range and coefficients stored, local_sys with the
// normalised x direction, the z direction (null: (0, 0, 1)), y = z x x and the origin; end1 and
// end2 the points at 0 and 1 (a full ellipse: at 0.5 and 0).
int create_conic(sec_entity** cell, int32_t code, const double* origin, const double* x_dir,
                 const double* z_dir, double t0, double t1, double c1, double c2);
// The x and y axes of local_sys made unit, c1 and c2 multiplied by their former lengths; z made
// x cross y. Answers K_OK (K_INVALID_INPUT for a null entity).
int normalize_conic_sys(sec_entity* conic);
// Both end points and local_sys mapped by the frame, then the system normalised.
int transform_conic(const double frame[4][3], sec_entity* conic);
// An arc_z turned into an ellipse in *cell (arc_to_ellipse) and that ellipse transformed.
int transform_arc_z_as_conic(const double frame[4][3], const sec_entity* arc_z, sec_entity** cell);

// A circular entity (3, 10, 15, 22) written into the conic record `conic` as an ellipse of equal
// semi-axes. K_FAILED, reported "bad input enttype %d", for other codes.
int arc_to_ellipse(const sec_entity* circular, sec_entity* conic);

// The conic through the entity (see conic_ent.cpp for the steps), in *cell, the samples first
// mapped by `frame` when one is given. K_OK; CONIC_COPIED; CONIC_APPROXIMATED; K_FAILED for bad
// input or unusable samples; CONIC_DEGENERATE.
int entity_to_conic(const sec_entity* ent, sec_entity** cell, const double frame[4][3],
                    int keep_direction);
// entity_to_conic with the samples projected onto the plane z = h.
int entity_to_conic_at_height(const sec_entity* ent, sec_entity** cell, double h,
                              int keep_direction);

// The conic of a quadratic form (classified), from `start` to `end`, written into `target`
// (re-initialised as the form's code). `orient` (forced for parabolas and hyperbolas) puts the
// major axis of an ellipse and the transverse axis of a hyperbola along x and opens a parabola
// towards +y. K_OK; K_FAILED for a degenerate form or ends off the kept branch.
int conic_from_quadratic_form(const double form[6], const double* start, const double* end,
                              int orient, sec_entity** target);

// The unit parameter of a point on an ellipse entity (flip honoured). K_OK.
int ellipse_point_param(const sec_entity* ellipse, const double* pnt, double* t);
// The normalised form of an ellipse (30) in its local system. K_OK or CONIC_NOT_AN_ELLIPSE.
int ellipse_normalized_form(const sec_entity* ellipse, double form[6]);

QUARNEL_END_C
