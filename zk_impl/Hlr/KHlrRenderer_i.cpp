// The hidden-line renderer object.
#include <zk/KHlrRenderer_i.h>

KHlrRenderer_i::~KHlrRenderer_i() = default;
