// Small helpers on the data of section entities.
#pragma once
#include <quarnel/export.h>

QUARNEL_BEGIN_C

// Copies a 3D point (three doubles) into target, or zeroes target when source is null.
QUARNEL_API void copy_or_zero_pnt3(double* target, const double* source);

QUARNEL_END_C
