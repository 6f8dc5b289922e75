// Key compare and pointer-array look-ups (kkArrayHelpers.h).
#include <zk/kkArrayHelpers.h>

#include <climits>
#include <cstring>

namespace {

const void* karr_pointer_at(const btkXArrayImpl& array, unsigned index) {
    const void* value = nullptr;
    std::memcpy(&value, array._At(index), sizeof value);
    return value;
}

bool karr_of_pointers(const btkXArrayImpl& array) {
    return array._ElementSize() == sizeof(void*);
}

} // namespace

int kkCompareKeys(const void* a, const void* b) {
    int32_t ka = 0;
    int32_t kb = 0;
    std::memcpy(&ka, a, sizeof ka);
    std::memcpy(&kb, b, sizeof kb);
    const int64_t difference = static_cast<int64_t>(ka) - static_cast<int64_t>(kb);
    if (difference > INT_MAX)
        return INT_MAX;
    if (difference < INT_MIN)
        return INT_MIN;
    return static_cast<int>(difference);
}

int32_t kkIndexOfObject(const btkXArrayImpl& array, const void* object) {
    if (!karr_of_pointers(array))
        return -1;
    for (unsigned i = 0; i < array._Count(); ++i)
        if (karr_pointer_at(array, i) == object)
            return static_cast<int32_t>(i);
    return -1;
}

void kkCompactPointerArray(btkXArrayImpl& array) {
    if (!karr_of_pointers(array))
        return;
    unsigned i = 0;
    while (i < array._Count()) {
        if (karr_pointer_at(array, i) == nullptr)
            array._Remove(i, 1);
        else
            ++i;
    }
}

bool kkPointerArrayContains(const btkXArrayImpl& array, const void* pointer) {
    return kkIndexOfObject(array, pointer) >= 0;
}
