// The analysis object.
#include <zk/KAnalysis_i.h>

KAnalysis_i::~KAnalysis_i() = default;
