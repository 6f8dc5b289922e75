// Plug-in modules of our own for the plug-in scan tests, one source built several ways:
// QSCAN_VERSION is the protocol version answered (QSCAN_NO_PROTOCOL leaves the function out),
// QSCAN_TYPE the one file type declared, QSCAN_REFUSE makes "qGetStream" refuse every file.
// "qTestLoads" counts the module's constructions, so that a test can tell whether the scan
// loaded it at all.
#include <qb/export.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

int32_t qscan_test_loads = 0;

struct qscan_test_loader {
    qscan_test_loader() {
        ++qscan_test_loads;
        setenv("QSCAN_LOADED_" QSCAN_TYPE, "1", 1);
    }
} qscan_test_loaded;

struct qscan_test_stream {
    int32_t pos;
};

const char* const qscan_test_types[] = {QSCAN_TYPE, nullptr};

} // namespace

QB_BEGIN_C

#ifndef QSCAN_NO_PROTOCOL
QB_API int qGetProtocolVersion(int32_t* version) {
    *version = QSCAN_VERSION;
    return 0;
}
#endif

QB_API int qGetIdentity(const char** identity) {
    *identity = "scan test " QSCAN_TYPE;
    return 0;
}

QB_API int qGetSupportedFiletypes(const char* const** types) {
    *types = qscan_test_types;
    return 0;
}

QB_API int qGetStream(int32_t /*kind*/, const char* file, const char* /*second*/, void** out) {
#ifdef QSCAN_REFUSE
    (void)file;
    (void)out;
    return 1;
#else
    if (file == nullptr)
        return 1;
    *out = new qscan_test_stream{0};
    return 0;
#endif
}

QB_API int qStreamRead(void* stream, unsigned char* buffer, int32_t count, int32_t* read) {
    static const char text[] = QSCAN_TYPE " bytes";
    auto* s = static_cast<qscan_test_stream*>(stream);
    const int32_t left = static_cast<int32_t>(sizeof text - 1) - s->pos;
    const int32_t n = count < left ? count : left;
    std::memcpy(buffer, text + s->pos, static_cast<size_t>(n));
    s->pos += n;
    *read = n;
    return 0;
}

QB_API int qStreamDelete(void* stream) {
    delete static_cast<qscan_test_stream*>(stream);
    return 0;
}

QB_API int32_t qTestLoads(void) {
    return qscan_test_loads;
}

QB_END_C
