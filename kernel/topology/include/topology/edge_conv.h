// Building blocks of the conversion of edges (and chains of edges) into section entities: the
// option record of a conversion and its initialisers, the work record of a chain with its
// evaluation by one global parameter, constructors of point, line and ellipse entities, the exact
// rational form of lines and arcs, and the steps the spline conversions are made of (the
// approximation of an entity, the trim of an edge's source curve to a range, the spline through
// an edge's points, the interior samples of an edge and the callbacks of the approximation).
//
// Parameters of an edge run over [0, 1] (point i of n at i / (n - 1)); the side an edge is
// evaluated on is edge_eval_side unless said otherwise.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct edge_record;
struct geom_record;
struct sec_entity;

// Statuses of this family.
enum edge_conv_status : int {
    EDGE_CONV_BAD_LOCATION = 100,   // edge_conv_locate: no edge at that parameter
    EDGE_CONV_NOT_REPRESENTED = 26, // no source curve, a failed projection or evaluation
};

// Compatibility fixes read here.
inline constexpr int32_t FIX_EDGE_CONV_FIND_SOURCE = 156; // kind 5: look for the source spline
inline constexpr int32_t FIX_EDGE_CONV_TOLERANCE = 2088;  // the plain options carry a tolerance
inline constexpr int32_t FIX_EDGE_CONV_APPROX_MODE =
    3352; // kinds other than 2 approximate in mode 0
inline constexpr int32_t FIX_EDGE_CONV_RANGE_ON_ENT = 857; // edge_range_on_entity projects the ends
inline constexpr int32_t FIX_EDGE_CONV_OPTIONS = 1375; // the interior margin, the deviation check

// Kinds of a conversion (`kind`): 2 re-approximates, 5 looks for the edge's source curve first.
inline constexpr int32_t EDGE_CONV_KIND_APPROX = 2;
inline constexpr int32_t EDGE_CONV_KIND_SOURCE = 5;
// The end order the approximation gets by default (`mode_word`).
inline constexpr int32_t EDGE_CONV_END_ORDER = 3;
// Largest span of one rational arc segment: a little more than a quarter turn.
inline constexpr double EDGE_CONV_ARC_SPAN_MAX = 1.5721963267948966;

// The options of one conversion, cleared to zero before they are filled.
struct edge_conv_opts {
    int32_t plain;        // 1: no end-tangent correction after a trim
    int32_t kind;         // target kind (EDGE_CONV_KIND_*, 0 none)
    int32_t result_order; // set by the approximation: 1 or 2; 0 after a failure
    int32_t reserved;     // 0
    int32_t caller_word;  // passed through; also asks for refined evaluation on both surfaces
    double t_start;       // edge parameters where the conversion starts and ends
    double t_end;
    int32_t mode_word;  // end order of the spline approximation (3 by default)
    int32_t check_flag; // with the caller word: check the deviation of the approximation
    double tolerance;   // approximation tolerance
    int32_t failure;    // 1 when the approximation failed and the interpolating spline was kept
    int32_t tan_start;  // keep the edge's tangent at the start / end
    int32_t tan_end;
    int32_t tan_start_kept; // the result of the end adjustment at each requested end
    int32_t tan_end_kept;
    double matrix[4][3];  // applied to the result (identity by default)
    int32_t approx_count; // used when the edge is sampled
    double approx_step;
};

// The work record of a chain of edges.
struct edge_conv_data {
    edge_record** edges;    // growable arrays, one element per edge of the chain
    int32_t* sides;         // the side each edge is evaluated on
    int32_t* dirs;          // its direction in the chain (below 1: run backwards)
    double (*ranges)[2];    // its parameter range (start, end) in its own direction of points
    edge_record* temp_edge; // a joined edge standing for the chain, or null
    sec_entity* entity;     // the chain's entity, or null
};

