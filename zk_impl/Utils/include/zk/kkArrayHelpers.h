// Small helpers over the arrays the implementation classes keep: the key compare of keyed
// arrays whose entries begin with an int key, and look-ups in arrays of object pointers
// (entries one pointer wide, as a handle is).
#pragma once
#include <stdint.h>

#include <qb/btkxarray.h>

// The key of `a` minus the key of `b`, each the int32 in the entry's first word; the difference
// is clamped to the int range, so that its sign is always right.
int kkCompareKeys(const void* a, const void* b);

// The index of the first entry of `array` (entries of pointer width) holding `object`, or -1;
// -1 too for an array of entries of another width.
int32_t kkIndexOfObject(const btkXArrayImpl& array, const void* object);

// Removes every null entry of `array` (entries of pointer width), one at a time, keeping the
// order of the others.
void kkCompactPointerArray(btkXArrayImpl& array);

// True when an entry of `array` (entries of pointer width) is `pointer`.
bool kkPointerArrayContains(const btkXArrayImpl& array, const void* pointer);
