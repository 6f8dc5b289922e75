// The branch direction of a contact of two surfaces for the edge analysis: the second-order
// analysis of the numeric intersection (reached by name, "solve_tangent_dir") told the surface
// types, with the 3D direction beside the uv directions.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

QUARNEL_BEGIN_C

// kind 1 to 3 as the numeric intersection's solver has them (1 and 2: one of two branches of a
// tangential contact, both the same along a curve of tangency, none at an isolated contact; 3:
// the direction of the intersection or touching curve whatever the contact). type1, type2 are the
// surfaces' geom_type codes: a PLANE's second derivatives are taken as exactly zero. der1 = (S1u,
// S1v, S2u, S2v), der2 = (S1uu, S1uv, S1vv, S2uu, S2uv, S2vv), normals = (N1, N2). uv_dir receives
// (du1, dv1, du2, dv2), dir3 the unit 3D direction (along surface 1, or surface 2 where surface 1's
// is too short), flag (may be null) 1 where kind 3 meets an isolated contact, else 0. Answers 0;
// the solver's status otherwise (2: kind 3 is to be tried; K_FAILED: kinds 1 and 2 at an isolated
// contact; K_DEGENERATE: degenerate derivatives); K_DEGENERATE when the direction has no length in
// 3D; K_INVALID_INPUT for a null array or a kind outside 1 to 3; K_NOT_IMPLEMENTED when the solver
// is not bound.
QUARNEL_API int tangent_contact_branch_dir(int kind, int32_t type1, int32_t type2,
                                           const double der1[12], const double der2[18],
                                           const double normals[6], double uv_dir[4],
                                           double dir3[3], int32_t* flag);

QUARNEL_END_C
