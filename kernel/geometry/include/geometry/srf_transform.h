// Moving, rotating, mirroring and uniformly scaling surfaces in place.
//
// A surface here is its record with everything that depends on where it lies and how it is
// parametrised: the primitive, the 3D `outline`, the uv data (`envlp`, the envlps of its contours
// and the uv points its edges hold on its side) and the reference geometries standing on the
// open side of its one-sided edges.
//
// The matrix is a 4 x 3 kernel transform (axes as the columns of rows 0 to 2, the origin in row
// 3); its linear part is meant to be s times a rotation or a reflection. Its determinant (the
// triple product of the columns) marks a mirror when negative; s² is the sum of the squares of
// its first row, and the transform scales when |s² - 1| >= 1e-9.
//
// A mirror turns the frame of a placed surface left-handed: the frame is made right-handed again
// by one cross product, and the surfaces whose parameter is an angle about that frame take the
// mirrored angle (see is_angle_param_type): SRF_REV u -> pi - u, FILLET_SRF u -> -u, the other
// angle types v -> -v. Their `orient` stays and their contours are reversed; every other kind of
// surface keeps its uv and negates `orient` (contours reversed). So after any transform T, the
// surface at the mapped uv is T of the old point, and its normal is the old normal turned by T.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;
struct sec_entity;
union srf_prim;

// Roll-back of the records a transform changes: the current feature's roll-back data come with
// the regeneration family, bound under these names. Unbound, nothing is saved.
//   int (geom_record*, int keep): saves the surface's primitive;
//   int (edge_record*, int keep): saves the edge's point array.
#define SRF_XF_SAVE_OLD_PRIM "save_old_srf_prim"
#define SRF_XF_SAVE_OLD_PNTS "save_old_crv_pnts"
typedef int (*srf_xf_save_prim_fn)(geom_record* geom, int keep);
typedef int (*srf_xf_save_pnts_fn)(edge_record* edge, int keep);

QUARNEL_BEGIN_C

// ---- Whole surfaces ----------------------------------------------------------------------------

// The transform of a surface (edge null) or of the reference geometry of the edge: the reference
// geometries of one-sided edges (surface only, not for boundary_type -1), the primitive made
// private (a shared one is copied first) and transformed, the outline, the mirror fixes of frame,
// parametrisation and orientation, then the uniform scale (trf_scale_geom, whose status is only
// reported). K_OK; K_INVALID_INPUT (reported, nothing changed) for a null surface or matrix, a
// matrix entry that is not finite, or a singular matrix (s below 1e-9, or |det| below 1e-9 s³).
QUARNEL_API int transform_geom_low(geom_record* geom, const double matrix[4][3], edge_record* edge);
// transform_geom_low without an edge; no roll-back data. The function bound as "transform_geom".
QUARNEL_API int transform_geom(geom_record* geom, const double matrix[4][3]);
// The transform with roll-back: refuses a reference geometry (boundary_type 6: reported,
// K_INVALID_INPUT, nothing changed), saves the primitive, the points of the edges whose uv the
// transform changes (on the surface's side, or on the side of an edge's reference geometry) and
// the primitives of those reference geometries, then transform_geom_low without an edge.
QUARNEL_API int trf_geom(geom_record* geom, const double matrix[4][3]);
// trf_geom on each record of the next_geom_ptr chain. 0 (an empty chain too).
QUARNEL_API int trf_geom_list(geom_record* first, const double matrix[4][3]);
// 1 when the transform changes the uv of the surface's edges: a mirror (det < 0) of an
// angle-parametrised surface with contours, or a scale (|s² - 1| > 1e-9) of a PLANE, CYLINDER,
// CONE, TAB_CYL, FRGNSRF or OFFSET_CONE.
QUARNEL_API int trf_changes_edge_uv(const geom_record* geom, double det, double s2);

// Saves the points of every edge of the surface and its primitive, then re-places the surface at
// the new local system with its edge uv remapped (trf_srf_edges_uv, topology/srf_reframe.h).
// K_OK; K_INVALID_INPUT for null arguments; otherwise the re-placement's status.
QUARNEL_API int trf_geom_w_undo(geom_record* geom, const double new_sys[4][3]);

// Makes a PLANE unbounded: boundary_type 2; envlp the box of the current part's outline seen in
// the plane when `fit_to_part` is set and the part's outline has a diagonal over 1e-9, else
// (-size, -size, size, size); outline the rectangle of envlp in the plane. Another type:
// "surface is not a plane", nothing changed. Answers 0.
QUARNEL_API int make_plane_infinite(geom_record* geom, int fit_to_part, double size);

// ---- Primitives and curves ---------------------------------------------------------------------

// Transforms a primitive in place by type: a placed type only its local system (composed with the
// matrix); the other kinds their points as points and their tangents, twists and derivatives as
// directions. A shared primitive is reported ("Attempt to modify a shared primitive.") and
// transformed all the same; an unknown type is reported and left. Null does nothing. K_OK, or
// K_NOT_IMPLEMENTED for an unknown type.
QUARNEL_API int trf_prim_srf(int32_t type, srf_prim* prim, const double matrix[4][3]);
// An interpolating spline (12, 59): each point by the whole matrix, the tangent of the same index
// by its linear part. K_OK; K_INVALID_INPUT for null; K_NOT_IMPLEMENTED for another type.
QUARNEL_API int trf_mesh_pnts(sec_entity* spline, const double matrix[4][3]);
// A spline of directions: its points and its tangents by the linear part only. As trf_mesh_pnts.
QUARNEL_API int trf_vec_arrays(sec_entity* spline, const double matrix[4][3]);
// transform_3d_entity(matrix, entity).
QUARNEL_API int trf_entity_by_matrix(sec_entity* ent, const double matrix[4][3]);

// ---- Mirrors -----------------------------------------------------------------------------------

// 1 for CYLINDER, CONE, TORUS, FILLET_SRF, SRF_REV, TAB_CYL and OFFSET_CONE.
QUARNEL_API int is_angle_param_type(int32_t type);
// Makes the mirrored local system of a PLANE, CYLINDER, CONE, TORUS, RULED_SRF, SRF_REV,
// TAB_CYL, OFFSET_CONE or CYL_SPLSRF right-handed again (one axis recomputed as the cross product
// of the other two, keeping its length) and mirrors the data that depend on the flipped axis.
QUARNEL_API void mirror_fix_local_sys(srf_prim* prim, const geom_record* geom);
// A local curve mirrored in its z coordinate, in place. K_OK or the entity transform's status.
QUARNEL_API int mirror_ent_in_z(sec_entity* ent);
// The parametrisation and orientation after a mirror (see the head of this file); with an edge,
// only the reference geometry's edge points and its envlp.
QUARNEL_API void mirror_fix_srf_param(geom_record* geom, edge_record* edge);
// The mirrored angle of the uv box (umin, vmin, umax, vmax) of an angle-parametrised surface.
QUARNEL_API void mirror_uv_box_param(const geom_record* geom, double box[4]);
// The mirrored angle of the edge's points on the side of `geom` (a reference geometry of the edge
// or a surface on one of its sides).
QUARNEL_API void mirror_edge_pnts_param(edge_record* edge, const geom_record* geom);
// mirror_edge_pnts_param on every edge of the surface's contours (and, with fix 978, the uv-box
// rule on each contour's envlp and the surface's envlp).
QUARNEL_API void mirror_srf_edges_param(geom_record* geom);

QUARNEL_END_C
