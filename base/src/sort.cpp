// Sorting and searching of plain arrays.
//
// The sorts are a bottom-up merge sort of element handles (the pointers themselves for pointer
// arrays, element addresses for object arrays) with insertion-sorted runs. A merge sort is
// stable, and every loop is bounded by indices rather than by the comparator's answers, so a
// comparator that is not a strict order (tolerances, -1 both ways) cannot take it out of the
// array. Object arrays are then permuted once through a scratch block, so each element is moved
// once whatever its size.
#include <qb/mem.h>
#include <qb/report.h>
#include <qb/sort.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Short runs are insertion-sorted before merging: cheaper than merging pairs.
constexpr int32_t insertion_run = 16;

// Blocks of getmem released on every exit, including a comparator's exception.
struct scratch_block {
    void* block = nullptr;
    explicit scratch_block(size_t size) : block(getmem(size)) {}
    ~scratch_block() { rlsmem(block); }
    scratch_block(const scratch_block&) = delete;
    scratch_block& operator=(const scratch_block&) = delete;
};

// `after(a, b)` is true when a, met before b, must move behind it.
template <class After>
void insertion_sort(const void** items, int32_t lo, int32_t hi, After after) {
    for (int32_t i = lo + 1; i < hi; ++i) {
        const void* moving = items[i];
        int32_t j = i;
        while (j > lo && after(items[j - 1], moving)) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = moving;
    }
}

