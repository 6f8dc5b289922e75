// Chunked arrays: fixed-size elements kept in blocks of a fixed number of elements. Blocks never
// move, so the address of an element stays valid while the array grows (records that others point
// at live here). Elements are reached by their global index; new elements are zero-filled.
//
// The handle is a stable pointer made by har_alloc and passed by value; only har_free takes the
// address of the variable that holds it. A null handle, or an index or count out of range, is
// reported through dbg_err_crash and answered with a failure, except that har_access and har_last
// answer null quietly, since callers use them to probe.
#pragma once
#include <stdint.h>

#include <qb/export.h>

QB_BEGIN_C

// Statuses of the functions that answer an int.
enum {
    HAR_OK = 0,        // done
    HAR_NO_ARRAY = 1,  // null handle
    HAR_BAD_RANGE = 2, // index or count out of range, or the total would pass INT32_MAX
    HAR_BAD_SIZE = 3,  // element sizes of two arrays differ
};

// A new, empty array of `element_size`-byte elements in blocks of `block_size` elements; null on
// a bad argument.
QB_API void* har_alloc(int32_t element_size, int32_t block_size);

// The number of elements; 0 for a null handle.
QB_API int32_t har_total(const void* har);

// The address of element `index`; null when the index is out of range or the handle is null.
QB_API void* har_access(const void* har, int32_t index);

// Appends copies of `count` elements from the contiguous `source` (null: zero-filled; it may lie
// in this array); answers the first new element, null on failure or when `count` is 0.
QB_API void* har_append(void* har, int32_t count, const void* source);

// Appends one zero-filled element and answers it.
QB_API void* har_inflate(void* har);

// Inserts copies of `count` elements from `source` (null: zero-filled) before element `index`
// (0 <= index <= total). Later elements shift up by `count` places (their contents move; the
// storage does not). Answers the element now at `index`, null on failure.
QB_API void* har_insert(void* har, int32_t index, int32_t count, const void* source);

// Sets the total; new elements are zero-filled, blocks past the new end are released.
QB_API int har_resize(void* har, int32_t total);

// The last element, or null for an empty array or a null handle.
QB_API void* har_last(const void* har);

// Appends copies of every element of `source` to `destination` (the same array may be both).
QB_API int har_append_har(void* destination, const void* source);

// The element size in bytes, the number of elements per block and the total (any output may be
// null). A null handle answers HAR_NO_ARRAY and zeros.
QB_API int har_params(const void* har, int32_t* element_size, int32_t* block_size, int32_t* total);

// Frees the array held in `*holder` (null allowed) and clears the holder.
QB_API void har_free(void* holder);

QB_END_C
