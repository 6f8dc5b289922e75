// The kernel library's one-time initialisation, run by the kernel start-up before any section
// entity exists, and callable by a host that uses the kernel without the interface layer.
#pragma once
#include <quarnel/export.h>

QUARNEL_BEGIN_C

// Registers every section entity type and builds the entity type table, once per process. 0 when
// already initialised, and 0 after the first run.
QUARNEL_API int init_geomtools_lib(void);

QUARNEL_END_C
