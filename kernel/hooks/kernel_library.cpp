// The kernel library's initialisation lives here; its hooks reach the host and the interface
// layer only through the base library's named-function registry.
#include <qb/registry.h>
#include <quarnel/export.h>
