// Moving, rotating, mirroring and uniformly scaling section entities in place.
//
// One per-type routine, entity3d_x_matrix4, knows for every entity type which members are
// points (moved by the whole matrix), which are directions (moved by its linear part only),
// which are lengths (multiplied by the matrix's scale s, the cube root of |det| of its 3 x 3
// part), which are local systems (composed with the matrix) and which need a host function.
// The other entry points make a 4 x 4 matrix of a placement (qb/vec.h: rows 0 to 2 the images
// of the axes, row 3 the translation) and call it.
//
// Arcs (3) and circles (10) lie in the section's xy plane: they are transformed only by matrices
// that keep the plane's normal, and only while the host switch
// "should_xform_kdm_arc_or_e_circle" is on (on when unbound).
//
// Statuses: K_OK; ENT_XF_NO_RULE (4) a type without a rule (flagged codes included; printed in
// run mode); ENT_XF_ARC_REFUSED (52) an arc or circle that may not be transformed (reported);
// K_INVALID_INPUT (92) a null entity or matrix (reported). The entity is unchanged on failure.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// Statuses of the transforms.
enum ent_xform_status : int {
    ENT_XF_ZERO_RADIUS = 3, // trf_arc_via_arc_z: the transformed arc has no radius left
    ENT_XF_NO_RULE = 4,     // a type without a transform rule
    ENT_XF_ARC_REFUSED = 52 // an arc or circle that may not be transformed
};

// The type-word flag that stays part of the transform's type code (a flagged code has no rule).
inline constexpr int32_t ENT_XF_CODE_MASK = 0x80FF;
// Radii below this count as none.
inline constexpr double ENT_XF_RADIUS_EPS = 1e-9;

QUARNEL_BEGIN_C

// The transform's type code: the type word AND 0x80FF; a type word of 0 counts as a line (2).
// -1 for null.
int32_t get_ent_type_ext(const sec_entity* ent);

// The per-type transform by a 4 x 4 matrix (see above).
int entity3d_x_matrix4(const double m4[4][4], sec_entity* ent);

// entity3d_x_matrix4 with the 4 x 4 form of the placement.
int transform_3d_entity(const double placement[4][3], sec_entity* ent);

// entity3d_x_matrix4 on every entity of the chain from `first` along next_line_ptr; statuses
// are not collected and the walk never stops early.
void entity_chain_x_matrix4(const double m4[4][4], sec_entity* first);
// entity_chain_x_matrix4 with the 4 x 4 form of the placement. K_OK (K_INVALID_INPUT, reported,
// for a null placement).
int transform_3d_entity_low(const double placement[4][3], sec_entity* first);
// entity3d_x_matrix4 on every element, in order, of the growable array of entity pointers held
// in *array (null elements are passed over); statuses are not collected.
void transform_3d_entity_array(const double placement[4][3], sec_entity*** array);

// Uniform scaling about the origin by `factor`. An arc: radius, centre and both ends scaled (its
// angles kept); a circle: radius and centre; any other type through transform_3d_entity with
// the placement of axes factor times the unit axes and origin zero, and its status.
int scale_sec_entity(double factor, sec_entity* ent);

// The point through the placement whose origin is multiplied by `factor` (the axes as they
// are); without a placement the point is copied. Answers K_OK.
int trf_pnt_scaled_origin(const double placement[4][3], const double* point, double factor,
                          double* out);

// An arc (3) transformed through its arc_z form: the arc made an arc_z, the arc_z transformed
// by the placement, and the result made an arc again. `out` (an arc record; it may be `in`)
// receives the new arc, or a copy of `in` when the conversion there and back fails (K_FAILED).
// ENT_XF_ZERO_RADIUS when the new arc's radius is below 1e-9. `out` keeps `in`'s flip and type
// word in every case.
int trf_arc_via_arc_z(const sec_entity* in, sec_entity* out, const double placement[4][3]);
// The same by a 4 x 4 matrix; `out` gets back `in`'s flip (its type word is the converted
// arc's).
int arc_x_matrix4_via_arc_z(const sec_entity* in, sec_entity* out, const double m4[4][4]);

// A new entity in *out (when out is not null; else nothing is kept): a point at the centre of a
// trf_arc (22) whose radius is below 1e-9, else the arc_z (15) running over the same points,
// with flip, radius, centre and axis copied and the angle range 0 to the trf_arc's span.
// K_OK; K_INVALID_INPUT for a null entity or one of another code; the allocation's status.
int conv_trf_arc_to_arc_z(const sec_entity* trf_arc, sec_entity** out);

// A section entity moved by a placement within its section: points (1), lines (2, 5, 28),
// arcs (3, 26, 27, through their arc_z form), circles (10) and coordinate systems (18), also
// with the read-only or known flag where a code allows it; with drop_z the z coordinates of the
// moved points are set to 0. Other types are left alone. K_OK (also for a null placement,
// nothing done); K_EMPTY_ENTITY (32) for a null entity.
int trf_section_entity_2d(sec_entity* ent, const double placement[4][3], int drop_z);

QUARNEL_END_C
