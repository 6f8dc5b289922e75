// Moving section entities within their section and out of it: the planar frame transform that
// keeps entities in their plane (z = 0), the general transform that approximates a transformed
// curve by a spline, entities put onto a given height, and the lifting of section entities into
// space through their arc_z forms.
//
// Frames are the base library's 4 x 3 frames (qb/vec.h); a frame's scale is its length scale.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// The planar transform of one entity by its type word (construction, display suppression,
// secondary and bit 0x1000000 ignored; any other flag but a read-only point's refuses it).
// Points are mapped by the frame, vectors by its axes; most kinds keep z = 0. K_OK;
// ENT_XF_NO_RULE (4) for a kind or word without a rule (composite curves included); K_FAILED
// (26) when a component of a sketcher train fails; K_INVALID_INPUT for a null argument.
int transform_frame(const double frame[4][3], sec_entity* ent);
// transform_frame on every entity of the chain from `first`; answers the last failure (K_OK
// when none failed).
int transform_frame_list(const double frame[4][3], sec_entity* first);

// Reverses an arc (3) by the mirror that keeps its centre and exchanges its two end radii,
// applied with transform_frame: the arc keeps its points and runs the other way. K_OK, or
// K_INVALID_INPUT for what is not an arc.
int reverse_arc_by_reflection(sec_entity* ent);

// The general transform of the entity in *cell by the frame, by approximation where the kind
// does not keep its shape under every frame:
// - points (1) and lines (2, 5, 11, 13): their stored points mapped;
// - curves (3, 10, 12, 15, 19, 22, 30, 31, 32, 58, 59, 62): a new spline (type 12, flip 1)
//   through the mapped start and end points, fitted to the mapped curve by the spline
//   approximation (end conditions at both ends, model tolerance), whose evaluator maps the
//   curve's point by the frame and its first derivative by the frame's axes.
// Without `out` the entity changes in place; a spline takes the entity's place in its list (its
// links and id; the entity is released and *cell receives the spline). With `out` the entity is
// left alone and *out receives the transformed copy (unlinked), or null on failure.
// K_OK; the approximation's status when it fails (the spline made for it is released and the
// entity stays); ENT_XF_NO_RULE (4) for any other kind ("gen_transform_entity: Wrong entity
// type.\n" on the console, nothing transformed); K_INVALID_INPUT for a null cell, entity or
// frame; K_FAILED when a copy or the spline cannot be made.
int gen_transform_entity(sec_entity** cell, const double frame[4][3], sec_entity** out);

// Puts the entity onto the plane z = h: end points and centres, spline points (their tangents
// flat), B-spline control points (z = h times the weight), text positions, polyline points and
// conics (their system flat at height h; with `refit` and an out cell a conic whose system is
// not flat is refitted through entity_to_conic_at_height into *out). K_OK or the refit's status.
int set_entity_coords(sec_entity* ent, double h, sec_entity** out, int refit);
// set_entity_coords at height 0 without an out cell.
int set_entity_z0(sec_entity* ent);

// The three-dimensional form of an entity: a circle or arc without an axis of its own becomes an
// arc_z (a new entity in *out); a composite curve converts its owned components in place; any
// other entity is delivered unchanged (*out = ent). K_OK or an allocation's status.
int entity_to_arc_z_form(sec_entity* ent, sec_entity** out);
// Every entity of the list in *cell converted to its arc_z form (a converted entity takes the
// old one's place in the list, which is released) and moved by transform_3d_entity. K_OK, or
// the last failure.
int lift_entity_list(const double frame[4][3], sec_entity** cell);
// The same for one entity, working on a copy delivered in *out.
int lift_entity_copy(const double frame[4][3], const sec_entity* ent, sec_entity** out);

QUARNEL_END_C
