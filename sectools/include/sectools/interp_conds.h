// Interpolation conditions for fitting one B-spline to a section entity: the condition records
// (a parameter with a point and optionally first and second derivatives to match), their filling
// from the source entity, the collocation system they give on a knot vector, and the sampling
// that measures the fitted curve against the source between conditions.
//
// A condition array is a growable array (xar) of `interp_cond` in increasing `param`; each record
// owns its three vectors. Source parameters are the entity's own 0 .. 1; the fitted curve's
// parameter 0 .. 1 stands for the source window range_lo .. range_hi of the fit.
#pragma once
#include <stdint.h>

#include <qb/approximator.h>
#include <sectools/sec_entity.h>

// One condition: the vectors are three doubles each, allocated when first filled, else null.
// `param` comes first, so that a pointer to a double compares against a record.
struct interp_cond {
    double param;
    int32_t want_point;
    double* point;
    int32_t want_deriv1;
    double* deriv1;
    int32_t want_deriv2;
    double* deriv2;
};

// The state of one fit, shared by the fitting callbacks.
struct fit_context {
    double tol;               // allowed deviation
    const sec_entity* source; // entity approximated
    interp_cond* conds;       // condition array (xar)
    double worst_param;       // parameter of the largest deviation found so far
    int32_t max_degree;       // highest degree a fit may use
    double range_lo;          // source window mapped onto the fitted curve's 0 .. 1
    double range_hi;
    double* breaks; // xar of the source's break parameters, or null
};

// An entity and an interval of its parameter, for eval_sub_interval.
struct sub_interval_rec {
    const sec_entity* ent;
    double lo;
    double hi;
};

// What collocation_matrix reads and fills. The matrix is r x nc, row-major (one row per
// condition, one column per control point, nc = nknots - degree - 1); the right-hand sides hold,
// for each line and each coordinate k, nc consecutive values: rhs[(line dim + k) nc + row].
struct colloc_setup {
    const interp_cond* conds; // the records of the grid
    int32_t along_first;      // lines run along the first index
    int32_t degree;
    int32_t dim;            // doubles of each vector used (at most 3)
    int32_t single_segment; // the knots form one Bezier segment: Bernstein basis
    double* matrix;
    double* rhs;
    const double* knots;
    int32_t nknots;
};

// A deviation found by check_fit_interval: the sixth m (2, 3, 4) of the interval and its
// parameter; the failure record of the base library's fitting loop.
typedef qb_approx_hit fit_check_hit;

// Condition records for `count` parameters: every record wants its point, the first and the last
// their first derivative; bit 0x1 of end_flags adds the second derivative at the first record,
// 0x2 at the last. Null for count < 1 or no parameters.
interp_cond* make_interp_conds(int count, const double* params, int end_flags);
// A new growable array of the records' parameters; null for an empty or absent array.
double* interp_cond_params(const interp_cond* conds);
// Parameter and flags copied; the vectors of set flags move (null in src afterwards), the others
// are null in dst. Answers dst, or null when either is null.
interp_cond* move_interp_cond(interp_cond* dst, interp_cond* src);
// Frees the three vectors (the record stays); 0.
int free_interp_cond(interp_cond* rec);
// Frees every record's vectors, last first, then the array; clears the holder. Null ignored.
void free_interp_conds(interp_cond** conds);
// Appends a record with these flags and no vectors to *conds, and `param` to *params (both
// growable arrays, created when absent).
void append_interp_cond(int want_point, int want_deriv1, int want_deriv2, interp_cond** conds,
                        double** params, double param);
// Orders two parameters (or condition records) within 1e-9: -1, 0, 1; 0 when either is null.
int compare_params_tol(const void* a, const void* b);
// Fills the missing wanted vectors of the record at `param` (within 1e-9) from the source; a
// parameter without a record is ignored. 0; 26 (K_FAILED) without context, source or conditions.
int fill_interp_cond(void* context, double param);
// The number of condition rows (wanted vectors) of one line of records.
int interp_conds_row_count(int n_along, const interp_cond* conds, int n_lines, int along_first);
// Fills setup->matrix and setup->rhs for the records of the grid.
void collocation_matrix(const colloc_setup* setup, int n_along, int n_lines);
// Reorders a solved matrix of `stride` columns and nlines x count rows (row-major): value
// (row i count + k, column j) goes to dst[j count + i count stride + k] when `grouped`, else to
// dst[j count nlines + i count + k].
void strided_copy(int stride, const double* src, int count, int nlines, int grouped, double* dst);
// out = fitted curve at (x - range_lo) / (range_hi - range_lo) minus the source at x. Nothing
// when an argument is null or the window is shorter than 1e-9.
void fit_deviation(const sec_entity* fitted, const fit_context* context, double* out, double x);
// Measures the fit at a third, a half and two thirds of the source interval a .. b and appends
// the largest deviation to `found` (a growable array of fit_check_hit) when it exceeds tol.
// 0; 26 (K_FAILED) for a null argument.
int check_fit_interval(const sec_entity* fitted, const fit_context* context, double a, double b,
                       fit_check_hit** found);
// The entity at lo + (hi - lo) x, approached from inside the interval, and its derivatives by x
// (`subrec` a sub_interval_rec; any output may be null). Shaped as the evaluator of the spline
// approximation (approx_fcn_eval). Answers 0.
int eval_sub_interval(double x, void* subrec, double* pnt, double* der, double* der2);
// The worst parameter moved onto a break of the source inside the fit window when one lies
// there; -1 for a null context.
double snap_param_to_knot(const fit_context* context);
