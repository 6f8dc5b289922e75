// The model-file engine's reader: the input is a model file, read through a memory stream of the
// file layer with the engine's test schema (a field of every kind): its lines, every record, the
// sections by tag. Each input is read twice: as it is, which exercises the checks of the layout,
// and with its checksums made right, so that mutated records reach the record reader.
#include <qb/mem.h>
#include <qb/tfa.h>
#include <qb/ugc_io.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/base/ugc_schema_fixture.h"

namespace {

uint32_t crc32_of(const uint8_t* data, size_t n) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ data[i]) & 0xffu] ^ (crc >> 8);
    return ~crc;
}

void put_hex(uint8_t* at, uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    std::memcpy(at, buf, 8);
}

// Rewrites the checksum of every item whose line parses, and that of the end line.
void fix_sums(std::vector<uint8_t>& b) {
    size_t pos = 0;
    while (pos < b.size()) {
        const auto* nl = static_cast<uint8_t*>(std::memchr(b.data() + pos, '\n', b.size() - pos));
        if (nl == nullptr)
            return;
        const size_t end = static_cast<size_t>(nl - b.data());
        const std::string line(reinterpret_cast<const char*>(b.data() + pos), end - pos);
        size_t next = end + 1;
        if (line.rfind("#END ", 0) == 0 && line.size() >= 14) {
            put_hex(b.data() + end - 8, crc32_of(b.data(), pos));
            return;
        }
        const size_t arrow = line.find(" -> ");
        if (arrow != std::string::npos && line.size() >= 9 && line[line.size() - 9] == ' ') {
            const std::string length = line.substr(arrow + 4, line.size() - 9 - arrow - 4);
            char* stop = nullptr;
            const unsigned long long n = std::strtoull(length.c_str(), &stop, 10);
            if (!length.empty() && *stop == 0 && n <= b.size() - next) {
                put_hex(b.data() + end - 8, crc32_of(b.data() + next, n));
                next += n;
            }
        }
        pos = next;
    }
}

void read_all(const uint8_t* data, size_t size, ugc_fixture::Schema& schema) {
    tal_file* stream = ugc_tfa_open_memory(data, size);
    if (stream == nullptr)
        return;
    ugc_file* in = ugc_tfa_open_input(stream, UGC_KIND_ANY);
    if (in == nullptr) {
        tfa_dispose(stream);
        return;
    }
    char line[UGC_LINE_MAX];
    while (ugc_gets(in, line, sizeof line) == UGC_OK) {
    }
    go_to_ugc_banner(in);
    go_past_ugc_banner(in);
    ugc_fixture::Rec* record = nullptr;
    while (ugc_readstruct(in, &schema.rec, &record) == UGC_OK)
        ugc_free_struct(&schema.rec, &record);
    auto* sections = static_cast<ugc_fixture::Rec*>(getmem(sizeof(ugc_fixture::Rec)));
    ugc_read_tagstruct(in, &schema.view1, u"One", sections);
    ugc_read_tagstruct(in, &schema.view2, u"Two", sections);
    ugc_free_struct(&schema.rec, &sections);
    ugc_close_input(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ugc_fixture::Schema schema;
    static const bool ready = (ugc_fixture::make_schema(schema), true);
    (void)ready;
    read_all(data, size, schema);
    std::vector<uint8_t> fixed(data, data + size);
    fix_sums(fixed);
    read_all(fixed.data(), fixed.size(), schema);
    ugc_fixture::log().clear();
    return 0;
}
