// The local analysis of how two surfaces meet at a point of both: the direction of their
// intersection curve from first and second derivatives, for points where the surfaces touch.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct geom_record;

QUARNEL_BEGIN_C

// The parameter direction (du1, dv1, du2, dv2) of the intersection curve at the quadruple, of
// kind 1 to 3: with fix 1493 by the second-order solver of the common-normal equations
// (srf_srf_tangent_dir), else by the older branch-direction method reached by name
// ("tangent_contact_branch_dir"; unbound: K_NOT_IMPLEMENTED). out4 may be null. 0 with a
// direction, 2 when kind 3 is to be tried, another status on failure; K_INVALID_INPUT for a null
// surface or quadruple or a kind outside 1 to 3.
QUARNEL_API int srf_pair_tangent_dir_sel(const geom_record* srf1, const geom_record* srf2,
                                         const double uv[4], double* out4, int kind);
// srf_srf_tangent_dir of kind 3 with its flag output (1 when the solver flags the contact).
QUARNEL_API int srf_srf_tangent_dir_k3(const geom_record* srf1, const geom_record* srf2,
                                       const double uv[4], double* out4, int* flag);

QUARNEL_END_C
