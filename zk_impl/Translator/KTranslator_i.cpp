// The translator object.
#include <zk/KTranslator_i.h>

KTranslator_i::~KTranslator_i() = default;
