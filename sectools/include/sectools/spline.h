// Interpolating cubic splines: the spline entities (12 spline, 59 spline with second-derivative
// end conditions, 55 cylindrical spline, 67 huge spline), the free-standing spline record
// `spl_data`, and their evaluation.
//
// Curve model: between consecutive parameter values u[k] and u[k+1] (a piece, length
// D = u[k+1] - u[k]) the curve is the cubic Hermite segment of the points P[k], P[k+1] and the
// tangents T[k], T[k+1] (derivatives by u):
//     C(u) = B0(s) P[k] + B1(s) P[k+1] + B2(s) D T[k] + B3(s) D T[k+1],   s = (u - u[k]) / D,
// its m-th derivative the same sum over the m-th derivatives of the basis divided by D^m. With
// the normalised flag, x in [0, 1] maps to u = u[0] + x (u[n-1] - u[0]) and the derivatives are
// by x. A piece of zero length is evaluated as if its length were 1. At a knot the piece above
// is taken (the limit from above); an open spline is extended beyond its ends by its end pieces;
// a closed one (tan_cond exactly SPL_COND_CLOSED) repeats with the period u[n-1] - u[0].
//
// A type-59 spline evaluates its end pieces with the Hermite basis that also matches the
// prescribed second derivatives: the quintic basis when it has two points and both, the quartic
// basis on the end piece of a present end otherwise.
//
// Nothing here allocates during evaluation. The entity's `flip` is the caller's business (the
// evaluator of section entities applies it).
//
// Statuses: SPL_OK; SPL_THIRD_AT_KNOT (372) a third derivative asked at a knot where two pieces
// meet: it is written as zero, the point and the lower derivatives are valid; SPL_NEWTON_SHORT
// (10) a piece shorter than SPL_KNOT_TOL; SPL_NONE (100) fewer than two points where a value is
// required, an interior knot for spline_third_der, or arrays of different lengths; SPL_NULL_ENTITY
// (32) a null entity (reported).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

// ---- End-condition code (`tan_cond` and the flag word of type 55 and spl_data) --------------
// The start is ruled by the first of 0x1, 0x8, 0x40, 0x100 present, the end by the first of 0x2,
// 0x10, 0x80, 0x200; an end with none of its bits is not-a-knot. Only the whole value
// SPL_COND_CLOSED means closed. SPL_COND_TRANSLATED is read by trimming only.
enum spl_cond : int32_t {
    SPL_COND_TAN_START = 0x1, // start tangent as stored
    SPL_COND_TAN_END = 0x2,   // end tangent as stored
    SPL_COND_CLOSED = 0x4,    // periodic, as the whole value only
    SPL_COND_NAT_START = 0x8, // zero second derivative at the start
    SPL_COND_NAT_END = 0x10,  // zero second derivative at the end
    SPL_COND_PARAB_START = 0x40,
    SPL_COND_PARAB_END = 0x80,
    SPL_COND_CIRC_START = 0x100,
    SPL_COND_CIRC_END = 0x200,
    SPL_COND_TRANSLATED = 0x400, // repeats beyond its ends shifted by P[n-1] - P[0]
};

// Statuses of the spline code.
enum spl_status : int {
    SPL_OK = 0,
    SPL_NEWTON_SHORT = 10,
    SPL_NULL_ENTITY = 32,
    SPL_NONE = 100,
    SPL_THIRD_AT_KNOT = 372,
};

// A parameter within this fraction of a piece from a knot stands on the knot; a piece shorter
// than this has no third derivative.
inline constexpr double SPL_KNOT_TOL = 1e-9;
// Growth step of the spline arrays.
inline constexpr int32_t SPL_ARRAY_GROWTH = 4;
// Elements per block of the segmented arrays of a huge spline.
inline constexpr int32_t SPL_HUGE_BLOCK = 1024;

// A spline of any dimension outside the entity system (contour tracing, rounds, blends).
struct spl_data {
    int32_t dim;      // doubles per point, set by the creator (0 on allocation)
    int32_t tan_cond; // end conditions; evaluation reads only SPL_COND_CLOSED
    double* pnts;     // xar of n * dim doubles, point i at i * dim
    double* tangts;   // xar of n * dim doubles, laid out like the points
    double* params;   // xar of n doubles
};

QUARNEL_BEGIN_C

// ---- Entities: allocation through alloc_entity; null when it fails (type 67 has no row in the
// type table, so alloc_huge_spline answers null) ----------------------------------------------
QUARNEL_API sec_entity* alloc_spline(void);
sec_entity* alloc_spline_w_2der(void);
sec_entity* alloc_cyl_spline(void);
sec_entity* alloc_huge_spline(void);

// ---- Entities: the type table's operations ----------------------------------------------------
// tan_cond 0 and three empty arrays (points, tangents: three doubles; parameters: one double).
void init_spline(sec_entity* e);
// Frees the three arrays; the record stays.
QUARNEL_API void clean_spline(sec_entity* e);
// As init_spline, and no second-derivative blocks.
void init_spline_w_2der(sec_entity* e);
// Frees the arrays and the second-derivative blocks and clears their pointers.
void clean_spline_w_2der(sec_entity* e);
// Identity local system, flag word 0, three empty arrays.
void init_cyl_spline(sec_entity* e);
void clean_cyl_spline(sec_entity* e);
// The three segmented arrays of a huge spline, empty; and their release.
void init_huge_spline(sec_entity* e);
void clean_huge_spline(sec_entity* e);

