// A plug-in module of our own for the plug-in stream tests: it serves one fixed text as the
// bytes of any file, gives a fixed modification time and version key, and counts the streams it
// deletes.
#include <qb/export.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr char kQPlugTestText[] = "plug-in bytes";

struct qplug_test_stream {
    int32_t pos;
};

int32_t qplug_test_deleted = 0;

} // namespace

QB_BEGIN_C

QB_API int qGetStream(int32_t /*kind*/, const char* file, const char* /*second*/, void** out) {
    if (file == nullptr || std::strcmp(file, "missing") == 0)
        return 1;
    *out = new qplug_test_stream{0};
    return 0;
}

QB_API int qGetLastModifiedTime(int32_t kind, const char* /*file*/, const char* /*second*/,
                                int32_t* time) {
    *time = 1000 + kind;
    return 0;
}

QB_API int qGetVersionKey(int32_t /*kind*/, const char* /*file*/, const char* second,
                          int32_t key[4]) {
    if (second != nullptr && std::strcmp(second, "no key") == 0)
        return 1;
    key[0] = 0;
    key[1] = 5;
    key[2] = 0;
    key[3] = 7;
    return 0;
}

QB_API int qStreamRead(void* stream, unsigned char* buffer, int32_t count, int32_t* read) {
    auto* s = static_cast<qplug_test_stream*>(stream);
    const int32_t left = static_cast<int32_t>(sizeof kQPlugTestText - 1) - s->pos;
    const int32_t n = count < left ? count : left;
    std::memcpy(buffer, kQPlugTestText + s->pos, static_cast<size_t>(n));
    s->pos += n;
    *read = n;
    return 0;
}

QB_API int qStreamGetPos(void* stream, int32_t* position) {
    *position = static_cast<qplug_test_stream*>(stream)->pos;
    return 0;
}

QB_API int qStreamSetPos(void* stream, int32_t position) {
    static_cast<qplug_test_stream*>(stream)->pos = position;
    return 0;
}

QB_API int qStreamDelete(void* stream) {
    delete static_cast<qplug_test_stream*>(stream);
    ++qplug_test_deleted;
    return 0;
}

QB_API int32_t qTestDeletedStreams(void) {
    return qplug_test_deleted;
}

QB_END_C
