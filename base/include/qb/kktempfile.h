// The folder temporary files go to.
#pragma once
#include <stddef.h>

#include <qb/export.h>

class QB_API kkTempFile {
public:
    // The temporary folder, ending in "/", into `out`: TMPDIR when it is set and not empty,
    // else "/tmp". False (and "" in `out` when it has room) when it does not fit.
    static bool GetTempPathA(char* out, size_t capacity);
};
