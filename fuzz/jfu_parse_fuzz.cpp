// The token and tag parsers of the file utility library. The first byte selects the parser and
// its flags (bit 0: tag parser; bits 1 to 3: case-blind keywords, escapes, joined strings); the
// rest is the file. Every token's text must be terminated at its recorded length, and the
// parsers must reach the end of the input or an error.
#include "jfu/jfu.h"
#include "jpg/jpg_output.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check_text(const jfuFile* f) {
    if (!f->text)
        return;
    if (f->text_length < 0 || f->text_length > f->text_capacity || f->text[f->text_length] != 0)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        jpgSetConsole(0); // errors are expected; keep the run quiet
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    int mode = data[0];
    // fmemopen refuses an empty buffer: give the parsers one blank at least.
    size_t n = size - 1;
    char* copy = (char*)malloc(n + 1);
    memcpy(copy, data + 1, n);
    copy[n] = ' ';
    FILE* stream = fmemopen(copy, n + 1, "rb");
    if (!stream) {
        free(copy);
        return 0;
    }
    jfuKeyword words[] = {
        {1, 0, "solid"}, {2, 0, "facet"}, {3, 0, "endloop"}, {4, 0, "v"}, {0, 0, ""}};
    jfuFile* f = jfuFileOpen(nullptr, stream, 0);
    if (!f)
        abort();
    if (mode & 1) {
        if (jfuTagInit(f, 0, words) != 0)
            abort();
        for (long i = 0; i < (long)size + 16; ++i) {
            int e = jfuTagNext(f);
            check_text(f);
            jfuTagName(f);
            if (e < 0)
                break;
            if (e < 1 || e > 4)
                abort();
        }
    } else {
        int flags = 0;
        if (mode & 2)
            flags |= JFU_NOCASE;
        if (mode & 4)
            flags |= JFU_ESCAPES;
        if (mode & 8)
            flags |= JFU_JOIN_STRINGS;
        if (jfuFileParseInit(f, flags, nullptr, nullptr, nullptr, words) != 0)
            abort();
        jfuFileParseAddComment(f, "#", nullptr);
        jfuFileParseAddComment(f, "/*", "*/");
        for (long i = 0; i < (long)size + 16; ++i) {
            int k = jfuFileParseNext(f);
            check_text(f);
            jfuFileParseTokenText(f);
            if (k == JFU_TOKEN_EOF || k == JFU_TOKEN_ERROR)
                break;
            if ((mode & 16) && i == 0) {
                // Raw line reading mixed in.
                jfuFileReadLine(f);
                check_text(f);
            }
        }
    }
    jfuFileClose(f);
    fclose(stream);
    free(copy);
    return 0;
}
