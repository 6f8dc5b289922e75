// The triangulator object.
#include <zk/KTriangulator_i.h>

KTriangulator_i::~KTriangulator_i() = default;