// The record of the approximation callbacks.
struct edge_conv_cb_rec {
    edge_record* edge;
    int32_t refined;           // evaluate refined on both surfaces
    int32_t unit_dir;          // directions of unit length instead of the 3D speed
    int32_t status;            // answered by edge_conv_eval_cb; the deviation check may set 26
    const sec_entity* spline;  // the spline being built (deviation check)
    const sec_entity* ref_ent; // the reference entity of the check under fix 1375, or null
    double limit;              // largest distance allowed between the two
};

// A rational curve: knots, control points in weighted form (the Cartesian point times its
// weight) and weights, in growable arrays.
struct edge_nurbs_data {
    int32_t degree;
    double* knots;
    double (*pnts)[3];
    double* weights;
};

// The edge direction of the edge-direction family, looked up by name: int (edge, t, uv4 or null,
// point out or null, unit direction out, mode) -> 0 when a direction was given. Unbound, the unit
// tangent of the edge's interpolated curve stands for it.
#define EDGE_CONV_EDGE_DIR_UV "eval_edge_dir_uv"
typedef int (*edge_conv_dir_uv_fn)(edge_record* edge, double t, const double* uv4, double* pnt,
                                   double* dir, int mode);
// The source curve of an edge (the curve a surface of the edge is defined by, where the edge runs
// along it), looked up by name: int (placement or null, edge, entity out, placement flag, flag,
// mode, parameter tolerance, kind, exact flag out or null) -> non-zero when the curve over the
// edge's range was written. Unbound: no edge has one.
#define EDGE_CONV_SOURCE_CURVE "edge_source_curve"
typedef int (*edge_conv_source_fn)(const double* placement, edge_record* edge, sec_entity** out,
                                   int placement_flag, int flag, int mode, double par_tol, int kind,
                                   int* exact);

QUARNEL_BEGIN_C

// ---- Options and work records ----------------------------------------------------------------

// plain 1; kind 5 under fix 156, else 0; tolerance get_new_part_eps under fix 2088, else 0;
// t 0 to 1; identity matrix; the caller word. Nothing for null.
QUARNEL_API void init_edge_conv_opts(edge_conv_opts* opts, int32_t caller_word);
// plain 0, kind 5, mode word 3, check flag 1, tolerance get_new_part_eps, t 0 to 1, no tangent
// flags, identity matrix, the caller word.
QUARNEL_API void init_edge_conv_opts_flip(edge_conv_opts* opts, int32_t caller_word);
// plain 0, caller word 1, mode word 3, check flag 1, and the given values; a null matrix is the
// identity.
QUARNEL_API void init_edge_conv_opts_vals(edge_conv_opts* opts, double tol, double t_start,
                                          double t_end, int32_t kind, int32_t tan_start,
                                          int32_t tan_end, const double matrix[4][3]);
// plain 0, kind 0, tolerance get_new_part_eps, caller word 1, mode word 3 when mode_flag is set
// else 0, check flag 1, t 0 to 1, identity matrix.
QUARNEL_API void init_edge_conv_opts_plain(edge_conv_opts* opts, int32_t mode_flag);

// A new work record with four empty arrays (room for 3 each); null when memory fails.
QUARNEL_API edge_conv_data* alloc_edge_conv_data(void);
// Frees the arrays, the temporary edge when its crv_id is negative (free_curve_header), the
// entity and the record. Null is allowed.
QUARNEL_API void free_edge_conv_data(edge_conv_data* data);
// Appends an edge with its side, direction and range. 0; K_INVALID_INPUT for null or a side other
// than 0 and 1.
QUARNEL_API int edge_conv_data_add(edge_conv_data* data, edge_record* edge, int32_t side,
                                   int32_t dir, double t0, double t1);

// The edge of the chain of n edges at the global parameter s in [0, 1]: index k = ceil(n s) - 1
// (0 when n s < 1e-9), the edge's range (a, b) taken in its chain direction, local t = a +
// (n s - k)(b - a), and scale = 1 / (n (b - a)) (so that d/ds = d/dt / scale). 0;
// EDGE_CONV_BAD_LOCATION when n is 0, k is out of range, the range is shorter than 1e-9 or s is
// not finite (outputs untouched). Outputs may be null.
QUARNEL_API int edge_conv_locate(const edge_conv_data* data, double s, edge_record** edge,
                                 int32_t* index, double* t, double* scale);
