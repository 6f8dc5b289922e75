// Conic entities (30 ellipse, 58 full ellipse, 31 parabola, 32 hyperbola) and the evaluations
// derived from any entity's: the unit tangent and its derivative, the curve extended linearly
// beyond its ends and the nearest parameter on that extension, and base type codes.
//
// A conic lies in the XY plane of its local system; its local parameter is
// theta = t0 + t (t1 - t0) (for the parabola, x itself). Local shapes:
//   ellipse    (c1 cos theta, c2 sin theta)
//   parabola   (x, c1 x^2)
//   hyperbola  (c1 / cos theta, c2 tan theta)
// Derivatives of eval_conic_entity are with respect to the unit parameter t.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// Point and first to third derivative of a conic at the unit parameter t (flip not applied),
// in model space. Another type is reported "invalid entity" and the outputs stay as they were.
void eval_conic_entity(const sec_entity* ent, double t, double* pnt, double* der1, double* der2,
                       double* der3);
// The same without the third derivative.
void eval_conic_entity_2der(const sec_entity* ent, double t, double* pnt, double* der1,
                            double* der2);

// Local point and derivatives by the local parameter (z zero).
void eval_ellipse_local(const sec_entity* ent, double theta, double* pnt, double* der1,
                        double* der2, double* der3);
void eval_parabola_local(const sec_entity* ent, double x, double* pnt, double* der1, double* der2,
                         double* der3);
// cos theta exactly 0 is reported "domain error" and evaluated with 1 / cos theta taken as 0.
void eval_hyperbola(const sec_entity* ent, double theta, double* pnt, double* der1, double* der2,
                    double* der3);

// The unit tangent at t and, when `side` is asked, tangent x up (up null: the z axis).
void ent_unit_tangent_frame(const sec_entity* ent, double t, double* tangent, double* side,
                            const double* up);
// Point, unit tangent and its derivative by t (each optional). An arc (3, 22) of no positive
// radius keeps a tangent from its angle, its point being its centre.
void eval_unit_tangent_curv(const sec_entity* ent, double t, double* pnt, double* tangent,
                            double* tangent_der);
// The same from the first two derivatives of any entity.
void eval_unit_tangent_curv_gen(const sec_entity* ent, double t, double* pnt, double* tangent,
                                double* tangent_der);

// Evaluation for any real t: inside [0, 1] as eval_section_entity; outside it the tangent line
// at the nearer end (second derivative zero). `normal2d` receives (D1.y, -D1.x, 0) normalised.
void eval_entity_extrapolated(const sec_entity* ent, double t, double* pnt, double* der1,
                              double* der2, double* normal2d);
// The parameter of the point nearest to q on the extended curve, from *start when given, and its
// distance. 0, or the solver's status (nothing written).
int nearest_par_extrapolated(const sec_entity* ent, const double* q, const double* start, double* t,
                             double* distance);

// The base type code of an entity (-1 for null or unknown) and of a type word.
int32_t get_entity_base_type(const sec_entity* ent);
int32_t get_ent_base_type(int32_t type_word);

QUARNEL_END_C
