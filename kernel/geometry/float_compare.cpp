// Comparisons of two values that depend on the feature being regenerated.
#include <geometry/float_compare.h>

#include <store/fix_bits.h>

#include <qb/vec.h>

namespace {

// The fix that made two near-zero values equal whatever their signs.
constexpr int32_t fix_zero_eps_both_small = 4602;

} // namespace

extern "C" int float_equal_eps_zero_eps_g_impl(double a, double b, double eps, double zero_eps) {
    if (cur_fix_is_on(fix_zero_eps_both_small))
        return float_equal_eps_zero_eps(a, b, eps, zero_eps);
    return float_equal_eps_zero_eps_2(a, b, eps, zero_eps);
}
