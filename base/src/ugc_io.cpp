// The model-file engine's files: opening and closing outputs and inputs, the banner and header,
// the item lines of records and sections, the table of contents and the end line, and the
// engine-wide settings (version string, product id, language, instance types, long-term version
// increments). The record walker is in ugc_walk.cpp; docs/model-file-format.md has the layout.
#include <qb/report.h>
#include <qb/text.h>
#include <qb/tfa.h>
#include <qb/ugc_io.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>

#include "tfa_internal.h"
#include "ugc_internal.h"

namespace ugc_io_detail {

// A fuzzing build reads past checksums that do not match, so that mutated inputs reach the
// record parser instead of stopping at the first check; every other build refuses them.
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
constexpr bool k_ugc_check_crc = false;
#else
constexpr bool k_ugc_check_crc = true;
#endif

using namespace ugc_eng;

constexpr const char* BANNER_MARK = "#UGC ";
constexpr const char* HEADER_MARK = "#HEADER ";
constexpr const char* END_MARK = "#END ";
constexpr const char* TOC_MARK = "#TOC ";
constexpr const char* TOC_ROW_MARK = "#@ ";
constexpr const char* DEFAULT_VERSION_STRING = "QUARNEL";

struct Settings {
    std::string version_string = DEFAULT_VERSION_STRING;
    int32_t product_id = UGC_NO_VALUE;
    int32_t revision = 0;
    int32_t build = 0;
    int32_t language = -1;
    std::map<int32_t, std::vector<std::array<int32_t, 3>>> long_term;
    std::vector<ugc_file*> open; // open files of the engine, oldest first
};

Settings& settings() {
    static Settings s;
    return s;
}

thread_local int g_last_status = UGC_OK;

bool known_kind(int32_t kind) {
    return kind == UGC_KIND_MODEL || kind == UGC_KIND_PART || kind == UGC_KIND_ASSEMBLY ||
           kind == UGC_KIND_NEUTRAL || kind == UGC_KIND_ANY;
}

const char* type_text_of(int32_t kind) {
    switch (kind) {
    case UGC_KIND_PART:
        return "PART";
    case UGC_KIND_ASSEMBLY:
        return "ASSEMBLY";
    case UGC_KIND_NEUTRAL:
        return "NEUTRAL";
    default:
        return "MODEL";
    }
}

// One line of text for a file: line ends become blanks, and the text is cut at `limit` bytes.
std::string one_line(const char* text, size_t limit) {
    std::string s = text != nullptr ? text : "";
    if (s.size() > limit)
        s.resize(limit);
    for (char& c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

std::string hex8(uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

uint32_t crc_of(const uint8_t* data, size_t n) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (n > 0) {
        const uInt part = n > 0x40000000u ? 0x40000000u : static_cast<uInt>(n);
        crc = crc32(crc, data, part);
        data += part;
        n -= part;
    }
    return static_cast<uint32_t>(crc);
}

// A name that can stand in an item line: printable, no blank, not starting a marked line.
bool good_token(const std::string& s, bool first_of_line) {
    if (s.empty() || s.size() > 255)
        return false;
    if (first_of_line && (s[0] == '#' || s[0] == '@'))
        return false;
    for (unsigned char c : s)
        if (c <= ' ' || c == 0x7f)
            return false;
    return true;
}

// A UTF-16 section tag as ASCII, or false.
bool tag_text(const char16_t* tag, std::string& out) {
    out.clear();
    if (tag == nullptr)
        return false;
    for (size_t i = 0; tag[i] != 0; ++i) {
        if (i >= UGC_SECTION_TAG_MAX || tag[i] <= u' ' || tag[i] >= 0x7f)
            return false;
        out.push_back(static_cast<char>(tag[i]));
    }
    return !out.empty();
}

int fail_open(int status, const char* routine, const char* what, const std::string& name) {
    g_last_status = status;
    dbg_err_syserr(routine, "%s: %s", name.c_str(), what);
    return status;
}

void forget_open(ugc_file* file) {
    auto& open = settings().open;
    open.erase(std::remove(open.begin(), open.end(), file), open.end());
}

// ---- Strict parsing of the text lines ----

std::vector<std::string> split_blanks(const std::string& line) {
    std::vector<std::string> tokens;
    size_t start = 0;
    for (;;) {
        const size_t blank = line.find(' ', start);
        tokens.push_back(line.substr(start, blank - start));
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    return tokens;
}

// A decimal number, optionally negative, without leading zeros or signs other than "-".
bool parse_int(const std::string& s, int64_t& v) {
    if (s.empty() || s.size() > 19)
        return false;
    const size_t digits = s[0] == '-' ? 1 : 0;
    if (digits == s.size() || (s.size() - digits > 1 && s[digits] == '0') || s == "-0")
        return false;
    for (size_t i = digits; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return std::from_chars(s.data(), s.data() + s.size(), v).ec == std::errc();
}

bool parse_i32(const std::string& s, int32_t& v) {
    int64_t w;
    if (!parse_int(s, w) || w < INT32_MIN || w > INT32_MAX)
        return false;
    v = static_cast<int32_t>(w);
    return true;
}

bool parse_size(const std::string& s, size_t& v) {
    int64_t w;
    if (!parse_int(s, w) || w < 0)
        return false;
    v = static_cast<size_t>(w);
    return true;
}

bool parse_crc(const std::string& s, uint32_t& v) {
    if (s.size() != 8)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    v = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16));
    return true;
}

// "key=value" with the expected key.
bool keyed(const std::string& token, const char* key, std::string& value) {
    const size_t n = std::strlen(key);
    if (token.size() <= n || token.compare(0, n, key) != 0 || token[n] != '=')
        return false;
    value = token.substr(n + 1);
    return true;
}

// The banner line without its "\n": "#UGC <format> <version string>".
int parse_banner_line(const std::string& line, ugc_header& h) {
    if (line.compare(0, 5, BANNER_MARK) != 0)
        return UGC_E_BANNER;
    const size_t blank = line.find(' ', 5);
    if (blank == std::string::npos)
        return UGC_E_BANNER;
    if (!parse_i32(line.substr(5, blank - 5), h.format_version) || h.format_version < 1)
        return UGC_E_BANNER;
    if (h.format_version > UGC_FORMAT_VERSION)
        return UGC_E_FUTURE;
    const std::string banner = line.substr(blank + 1);
    if (banner.size() >= UGC_BANNER_MAX)
        return UGC_E_BANNER;
    std::memcpy(h.banner, banner.c_str(), banner.size() + 1);
    return UGC_OK;
}

int parse_header_line(const std::string& line, ugc_header& h) {
    if (line.compare(0, 8, HEADER_MARK) != 0)
        return UGC_E_HEADER;
    const std::vector<std::string> t = split_blanks(line.substr(8));
    static const char* const keys[] = {"version", "retr",     "product", "type",   "lang",
                                       "build",   "revision", "alt",     "option", "ltv"};
    constexpr size_t key_count = sizeof keys / sizeof keys[0];
    if (t.size() < key_count)
        return UGC_E_HEADER;
    std::string v[key_count];
    for (size_t i = 0; i < key_count; ++i)
        if (!keyed(t[i], keys[i], v[i]))
            return UGC_E_HEADER;
    if (!parse_i32(v[0], h.version) || !parse_i32(v[1], h.retr_version) ||
        !parse_i32(v[2], h.product_id) || !parse_i32(v[4], h.language) ||
        !parse_i32(v[5], h.build) || !parse_i32(v[6], h.revision) ||
        !parse_i32(v[7], h.alt_version) || !parse_i32(v[8], h.save_option))
        return UGC_E_HEADER;
    if (h.version < 1 || h.retr_version < 0)
        return UGC_E_HEADER;
    if (h.version > UGC_CURRENT_FILE_VERSION)
        return UGC_E_FUTURE;
    if (v[3].size() >= UGC_TYPE_TEXT_MAX || find_dtype(v[3].c_str()) < 0)
        return UGC_E_HEADER;
    std::memcpy(h.type_text, v[3].c_str(), v[3].size() + 1);
    h.inst_type = find_dtype(h.type_text);
    h.long_term_count = 0;
    std::memset(h.long_term_vers, 0, sizeof h.long_term_vers);
    if (v[9] != "-") {
        size_t start = 0;
        for (;;) {
            const size_t semi = v[9].find(';', start);
            const std::string triple = v[9].substr(start, semi - start);
            const size_t c1 = triple.find(',');
            const size_t c2 = c1 == std::string::npos ? c1 : triple.find(',', c1 + 1);
            int32_t w[3];
            if (c2 == std::string::npos || !parse_i32(triple.substr(0, c1), w[0]) ||
                !parse_i32(triple.substr(c1 + 1, c2 - c1 - 1), w[1]) ||
                !parse_i32(triple.substr(c2 + 1), w[2]))
                return UGC_E_HEADER;
            if (h.long_term_count == 0)
                std::memcpy(h.long_term_vers, w, sizeof w);
            ++h.long_term_count;
            if (semi == std::string::npos)
                break;
            start = semi + 1;
        }
    }
    return UGC_OK;
}

// The line starting at `pos` without its "\n"; false when the bytes end first.
bool line_at(const std::vector<uint8_t>& bytes, size_t pos, std::string& line, size_t& next) {
    const auto* begin = bytes.data() + pos;
    const auto* nl = static_cast<const uint8_t*>(std::memchr(begin, '\n', bytes.size() - pos));
    if (nl == nullptr)
        return false;
    line.assign(reinterpret_cast<const char*>(begin), nl - begin);
    next = (nl - bytes.data()) + 1;
    return true;
}

// Checks a whole file and fills `in` with its header and items.
int parse_file(Input& in, std::string& why) {
    const auto& b = in.bytes;
    std::string line;
    size_t pos = 0, next = 0;
    // Banner: a file shorter than the mark is cut short only when it starts like one.
    const size_t mark = std::strlen(BANNER_MARK);
    if (b.empty()) {
        why = "an empty file";
        return UGC_E_TRUNCATED;
    }
    if (std::memcmp(b.data(), BANNER_MARK, std::min(mark, b.size())) != 0) {
        why = "not a model file (wrong banner)";
        return UGC_E_BANNER;
    }
    if (!line_at(b, 0, line, next)) {
        why = "the banner line is cut short";
        return UGC_E_TRUNCATED;
    }
    if (int rc = parse_banner_line(line, in.header); rc != UGC_OK) {
        why = rc == UGC_E_FUTURE ? "a layout newer than this engine reads" : "a bad banner line";
        return rc;
    }
    in.banner = in.header.banner;
    pos = next;
    if (!line_at(b, pos, line, next)) {
        why = "the header line is cut short";
        return UGC_E_TRUNCATED;
    }
    if (int rc = parse_header_line(line, in.header); rc != UGC_OK) {
        why = rc == UGC_E_FUTURE ? "a file version newer than this engine reads"
                                 : "a bad header line";
        return rc;
    }
    pos = next;
    struct TocRow {
        std::string tag;
        size_t offset, length;
    };
    std::vector<TocRow> toc;
    bool toc_seen = false;
    for (;;) {
        if (pos >= b.size()) {
            why = "the end line is missing";
            return UGC_E_TRUNCATED;
        }
        const size_t start = pos;
        if (!line_at(b, pos, line, next)) {
            why = "a line is cut short";
            return UGC_E_TRUNCATED;
        }
        pos = next;
        if (line.compare(0, 5, END_MARK) == 0) {
            const auto t = split_blanks(line.substr(5));
            size_t count;
            uint32_t crc;
            if (t.size() != 2 || !parse_size(t[0], count) || !parse_crc(t[1], crc)) {
                why = "a bad end line";
                return UGC_E_MALFORMED;
            }
            if (k_ugc_check_crc && crc != crc_of(b.data(), start)) {
                why = "the file's checksum does not match";
                return UGC_E_CHECKSUM;
            }
            if (count != in.items.size()) {
                why = "the end line counts other items";
                return UGC_E_MALFORMED;
            }
            if (pos != b.size()) {
                why = "bytes after the end line";
                return UGC_E_MALFORMED;
            }
            if (!toc_seen)
                in.items_end = start;
            break;
        }
        if (toc_seen) {
            if (line.compare(0, 3, TOC_ROW_MARK) != 0) {
                why = "a bad line in the table of contents";
                return UGC_E_MALFORMED;
            }
            const auto t = split_blanks(line.substr(3));
            TocRow row;
            if (t.size() != 3 || !parse_size(t[1], row.offset) || !parse_size(t[2], row.length)) {
                why = "a bad line in the table of contents";
                return UGC_E_MALFORMED;
            }
            row.tag = t[0];
            toc.push_back(row);
            continue;
        }
        if (line.compare(0, 5, TOC_MARK) == 0) {
            size_t rows;
            if (!parse_size(line.substr(5), rows) || rows > b.size()) {
                why = "a bad table of contents";
                return UGC_E_MALFORMED;
            }
            toc_seen = true;
            in.items_end = start;
            toc.reserve(rows);
            continue;
        }
        if (line == "#" || line.compare(0, 2, "# ") == 0)
            continue; // a comment line
        const auto t = split_blanks(line);
        Item item;
        item.line_start = start;
        const bool section = !line.empty() && line[0] == '@';
        const size_t arrow = section ? 2 : 1;
        if (t.size() != arrow + 3 || t[arrow] != "->" ||
            !parse_size(t[arrow + 1], item.body_length)) {
            why = "a line that is no item";
            return UGC_E_MALFORMED;
        }
        uint32_t crc;
        if (!parse_crc(t[arrow + 2], crc)) {
            why = "a bad checksum text";
            return UGC_E_MALFORMED;
        }
        item.section = section;
        if (section) {
            item.tag = t[0].substr(1);
            item.name = t[1];
            if (item.tag.empty() || item.tag.size() > UGC_SECTION_TAG_MAX ||
                !good_token(item.name, false)) {
                why = "a bad section line";
                return UGC_E_MALFORMED;
            }
            if (!in.sections.emplace(item.tag, in.items.size()).second) {
                why = "a section tag given twice";
                return UGC_E_MALFORMED;
            }
        } else {
            item.name = t[0];
            if (!good_token(item.name, true)) {
                why = "a bad record line";
                return UGC_E_MALFORMED;
            }
        }
        item.body_start = pos;
        if (item.body_length > b.size() - pos) {
            why = "a record or section longer than the rest of the file";
            return UGC_E_TRUNCATED;
        }
        if (k_ugc_check_crc && crc_of(b.data() + pos, item.body_length) != crc) {
            why = "the checksum of \"" + (section ? item.tag : item.name) + "\" does not match";
            return UGC_E_CHECKSUM;
        }
        pos += item.body_length;
        in.items.push_back(std::move(item));
    }
    if (toc_seen) {
        size_t sections = 0;
        for (const Item& item : in.items)
            sections += item.section ? 1 : 0;
        if (toc.size() != sections) {
            why = "the table of contents lists other sections";
            return UGC_E_MALFORMED;
        }
        for (const TocRow& row : toc) {
            const auto hit = in.sections.find(row.tag);
            if (hit == in.sections.end() || in.items[hit->second].line_start != row.offset ||
                in.items[hit->second].body_length != row.length) {
                why = "the table of contents does not match the sections";
                return UGC_E_MALFORMED;
            }
        }
    }
    return UGC_OK;
}

// Opens an input over the bytes of a whole file. Null (reported) when it does not check out.
ugc_file* open_bytes(std::vector<uint8_t>&& bytes, int32_t kind, const std::string& name,
                     const char* routine) {
    if (!known_kind(kind) && kind != UGC_KIND_KEEP) {
        dbg_err_crash(routine, "unknown file kind %d", kind);
        g_last_status = UGC_E_BAD_ARG;
        return nullptr;
    }
    auto* io = new ugc_io;
    io->in.bytes = std::move(bytes);
    std::string why;
    const int rc = parse_file(io->in, why);
    if (rc != UGC_OK) {
        fail_open(rc, routine, why.c_str(), name);
        delete io;
        return nullptr;
    }
    const ugc_header& h = io->in.header;
    ugc_file* file = ugc_file_create(UGC_FILE_INPUT, h.version, h.retr_version, h.product_id);
    if (file == nullptr) {
        g_last_status = UGC_E_HEADER;
        delete io;
        return nullptr;
    }
    io->output = false;
    io->kind = h.inst_type;
    // The reader starts after the header: the first line ugc_gets gives is the first item's.
    std::string line;
    size_t next = 0;
    line_at(io->in.bytes, 0, line, next);
    line_at(io->in.bytes, next, line, io->in.pos);
    file->io = io;
    settings().open.push_back(file);
    g_last_status = UGC_OK;
    return file;
}

// Reads the rest of an open stream.
bool read_all(tal_file* stream, std::vector<uint8_t>& bytes) {
    char buffer[65536];
    for (;;) {
        int64_t got = 0;
        const int rc = tfa_read_file(stream, sizeof buffer, &got, buffer);
        if (got > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        if (rc == TFA_EOF)
            return true;
        if (rc != TFA_OK)
            return false;
    }
}

bool check_output(const char* routine, const ugc_file* file) {
    if (file == nullptr || file->io == nullptr || !file->io->output) {
        dbg_err_crash(routine, file == nullptr ? "NULL file" : "not an open output");
        return false;
    }
    return true;
}

bool check_input(const char* routine, const ugc_file* file) {
    if (file == nullptr || file->io == nullptr || file->io->output) {
        dbg_err_crash(routine, file == nullptr ? "NULL file" : "not an open input");
        return false;
    }
    return true;
}

void append_text(std::vector<uint8_t>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
}

// Appends one item (its line and body) to the output.
void append_item(Output& out, const std::string& line_head, const std::vector<uint8_t>& body) {
    append_text(out.items, line_head + " -> " + std::to_string(body.size()) + " " +
                               hex8(crc_of(body.data(), body.size())) + "\n");
    out.items.insert(out.items.end(), body.begin(), body.end());
    ++out.item_count;
}

int fail_output(Output& out, int status) {
    if (out.status == UGC_OK)
        out.status = status;
    return status;
}

// Writes the whole file to `path`, flushed to the disk.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wbe");
    if (f == nullptr)
        return false;
    bool good = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    good = std::fflush(f) == 0 && good;
    good = ::fsync(fileno(f)) == 0 && good;
    good = std::fclose(f) == 0 && good;
    return good;
}

ugc_file* open_output(const char16_t* path, int32_t kind, int32_t version, int32_t flags,
                      const char* routine) {
    g_last_status = UGC_E_BAD_ARG;
    std::string narrow;
    if (path == nullptr || !qb_tfa::wide_to_utf8(path, narrow) || narrow.empty()) {
        dbg_err_crash(routine, "NULL or empty path");
        return nullptr;
    }
    narrow = qb_tfa::slash_path(narrow, false);
    if (version <= 0 || version > UGC_CURRENT_FILE_VERSION) {
        dbg_err_crash(routine, "%s: file version %d out of range", narrow.c_str(), version);
        return nullptr;
    }
    if (kind == UGC_KIND_KEEP) {
        kind = ugc_inst_type(-1);
        if (kind == UGC_KIND_MODEL || kind == UGC_KIND_ANY)
            kind = UGC_KIND_PART;
    }
    if (!known_kind(kind) || kind == UGC_KIND_ANY) {
        dbg_err_crash(routine, "%s: unknown file kind %d", narrow.c_str(), kind);
        return nullptr;
    }
    if ((flags & ~UGC_OUT_SINGLE_RECORD) != 0) {
        dbg_err_crash(routine, "%s: unknown flags 0x%x", narrow.c_str(),
                      static_cast<unsigned>(flags));
        return nullptr;
    }
    if (narrow.back() == '/') {
        dbg_err_crash(routine, "%s names a folder", narrow.c_str());
        return nullptr;
    }
    // The temporary file lies beside the target, so that the rename stays in one file system.
    const size_t slash = narrow.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : narrow.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? narrow : narrow.substr(slash + 1);
    std::string temp = folder + "." + leaf + ".ugc-XXXXXX";
    std::vector<char> buffer(temp.begin(), temp.end());
    buffer.push_back(0);
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        fail_open(UGC_E_IO, routine, "cannot make a temporary file beside it", narrow);
        return nullptr;
    }
    ::fchmod(fd, 0644);
    ::close(fd);
    Settings& s = settings();
    ugc_file* file = ugc_file_create(UGC_FILE_OUTPUT, version, version, s.product_id);
    if (file == nullptr) {
        ::unlink(buffer.data());
        return nullptr;
    }
    auto* io = new ugc_io;
    io->output = true;
    io->kind = kind;
    io->out.path = narrow;
    io->out.temp_path = buffer.data();
    io->out.kind = kind;
    io->out.flags = kind == UGC_KIND_NEUTRAL ? (flags | UGC_OUT_SINGLE_RECORD) : flags;
    io->out.language = s.language;
    auto known = s.long_term.find(kind);
    if (known != s.long_term.end())
        io->out.long_term = known->second;
    file->io = io;
    s.open.push_back(file);
    g_last_status = UGC_OK;
    return file;
}

std::string header_text(const ugc_file* file) {
    const Output& out = file->io->out;
    const Settings& s = settings();
    std::string ltv;
    for (const auto& triple : out.long_term) {
        if (!ltv.empty())
            ltv += ";";
        ltv += std::to_string(triple[0]) + "," + std::to_string(triple[1]) + "," +
               std::to_string(triple[2]);
    }
    if (ltv.empty())
        ltv = "-";
    std::string text = std::string(BANNER_MARK) + std::to_string(UGC_FORMAT_VERSION) + " " +
                       one_line(s.version_string.c_str(), UGC_BANNER_MAX - 1) + "\n";
    text += std::string(HEADER_MARK) + "version=" + std::to_string(file->version) +
            " retr=" + std::to_string(file->retr_version) +
            " product=" + std::to_string(file->product_id) + " type=" + type_text_of(out.kind) +
            " lang=" + std::to_string(out.language) + " build=" + std::to_string(s.build) +
            " revision=" + std::to_string(s.revision) + " alt=" + std::to_string(out.alt_version) +
            " option=" + std::to_string(out.save_option) + " ltv=" + ltv + "\n";
    return text;
}

} // namespace ugc_io_detail

using namespace ugc_io_detail;

void ugc_io_release(ugc_file* file) {
    ugc_io* io = file->io;
    if (io == nullptr)
        return;
    if (io->output && !io->out.temp_path.empty())
        ::unlink(io->out.temp_path.c_str());
    if (!io->output && io->in.stream != nullptr)
        tfa_dispose(io->in.stream);
    forget_open(file);
    delete io;
    file->io = nullptr;
}

extern "C" {

// ---- Output ---------------------------------------------------------------------------------

ugc_file* ugc_open_output(const char16_t* path, int32_t inst_type, int32_t version) {
    return open_output(path, inst_type, version, 0, "ugc_open_output");
}

ugc_file* ugc_open_output_flags(const char16_t* path, int32_t kind, int32_t version,
                                int32_t flags) {
    return open_output(path, kind, version, flags, "ugc_open_output_flags");
}

int ugc_close_output(ugc_file* file) {
    if (!check_output("ugc_close_output", file))
        return UGC_E_BAD_ARG;
    Output& out = file->io->out;
    int status = out.status;
    if (status == UGC_OK) {
        std::vector<uint8_t> bytes;
        append_text(bytes, header_text(file));
        const size_t items_at = bytes.size();
        bytes.insert(bytes.end(), out.items.begin(), out.items.end());
        if (out.toc) {
            append_text(bytes, std::string(TOC_MARK) + std::to_string(out.sections.size()) + "\n");
            for (const SectionRef& s : out.sections)
                append_text(bytes, std::string(TOC_ROW_MARK) + s.tag + " " +
                                       std::to_string(items_at + s.line_start) + " " +
                                       std::to_string(s.body_length) + "\n");
        }
        append_text(bytes, std::string(END_MARK) + std::to_string(out.item_count) + " " +
                               hex8(crc_of(bytes.data(), bytes.size())) + "\n");
        if (!write_file(out.temp_path, bytes)) {
            dbg_err_syserr("ugc_close_output", "%s: cannot write the file", out.path.c_str());
            status = UGC_E_IO;
        } else if (std::rename(out.temp_path.c_str(), out.path.c_str()) != 0) {
            dbg_err_syserr("ugc_close_output", "%s: cannot put the file in place",
                           out.path.c_str());
            status = UGC_E_IO;
        } else {
            out.temp_path.clear(); // renamed: nothing to delete
        }
    } else {
        dbg_err_syserr("ugc_close_output", "%s: not saved after an earlier failure (%d)",
                       out.path.c_str(), status);
    }
    ugc_file_dispose(&file); // deletes a temporary file still there
    return status;
}

void ugc_abort_output(ugc_file* file) {
    if (!check_output("ugc_abort_output", file))
        return;
    ugc_file_dispose(&file);
}

int ugc_writestruct(ugc_file* out, ugc_dd_entry* entry, void* place) {
    if (!check_output("ugc_writestruct", out))
        return UGC_E_BAD_ARG;
    Output& o = out->io->out;
    if (o.status != UGC_OK)
        return o.status;
    if (o.writer != nullptr) {
        dbg_err_crash("ugc_writestruct", "called while a record is being written");
        return fail_output(o, UGC_E_BAD_ARG);
    }
    if (entry == nullptr || place == nullptr || entry->name == nullptr ||
        !good_token(entry->name, true)) {
        dbg_err_crash("ugc_writestruct", "NULL entry or place, or a record name unfit for a line");
        return fail_output(o, UGC_E_BAD_ARG);
    }
    std::vector<uint8_t> body;
    const int rc = write_top_value(out, entry, place, body);
    if (rc != UGC_OK)
        return fail_output(o, rc);
    append_item(o, entry->name, body);
    return UGC_OK;
}

int ugc_insert_tagstruct(ugc_file* out, const char16_t* tag, ugc_dd_entry* view, void* record) {
    if (!check_output("ugc_insert_tagstruct", out))
        return UGC_E_BAD_ARG;
    Output& o = out->io->out;
    if (o.status != UGC_OK)
        return o.status;
    std::string t;
    if (!tag_text(tag, t) || view == nullptr || record == nullptr || view->name == nullptr ||
        !good_token(view->name, false) || o.writer != nullptr) {
        dbg_err_crash("ugc_insert_tagstruct", "bad tag, NULL view or record, or a write going on");
        return fail_output(o, UGC_E_BAD_ARG);
    }
    for (const SectionRef& s : o.sections)
        if (s.tag == t) {
            dbg_err_crash("ugc_insert_tagstruct", "section \"%s\" written twice", t.c_str());
            return fail_output(o, UGC_E_BAD_ARG);
        }
    std::vector<uint8_t> body;
    const int rc = write_record_body(out, view, record, body);
    if (rc != UGC_OK)
        return fail_output(o, rc);
    o.sections.push_back({t, view->name, o.items.size(), body.size()});
    append_item(o, "@" + t + " " + view->name, body);
    return UGC_OK;
}

int ugc_comment(ugc_file* out, const char* text) {
    if (!check_output("ugc_comment", out) || text == nullptr)
        return UGC_E_BAD_ARG;
    const std::string line = one_line(text, 4096);
    Output& o = out->io->out;
    if (o.writer != nullptr) {
        if (comment_into_record(out, line))
            return UGC_OK;
        dbg_err_crash("ugc_comment", "a comment can go only between the fields of a record");
        return UGC_E_BAD_ARG;
    }
    append_text(o.items, "# " + line + "\n");
    return UGC_OK;
}

int should_use_solid_tags(const ugc_file* file) {
    if (file == nullptr || file->io == nullptr)
        return 0;
    if (file->io->output) {
        const Output& o = file->io->out;
        return (o.flags & UGC_OUT_SINGLE_RECORD) == 0 &&
                       file->version >= UGC_SOLID_TAGS_FROM_VERSION
                   ? 1
                   : 0;
    }
    return file->io->in.sections.empty() ? 0 : 1;
}

int ugc_init_file_toc(ugc_file* out) {
    if (!check_output("ugc_init_file_toc", out))
        return UGC_E_BAD_ARG;
    out->io->out.toc = true;
    return UGC_OK;
}

int ugc_set_alt_version(ugc_file* out, int32_t version, int32_t save_option) {
    if (!check_output("ugc_set_alt_version", out))
        return UGC_E_BAD_ARG;
    out->io->out.alt_version = version;
    out->io->out.save_option = save_option;
    return UGC_OK;
}

int ugc_file_supports_tag_hints(const ugc_file* file) {
    return file != nullptr && file->io != nullptr ? 1 : 0;
}

int ugc_file_put_tag_hints(ugc_file* file, const char16_t* const* tags, int32_t count) {
    if (file == nullptr || file->io == nullptr || count < 0 || (count > 0 && tags == nullptr)) {
        dbg_err_crash("ugc_file_put_tag_hints", "NULL file or tags, or a negative count");
        return UGC_E_BAD_ARG;
    }
    for (int32_t i = 0; i < count; ++i) {
        std::string t;
        if (!tag_text(tags[i], t)) {
            dbg_err_crash("ugc_file_put_tag_hints", "bad tag at %d", i);
            return UGC_E_BAD_ARG;
        }
        if (!file->io->output && !is_ugc_tag_in_file(file, tags[i]))
            dbg_err_syserr("ugc_file_put_tag_hints", "no section \"%s\" in the file", t.c_str());
    }
    return UGC_OK;
}

// ---- Input ----------------------------------------------------------------------------------

ugc_file* ugc_open_input_char(const char* path, int32_t kind) {
    if (path == nullptr || path[0] == 0) {
        dbg_err_crash("ugc_open_input", "NULL or empty path");
        g_last_status = UGC_E_BAD_ARG;
        return nullptr;
    }
    tal_file* stream = tfa_fopen_file_vers(path, "rb", 0);
    if (stream == nullptr) {
        fail_open(UGC_E_IO, "ugc_open_input", "cannot be opened", path);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    const bool read = read_all(stream, bytes);
    tfa_dispose(stream);
    if (!read) {
        fail_open(UGC_E_IO, "ugc_open_input", "cannot be read", path);
        return nullptr;
    }
    return open_bytes(std::move(bytes), kind, path, "ugc_open_input");
}

ugc_file* ugc_open_input(const char16_t* path, int32_t kind) {
    std::string narrow;
    if (path == nullptr || !qb_tfa::wide_to_utf8(path, narrow)) {
        dbg_err_crash("ugc_open_input", "NULL path");
        g_last_status = UGC_E_BAD_ARG;
        return nullptr;
    }
    return ugc_open_input_char(narrow.c_str(), kind);
}

int dbmsop_info_init(dbmsop_info* info, int32_t operation, int32_t file_type,
                     const char16_t* path) {
    if (info == nullptr) {
        dbg_err_crash("dbmsop_info_init", "NULL record");
        return UGC_E_BAD_ARG;
    }
    *info = {};
    info->operation = operation;
    info->file_type = file_type;
    if (path != nullptr) {
        size_t i = 0;
        for (; path[i] != 0 && i < 259; ++i)
            info->path[i] = path[i];
        if (path[i] != 0)
            dbg_err_crash("dbmsop_info_init", "path longer than 259 characters cut");
    }
    return UGC_OK;
}

void dbmsop_info_clear(dbmsop_info* info) {
    if (info != nullptr)
        *info = {};
}

ugc_file* ugc_open_input_dbmsop(const char16_t* path, int32_t inst_type, ugc_open_info* info,
                                const dbmsop_info*) {
    if (info != nullptr)
        *info = {-1, 0};
    ugc_file* file = ugc_open_input(path, inst_type);
    if (file == nullptr || info == nullptr)
        return file;
    const ugc_header& h = file->io->in.header;
    info->language = h.language;
    const int32_t own = settings().product_id;
    info->warning = own != UGC_NO_VALUE && h.product_id != own ? 1 : 0;
    return file;
}

ugc_file* ugc_tfa_open_input(tal_file* stream, int32_t kind) {
    if (stream == nullptr) {
        dbg_err_crash("ugc_tfa_open_input", "NULL stream");
        g_last_status = UGC_E_BAD_ARG;
        return nullptr;
    }
    const bool was_open = stream->stream != nullptr;
    if (!was_open && tfa_fopen(stream, 0, "rb") != TFA_OK) {
        fail_open(UGC_E_IO, "ugc_tfa_open_input", "cannot be opened", qb_tfa::full_name(*stream));
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    const bool read = read_all(stream, bytes);
    if (!was_open)
        tfa_close(stream);
    if (!read) {
        fail_open(UGC_E_IO, "ugc_tfa_open_input", "cannot be read", qb_tfa::full_name(*stream));
        return nullptr;
    }
    ugc_file* file =
        open_bytes(std::move(bytes), kind, qb_tfa::full_name(*stream), "ugc_tfa_open_input");
    if (file != nullptr)
        file->io->in.stream = stream;
    return file;
}

tal_file* ugc_tfa_open_memory(const void* data, size_t size) {
    if (data == nullptr && size > 0) {
        dbg_err_crash("ugc_tfa_open_memory", "NULL data");
        return nullptr;
    }
    // One byte more than the data: the stream keeps a terminator after what is written.
    FILE* f = ::fmemopen(nullptr, size + 1, "w+b");
    if (f == nullptr) {
        dbg_err_syserr("ugc_tfa_open_memory", "no memory stream of %zu bytes", size);
        return nullptr;
    }
    if ((size > 0 && std::fwrite(data, 1, size, f) != size) || std::fflush(f) != 0) {
        std::fclose(f);
        dbg_err_syserr("ugc_tfa_open_memory", "cannot fill a memory stream of %zu bytes", size);
        return nullptr;
    }
    std::rewind(f);
    tal_file* record = tfa_alloc_tal_file();
    record->stream = f;
    record->binary = true;
    record->name = "memory";
    return record;
}

ugc_file* ugc_open_input_bytes(const void* data, size_t size, int32_t kind) {
    if (data == nullptr && size > 0) {
        dbg_err_crash("ugc_open_input_bytes", "NULL data");
        g_last_status = UGC_E_BAD_ARG;
        return nullptr;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    return open_bytes(std::vector<uint8_t>(p, p + size), kind, "(memory)", "ugc_open_input_bytes");
}

int ugc_last_status(void) {
    return g_last_status;
}

int ugc_close_input(ugc_file* in) {
    if (!check_input("ugc_close_input", in))
        return UGC_E_BAD_ARG;
    ugc_file_dispose(&in);
    return UGC_OK;
}

int ugc_readstruct(ugc_file* in, ugc_dd_entry* entry, void* place) {
    if (!check_input("ugc_readstruct", in))
        return UGC_E_BAD_ARG;
    if (entry == nullptr || place == nullptr || entry->name == nullptr) {
        dbg_err_crash("ugc_readstruct", "NULL entry or place");
        return UGC_E_BAD_ARG;
    }
    Input& i = in->io->in;
    int found = -1;
    if (i.pending >= 0 && !i.items[i.pending].section && i.items[i.pending].name == entry->name)
        found = i.pending;
    const auto from =
        std::lower_bound(i.items.begin(), i.items.end(), i.pos,
                         [](const Item& it, size_t at) { return it.line_start < at; });
    for (size_t k = static_cast<size_t>(from - i.items.begin()); found < 0 && k < i.items.size();
         ++k)
        if (!i.items[k].section && i.items[k].name == entry->name)
            found = static_cast<int>(k);
    if (found < 0) {
        dbg_err_syserr("ugc_readstruct", "no record \"%s\" follows", entry->name);
        return UGC_E_NOT_FOUND;
    }
    const Item& item = i.items[found];
    i.pending = -1;
    i.pos = item.body_start + item.body_length;
    return read_top_value(in, entry, place, i.bytes.data() + item.body_start, item.body_length);
}

int ugc_read_tagstruct(ugc_file* in, ugc_dd_entry* view, const char16_t* tag, void* record) {
    if (!check_input("ugc_read_tagstruct", in))
        return UGC_E_BAD_ARG;
    std::string t;
    if (view == nullptr || !tag_text(tag, t)) {
        dbg_err_crash("ugc_read_tagstruct", "NULL view or bad tag");
        return UGC_E_BAD_ARG;
    }
    const Input& i = in->io->in;
    const auto found = i.sections.find(t);
    if (found == i.sections.end())
        return UGC_NOT_IN_FILE;
    const Item* hit = &i.items[found->second];
    void* memory =
        view->section_addr != nullptr ? view->section_addr(view->elem_size, view, in) : record;
    if (memory == nullptr) {
        dbg_err_crash("ugc_read_tagstruct", "no memory for section \"%s\"", t.c_str());
        return UGC_E_BAD_ARG;
    }
    return read_record_body(in, view, memory, i.bytes.data() + hit->body_start, hit->body_length);
}

int is_ugc_tag_in_file(const ugc_file* in, const char16_t* tag) {
    std::string t;
    if (in == nullptr || in->io == nullptr || in->io->output || !tag_text(tag, t))
        return 0;
    return in->io->in.sections.count(t) != 0 ? 1 : 0;
}

int ugc_neutral_data_propagate(ugc_file* in) {
    if (!check_input("ugc_neutral_data_propagate", in))
        return UGC_E_BAD_ARG;
    return UGC_OK;
}

// ---- Banner, lines, header ------------------------------------------------------------------

int go_to_ugc_banner(ugc_file* in) {
    if (!check_input("go_to_ugc_banner", in))
        return UGC_E_BAD_ARG;
    in->io->in.pos = 0;
    in->io->in.pending = -1;
    return UGC_OK;
}

const char* go_past_ugc_banner(ugc_file* in) {
    if (!check_input("go_past_ugc_banner", in))
        return nullptr;
    Input& i = in->io->in;
    std::string line;
    line_at(i.bytes, 0, line, i.pos);
    i.pending = -1;
    return i.banner.c_str();
}

int ugc_gets(ugc_file* in, char* line, int32_t size) {
    if (!check_input("ugc_gets", in) || line == nullptr || size < 2) {
        if (line != nullptr && size > 0)
            line[0] = 0;
        return UGC_E_BAD_ARG;
    }
    Input& i = in->io->in;
    i.pending = -1;
    line[0] = 0;
    const size_t end = i.items_end;
    if (i.pos >= end)
        return UGC_NOT_IN_FILE;
    const auto* begin = i.bytes.data() + i.pos;
    const auto* nl = static_cast<const uint8_t*>(std::memchr(begin, '\n', end - i.pos));
    const size_t rest = nl != nullptr ? static_cast<size_t>(nl - begin) + 1 : end - i.pos;
    const size_t n = std::min(rest, static_cast<size_t>(size - 1));
    std::memcpy(line, begin, n);
    line[n] = 0;
    const size_t line_end = i.pos + rest;
    // Where did the line start? At the start of an item, ugc_gets passes over its body.
    i.pos += n;
    if (i.pos == line_end) {
        const auto item =
            std::lower_bound(i.items.begin(), i.items.end(), line_end,
                             [](const Item& it, size_t at) { return it.body_start < at; });
        if (item != i.items.end() && item->body_start == line_end) {
            i.pending = static_cast<int>(item - i.items.begin());
            i.pos = item->body_start + item->body_length;
        }
    }
    return UGC_OK;
}

int ugc_get_header(ugc_file* in, int32_t kind, ugc_header* header) {
    if (!check_input("ugc_get_header", in) || header == nullptr)
        return UGC_E_BAD_ARG;
    *header = in->io->in.header;
    if (kind != UGC_KIND_ANY && kind != header->inst_type) {
        dbg_err_syserr("ugc_get_header", "a %s file, not of kind %d", header->type_text, kind);
        return UGC_E_HEADER;
    }
    return UGC_OK;
}

int file_get_header(tal_file* stream, char* buffer, int32_t size) {
    if (stream == nullptr || buffer == nullptr || size < 2) {
        dbg_err_crash("file_get_header", "NULL stream or buffer, or no room");
        return UGC_E_BAD_ARG;
    }
    buffer[0] = 0;
    const bool was_open = stream->stream != nullptr;
    if (!was_open && tfa_fopen(stream, 0, "rb") != TFA_OK)
        return UGC_E_IO;
    const int64_t at = tfa_get_file_position(stream);
    std::vector<char> bytes(static_cast<size_t>(size - 1));
    int64_t got = 0;
    const int rc = tfa_read_file(stream, size - 1, &got, bytes.data());
    if (was_open)
        tfa_set_file_position(stream, at);
    else
        tfa_close(stream);
    if (rc != TFA_OK && rc != TFA_EOF)
        return UGC_E_IO;
    const size_t n = static_cast<size_t>(got);
    if (n < 5 || std::memcmp(bytes.data(), BANNER_MARK, 5) != 0)
        return UGC_E_BANNER;
    const char* first = static_cast<const char*>(std::memchr(bytes.data(), '\n', n));
    const char* second =
        first != nullptr
            ? static_cast<const char*>(std::memchr(first + 1, '\n', n - (first + 1 - bytes.data())))
            : nullptr;
    if (second == nullptr)
        return UGC_E_HEADER;
    const size_t length = static_cast<size_t>(second + 1 - bytes.data());
    std::memcpy(buffer, bytes.data(), length);
    buffer[length] = 0;
    return UGC_OK;
}

int parse_file_header_lines(const char* lines, ugc_header* header) {
    if (lines == nullptr || header == nullptr) {
        dbg_err_crash("parse_file_header_lines", "NULL text or header");
        return UGC_E_BAD_ARG;
    }
    *header = {};
    const char* first = std::strchr(lines, '\n');
    if (first == nullptr)
        return std::strncmp(lines, BANNER_MARK, 5) == 0 ? UGC_E_HEADER : UGC_E_BANNER;
    if (int rc = parse_banner_line(std::string(lines, first), *header); rc != UGC_OK)
        return rc;
    const char* second = std::strchr(first + 1, '\n');
    const std::string line = second != nullptr ? std::string(first + 1, second) : first + 1;
    return parse_header_line(line, *header);
}

int32_t find_dtype(const char* type_text) {
    if (type_text == nullptr)
        return -1;
    for (int32_t kind : {UGC_KIND_MODEL, UGC_KIND_PART, UGC_KIND_ASSEMBLY, UGC_KIND_NEUTRAL})
        if (btk_strcasecmp(type_text, type_text_of(kind)) == 0)
            return kind;
    return -1;
}

// ---- Engine-wide settings -------------------------------------------------------------------

int32_t ugc_inst_type(int32_t inst_type) {
    if (inst_type == -1) {
        const auto& open = settings().open;
        return open.empty() ? 0 : open.back()->io->kind;
    }
    return known_kind(inst_type) ? 1 : 0;
}

int ugc_add_long_term_vers_incs(int32_t inst_type, const int32_t (*incs)[3], int32_t count) {
    if (!known_kind(inst_type) || count < 0 || (count > 0 && incs == nullptr)) {
        dbg_err_crash("ugc_add_long_term_vers_incs", "bad instance type %d or table", inst_type);
        return UGC_E_BAD_ARG;
    }
    auto& list = settings().long_term[inst_type];
    for (int32_t i = 0; i < count; ++i)
        list.push_back({incs[i][0], incs[i][1], incs[i][2]});
    return UGC_OK;
}

int ugc_clear_long_term_vers_incs(int32_t inst_type) {
    if (!known_kind(inst_type)) {
        dbg_err_crash("ugc_clear_long_term_vers_incs", "bad instance type %d", inst_type);
        return UGC_E_BAD_ARG;
    }
    settings().long_term.erase(inst_type);
    return UGC_OK;
}

int32_t get_save_version(int32_t save_option) {
    static const int32_t releases[] = {1200, 1300, 1350, 1400};
    if (save_option >= 1 && save_option <= 4)
        return releases[save_option - 1];
    return get_save_ver();
}

int32_t get_save_ver(void) {
    return UGC_CURRENT_FILE_VERSION;
}

int set_ugc_version_string(const char* text) {
    std::string s = one_line(text, UGC_BANNER_MAX - 1);
    settings().version_string = s.empty() ? DEFAULT_VERSION_STRING : s;
    return UGC_OK;
}

const char* get_ugc_version_string(void) {
    return settings().version_string.c_str();
}

int file_set_default_prod_id(int32_t product_id, int32_t revision, int32_t build) {
    if (product_id < UGC_NO_VALUE) {
        dbg_err_crash("file_set_default_prod_id", "bad product id %d", product_id);
        return UGC_E_BAD_ARG;
    }
    Settings& s = settings();
    s.product_id = product_id;
    s.revision = revision;
    s.build = build;
    return UGC_OK;
}

int32_t file_get_default_prod_id(void) {
    return settings().product_id;
}

int set_lang_env(int32_t language) {
    settings().language = language;
    return UGC_OK;
}

int32_t get_lang_env(void) {
    return settings().language;
}

int set_ugc_save_lang_env(int32_t language, int32_t* previous) {
    Settings& s = settings();
    if (language == -1 || language == s.language)
        return 0;
    if (previous != nullptr)
        *previous = s.language;
    s.language = language;
    return 1;
}

} // extern "C"
