// The contour tracer's cache and the record tests of the intersection family.
#include <intersect/cntr_trace_cache.h>

#include <cstring>

namespace {

cntr_trace_cache_rec g_cache{};

} // namespace

cntr_trace_cache_rec* get_cntr_trace_cache(void) {
    return &g_cache;
}

void reset_cntr_trace_cache(void) {
    g_cache = cntr_trace_cache_rec{};
}

int is_csys_record(const void* record) {
    if (record == nullptr)
        return 0;
    int32_t type = 0;
    std::memcpy(&type, static_cast<const char*>(record) + sizeof(int32_t), sizeof type);
    return type == CSYS_RECORD_TYPE ? 1 : 0;
}