// The chain's point at s with its first and second derivatives by s, unit tangent (along s) and
// the normal of the surface evaluated on: through the temporary edge (on the side that has a
// surface), through the entity when no tangent or normal is asked, else through the located edge
// on its recorded side. Outputs may be null. 0, the status of the evaluation, or
// EDGE_CONV_BAD_LOCATION.
QUARNEL_API int edge_conv_eval(const edge_conv_data* data, double s, double pnt[3], double d1[3],
                               double d2[3], double tangent[3], double normal[3]);

// ---- Entity constructors ---------------------------------------------------------------------

// A new line entity (type 2) from start to end, id 0, flip 1; null for null input or when no
// entity can be made.
QUARNEL_API sec_entity* make_line_entity(const double start[3], const double end[3]);
// A new point entity (type 1), id 0, flip 1.
QUARNEL_API sec_entity* make_point_entity(const double pnt[3]);
// A new ellipse entity (type 30) through the edge's points at t = 0, 0.5 and 1, in the frame
// (axis1, axis2, axis1 x axis2, centre) with radii r1 and r2, its angles measured in the frame
// scaled by the radii (fill_ellipse_from_data, option 7). Null for null input.
QUARNEL_API sec_entity* make_edge_ellipse_entity(const edge_record* edge, const double centre[3],
                                                 const double axis1[3], double r1,
                                                 const double axis2[3], double r2);

// The circle in which a sphere of `radius` about `pnt` meets a plane: the centre is the foot of
// the point on the plane (`origin`, `normal`) into proj; distance receives sqrt(radius^2 - h^2)
// (h the point's distance from the plane) and normal_out the plane's unit normal. 1; 0 when h
// exceeds the radius or the input is null or not finite (distance and normal_out untouched).
struct circle_plane_rec {
    double radius;
    double distance;  // out
    double normal[3]; // out
};
QUARNEL_API int circle_plane_offset(circle_plane_rec* rec, double proj[3], const double origin[3],
                                    const double normal[3], const double pnt[3]);

// ---- Exact rational forms ---------------------------------------------------------------------

// Fresh (empty) rational data; the arrays are made by the fills below.
QUARNEL_API void init_edge_nurbs_data(edge_nurbs_data* data);
// Frees the arrays and clears them.
QUARNEL_API void clean_edge_nurbs_data(edge_nurbs_data* data);
// Degree 1: knots 0, 0, 1, 1, the line's points at 0 and 1, weights 1. 0; K_INVALID_INPUT for
// null, or an entity that is not a line (2, 5, 11, 13, 28).
QUARNEL_API int line_to_nurbs_data(const sec_entity* line, edge_nurbs_data* data);
// Degree 2: the arc's span split into the fewest i spans no larger than
// EDGE_CONV_ARC_SPAN_MAX; knots 0, 0, 0, 1, 1, ..., i, i, i; 2i + 1 control points on the arc at
// l / (2i), weights 1 at even and cos(half span angle) at odd places, the odd points in weighted
// form. 0; K_INVALID_INPUT for null, an entity that is not an arc (3, 15, 21, 26, 27, 22) or an
// empty or non-finite span.
QUARNEL_API int arc_to_nurbs_data(const sec_entity* arc, edge_nurbs_data* data);

// ---- Spline building blocks -------------------------------------------------------------------

// Approximates `source` by a cubic spline (two start parameters 0 and 1, the options' tolerance
// and tangent flags, approximation mode 3 for kind 2, else 0 under fix 3352 and 3 without it);
// on success the spline goes into *out (made when null) and the result order is 1 for mode 0, 2
// for mode 3; on failure the result order is 0 and *out unchanged. The approximation's status;
// K_INVALID_INPUT for null.
QUARNEL_API int edge_spline_approx(edge_conv_opts* opts, sec_entity** out,
                                   const sec_entity* source);
