// Small helpers on the data of section entities.
#include <sectools/ent_utils.h>

void copy_or_zero_pnt3(double* target, const double* source) {
    for (int k = 0; k < 3; ++k)
        target[k] = source != nullptr ? source[k] : 0.0;
}
