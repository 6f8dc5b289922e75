// Growable arrays. An array is a pointer to its first element: elements of one fixed size lie
// contiguously, and the array's own record (element size, count, room, growth step) is kept just
// before them. Because the array moves as it grows, every function but xar_alloc takes the
// address of the variable that holds it (the holder, a `T**` passed as `void*`); a holder that
// holds null is an absent array, which counts 0 elements.
//
// New elements are always zero-filled. A null holder, an absent array where one is needed, or an
// index or count out of range is reported through dbg_err_crash and answered with a failure
// (null or a non-zero status); the array is left as it was.
#pragma once
#include <stdint.h>

#include <qb/export.h>

QB_BEGIN_C

// Statuses of the functions that answer an int.
enum {
    XAR_OK = 0,        // done
    XAR_NO_ARRAY = 1,  // null holder, or an absent array where one is needed
    XAR_BAD_RANGE = 2, // index or count out of range
    XAR_TOO_BIG = 3,   // the count would pass xar_max_count_get for the element size
    XAR_BAD_SIZE = 4,  // element sizes of two arrays differ, or a bad element size
};

// A new array of `count` zero-filled elements of `element_size` bytes; the room grows by at least
// `growth` elements at a time (a growth step below 1 counts as 1). Null on a bad argument.
QB_API void* xar_alloc(int32_t count, int32_t element_size, int32_t growth);

// The number of elements; 0 for a null holder or an absent array.
QB_API int32_t xar_count(const void* holder);

// Frees the array (absent is fine) and clears the holder.
QB_API void xar_free(void* holder);

// Appends copies of `count` elements from `source` (which may lie inside the same array); a null
// source appends zero-filled elements. Answers the first new element (the end of the array when
// `count` is 0), null on failure.
QB_API void* xar_append(void* holder, int32_t count, const void* source);

// Appends `count` zero-filled elements; answers the first of them (as xar_append).
QB_API void* xar_extend(void* holder, int32_t count);

// Inserts copies of `count` elements from `source` (null: zero-filled) before element `index`
// (0 <= index <= count; index == count appends). Answers the first inserted element, null on
// failure.
QB_API void* xar_insert(void* holder, int32_t index, int32_t count, const void* source);

// Removes `count` elements from `index` on and closes the gap.
QB_API int xar_remove(void* holder, int32_t index, int32_t count);

// Sets the count; new elements are zero-filled, 0 empties the array (which stays allocated).
QB_API int xar_resize(void* holder, int32_t count);

// Drops the last `count` elements (0 <= count <= the array's count).
QB_API int xar_shrink(void* holder, int32_t count);

// Reverses the order of the elements.
QB_API int xar_flip(void* holder);

// Appends every element of the source array to the destination array (the same array may be
// both). An absent destination becomes a copy of the source; an absent source adds nothing.
QB_API int xar_concat(void* destination_holder, const void* source_holder);

// The last element, or null for an empty or absent array.
QB_API void* xar_last(const void* holder);

// Replaces the destination's contents with copies of the source's elements; the destination
// takes the source's element size and keeps its own storage where it can. An absent source
// empties the destination (an absent destination stays absent).
QB_API int xar_cpy(const void* source_holder, void* destination_holder);

// Gives the destination a fresh array of its own that duplicates the source (element size,
// growth step and elements); whatever the destination held is freed first. An absent source
// leaves the destination absent.
QB_API int xar_copy(const void* source_holder, void* destination_holder);

// Makes the array `count` elements long: allocates it when absent, resizes it otherwise. The
// element size must match an existing array. Answers the array, null on failure.
QB_API void* xar_alloc_or_resize(void* holder, int32_t count, int32_t element_size, int32_t growth);

// The largest element count an array of `element_size`-byte elements may hold (an array's storage
// stays below 2^31 bytes, so byte offsets fit a 32-bit int); 0 for a bad element size.
QB_API int32_t xar_max_count_get(int32_t element_size);

// The array's element size, count, largest count and growth step (any output may be null). An
// absent array answers XAR_NO_ARRAY and zeros.
QB_API int xar_params(const void* holder, int32_t* element_size, int32_t* count, int32_t* max_count,
                      int32_t* growth);

// Frees an array whose elements are arrays: every element array, then the array itself; clears
// the holder.
QB_API void free_xar_xar(void* holder);

// Releases every element of an array of pointers with `release` (called with the element's
// pointer value; null elements are skipped), then frees the array and clears the holder.
QB_API int release_pointer_xar(void* holder, void (*release)(void* element));

QB_END_C