// The edge's source curve (EDGE_CONV_SOURCE_CURVE, with the options' count, step and kind) into
// *out, trimmed to the options' range: each end inside (1e-9, 0.999999999) is the foot of the
// edge's point there on the curve. Unless plain, a trimmed spline's end tangents are kept where
// the tangent flags ask and its other tangents recomputed. 0; EDGE_CONV_NOT_REPRESENTED when the
// edge has no source curve or a foot is not found (result order 0, *out released); the trim's
// status.
QUARNEL_API int edge_spline_trim_to_range(sec_entity** out, edge_record* edge,
                                          edge_conv_opts* opts);
// The cubic spline (type 12, into *out, made when null) through the edge's points on its
// evaluation side at i / (n - 1), with the edge's end directions scaled by the 3D speed as end
// tangents, then trimmed to the options' range as edge_spline_trim_to_range trims. 0; the status
// of the spline computation, the foot or the trim; K_INVALID_INPUT for null or an edge of fewer
// than two points.
QUARNEL_API int edge_pnts_spline(edge_conv_opts* opts, sec_entity** out, edge_record* edge);
// With fix 857: the feet on the entity of the edge's refined points at the options' t start and
// t end (the t values themselves where a foot is not found); without: 0 and 1. 0 (K_INVALID_INPUT
// for null).
QUARNEL_API int edge_range_on_entity(const edge_conv_opts* opts, edge_record* edge,
                                     const sec_entity* ent, double* start, double* end);
// 2 plus the number of the edge's sample parameters i / (n - 1) strictly inside the options'
// range: inside by more than 0.01 of the sample step under fix 1375, else by more than 1e-9.
// 0 for null.
QUARNEL_API int32_t edge_interior_pnt_count(const edge_record* edge, const edge_conv_opts* opts);
// Those interior parameters and the edge's points there (evaluation side) into the spline's
// parameters and points from slot 1 on (the spline is grown when short), and into params (may be
// null) at the same slots. Answers how many were written; -1 for bad input.
QUARNEL_API int32_t edge_interior_pnts(sec_entity* spline, const edge_record* edge,
                                       const edge_conv_opts* opts, double* params);
// The edge evaluator of the approximations (data: edge_conv_cb_rec): refined on both surfaces
// when the record asks, else eval_xyz_edge; the direction of the edge (refined uv when there is
// one), scaled to the 3D speed unless the record asks for unit length. Answers the record's
// status word (K_INVALID_INPUT for null).
QUARNEL_API int edge_conv_eval_cb(double t, void* data, double pnt[3], double dir[3]);
// The deviation check of an approximation (data: edge_conv_cb_rec): 1 at once when e^2 < tol;
// under fix 1375 the status becomes 26 when the spline and the reference entity, at the
// normalised spline parameter, lie farther apart than the limit; then 1 when at a spline point
// around s the spline's tangent leaves the tangent plane of one of the edge's surfaces; else 0.
QUARNEL_API int edge_conv_dev_cb(double t, double s, void* data, double e, double tol);
// 0.05.
QUARNEL_API double edge_end_dist_tol(void);
// n uv points of the edge and then m of the other edge on the surface's side, in the surface's
// traversal direction, into pnts (2 doubles each) with `offset` added to every coordinate: the
// edge's own points when it has that many, else at i / (count - 1); the vertex they share (the
// edge's last point, the other's first) is taken once, so n + m - 1 points are written; with a
// count of 1 the edge's end point in the traversal direction. Answers the number written; -1 for
// bad input (a null argument, a count below 1, an edge not on the surface).
QUARNEL_API int32_t two_edge_uv_pnts(const edge_record* edge, const edge_record* other,
                                     const geom_record* srf, const double offset[2],
                                     double (*pnts)[2], int32_t n, int32_t m);

QUARNEL_END_C
