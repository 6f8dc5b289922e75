// Searches, clean-ups and id sets over growable arrays. The storage belongs to xar_*; these
// functions only read the elements in place and change the count through xar_insert, xar_remove
// and xar_resize.
#include <qb/report.h>
#include <qb/sort.h>
#include <qb/xar.h>

#include <algorithm>

namespace {

// The elements of the array in `holder` when it holds elements of `element_size` bytes; `*count`
// is their number. An absent array is empty. Null holders and other element sizes are reported
// under `routine` and answer false.
bool array_view(const char* routine, const void* holder, int32_t element_size, void** elements,
                int32_t* count) {
    *elements = nullptr;
    *count = 0;
    if (holder == nullptr) {
        dbg_err_crash(routine, "NULL pointer");
        return false;
    }
    void* array = *static_cast<void* const*>(holder);
    if (array == nullptr)
        return true;
    int32_t size = 0;
    if (xar_params(holder, &size, count, nullptr, nullptr) != XAR_OK) {
        dbg_err_crash(routine, "Bad array");
        return false;
    }
    if (size != element_size) {
        dbg_err_crash(routine, "Element size %d, expected %d", size, element_size);
        *count = 0;
        return false;
    }
    *elements = array;
    return true;
}

bool pointer_view(const char* routine, const void* holder, void*** pointers, int32_t* count) {
    void* elements = nullptr;
    const bool ok = array_view(routine, holder, sizeof(void*), &elements, count);
    *pointers = static_cast<void**>(elements);
    return ok;
}

bool id_view(const char* routine, const void* holder, int32_t** ids, int32_t* count) {
    void* elements = nullptr;
    const bool ok = array_view(routine, holder, sizeof(int32_t), &elements, count);
    *ids = static_cast<int32_t*>(elements);
    return ok;
}

// Index of the first id not below `id`.
int32_t id_position(const int32_t* ids, int32_t count, int32_t id) {
    return static_cast<int32_t>(std::lower_bound(ids, ids + count, id) - ids);
}

} // namespace

extern "C" {

int32_t find_ptr_in_array(const void* holder, const void* pointer) {
    void** pointers = nullptr;
    int32_t count = 0;
    if (!pointer_view("find_ptr_in_array", holder, &pointers, &count))
        return -1;
    for (int32_t i = 0; i < count; ++i) {
        if (pointers[i] == pointer)
            return i;
    }
    return -1;
}

int32_t is_in_array(const void* holder, const void* pointer) {
    void** pointers = nullptr;
    int32_t count = 0;
    if (!pointer_view("is_in_array", holder, &pointers, &count))
        return 0;
    return is_ptr_in_array(pointer, pointers, count);
}

int32_t uniquify_pointer_array(void* holder, qb_compare_fn cmp) {
    void** pointers = nullptr;
    int32_t count = 0;
    if (!pointer_view("uniquify_pointer_array", holder, &pointers, &count))
        return -1;
    if (count < 2)
        return count;
    if (cmp == nullptr)
        cmp = compare_ptrs;
    if (sort_pointers(pointers, count, cmp) != QB_SORT_OK)
        return -1;
    // Repeats of one pointer sit inside one run of entries that cmp ranks equal; a pointer is
    // dropped only when the kept part of its run already holds it, so distinct records that a
    // coarse comparator ranks equal are never lost.
    int32_t kept = 1;
    int32_t run_start = 0;
    for (int32_t i = 1; i < count; ++i) {
        void* candidate = pointers[i];
        if (cmp(pointers[kept - 1], candidate) != 0) {
            run_start = kept;
        } else if (std::find(pointers + run_start, pointers + kept, candidate) != pointers + kept) {
            continue;
        }
        pointers[kept++] = candidate;
    }
    if (kept < count && xar_resize(holder, kept) != XAR_OK)
        return -1;
    return kept;
}

int32_t uniquify_int_array(void* holder) {
    int32_t* values = nullptr;
    int32_t count = 0;
    if (!id_view("uniquify_int_array", holder, &values, &count))
        return -1;
    if (count < 2)
        return count;
    std::sort(values, values + count);
    const auto kept = static_cast<int32_t>(std::unique(values, values + count) - values);
    if (kept < count && xar_resize(holder, kept) != XAR_OK)
        return -1;
    return kept;
}

int32_t compress_pointer_array(void* holder) {
    void** pointers = nullptr;
    int32_t count = 0;
    if (!pointer_view("compress_pointer_array", holder, &pointers, &count))
        return -1;
    const auto kept =
        static_cast<int32_t>(std::remove(pointers, pointers + count, nullptr) - pointers);
    if (kept < count && xar_resize(holder, kept) != XAR_OK)
        return -1;
    return kept;
}

int same_double_xarray(const void* a_holder, const void* b_holder, double tolerance) {
    void* a = nullptr;
    void* b = nullptr;
    int32_t a_count = 0, b_count = 0;
    if (!array_view("same_double_xarray", a_holder, sizeof(double), &a, &a_count) ||
        !array_view("same_double_xarray", b_holder, sizeof(double), &b, &b_count))
        return 0;
    if (a_count != b_count)
        return 0;
    return same_array(static_cast<const double*>(a), static_cast<const double*>(b), a_count,
                      tolerance);
}

int id_insert(void* holder, int32_t id) {
    int32_t* ids = nullptr;
    int32_t count = 0;
    if (!id_view("id_insert", holder, &ids, &count))
        return QB_ID_FAILED;
    if (ids == nullptr) {
        void* set = xar_alloc(0, sizeof(int32_t), QB_ID_SET_GROWTH);
        if (set == nullptr)
            return QB_ID_FAILED;
        *static_cast<void**>(holder) = set;
    }
    const int32_t at = id_position(ids, count, id);
    if (at < count && ids[at] == id)
        return QB_ID_NOT_NEW;
    // xar_insert reports its own failures (a full set).
    return xar_insert(holder, at, 1, &id) != nullptr ? QB_ID_DONE : QB_ID_FAILED;
}

int32_t id_search(const void* holder, int32_t id) {
    int32_t* ids = nullptr;
    int32_t count = 0;
    if (!id_view("id_search", holder, &ids, &count))
        return -1;
    const int32_t at = id_position(ids, count, id);
    return at < count && ids[at] == id ? at : -1;
}

int id_remove(void* holder, int32_t id) {
    int32_t* ids = nullptr;
    int32_t count = 0;
    if (!id_view("id_remove", holder, &ids, &count))
        return QB_ID_FAILED;
    const int32_t at = id_position(ids, count, id);
    if (at == count || ids[at] != id)
        return QB_ID_NOT_NEW;
    return xar_remove(holder, at, 1) == XAR_OK ? QB_ID_DONE : QB_ID_FAILED;
}

int int_in_list(const void* holder, int32_t id) {
    int32_t* ids = nullptr;
    int32_t count = 0;
    if (!id_view("int_in_list", holder, &ids, &count))
        return 0;
    const int32_t at = id_position(ids, count, id);
    return at < count && ids[at] == id ? 1 : 0;
}

} // extern "C"