// Sorts `items` (count handles) with `spare` as scratch of the same length; the result is left
// in `items`.
template <class After>
void merge_sort(const void** items, const void** spare, int32_t count, After after) {
    for (int32_t lo = 0; lo < count; lo += insertion_run)
        insertion_sort(items, lo, std::min(count, lo + insertion_run), after);

    // 64-bit bounds: doubling a width near the int32_t limit must not wrap.
    const int64_t n = count;
    const void** from = items;
    const void** to = spare;
    for (int64_t width = insertion_run; width < n; width *= 2) {
        for (int64_t lo = 0; lo < n; lo += 2 * width) {
            const int64_t mid = std::min(n, lo + width);
            const int64_t hi = std::min(n, lo + 2 * width);
            int64_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                to[k++] = after(from[i], from[j]) ? from[j++] : from[i++];
            while (i < mid)
                to[k++] = from[i++];
            while (j < hi)
                to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    if (from != items)
        std::memcpy(items, from, sizeof(*items) * static_cast<size_t>(count));
}

bool array_arguments_bad(const char* routine, const void* array, int32_t count) {
    if (count < 0) {
        dbg_err_crash(routine, "Bad count %d", count);
        return true;
    }
    if (array == nullptr && count > 0) {
        dbg_err_crash(routine, "NULL pointer");
        return true;
    }
    return false;
}

bool object_arguments_bad(const char* routine, const void* array, int32_t count,
                          int32_t element_size, const void* cmp) {
    if (array_arguments_bad(routine, array, count))
        return true;
    if (element_size <= 0) {
        dbg_err_crash(routine, "Bad element size %d", element_size);
        return true;
    }
    if (cmp == nullptr) {
        dbg_err_crash(routine, "NULL pointer");
        return true;
    }
    return false;
}

// Sorts element addresses with `after`, then moves the elements into that order.
template <class After>
void sort_object_array(void* array, int32_t count, int32_t element_size, After after) {
    if (count < 2)
        return;
    const size_t n = static_cast<size_t>(count);
    const size_t size = static_cast<size_t>(element_size);
    scratch_block handles(2 * n * sizeof(const void*));
    auto** items = static_cast<const void**>(handles.block);
    auto* bytes = static_cast<char*>(array);
    for (size_t i = 0; i < n; ++i)
        items[i] = bytes + i * size;
    merge_sort(items, items + n, count, after);

    scratch_block sorted(n * size);
    auto* out = static_cast<char*>(sorted.block);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(out + i * size, items[i], size);
    std::memcpy(array, out, n * size);
}

// First index whose element does not compare below the key: the insertion position, and the
// place of the first equal element when there is one.
template <class Compare>
int32_t lower_bound(int32_t count, Compare key_vs) {
    int32_t lo = 0, hi = count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (key_vs(mid) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void set_position(int32_t* position, int32_t value) {
    if (position != nullptr)
        *position = value;
}

// Sorts a pointer array by `after` (true when the first pointer belongs after the second),
// checking the arguments under `routine`'s name.
template <class After>
int sort_pointer_array(const char* routine, void** array, int32_t count, const void* cmp,
                       After after) {
    if (array_arguments_bad(routine, array, count))
        return QB_SORT_BAD_ARGUMENT;
    if (cmp == nullptr) {
        dbg_err_crash(routine, "NULL pointer");
        return QB_SORT_BAD_ARGUMENT;
    }
    if (count < 2)
        return QB_SORT_OK;
    // Sorted in scratch and copied back at the end, so that a comparator that throws (a kernel
    // trap) leaves the caller's array as it was rather than half merged.
    const size_t n = static_cast<size_t>(count);
    scratch_block handles(2 * n * sizeof(void*));
    auto** items = static_cast<const void**>(handles.block);
    std::memcpy(items, array, n * sizeof(void*));
    merge_sort(items, items + n, count, after);
    std::memcpy(array, items, n * sizeof(void*));
    return QB_SORT_OK;
}

} // namespace

extern "C" {

int sort_pointers(void** array, int32_t count, qb_compare_fn cmp) {
    return sort_pointer_array("sort_pointers", array, count, reinterpret_cast<const void*>(cmp),
                              [cmp](const void* a, const void* b) { return cmp(a, b) > 0; });
}

int sort_with_data(void** array, int32_t count, qb_compare_data_fn cmp, void* data) {
    return sort_pointer_array(
        "sort_with_data", array, count, reinterpret_cast<const void*>(cmp),
        [cmp, data](const void* a, const void* b) { return cmp(a, b, data) > 0; });
}

int sort_objects(void* array, int32_t count, int32_t element_size, qb_compare_fn cmp) {
    if (object_arguments_bad("sort_objects", array, count, element_size,
                             reinterpret_cast<const void*>(cmp)))
        return QB_SORT_BAD_ARGUMENT;
    sort_object_array(array, count, element_size,
                      [cmp](const void* a, const void* b) { return cmp(a, b) > 0; });
    return QB_SORT_OK;
}

int sort_objects_with_data(void* array, int32_t count, int32_t element_size, qb_compare_data_fn cmp,
                           void* data) {
    if (object_arguments_bad("sort_objects_with_data", array, count, element_size,
                             reinterpret_cast<const void*>(cmp)))
        return QB_SORT_BAD_ARGUMENT;
    sort_object_array(array, count, element_size,
                      [cmp, data](const void* a, const void* b) { return cmp(a, b, data) > 0; });
    return QB_SORT_OK;
}

int sort_double(double* values, int32_t count) {
    if (array_arguments_bad("sort_double", values, count))
        return QB_SORT_BAD_ARGUMENT;
    // NaNs are equivalent to each other and above every number, which keeps the order strict.
    std::sort(values, values + count,
              [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
    return QB_SORT_OK;
}

int compare_doubles(double x, double y) {
    if (y > x)
        return -1;
    if (y < x)
        return 1;
    return 0;
}

int compare_ptrs(const void* a, const void* b) {
    const auto pa = reinterpret_cast<uintptr_t>(a);
    const auto pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

int swap_objects(void* a, void* b, int32_t size) {
    if (size < 0 || ((a == nullptr || b == nullptr) && size > 0)) {
        dbg_err_crash("swap_objects", size < 0 ? "Bad size %d" : "NULL pointer", size);
        return QB_SORT_BAD_ARGUMENT;
    }
    if (a == b || size == 0)
        return QB_SORT_OK;
    auto* pa = static_cast<unsigned char*>(a);
    auto* pb = static_cast<unsigned char*>(b);
    const auto ua = reinterpret_cast<uintptr_t>(a);
    const auto ub = reinterpret_cast<uintptr_t>(b);
    if ((ua < ub ? ub - ua : ua - ub) < static_cast<uintptr_t>(size)) {
        dbg_err_crash("swap_objects", "Overlapping blocks");
        return QB_SORT_BAD_ARGUMENT;
    }
    unsigned char chunk[256];
    for (size_t done = 0, n = static_cast<size_t>(size); done < n;) {
        const size_t step = std::min(sizeof(chunk), n - done);
        std::memcpy(chunk, pa + done, step);
        std::memcpy(pa + done, pb + done, step);
        std::memcpy(pb + done, chunk, step);
        done += step;
    }
    return QB_SORT_OK;
}

int binary_search_low(const void* key, void* const* array, int32_t count, qb_compare_fn cmp,
                      int32_t* position) {
    set_position(position, 0);
    if (array_arguments_bad("binary_search_low", array, count))
        return 0;
    if (cmp == nullptr) {
        dbg_err_crash("binary_search_low", "NULL pointer");
        return 0;
    }
    const int32_t at = lower_bound(count, [&](int32_t i) { return cmp(key, array[i]); });
    set_position(position, at);
    return at < count && cmp(key, array[at]) == 0 ? 1 : 0;
}

int32_t binary_search(const void* key, void* const* array, int32_t count, qb_compare_fn cmp) {
    if (array_arguments_bad("binary_search", array, count))
        return -1;
    if (cmp == nullptr) {
        dbg_err_crash("binary_search", "NULL pointer");
        return -1;
    }
    const int32_t at = lower_bound(count, [&](int32_t i) { return cmp(key, array[i]); });
    return at < count && cmp(key, array[at]) == 0 ? at : -1;
}

int binary_srch_array_low(const void* key, const void* array, int32_t count, int32_t element_size,
                          qb_compare_fn cmp, int32_t* position) {
    set_position(position, 0);
    if (object_arguments_bad("binary_srch_array_low", array, count, element_size,
                             reinterpret_cast<const void*>(cmp)))
        return 0;
    const auto* bytes = static_cast<const char*>(array);
    const size_t size = static_cast<size_t>(element_size);
    auto element = [&](int32_t i) { return bytes + static_cast<size_t>(i) * size; };
    const int32_t at = lower_bound(count, [&](int32_t i) { return cmp(key, element(i)); });
    set_position(position, at);
    return at < count && cmp(key, element(at)) == 0 ? 1 : 0;
}

void* binary_srch_array(const void* key, const void* array, int32_t count, int32_t element_size,
                        qb_compare_fn cmp, int32_t* position) {
    set_position(position, 0);
    if (object_arguments_bad("binary_srch_array", array, count, element_size,
                             reinterpret_cast<const void*>(cmp)))
        return nullptr;
    int32_t at = 0;
    // The checks above passed, so the low form reports nothing more.
    if (binary_srch_array_low(key, array, count, element_size, cmp, &at) == 0) {
        set_position(position, at);
        return nullptr;
    }
    set_position(position, at);
    return const_cast<char*>(static_cast<const char*>(array)) +
           static_cast<size_t>(at) * static_cast<size_t>(element_size);
}

int binary_srch_doubles(int32_t count, const double* values, double value, double tolerance,
                        int32_t* position) {
    set_position(position, 0);
    if (array_arguments_bad("binary_srch_doubles", values, count))
        return 0;
    if (std::isnan(value))
        return 0;
    if (!(tolerance >= 0.0)) {
        dbg_err_crash("binary_srch_doubles", "Bad tolerance %g", tolerance);
        tolerance = 0.0;
    }
    // values[at - 1] < value <= values[at]: the nearest value is one of these two.
    const int32_t at = lower_bound(count, [&](int32_t i) { return values[i] < value ? 1 : -1; });
    int32_t best = -1;
    double best_gap = 0.0;
    if (at < count) {
        best = at;
        // Written out so that an exact hit on an infinite value is a gap of 0, not NaN.
        best_gap = values[at] == value ? 0.0 : values[at] - value;
    }
    if (at > 0 && (best < 0 || value - values[at - 1] < best_gap)) {
        best = at - 1;
        best_gap = value - values[at - 1];
    }
    if (best >= 0 && best_gap <= tolerance) {
        set_position(position, best);
        return 1;
    }
    set_position(position, at);
    return 0;
}

int same_array(const double* a, const double* b, int32_t count, double tolerance) {
    if (array_arguments_bad("same_array", a, count) || array_arguments_bad("same_array", b, count))
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return 0;
    }
    return 1;
}

int32_t is_ptr_in_array(const void* pointer, void* const* array, int32_t count) {
    if (array_arguments_bad("is_ptr_in_array", array, count))
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (array[i] == pointer)
            return i + 1;
    }
    return 0;
}

} // extern "C"
