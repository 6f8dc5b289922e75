// Whether two curves, each under a placement of its own, are one curve.
#pragma once
#include <quarnel/export.h>
#include <sectools/sec_entity.h>

QUARNEL_BEGIN_C

// +1 when the placed curves coincide within tol running the same way, -1 when they run opposite
// ways, 0 otherwise (and for null curves or a curve that cannot be evaluated). The parameter map
// t2 = sign * scale * t1 + offset between them goes to scale and offset (1 and 0 when they do not
// coincide; either may be null). The curves are compared at their ends and at interior samples
// under the linear map their ends fix, so curves of one shape but unlike parametrisation count as
// different. A null placement is the identity.
QUARNEL_API int equal_ent_placed(const sec_entity* c1, const double trf1[4][3],
                                 const sec_entity* c2, const double trf2[4][3], double tol,
                                 double* scale, double* offset);

QUARNEL_END_C
