// Sorting, searching and id sets of the base library.
//
// Two kinds of arrays are handled:
//  - pointer arrays (`void**`): comparators receive the two pointers themselves, so a
//    comparator written for the records, compare_edges(edge, edge), is passed as it stands;
//  - object arrays (fixed-size elements): comparators receive the addresses of the elements.
// A binary search calls its comparator as cmp(key, element) with the key passed through as given
// and the element as above.
//
// Comparators answer negative, 0 or positive. The sorts are stable: two elements change their
// order only when the comparator answers positive for (earlier, later), so equal elements, and
// pairs for which a comparator answers -1 both ways, keep their input order.
//
// Counts and sizes are int32_t. Bad arguments (a null array with a positive count, a negative
// count, a non-positive element size, a null comparator) are reported through dbg_err_crash under
// the function's name and answered as stated per function; the arrays are left untouched then.
#pragma once
#include <stdint.h>

#include <qb/export.h>

QB_BEGIN_C

typedef int (*qb_compare_fn)(const void* a, const void* b);
typedef int (*qb_compare_data_fn)(const void* a, const void* b, void* data);

// Statuses of the sorts and of swap_objects.
enum {
    QB_SORT_OK = 0,
    QB_SORT_BAD_ARGUMENT = -1,
};

// ---- Sorting

// Sorts `count` pointers in place by cmp(pointer, pointer). QB_SORT_OK or QB_SORT_BAD_ARGUMENT.
QB_API int sort_pointers(void** array, int32_t count, qb_compare_fn cmp);

// As sort_pointers, with `data` passed through to every call of cmp(pointer, pointer, data).
QB_API int sort_with_data(void** array, int32_t count, qb_compare_data_fn cmp, void* data);

// Sorts `count` elements of `element_size` bytes in place by cmp(&element, &element).
QB_API int sort_objects(void* array, int32_t count, int32_t element_size, qb_compare_fn cmp);

// As sort_objects, with `data` passed through to every call of cmp(&element, &element, data).
QB_API int sort_objects_with_data(void* array, int32_t count, int32_t element_size,
                                  qb_compare_data_fn cmp, void* data);

// Sorts doubles ascending; NaNs, if any, go last.
QB_API int sort_double(double* values, int32_t count);

// Three-way comparison of two values: -1 when y > x, 1 when y < x, 0 otherwise (also for NaN).
QB_API int compare_doubles(double x, double y);

// Address order of two pointers (-1, 0, 1): the comparator that makes pointer arrays unique.
QB_API int compare_ptrs(const void* a, const void* b);

// Exchanges two blocks of `size` bytes. The same block twice does nothing; partly overlapping
// blocks are refused. QB_SORT_OK or QB_SORT_BAD_ARGUMENT.
QB_API int swap_objects(void* a, void* b, int32_t size);

// ---- Searching sorted arrays
// Each search answers the first of several equal elements; its insertion position keeps the
// order: every element before it compares below the key.

// Index of an element of a sorted pointer array equal to `key` under cmp(key, pointer), or -1.
QB_API int32_t binary_search(const void* key, void* const* array, int32_t count, qb_compare_fn cmp);

// Non-zero when a pointer equal to `key` is found; `*position` (may be null) is its index, else
// the insertion position. Bad arguments answer 0 with position 0.
QB_API int binary_search_low(const void* key, void* const* array, int32_t count, qb_compare_fn cmp,
                             int32_t* position);

// Address of the element of a sorted object array equal to `key` under cmp(key, &element), or
// null; `*position` (may be null) is its index, else the insertion position.
QB_API void* binary_srch_array(const void* key, const void* array, int32_t count,
                               int32_t element_size, qb_compare_fn cmp, int32_t* position);

// Non-zero when an element equal to `key` under cmp(key, &element) is found; `*position` (may be
// null) is its index, else the insertion position.
QB_API int binary_srch_array_low(const void* key, const void* array, int32_t count,
                                 int32_t element_size, qb_compare_fn cmp, int32_t* position);

// Searches ascending `values` for `value`. Non-zero when a value lies within `tolerance` of it
// (|values[i] - value| <= tolerance); `*position` (may be null) is then the index of the nearest
// such value, an exact hit always being reported at its own index. Otherwise 0 and `*position`
// is the insertion position: values[position - 1] < value < values[position]. A negative
// tolerance is reported and taken as 0.
QB_API int binary_srch_doubles(int32_t count, const double* values, double value, double tolerance,
                               int32_t* position);

// ---- Plain array tests

// Non-zero when |a[i] - b[i]| <= tolerance for every i below count (NaNs are never equal).
QB_API int same_array(const double* a, const double* b, int32_t count, double tolerance);

// 1-based position of `pointer` among the first `count` entries of `array`, 0 when absent.
QB_API int32_t is_ptr_in_array(const void* pointer, void* const* array, int32_t count);

// ---- Growable arrays (xar): the holder is the address of the variable that holds the array,
// as for xar_*; an absent array (the holder holds null) is empty. A null holder, or an array of
// the wrong element size, is reported and answered as stated.

// 1-based position of `pointer` in an array of pointers, 0 when absent.
QB_API int32_t is_in_array(const void* holder, const void* pointer);

// Index of `pointer` in an array of pointers, -1 when absent.
QB_API int32_t find_ptr_in_array(const void* holder, const void* pointer);

// Sorts an array of pointers with cmp (compare_ptrs, address order, when null) and removes
// repeated pointers, keeping one of each; the count shrinks to match. Only the same pointer
// counts as repeated: distinct pointers that cmp ranks equal all stay, in input order. Answers
// the new count, -1 on bad arguments.
QB_API int32_t uniquify_pointer_array(void* holder, qb_compare_fn cmp);

// Sorts an array of int32_t ascending and removes repeated values; answers the new count, -1 on
// bad arguments.
QB_API int32_t uniquify_int_array(void* holder);

// Removes the null entries of an array of pointers, keeping the order of the others; answers the
// new count, -1 on bad arguments.
QB_API int32_t compress_pointer_array(void* holder);

// Non-zero when two arrays of doubles have equal counts and equal values within `tolerance`
// (same_array); absent arrays count as empty.
QB_API int same_double_xarray(const void* a_holder, const void* b_holder, double tolerance);

// ---- Id sets: growable arrays of int32_t ids kept ascending, each id once.

// Answers of id_insert and id_remove.
enum {
    QB_ID_DONE = 0,    // inserted, or removed
    QB_ID_NOT_NEW = 1, // id_insert: already present; id_remove: not present (nothing changed)
    QB_ID_FAILED = -1, // null holder, wrong element size, or the set is full (reported)
};

// Growth step of a set that id_insert creates for an absent array.
enum { QB_ID_SET_GROWTH = 8 };

// Inserts `id` at its sorted place. An absent set is created first. QB_ID_DONE, QB_ID_NOT_NEW
// (already present; nothing changed) or QB_ID_FAILED.
QB_API int id_insert(void* holder, int32_t id);

// Index of `id` in the set, -1 when absent.
QB_API int32_t id_search(const void* holder, int32_t id);

// Removes `id`. QB_ID_DONE, QB_ID_NOT_NEW (not present) or QB_ID_FAILED.
QB_API int id_remove(void* holder, int32_t id);

// Non-zero when `id` is in the set.
QB_API int int_in_list(const void* holder, int32_t id);

QB_END_C
