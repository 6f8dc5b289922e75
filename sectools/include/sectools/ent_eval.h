// Evaluation of section entities: the one way the kernel gets a point and derivatives of any
// entity at a parameter.
//
// Every curve kind runs over t in [0, 1]; derivatives are with respect to t. Each output is three
// doubles and optional (null skips it). `flip` -1 evaluates the curve at 1 - t and negates the
// first and third derivatives (never the second); points and coordinate systems (1, 42, 18) keep
// their derivatives as they are. Composite curves share the parameter equally among their
// components; trains split it at their components' start parameters.
//
// Statuses: K_OK; K_EMPTY_ENTITY (32) a composite curve or train without components (outputs
// zero); K_THIRD_AT_BREAK (372) a third derivative asked where two pieces meet (it is zero; the
// point and the lower derivatives are valid); K_NOT_IMPLEMENTED (13) a type without an
// evaluator (reported "unknown entity type %d", outputs zero); K_INVALID_INPUT (92) a null
// entity (reported, outputs zero) or a t that is not finite (reported, outputs untouched);
// otherwise the status of the evaluator a type delegates to.
//
// Nothing is allocated per evaluation (B-splines up to degree 15).
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// Point, first and second derivative at t.
int eval_section_entity(const sec_entity* ent, double t, double* pnt, double* der1, double* der2);

// The same with the third derivative (zero for the types that do not compute it).
int eval_section_entity_low(const sec_entity* ent, double t, double* pnt, double* der1,
                            double* der2, double* der3);

// The one-sided limit at a break: side +1 from above, -1 from below, 0 the plain evaluation.
// Only B-splines (19, 66) and composite curves (41) have breaks; other types evaluate as
// eval_section_entity.
int eval_section_entity_limit(const sec_entity* ent, double t, int side, double* pnt, double* der1,
                              double* der2);
// The worker, with the third derivative.
int eval_section_entity_limit_low(const sec_entity* ent, double t, int side, double* pnt,
                                  double* der1, double* der2, double* der3);

// The component of a train (65) that holds the unflipped parameter t, and t on that component
// (in the component's own direction); `share` receives the component's share of the train's
// parameter (at least 1e-9). K_OK, or K_EMPTY_ENTITY for a train without components (nothing
// written).
int comp_and_param_in_train(const sec_entity* train, double t, int32_t* index, double* local,
                            double* share);

// An equation curve (62) at the unit parameter t (its flip not applied): K_OK, or the
// expression language's status ("Error in eval_expTree.", outputs left as they were).
int eval_crv_from_eq(const sec_entity* ent, double t, double* pnt, double* der1, double* der2,
                     double* der3);

// eval_section_entity with the parameter first, for routines that take such an evaluator.
// Answers 0.
int eval_ent_cb(double u, const sec_entity* ent, double* pnt, double* der1, double* der2);

QUARNEL_END_C
