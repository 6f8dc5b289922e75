// Uniform scaling of surfaces: after a transform with scale s has moved a primitive (points
// scaled, local axes of length s), the axes come back to unit length, the scale moves into the
// type's own lengths, and where a uv parameter is a length it is scaled in every uv datum of the
// surface, so that each uv point still names the same place.
//
// A uv matrix is 3 x 3 doubles row by row: u' = m00 u + m01 v + m02, v' = m10 u + m11 v + m12,
// last row 0 0 1. Scaled parameters by type: PLANE u and v; CYLINDER, CONE, TAB_CYL and
// OFFSET_CONE v; every other type none.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;

// Statuses of the scaling.
enum srf_scale_status : int {
    SRF_SCALE_NEGATIVE = 100, // a negative squared scale
    SRF_SCALE_TOO_SMALL = 10, // a scale below 1e-9
    SRF_SCALE_NO_TYPE = 13,   // a type the scaling does not handle
};

QUARNEL_BEGIN_C

// Finishes the uniform scale by s = sqrt(s2) of the surface (edge null) or of the reference
// geometry of the edge. 0; SRF_SCALE_NEGATIVE; SRF_SCALE_TOO_SMALL ("scale is too small: %lf");
// SRF_SCALE_NO_TYPE ("not implemented for type %d"); K_INVALID_INPUT for a null surface or a
// squared scale that is not a number. On a failure the record is left as it is.
QUARNEL_API int trf_scale_geom(geom_record* geom, double s2, edge_record* edge);
// The FRGNSRF case: a message only (the surface keeps its scaled local system and its uv), no flag
// set. 0.
QUARNEL_API int trfsc_frgn(double s, const geom_record* geom, int* u_flag, int* v_flag);
// Applies the uv matrix to the surface's envlp (as the box of its four mapped corners) and, for a
// surface with contours, to each contour's envlp and every edge point on the surface's side;
// with an edge (the surface is its reference geometry) to envlp and the edge's points on that
// side. 0; K_INVALID_INPUT for null.
QUARNEL_API int trf_srf_uv_data(geom_record* geom, const double matrix[3][3], edge_record* edge);
// Which uv parameters of the surface's type scale (flags written where given). 0;
// SRF_SCALE_NO_TYPE (printed outside a user run) for types below 34, above 48 and 35; FRGNSRF
// prints its own line and sets no flag.
QUARNEL_API int geom_w_scaled_uvs_for_trf_scale(const geom_record* geom, int* u_flag, int* v_flag);
// The uv matrix of a scale by s: the identity when |s² - 1| < 1e-9, else m00 = s for a scaled u
// and m11 = s for a scaled v. 0, or the status of geom_w_scaled_uvs_for_trf_scale.
QUARNEL_API int scale_uv_trf(const geom_record* geom, double s, double matrix[3][3]);
// Copies a uv matrix; a null source gives the identity.
QUARNEL_API void copy_matrix2(const double source[3][3], double destination[3][3]);
// The box (umin, vmin, umax, vmax) of the four corners of `box` mapped by the uv matrix, in place.
QUARNEL_API void trf_uv_box(const double matrix[3][3], double box[4]);

QUARNEL_END_C
