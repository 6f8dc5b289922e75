// The sketcher's relation functions. Every geometric condition of a sketch is an equation of the
// sketcher data (nsket_info, sectools/gsection.h) naming a row of this table (`fcn_id`) and the
// variables that are its arguments. A row's function takes the arguments' current values and
// answers its residuals (zero when the condition holds) and their Jacobian, row by row (residual
// count x argument count). The solver that assembles and solves the equations is the host's; it
// passes an equation's auxiliary value (a segment id) as the extra argument.
//
// Functions that read a sketch entity take the segment's entity (or, for rigid groups, its
// shadow entity) from the sketch being solved (nsket_set_solve_context, sectools/gsec_ops.h).
//
// Statuses: 0; NSKET_ST_RANGE (25) range check violated; 26 missing entity or degenerate curve;
// NSKET_ST_DEGENERATE_DIR (92); NSKET_ST_ANGLE_RANGE (171) an angle argument beyond 650 in
// magnitude. Residuals and Jacobian are written before 0 is answered.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

enum nsket_fcn_status : int32_t {
    NSKET_ST_RANGE = 25,
    NSKET_ST_FAILED = 26,
    NSKET_ST_DEGENERATE_DIR = 92,
    NSKET_ST_ANGLE_RANGE = 171,
};

// Number of rows of the table.
inline constexpr int32_t NSKET_FCN_COUNT = 61;
// Argument count of a row that takes any number.
inline constexpr int32_t NSKET_ANY_ARGS = -1;

// (arguments, extra argument, residuals, Jacobian) -> status.
typedef int (*nsket_fcn)(const double* args, int32_t extra, double* res, double* jac);

// A row of the table: the function, its argument count, residual count, the scaling degree of
// its residual in lengths and whether it reads a sketch entity.
struct nsket_fcn_row {
    nsket_fcn fcn;
    int32_t num_args;
    int32_t num_res;
    int32_t degree;
    int32_t uses_entity;
};

QUARNEL_BEGIN_C

// The row `fcn_id`, or null outside 0 to 60.
QUARNEL_API const nsket_fcn_row* nsket_relation_row(int32_t fcn_id);
// The argument count of row `fcn_id` (NSKET_ANY_ARGS for any), or -2 for no such row.
QUARNEL_API int32_t nsket_relation_arg_count(int32_t fcn_id);

// The functions of the rows that read sketch entities, by name.
QUARNEL_API int nsket_pnt_on_spline_fcn(const double* a, int32_t seg, double* res, double* jac);
QUARNEL_API int nsket_aoc_tan_spline_fcn(const double* a, int32_t seg, double* res, double* jac);
QUARNEL_API int nsket_pnt_spline_tan_coord_fcn(const double* a, int32_t seg, double* res,
                                               double* jac);
QUARNEL_API int nsket_pnt_spl_norm_coord_fcn(const double* a, int32_t seg, double* res,
                                             double* jac);
QUARNEL_API int nsket_spl_tan_angle_fcn(const double* a, int32_t seg, double* res, double* jac);
QUARNEL_API int nsket_pnt_spl_coord_fcn(const double* a, int32_t seg, double* res, double* jac);
QUARNEL_API int nsket_pnt_on_train_fcn(const double* a, int32_t seg, double* res, double* jac);
QUARNEL_API int nsket_pnt_train_tan_coord_fcn(const double* a, int32_t seg, double* res,
                                              double* jac);
QUARNEL_API int nsket_pnt_train_norm_coord_fcn(const double* a, int32_t seg, double* res,
                                               double* jac);
QUARNEL_API int nsket_pnt_train_coord_fcn(const double* a, int32_t seg, double* res, double* jac);
QUARNEL_API int nsket_train_tan_angle_fcn(const double* a, int32_t seg, double* res, double* jac);
QUARNEL_API int nsket_ell_train_tan_fcn(const double* a, int32_t seg, double* res, double* jac);
QUARNEL_API int nsket_pnt_on_ctrl_curve_fcn(const double* a, int32_t seg, double* res, double* jac);
QUARNEL_API int nsket_normal_to_train_fcn(const double* a, int32_t seg, double* res, double* jac);
QUARNEL_API int nsket_dist_to_train_pnt_fcn(const double* a, int32_t seg, double* res, double* jac);
QUARNEL_API int nsket_ctrl_crv_tan_ang_fcn(const double* a, int32_t seg, double* res, double* jac);
QUARNEL_API int nsket_normal_to_ctrl_crv_fcn(const double* a, int32_t seg, double* res,
                                             double* jac);

QUARNEL_END_C
