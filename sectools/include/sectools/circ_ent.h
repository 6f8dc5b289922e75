// Circular entities: arc (3), circle (10), arc_z (15) and trf_arc (22) keep their geometry in
// different places and with different angle conventions; these operations read and edit it
// without the caller knowing the layouts.
//
//   type     axis                         angle 0 along      range      radius
//   arc      +z (flip only reverses)      +x                 t0..t1     radius
//   circle   +z                           +x                 0..2 pi    radius
//   arc_z    z_vec times flip (flip != 0) centre to end1     t0..t1     radius
//   trf_arc  z_vec times flip (flip != 0) x_vec              t0..t1     radius
//
// Angles are radians. Boxes are {xmin, ymin, zmin, xmax, ymax, zmax}.
#pragma once
#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// Centre, radius, axis and unit reference direction (each optional) of a circular entity:
// answers 1 with the outputs filled; 0 for any other entity (null included), nothing written.
int arc_circle_data_low(const sec_entity* ent, double* centre, double* radius, double* axis,
                        double* ref_dir);
// The same without the reference direction.
int get_arc_circle_data(const sec_entity* ent, double* centre, double* radius, double* axis);
// The same read from the entity's three-dimensional form (an arc or circle lifted to an arc_z
// on a copy): the axis of a planar arc or circle is then (0, 0, flip). 0 for a non-circular
// entity.
int get_arc_circle_data_3d(const sec_entity* ent, double* centre, double* radius, double* axis);
// Writes 0 into *range (optional) first; for a circular entity writes |t1 - t0| (2 pi for a
// circle) and answers 1; else answers 0.
int get_circular_ent_ang_range(const sec_entity* ent, double* range);
// K_OK and the radius of a circular entity; K_EMPTY_ENTITY (32) for anything else.
int get_circ_ent_radius(const sec_entity* ent, double* radius);
// Sets a new radius and answers the old one. An arc or arc_z also moves its end points along
// their rays from the centre (not when the old radius is 1e-9 or less). Another type is
// reported "unknown ent type %d" and answers 0.0 unchanged; null answers 0.0.
double put_entity_radius(sec_entity* ent, double new_radius);

// The arc_z form of an arc in a record the caller allocated: type word 15, t0 0, t1 the arc's
// range, z_vec (0, 0, 1); links, id, flip, radius, ends, centre and gen_info copied.
void make_arc_z_from_arc(const sec_entity* arc, sec_entity* arc_z);
// The same, the ends recomputed by evaluation so that end1 is the point at t0 and end2 at t1
// whatever the flip.
void make_arc_z_from_arc_eval(const sec_entity* arc, sec_entity* arc_z);
// The arc form of an arc_z whose axis is parallel to the z axis: 0; 1 (target incomplete) for
// a tilted axis. An axis pointing down turns the angles and the flip.
int make_arc_from_arc_z(const sec_entity* arc_z, sec_entity* arc);

// Outline callback of the arc type: the two-dimensional box of the arc (z bounds 0). 0.
int arc_2d_outline(const sec_entity* ent, double box[6]);
// 1 when the angle, brought by whole turns next to the middle of t0 and t1, lies strictly
// between them; else 0.
int angle_in_arc_range(double angle, const sec_entity* ent);
// A parameter that left [0, 1] on a circular or conic entity is brought back by whole turns of
// the entity's angle range (the flip honoured); other parameters and entities are left alone.
void adjust_periodic_ent_param(const sec_entity* ent, double* t);
// What remains of arc a after the part it shares with arc b (same circle, xy plane) is taken
// away: 0, 1 or 2 pieces, written as whole arc records into piece1 and piece2. tol is a
// relative distance (times b's radius for sides, over it for angles).
int arc_minus_arc(const sec_entity* arc_a, const sec_entity* arc_b, double tol, sec_entity* piece1,
                  sec_entity* piece2);
// 1 when the square of half-width r around the 2D centre misses the box in x or y; else 0.
int circle_outside_box(const double* centre, double r, const double box[6]);

QUARNEL_END_C
