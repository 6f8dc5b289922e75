// Recomputing one side of an edge on a new surface when no reparametrisation is known: the
// points are projected from the old surface onto the new one; ends that lie on a singular line of
// the new surface take that line's parameter and a free parameter chosen from the edge's
// direction; a periodic new surface gets the points moved by whole periods next to its uv box.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;
struct edge_record;

// Kinds of singular contact of an edge with a surface.
enum edge_sing_contact_kind : int32_t {
    EDGE_SING_NONE = 0,  // neither end on a singular line
    EDGE_SING_START = 1, // only the start
    EDGE_SING_END = 2,   // only the end
    EDGE_SING_BOTH = 3,  // both ends
    EDGE_SING_ALONG = 4, // both ends and the middle on one line: the edge lies on it
};

// Singular contact of an edge with a surface: the kind, then per end (start, end in the edge's
// direction on its side) the uv component the line fixes, its parameter and the end's 3D point.
struct edge_sing_contact_rec {
    int32_t kind;
    int32_t index[2];
    double param[2];
    double pnt[2][3];
};

QUARNEL_BEGIN_C

// The contact of the edge (its side on old_srf, read in direction dir: +1 from t = 0, -1 from
// t = 1) with the singular lines of new_srf: each end and the middle (t = 0.5) tested with
// pnt_at_srf_sing within tol. 0; K_INVALID_INPUT for null arguments or an edge without a side on
// old_srf; the evaluation's status.
QUARNEL_API int edge_sing_contact(const geom_record* new_srf, const geom_record* old_srf,
                                  const edge_record* edge, double tol, int32_t dir,
                                  edge_sing_contact_rec* out);

// Projects the points of the edge's side on old_srf onto new_srf, writing them into column pair
// `index` of the edge's point array, from the start in the edge's direction on that side. skip
// (an edge_sing_contact_kind 1 to 3) leaves the start, the end or both unprojected; start_uv,
// when given, is the first projected point's reference; each other point is projected
// (xyz_to_uv_periodic within tol) next to the previous result, and an edge of fewer than four
// points is also projected at the quarter points between to follow the period branch. end_uv
// (may be null) receives the last projected uv and box (may be null) the running uv box (umin,
// vmin, umax, vmax) from +-999999999.9999999. 0; K_INVALID_INPUT for null arguments; the
// projection's status.
QUARNEL_API int project_edge_pnts_to_srf(edge_record* edge, const geom_record* old_srf,
                                         const geom_record* new_srf, const double* start_uv,
                                         double* end_uv, int32_t index, double tol, int32_t skip,
                                         double box[4]);

// Sets the ends the contact names (start first) on their singular lines of new_srf: the line's
// parameter in the component it fixes, the free component from the old surface's limit tangent
// along the edge (sing_line_param_for_dir from the neighbouring point's value, with the projected
// points' span in that component as range), then
// checked within tol (when tol > 0) against the end's 3D point and, in a periodic direction of
// new_srf, brought next to the inward neighbour (or the middle of new_srf's envlp). start_uv and
// end_uv (may be null) receive the ends written. 0; K_FAILED for an end off the new surface;
// K_INVALID_INPUT for null arguments; the solver's status.
QUARNEL_API int fix_edge_sing_ends(edge_record* edge, const geom_record* old_srf,
                                   const geom_record* new_srf, int32_t index, double tol,
                                   const edge_sing_contact_rec* contact, double u_span,
                                   double v_span, double* start_uv, double* end_uv);

// Recomputes the uv points of the edge's side `side` on new_srf into column pair `index`: the
// singular contact (an edge along a singular line answers K_DEGENERATE, 25), the projection, the
// singular ends, and (fix 1592) on a periodic new surface a shift by whole periods when an end
// lies farther than half a period from the middle of its envlp. Works on a copy of the point
// array that replaces the edge's only on success. 0; K_INVALID_INPUT for null arguments, a side
// other than 0 and 1 or a side without a surface; a step's status.
QUARNEL_API int remap_edge_uv_to_srf(edge_record* edge, int32_t side, int32_t index,
                                     const geom_record* new_srf, double tol);

QUARNEL_END_C
