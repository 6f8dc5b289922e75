// Private to the mathematics family: argument checks and constants shared by its sources.
#pragma once
#include <qb/report.h>

namespace qb_math {

inline constexpr double k_pi = 3.14159265358979323846;

// Reports a null argument under the caller's name; true when any argument is null.
template <class... P>
bool null_args(const char* routine, const P*... p) {
    if (((p != nullptr) && ...))
        return false;
    dbg_err_crash(routine, "NULL pointer");
    return true;
}

} // namespace qb_math
