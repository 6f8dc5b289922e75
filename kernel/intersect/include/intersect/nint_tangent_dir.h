// The direction of the intersection curve of two surfaces at a point of both, from their first and
// second derivatives: the local analysis the numeric intersection asks for where the surfaces
// touch or nearly touch.
//
// Where the unit normals are parallel (|N1 . N2| at least SOLVE_TANGENT_COS), the surfaces share
// a tangent plane and each is, to second order, a height over it along the common normal N: the
// height of surface k along a tangent vector d is IIk(d, d) / 2, IIk its second fundamental form
// about N. The intersection leaves the point along the directions d of the plane where the two
// heights agree, (II1 - II2)(d, d) = 0, a quadratic cone with
// - two distinct real branches (the form is indefinite): the surfaces cross each other where
//   they touch, as two equal cylinders whose axes cross at right angles;
// - one double branch (the form has a zero eigenvalue): the surfaces touch along a curve, as a
//   cylinder lying on a plane, and the branch is the direction of that curve;
// - no real branch (the form is definite): the surfaces meet in the point alone, an isolated
//   contact, as a sphere on a plane;
// - no information (the form vanishes): the surfaces agree to second order.
// Where the normals are not parallel the intersection is transversal and its direction is
// N1 x N2. The same holds at a tangential point whose form gives no branch (definite or
// vanishing) while the normals still make an angle of SOLVE_TANGENT_CONTACT_SINE or more: the
// surfaces overlap a little there, and N1 x N2 is the tangent of the curve they cut out.
//
// The kinds:
// - kind 1 and kind 2 ask for one branch each of a tangential contact: kind 1 the first, kind 2
//   the second of two crossing branches; at a double branch both give the same direction, which
//   is how a caller tells a curve of tangency from a crossing. Where the direction is N1 x N2
//   (above) they answer SOLVE_TANGENT_TRY_KIND3: kind 3 is to be tried. At an isolated contact
//   they fail.
// - kind 3 asks for the direction of the intersection curve, or of the touching curve, through
//   the point whatever the contact: N1 x N2 where that is the direction; at crossing branches the
//   one of the two that lies closer to N1 x N2 (the branch the point lies on when it sits
//   slightly off the contact; the first when the normals are parallel to the last digit); the
//   double branch. At an isolated contact it still gives the touching-point equations a
//   direction and flags it (second status SOLVE_TANGENT_ISOLATED): N1 x N2 where the normals make
//   an angle at all, else the direction in which the two surfaces part slowest.
// Every kind writes the uv directions on both surfaces: (du1, dv1, du2, dv2) with
// S1u du1 + S1v dv1 = S2u du2 + S2v dv2 = d, d of unit length in 3D (on the second surface up to
// its tilt against the common plane at a near-tangential point). Where the normals make an angle
// d is oriented along N1 x N2.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

// At or above this absolute cosine between the unit normals the point is tangential (the
// tangency limit of ordinary intersection points).
inline constexpr double SOLVE_TANGENT_COS = 0.99966;
// Below this sine of the angle between the normals a tangential point is a contact point proper
// (the sine of the tangent-point limit |N1 . N2| >= 0.99999902).
inline constexpr double SOLVE_TANGENT_CONTACT_SINE = 0.0014;
// Answer of kinds 1 and 2 where the point has one branch only: kind 3 gives it.
inline constexpr int SOLVE_TANGENT_TRY_KIND3 = 2;
// Second status word of kind 3 at an isolated contact.
inline constexpr int32_t SOLVE_TANGENT_ISOLATED = -2;

QUARNEL_BEGIN_C

// der1 = (S1u, S1v, S2u, S2v), der2 = (S1uu, S1uv, S1vv, S2uu, S2uv, S2vv), normals = (N1, N2),
// each with its surface's orientation (need not be of unit length). dir receives the uv
// directions (du1, dv1, du2, dv2); status2 (may be null) 0, or SOLVE_TANGENT_ISOLATED (kind 3 at
// an isolated contact). Answers 0 with a direction; SOLVE_TANGENT_TRY_KIND3 (kinds 1 and 2, see
// above); K_FAILED from kinds 1 and 2 at an isolated contact; K_DEGENERATE when a surface's
// derivatives are parallel or vanish, a normal vanishes, or the surfaces agree to second order
// at a contact point; K_INVALID_INPUT for a null array, a kind outside 1 to 3 or a value that
// is not finite. dir is written only on success.
QUARNEL_API int solve_tangent_dir(int kind, const double der1[12], const double der2[18],
                                  const double normals[6], double dir[4], int32_t* status2);

QUARNEL_END_C
