// The tolerance of iso-line shape tests (straightness and planarity of iso-lines).
#pragma once
#include <quarnel/export.h>

QUARNEL_BEGIN_C

// max(part size x 1e-11, 1e-13) with compatibility fix 445 on (a tolerance relative to the
// part), else 1e-9.
QUARNEL_API double isoline_tol(void);

QUARNEL_END_C
