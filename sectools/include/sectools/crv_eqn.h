// Curves given by equations (entity type 62): three expressions of the parameter "t", one per
// coordinate of the curve's coordinate system, prepared by the base library's expression language
// (qb/expr.h) and evaluated here into a Cartesian point with up to three derivatives.
//
// Coordinate systems and the result names of their expressions, in coordinate order:
//   1 Cartesian     "x", "y", "z"
//   2 cylindrical   "r", "theta", "z"           P = (r cos theta, r sin theta, z)
//   4 spherical     "rho", "theta", "phi"       P = (rho sin theta cos phi, rho sin theta sin phi,
//                                                    rho cos theta), theta from the z axis
// The angles theta and phi are given in degrees. Their derivatives are converted to radians only
// with the degree-derivatives switch on; with it off they are taken as radians already.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

enum crv_eqn_csys : int32_t {
    CRV_EQN_CARTESIAN = 1,
    CRV_EQN_CYLINDRICAL = 2,
    CRV_EQN_SPHERICAL = 4,
};

// A coordinate value that is not finite is replaced by this magnitude with its sign, and the
// finite coordinates of the same order by 0, so that the point runs far off along that axis.
inline constexpr double CRV_EQN_FAR = 1e13;

QUARNEL_BEGIN_C

// The index of a coordinate-system type: 0 Cartesian, 1 cylindrical, 2 spherical. Any other
// type is reported ("Wrong type of coordinate system.") and answers 0.
int coor_sys_type_ind(int32_t csys_type);

// Prepares the `count` expression texts of a curve for its coordinate-system type: the base
// library's prepare_expression with the parameter "t" and the three result names of the type.
// `handle` receives the prepared expression and `slots` the three polynomial slots (null where a
// coordinate is no polynomial). Answers 0 or the expression language's status (EXPR_*).
int prepare_crv_eqn_expression(const char16_t* const* texts, int32_t count, void** handle,
                               void* slots[3], int32_t csys_type, int32_t parser_version);

// The Cartesian point and first, second and third derivatives (each three doubles, each
// optional) by the parameter at u, from the prepared expression of a curve. Answers 0, or the
// first non-zero status of the expression language. For an unknown coordinate-system type the
// coordinates are evaluated, the type is reported, the outputs stay as they were and the answer
// is 0.
int eval_expTree(int32_t csys_type, void* handle, void* const slots[3], double u, double* pnt,
                 double* der1, double* der2, double* der3, int degree_derivatives);

// The equation data of one curve into another of type 62 (the header is the caller's): system
// type and local system, copies of the expression texts (the target's own released first), the
// expression prepared anew for the target ("Prepare_expression does not work." when it fails:
// the target is then left without a prepared expression), parameter range, break parameters,
// periodic flag and parser version. The same record does nothing.
void copy_curve_from_equation_geom(const sec_entity* source, sec_entity* target);
// Releases the expression texts, closes the prepared expression and clears its four words, and
// frees the break parameters.
void clean_curve_from_equation(sec_entity* e);

QUARNEL_END_C