// The number of interpolation points of a type-12, type-59 or type-55 spline.
int spline_point_count(const sec_entity* e);
// Copy the spline data of `source` into `target`, an initialised record of the same type whose
// arrays then hold copies of the source's (the header is the caller's). Type 59 also copies its
// second-derivative vectors into blocks of its own; type 55 its local system.
void copy_spline_geom(const sec_entity* source, sec_entity* target);
void copy_spline_w_2der_geom(const sec_entity* source, sec_entity* target);
void copy_cyl_spline_geom(const sec_entity* source, sec_entity* target);

// ---- Entities: release and size ---------------------------------------------------------------
// Frees the arrays and the record of a type-12 spline (the type is not looked at); null is
// allowed.
QUARNEL_API void release_spline(sec_entity* e);
// Frees the arrays, the second-derivative blocks and the record of a type-59 spline.
void release_spline_w_2der(sec_entity* e);
// Frees the segmented arrays and the record of a type-67 spline.
void release_huge_spline(sec_entity* e);
// Sets the length of the three arrays of a type-12 or type-59 spline to n; the elements kept
// keep their values, new ones are zero. A negative n is reported and changes nothing.
QUARNEL_API void resize_spline(sec_entity* e, int32_t n);
void resize_huge_spline(sec_entity* e, int32_t n);
// The same for the three arrays of a type-55 spline: 0, or SPL_NONE for bad input.
int resize_cyl_spline(sec_entity* e, int32_t n);
// at_start non-zero: the start block `der2st`, else `der2end`. A vector is copied into the
// block (made on first use); null frees the block and clears the pointer. Answers 0.
int set_spline_2der(sec_entity* e, const double* v, int at_start);

// ---- spl_data -------------------------------------------------------------------------------
// A new record with three empty arrays of doubles; the caller sets the dimension.
spl_data* alloc_spl_data(void);
// Frees the arrays and the record; null is allowed.
void release_spl_data(spl_data* s);
// Points and tangents to n * dim doubles, parameters to n.
void resize_spl_data(spl_data* s, int32_t n);

// ---- Hermite bases of higher order ----------------------------------------------------------
// Quintic basis at s, in the order point at start, point at end, tangent at start, tangent at
// end, second derivative at start, second derivative at end; each output (6 values of the
// order 0 to 3) optional. Answers 0.
int quintic_hermite_basis(double s, double* b0, double* b1, double* b2, double* b3);
// Quartic basis (5 values: the two points, the two tangents, then the one second derivative)
// matching a second derivative at the start (start non-zero) or at the end. Answers 0.
int quartic_hermite_basis(double s, double* b0, double* b1, double* b2, double* b3, int start);

// ---- Evaluation -----------------------------------------------------------------------------
// Point and derivatives (each three doubles, each optional) of a type-12 or type-67 spline at x
// (normalised: x in [0, 1]): SPL_OK or SPL_THIRD_AT_KNOT; SPL_NONE for arrays of different
// lengths. Fewer than two points: SPL_OK and nothing written.
int eval_spline_ent(const sec_entity* e, double x, int normalised, double* pnt, double* der1,
                    double* der2, double* der3);
// The same at the unit parameter t with a side: a parameter within SPL_KNOT_TOL (of a piece) of
// a knot is taken on the piece below it for side -1 and on the piece above it for side +1 (the
// start and the end of a closed spline are one knot); side 0 is eval_spline_ent. The point and
// the first derivative agree on both sides; the second derivative differs where the tangents are
// no spline's. No third derivative. Type 12 or 67.
int eval_spline_limit(const sec_entity* e, double t, int side, double* pnt, double* der1,
                      double* der2);
// A type-59 spline: SPL_OK or SPL_THIRD_AT_KNOT (SPL_NONE for arrays of different lengths).
int eval_spline_w_2der(const sec_entity* e, double x, int normalised, double* pnt, double* der1,
                       double* der2, double* der3);
// Type 59 with a side, as eval_spline_limit.
int eval_spline_w_2der_limit(const sec_entity* e, double t, int side, double* pnt, double* der1,
                             double* der2);
// The third derivative of the piece holding x, from the second derivatives at its two ends:
// SPL_OK; SPL_NONE at an interior knot or with fewer than two points; SPL_NEWTON_SHORT on a
// piece shorter than SPL_KNOT_TOL.
int spline_third_der(const sec_entity* e, double x, int normalised, double* out);
// Point, first and second derivative (optional) of piece k at the absolute parameter u, without
// parameter scaling. A piece index out of range is reported and nothing is written.
void eval_spline_segment(const sec_entity* e, int32_t k, double u, double* pnt, double* der1,
                         double* der2);
// Point and derivatives (dim doubles each, optional) of a spl_data record at x. Fewer than two
// parameters, or arrays too short for them, write nothing (the latter reported).
void eval_spl_data(const spl_data* s, double x, int normalised, double* pnt, double* der1,
                   double* der2);
// A cylindrical spline (55) at the unit parameter t: the inner spline gives (radius, angle in
// radians, height) with their derivatives, mapped by the local system:
//     P = O + r cos(a) X + r sin(a) Y + h Z.
// Side as eval_spline_limit. Answers the inner status (SPL_THIRD_AT_KNOT: the third derivative
// is zero).
int eval_cyl_spline(const sec_entity* e, double t, int side, double* pnt, double* der1,
                    double* der2, double* der3);
// The same without the third derivative.
int eval_cyl_spline_std(const sec_entity* e, double t, int side, double* pnt, double* der1,
                        double* der2);

QUARNEL_END_C
