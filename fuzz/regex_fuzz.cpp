// The regular expression compiler and matcher. The first byte of the input holds the flags (bit
// 0 ignore case, bits 1 to 4 the search flags); then the pattern up to the first line feed, and
// the text after it. A match found must lie inside the text, its groups inside the match.
#include "jpg/jpg_output.h"
#include "jrx/jrx.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check_results(const jrxPattern& p, int length) {
    int start = p.results[0], end = p.results[1];
    if (start < 0 || start > end || end > length)
        abort();
    for (int g = 1; g <= p.groupCount; ++g) {
        int s = p.results[2 * g], e = p.results[2 * g + 1];
        if (s == -1 && e == -1)
            continue;
        if (s < 0 || s > e || e > end - start)
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        jpgSetConsole(0); // warnings are expected; keep the run quiet
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    int flags = data[0];
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t cut = rest.find('\n');
    std::string pattern = rest.substr(0, cut);
    std::string text = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    // The pattern is a C string: it ends at its first NUL.
    pattern = pattern.c_str();
    int length = static_cast<int>(text.size());

    jrxPattern p = {};
    if (jrxCompile(&p, pattern.c_str(), flags & 1) == JRX_OK) {
        int search = (flags >> 1) & 15;
        if (jrxSearch(&p, text.data(), length, 0, length, search))
            check_results(p, length);
        // The same text again reuses the compiled form; a search inside the text too.
        if (jrxCompile(&p, pattern.c_str(), flags & 1) != JRX_OK)
            abort();
        if (length > 2 && jrxSearch(&p, text.data(), length, 1, length - 1, search ^ 1))
            check_results(p, length);
    }
    // Another pattern into the same object reuses its nodes.
    if (jrxCompile(&p, "\\(a\\|b*\\)\\1", 0) == JRX_OK &&
        jrxSearch(&p, text.data(), length, 0, length, 0))
        check_results(p, length);
    jrxPatternFree(&p);
    return 0;
}
