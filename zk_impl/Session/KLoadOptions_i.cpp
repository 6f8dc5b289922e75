// The options of the all-levels assembly load.
#include <zk/KLoadOptions_i.h>

KLoadOptions_i::~KLoadOptions_i() = default;
