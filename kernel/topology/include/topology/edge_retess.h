// Retessellation of edges: the points of an edge are traced again as the intersection of its two
// surfaces, starting from the old points, so that the new polyline meets a tolerance and its ends
// lie on the surfaces. The tracing belongs to the numeric intersection family and the one-sided
// case to the tessellation family; they, the tangency class of an edge and the end check are
// reached by the names below. Unbound, the trace fails (K_FAILED) and the old points stay.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;
struct spl_data;

// Names and forms of the services the retessellation calls.
#define RETESS_SRV_TANGENCY_CLASS "set_edge_tangency_class" // void (edge)
#define RETESS_SRV_TANGENT_POINTS "find_tangpnt_on_edge"    // int (edge): tangent points found
#define RETESS_SRV_ONE_SIDED "retesselate_one_sided"        // int (edge, tol)
#define RETESS_SRV_SET_NINT "set_nint_fcn"                  // int (s0, s1, eps, tol, ref, iso)
#define RETESS_SRV_TRACE "trace_spl_on_srfs_std"            // int (see retess_trace_fn)
#define RETESS_SRV_ENDS_ON_SRFS "check_edge_ends_on_srfs"   // int (s0, s1, points, n): 1 good
#define RETESS_SRV_ISOLINE "edge_is_isoline"                // int (points, n, side): -1, 0 or 1
typedef void (*retess_tangency_class_fn)(edge_record* edge);
typedef int (*retess_tangent_points_fn)(edge_record* edge);
typedef int (*retess_one_sided_fn)(edge_record* edge, double tol);
typedef int (*retess_set_nint_fn)(const geom_record* s0, const geom_record* s1, double part_eps,
                                  double tol, int ref_flag, int iso_code);
// The tracer: from the spline data of the old points (dimension 4), the two surfaces, the start
// status, the parameter boxes of both surfaces (umin, vmin, umax, vmax each; null for none) and
// the caller's extra argument, a new growable array of 4 doubles a point in *out.
typedef int (*retess_trace_fn)(spl_data* data, const geom_record* s0, const geom_record* s1,
                               int ref_flag, const double (*boxes)[4], double** out, void* extra);
typedef int (*retess_ends_fn)(const geom_record* s0, const geom_record* s1,
                              const double (*points)[4], int32_t n);
typedef int (*retess_isoline_fn)(const double (*points)[4], int32_t n, int side);

// Status of a fit refused for fewer than two points or for ends off the surfaces.
inline constexpr int RETESS_REFUSED = 1;

QUARNEL_BEGIN_C

// Recomputes the points of the edge for the tolerance; its topology and type are unchanged.
// Sides without a surface but with a reference geometry take it for the time of the call. 0, or
// the status of the one-sided retessellation or of the fit.
QUARNEL_API int retesselate_edge(edge_record* edge, double tol);
// With a non-zero code and two sides, the fit with the edge's own type and the code as isoline
// code; otherwise retesselate_edge.
int retesselate_edge_opt(edge_record* edge, double tol, int code);
// The fit of a point array not held by an edge; with compatibility fix 3286 the array is first
// trimmed (trim_isoline_pnts), whose answer is the isoline code.
int retesselate_edge_pts(geom_record* const srfs[2], double (**points)[4], int32_t type, double tol,
                         void* extra);
// The fit itself: RETESS_REFUSED for fewer than two points or ends off the surfaces; the
// tracer's status; 0 with the new points in place of the old ones.
int retesselate_edge_fit(geom_record* const srfs[2], double (**points)[4], int32_t type, double tol,
                         void* extra, int iso_code);
// The isoline code of a point array: 0 when neither side is an isoline, 1 only side 0, 2 only
// side 1, 3 + 2a + b when both are (a, b the constant coordinate of side 0 and side 1).
int pnts_iso_code(const double (*points)[4], int32_t n);
int edge_iso_code(const edge_record* edge);
// Drops the overshooting interior points of each isoline side (side 0, then side 1) while more
// than three points are left; the isoline code, 0 as soon as three or fewer points are left.
int trim_isoline_pnts(double (**points)[4]);
// Borrows each side's reference geometry into an empty side; flags[i] 1 where borrowed.
void retess_borrow_ref_geoms(edge_record* edge, int32_t flags[2]);
// The parameter box of one surface for the tracer: [-100 L, 100 L] for an angle with limit L,
// else [-999999999.9999999, 999999999.9999999] (umin, vmin, umax, vmax).
void srf_param_search_box(double box[4], const geom_record* srf);

// NORMAL_EDGE and UNINIT_EDGE 6; ARTIFICIAL_EDGE, SPLIT_EDGE and NON_REFINABLE_EDGE 1;
// TANGENT_EDGE 3; any other type 0 (reported in a development run, "edge_type_to_ref_flag:
// wrong edge type.").
QUARNEL_API int edge_type_to_ref_flag(int32_t type);

// On side `side` (0 or 1) of a point array (holder of 4 doubles a point) whose polyline keeps
// coordinate `constant` (0 u, 1 v) fixed: with c0 <= c1 the varying coordinate of the first and
// the last point, removes from the second-last point down to the second each point whose varying
// coordinate is above c1 - 1e-9 or below c0 + 1e-9. Nothing for fewer than four points or
// c1 - c0 < 1e-9. The number of points removed.
int drop_pnts_beyond_ends(int side, int constant, double (**points)[4]);

QUARNEL_END_C
