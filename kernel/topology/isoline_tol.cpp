// The tolerance of iso-line shape tests.
#include <topology/isoline_tol.h>

#include <store/fix_bits.h>
#include <store/part_accuracy.h>

#include <math.h>

double isoline_tol(void) {
    // Fix 445: "Use relative eps in is_isoline..."
    if (cur_fix_is_on(445))
        return fmax(get_part_size() * 1e-11, 1e-13);
    return 1e-9;
}
