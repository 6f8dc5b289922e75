// Arcs as section entities (type 15, an arc with its own axis) built from an edge's ends or from
// an iso-line of a surface, with the axis turned the way the edge runs; and the curve that a
// surface's unit normal traces along an entity.
#pragma once
#include <quarnel/export.h>

struct edge_record;
struct geom_record;
struct sec_entity;

QUARNEL_BEGIN_C

// Negates `axis` (in place) unless it turns the way the edge runs around `centre`, judged at
// t = 0.478 by the edge's point and tangent on `srf` (one of the edge's sides or their reference
// geometry; another surface is reported by the side look-up and side 0 is used).
QUARNEL_API void orient_axis_by_edge(const edge_record* edge, const geom_record* srf,
                                     const double centre[3], double axis[3]);

// Fills `arc` (initialised as a type-15 entity with id -1) as the arc about `axis` through
// `centre` of radius |r| from p1 to p2: with `project` the ends are put on the circle (the
// placement radius is r itself under compatibility fix 1022, else |r|) in the plane normal to the
// axis; without, p1 and p2 are taken as they are. The angle runs from 0 to the turn from the
// start direction to the end direction about the axis, in [0, 2 pi).
QUARNEL_API void make_arc_entity(const double p1[3], const double p2[3], double r,
                                 const double centre[3], const double axis[3], sec_entity* arc,
                                 int project);
// make_arc_entity from the edge's points at t = 0 and 1, projecting under fix 520.
QUARNEL_API void edge_arc_entity_fill(const edge_record* edge, double r, const double centre[3],
                                      const double axis[3], sec_entity* arc);
// A new arc entity filled by edge_arc_entity_fill; null when none can be allocated.
QUARNEL_API sec_entity* edge_to_arc_entity(const edge_record* edge, double r,
                                           const double centre[3], const double axis[3]);
// A new arc entity of the iso-line k = x (k 0: u = x, 1: v = x) of the surface, from the other
// coordinate's envlp minimum to its maximum, ends projected; null for a bad k or surface.
QUARNEL_API sec_entity* isoline_arc_entity(int k, const geom_record* srf, double x, double r,
                                           const double centre[3], const double axis[3]);

// The unit normal of `srf` at the start (end 0) or end (end 1) of `ent`: at the edge's first or
// last point on the surface's side when an edge is given, else where the entity's end projects
// onto the surface. 0; 100 when the end cannot be projected (or evaluated).
QUARNEL_API int srf_normal_at_ent_end(const edge_record* edge, const geom_record* srf, int end,
                                      const sec_entity* ent, double normal[3]);
// The curve the unit normal of `srf` traces along `ent`: a point entity (type 1) holding the
// normal when it is constant (a plane, or a line on a cylinder or cone), an arc entity of normal
// directions for an arc (type 15) on a surface of revolution or a fillet. 1 with the new entity in
// *out; 0 when no entity describes the normals (*out null).
QUARNEL_API int normal_curve_entity(const sec_entity* ent, const edge_record* edge,
                                    const geom_record* srf, sec_entity** out);

QUARNEL_END_C
