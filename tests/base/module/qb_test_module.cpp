// A small module that the module tests load by name at run time.
#include <qb/export.h>

QB_BEGIN_C

QB_API int qb_test_module_add(int a, int b) {
    return a + b;
}

// Counts calls, so that a test can tell whether two loads share one module.
QB_API int qb_test_module_count(void) {
    static int calls = 0;
    return ++calls;
}

QB_END_C
