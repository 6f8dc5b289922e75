// The model-file engine: records of every kind round trip; callbacks run in their order; the
// file's checks (banner, header, lengths, checksums, end line) refuse damaged files with a
// status; sections are found by tag; a failed save leaves the previous file.
#include <gtest/gtest.h>

#include <qb/tfa.h>
#include <qb/ugc_file.h>
#include <qb/ugc_io.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ugc_schema_fixture.h"

// The engine's blocks are counted through the process-wide allocation window, which the
// executable's arithmetic tests install.
#define QB_TEST_ALLOC_WINDOW_ONLY
#include <qb_test/alloc_counter.h>

using namespace ugc_fixture;

namespace {

// CRC-32 (the polynomial of zlib and PNG), bit by bit: an independent check of the stored sums.
uint32_t crc32_reference(const uint8_t* data, size_t n) {
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string hex8(uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

std::u16string widen(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = d != nullptr ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    if (d != nullptr)
        closedir(d);
    return names;
}

// A file of this engine put together by hand: banner and header, items with their checksums
// (computed here), the end line.
struct HandFile {
    std::string header = "#UGC 1 QUARNEL\n#HEADER version=1400 retr=1400 product=32 type=PART "
                         "lang=-1 build=0 revision=0 alt=-1 option=-1 ltv=-\n";
    std::string items;
    size_t count = 0;

    void record(const std::string& head, const std::vector<uint8_t>& body) {
        items += head + " -> " + std::to_string(body.size()) + " " +
                 hex8(crc32_reference(body.data(), body.size())) + "\n";
        items.append(body.begin(), body.end());
        ++count;
    }
    std::vector<uint8_t> bytes() const {
        std::string all = header + items;
        all += "#END " + std::to_string(count) + " " +
               hex8(crc32_reference(reinterpret_cast<const uint8_t*>(all.data()), all.size())) +
               "\n";
        return std::vector<uint8_t>(all.begin(), all.end());
    }
};

class UgcIo : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/ugcXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        make_schema(schema);
        log().clear();
        external_value() = 0;
    }
    void TearDown() override {
        // QUARNEL_UGC_SEEDS names a folder that keeps the files the tests wrote (the seeds of
        // the reader's fuzz target).
        const char* seeds = std::getenv("QUARNEL_UGC_SEEDS");
        for (const std::string& name : folder_entries(folder)) {
            if (seeds != nullptr && *seeds != 0)
                write_bytes(std::string(seeds) + "/" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                "_" + name,
                            read_bytes(folder + "/" + name));
            std::remove((folder + "/" + name).c_str());
        }
        rmdir(folder.c_str());
        log().clear();
    }
    std::string path(const char* leaf) const { return folder + "/" + leaf; }

    // Writes `sample` as the record "Rec" into `file_path`; the close status.
    int save(const std::string& file_path, Rec* sample, int32_t version = 1400) {
        ugc_file* out = ugc_open_output(widen(file_path).c_str(), UGC_KIND_PART, version);
        if (out == nullptr)
            return -100;
        const int rc = ugc_writestruct(out, &schema.rec, &sample);
        const int closed = ugc_close_output(out);
        return rc != UGC_OK ? rc : closed;
    }

    // The bytes of a saved sample record.
    std::vector<uint8_t> sample_bytes() {
        Rec* sample = make_sample();
        EXPECT_EQ(save(path("sample.prt"), sample), UGC_OK);
        ugc_free_struct(&schema.rec, &sample);
        return read_bytes(path("sample.prt"));
    }

    std::string folder;
    Schema schema;
};

TEST_F(UgcIo, EveryKindOfFieldRoundTrips) {
    Rec* sample = make_sample();
    external_value() = 808;
    ASSERT_EQ(save(path("all.prt"), sample), UGC_OK);
    ugc_free_struct(&schema.rec, &sample);
    EXPECT_EQ(sample, nullptr);
    external_value() = 0;

    ugc_file* in = ugc_open_input_char(path("all.prt").c_str(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    Rec* r = nullptr;
    ASSERT_EQ(ugc_readstruct(in, &schema.rec, &r), UGC_OK);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->i32, 123456);
    EXPECT_EQ(r->d, -2.5e-7);
    EXPECT_EQ(r->i16, -1234);
    EXPECT_EQ(r->i8, 100);
    EXPECT_EQ(std::u16string(r->name), u"bracket");
    ASSERT_NE(r->note, nullptr);
    EXPECT_EQ(std::u16string(r->note), u"a longer note");
    EXPECT_EQ(std::u16string(r->labels[0]), u"one");
    EXPECT_EQ(std::u16string(r->labels[1]), u"");
    EXPECT_EQ(std::u16string(r->labels[2]), u"three");
    ASSERT_EQ(xar_count(&r->words), 3);
    EXPECT_EQ(std::u16string(r->words[0]), u"alpha");
    EXPECT_EQ(r->words[1], nullptr);
    EXPECT_EQ(std::u16string(r->words[2]), u"gamma");
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(r->grid[k / 3][k % 3], 10 * (k + 1)) << k;
    EXPECT_EQ(r->per_file[0], 5);
    EXPECT_EQ(r->per_file[2], 7);
    EXPECT_EQ(r->per_file[3], 0); // beyond the per-file length of 3
    EXPECT_EQ(r->count, 2);
    ASSERT_EQ(xar_count(&r->counted), 2); // the count field's number, not the array's 3
    EXPECT_EQ(r->counted[0], 41);
    EXPECT_EQ(r->counted[1], 42);
    ASSERT_EQ(xar_count(&r->vecs), 2);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(r->vecs[k], 0.25 * k);
    ASSERT_EQ(har_total(r->huge_values), 7);
    for (int32_t k = 0; k < 7; ++k)
        EXPECT_EQ(*static_cast<int32_t*>(har_access(r->huge_values, k)), k * k);
    ASSERT_NE(r->leaf, nullptr);
    EXPECT_EQ(r->leaf->a, 11);
    EXPECT_EQ(r->leaf->b, 1.5);
    EXPECT_EQ(r->inner.s, -300);
    EXPECT_EQ(r->inner.c, 12);
    EXPECT_EQ(r->shared.s, 301);
    EXPECT_EQ(r->shared.c, -13);
    ASSERT_EQ(xar_count(&r->leaves), 2);
    EXPECT_EQ(r->leaves[1].a, 22);
    EXPECT_EQ(r->leaves[1].b, 3.5);
    ASSERT_EQ(xar_count(&r->leaf_ptrs), 3);
    EXPECT_EQ(r->leaf_ptrs[0]->a, 31);
    EXPECT_EQ(r->leaf_ptrs[1], nullptr);
    EXPECT_EQ(r->leaf_ptrs[2]->b, 5.5);
    ASSERT_EQ(har_total(r->huge_leaves), 2);
    EXPECT_EQ(static_cast<Leaf*>(har_access(r->huge_leaves, 1))->a, 42);
    ASSERT_EQ(har_total(r->huge_leaf_ptrs), 1);
    EXPECT_EQ((*static_cast<Leaf**>(har_access(r->huge_leaf_ptrs, 0)))->b, 8.5);
    int32_t ids = 0;
    std::u16string tags;
    for (Node* n = r->chain; n != nullptr; n = n->next, ++ids) {
        EXPECT_EQ(n->id, 100 + ids);
        tags += n->tag;
    }
    EXPECT_EQ(ids, 3);
    EXPECT_EQ(tags, u"abc");
    auto* ma = static_cast<MixA*>(r->mixed);
    ASSERT_NE(ma, nullptr);
    EXPECT_EQ(ma->type, 1);
    EXPECT_EQ(ma->value, 61);
    auto* mb = static_cast<MixB*>(ma->next);
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(mb->type, 2);
    EXPECT_EQ(mb->value, 62.5);
    auto* ma2 = static_cast<MixA*>(mb->next);
    ASSERT_NE(ma2, nullptr);
    EXPECT_EQ(ma2->value, 63);
    EXPECT_EQ(ma2->next, nullptr);
    EXPECT_EQ(r->inline_alt.b.y, 71.25);
    EXPECT_EQ(r->inline_alt.b.z, 72);
    ASSERT_NE(r->alt_ptr, nullptr);
    EXPECT_EQ(static_cast<AltA*>(r->alt_ptr)->x, 81);
    EXPECT_EQ(external_value(), 808);
    EXPECT_EQ(r->unread, 44); // never written: its default
    EXPECT_EQ(r->absent, 0);  // neither written nor read, not even its default
    EXPECT_EQ(r->optional, 93);
    EXPECT_EQ(r->recptr, reinterpret_cast<void*>(uintptr_t{0x123456789abcdefull}));
    EXPECT_EQ(r->declared, 0);
    EXPECT_EQ(r->attr_value, 95);
    ugc_free_struct(&schema.rec, &r);
    EXPECT_EQ(ugc_close_input(in), UGC_OK);
}

TEST_F(UgcIo, CallbacksRunInOrderAndAdjustOncePerFile) {
    Rec* sample = make_sample();
    ASSERT_EQ(save(path("order.prt"), sample), UGC_OK);
    const std::vector<std::string> written = log();
    // The record's adjust first, then its before-write; after-write last. The field "leaves"
    // holds two records: its adjust ran once, each record got its pair.
    ASSERT_GE(written.size(), 3u);
    EXPECT_EQ(written[0], "adjust:Rec");
    EXPECT_EQ(written[1], "write:Rec");
    EXPECT_EQ(written.back(), "written:Rec");
    auto count = [&](const std::vector<std::string>& l, const std::string& s) {
        return std::count(l.begin(), l.end(), s);
    };
    EXPECT_EQ(count(written, "adjust:leaves"), 1);
    EXPECT_EQ(count(written, "write:leaves"), 2);
    EXPECT_EQ(count(written, "written:leaves"), 2);
    const auto first_write = std::find(written.begin(), written.end(), "write:leaves");
    EXPECT_EQ(*(first_write - 1), "adjust:leaves");
    EXPECT_EQ(*(first_write + 1), "written:leaves");

    // A second file adjusts again.
    log().clear();
    ASSERT_EQ(save(path("again.prt"), sample), UGC_OK);
    EXPECT_EQ(count(log(), "adjust:leaves"), 1);
    ugc_free_struct(&schema.rec, &sample);

    log().clear();
    ugc_file* in = ugc_open_input_char(path("order.prt").c_str(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    Rec* r = nullptr;
    ASSERT_EQ(ugc_readstruct(in, &schema.rec, &r), UGC_OK);
    const std::vector<std::string>& read = log();
    EXPECT_EQ(read[0], "adjust:Rec");
    EXPECT_EQ(read[1], "start:Rec");
    EXPECT_EQ(read.back(), "read:Rec");
    EXPECT_EQ(count(read, "start:leaves"), 2);
    EXPECT_EQ(count(read, "read:leaves"), 2);
    EXPECT_EQ(count(read, "read:shared"), 1); // the include took the shared record's callback
    EXPECT_EQ(count(read, "read:chain"), 3);  // each element of a chained list
    ugc_free_struct(&schema.rec, &r);
    ugc_close_input(in);
}

TEST_F(UgcIo, FieldsTheFileLacksTakeTheirDefaultsAndUnknownFieldsArePassedOver) {
    // Written with "grid" and "name" absent and one more field than the reader lists.
    Schema writer;
    make_schema(writer);
    writer.rec_fields[4].kind |= UGC_K_ABSENT;
    writer.rec_fields[8].kind |= UGC_K_ABSENT;
    writer.rec_fields[36] = {.name = "newer_field",
                             .kind = UGC_K_DOUBLE,
                             .mem_offset = static_cast<int32_t>(offsetof(Rec, d))};
    Rec* sample = make_sample();
    ugc_file* out = ugc_open_output(widen(path("defaults.prt")).c_str(), UGC_KIND_PART, 1400);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(ugc_writestruct(out, &writer.rec, &sample), UGC_OK);
    ASSERT_EQ(ugc_close_output(out), UGC_OK);
    ugc_free_struct(&writer.rec, &sample);

    ugc_file* in = ugc_open_input_char(path("defaults.prt").c_str(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    Rec* r = nullptr;
    ASSERT_EQ(ugc_readstruct(in, &schema.rec, &r), UGC_OK);
    EXPECT_EQ(std::u16string(r->name), u"INCH");
    // "-1,-2": the values in order, the last repeated.
    const int32_t grid[6] = {-1, -2, -2, -2, -2, -2};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(r->grid[k / 3][k % 3], grid[k]) << k;
    EXPECT_EQ(r->d, -2.5e-7);
    EXPECT_EQ(r->i32, 123456);
    ugc_free_struct(&schema.rec, &r);
    ugc_close_input(in);
}

TEST_F(UgcIo, StoredChecksumsAreCrc32OfTheBodies) {
    const std::vector<uint8_t> bytes = sample_bytes();
    const std::string text(bytes.begin(), bytes.end());
    const size_t line = text.find("Rec -> ");
    ASSERT_NE(line, std::string::npos);
    const size_t nl = text.find('\n', line);
    std::istringstream fields(text.substr(line + 7, nl - line - 7));
    size_t length = 0;
    std::string crc;
    fields >> length >> crc;
    EXPECT_EQ(crc, hex8(crc32_reference(bytes.data() + nl + 1, length)));
    const size_t end = text.rfind("#END ");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(text.substr(end), "#END 1 " + hex8(crc32_reference(bytes.data(), end)) + "\n");
}

TEST_F(UgcIo, EveryCutOfAFileIsRefusedWithAStatus) {
    const std::vector<uint8_t> bytes = sample_bytes();
    ASSERT_GT(bytes.size(), 100u);
    for (size_t n = 0; n < bytes.size(); ++n) {
        ugc_file* in = ugc_open_input_bytes(bytes.data(), n, UGC_KIND_ANY);
        EXPECT_EQ(in, nullptr) << n;
        if (in != nullptr)
            ugc_close_input(in);
        EXPECT_EQ(ugc_last_status(), UGC_E_TRUNCATED) << n;
    }
    ugc_file* whole = ugc_open_input_bytes(bytes.data(), bytes.size(), UGC_KIND_ANY);
    ASSERT_NE(whole, nullptr);
    ugc_close_input(whole);
}

TEST_F(UgcIo, EveryChangedByteIsRefused) {
    const std::vector<uint8_t> bytes = sample_bytes();
    const std::string text(bytes.begin(), bytes.end());
    const size_t body = text.find('\n', text.find("Rec -> ")) + 1;
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x20}, uint8_t{0x80}}) {
            std::vector<uint8_t> bad = bytes;
            bad[i] ^= flip;
            ugc_file* in = ugc_open_input_bytes(bad.data(), bad.size(), UGC_KIND_ANY);
            EXPECT_EQ(in, nullptr) << i;
            if (in != nullptr) {
                ugc_close_input(in);
            } else if (i >= body && i < text.rfind("#END")) {
                EXPECT_EQ(ugc_last_status(), UGC_E_CHECKSUM) << i;
            }
        }
    }
}

TEST_F(UgcIo, BannerHeaderAndVersionsAreChecked) {
    const std::vector<uint8_t> good = sample_bytes();
    std::string text(good.begin(), good.end());
    struct Case {
        std::string from, to;
        int status;
    } cases[] = {
        {"#UGC 1 ", "#UGX 1 ", UGC_E_BANNER},
        {"#UGC 1 ", "#UGC 2 ", UGC_E_FUTURE},
        {"#UGC 1 ", "#UGC 01 ", UGC_E_BANNER},
        {"version=1400", "version=1421", UGC_E_FUTURE},
        {"version=1400", "version=14x0", UGC_E_HEADER},
        {"type=PART", "type=BOAT", UGC_E_HEADER},
        {"#HEADER ", "#HEADR ", UGC_E_HEADER},
    };
    for (const Case& c : cases) {
        std::string bad = text;
        const size_t at = bad.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        bad.replace(at, c.from.size(), c.to);
        ugc_file* in = ugc_open_input_bytes(bad.data(), bad.size(), UGC_KIND_ANY);
        EXPECT_EQ(in, nullptr) << c.to;
        EXPECT_EQ(ugc_last_status(), c.status) << c.to;
    }
    const char* foreign[] = {"ISO-10303-21;\nHEADER;\n", "\x89PNG\r\n", "#UGC"};
    for (const char* bytes : foreign) {
        EXPECT_EQ(ugc_open_input_bytes(bytes, std::strlen(bytes), UGC_KIND_ANY), nullptr);
        EXPECT_EQ(ugc_last_status(), std::strlen(bytes) == 4 ? UGC_E_TRUNCATED : UGC_E_BANNER);
    }
    // Writing a version from the future is refused too.
    EXPECT_EQ(
        ugc_open_output(widen(path("x.prt")).c_str(), UGC_KIND_PART, UGC_CURRENT_FILE_VERSION + 1),
        nullptr);
    EXPECT_EQ(folder_entries(folder).size(), 1u); // only sample.prt
}

// Counts and lengths inside a body whose checksums are right: the reader still refuses them.
TEST_F(UgcIo, CountsAndLengthsThatDoNotFitAreRefused) {
    // A record "Rec": no names, a pointer record whose first field number is 1 with no name.
    ugc_dd_entry ints = {.name = "Ints", .kind = UGC_K_XAR | UGC_K_INT32, .dim1 = 1};
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        int status;
    } cases[] = {
        // names: none; FORM_VALUES of INT32 with a count of 2^32 - 1 and 4 bytes.
        {"value count", {0, 1, 1, 0xff, 0xff, 0xff, 0xff, 1, 2, 3, 4}, UGC_E_MALFORMED},
        // values of another type (double)
        {"value type", {0, 1, 2, 1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, UGC_E_MALFORMED},
        // a form the reader does not know
        {"form", {0, 9}, UGC_E_MALFORMED},
        // an empty body
        {"empty", {}, UGC_E_MALFORMED},
        // a name table that claims more names than bytes
        {"names", {200, 1}, UGC_E_MALFORMED},
    };
    for (const Case& c : cases) {
        HandFile f;
        f.record("Ints", c.body);
        const std::vector<uint8_t> bytes = f.bytes();
        ugc_file* in = ugc_open_input_bytes(bytes.data(), bytes.size(), UGC_KIND_ANY);
        ASSERT_NE(in, nullptr) << c.what;
        int32_t* values = nullptr;
        EXPECT_EQ(ugc_readstruct(in, &ints, &values), c.status) << c.what;
        EXPECT_EQ(values, nullptr) << c.what;
        ugc_close_input(in);
    }
    // A list count beyond the bytes of a record's field, and a field length beyond its record.
    HandFile f;
    const std::vector<uint8_t> list = {1, 6,    'l',  'e', 'a', 'v', 'e', 's', // names: "leaves"
                                       3,                                      // FORM_RECORD (Rec)
                                       1, 5,    0,    0,   0,                  // field 1, 5 bytes
                                       5, 0xff, 0xff, 0,   0,                  // FORM_LIST, 65535
                                       0};
    f.record("Rec", list);
    const std::vector<uint8_t> long_field = {1, 1, 'a', 3, 1, 100, 0, 0, 0, 5, 0};
    f.record("Rec", long_field);
    const std::vector<uint8_t> bytes = f.bytes();
    ugc_file* in = ugc_open_input_bytes(bytes.data(), bytes.size(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    Rec* r = nullptr;
    EXPECT_EQ(ugc_readstruct(in, &schema.rec, &r), UGC_E_MALFORMED);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(ugc_readstruct(in, &schema.rec, &r), UGC_E_MALFORMED);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(ugc_readstruct(in, &schema.rec, &r), UGC_E_NOT_FOUND);
    ugc_close_input(in);

    // An item longer than the file, with a body whose checksum cannot be right.
    HandFile g;
    g.items = "Rec -> 999999 00000000\n";
    const std::vector<uint8_t> cut = g.bytes();
    EXPECT_EQ(ugc_open_input_bytes(cut.data(), cut.size(), UGC_KIND_ANY), nullptr);
    EXPECT_EQ(ugc_last_status(), UGC_E_TRUNCATED);
}

TEST_F(UgcIo, AFailedReadGivesBackWhatItAllocated) {
    // A record whose last field is damaged after many allocations: the chain, lists and texts
    // read before it are freed (the sanitizer's leak check holds this) and the pointer is null.
    Rec* sample = make_sample();
    ASSERT_EQ(save(path("partial.prt"), sample), UGC_OK);
    ugc_free_struct(&schema.rec, &sample);
    std::vector<uint8_t> bytes = read_bytes(path("partial.prt"));
    std::string text(bytes.begin(), bytes.end());
    // Reading with a schema whose "attr_int" is a double makes that late field fail.
    Schema other;
    make_schema(other);
    other.rec_fields[33].kind = UGC_K_DOUBLE;
    ugc_file* in = ugc_open_input_bytes(bytes.data(), bytes.size(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    Rec* r = nullptr;
    EXPECT_EQ(ugc_readstruct(in, &other.rec, &r), UGC_E_MALFORMED);
    EXPECT_EQ(r, nullptr);
    ugc_close_input(in);
}

void* g_liar = nullptr;
ugc_dd_entry* select_by_identity(ugc_dd_entry* choice, void* node) {
    return node == g_liar ? &choice->members[1] : select_mix(choice, node);
}

// The file names an alternative that the record's own data contradicts: reading it as the
// alternative its data names would take the record for one of another size.
TEST_F(UgcIo, AChoiceWhoseDataNamesAnotherAlternativeIsRefused) {
    Schema writer;
    make_schema(writer);
    writer.rec_fields[22].select = &select_by_identity;
    Rec* sample = make_sample();
    auto* second = static_cast<MixB*>(static_cast<MixA*>(sample->mixed)->next);
    second->type = 1; // a "(mix_b)" element whose type word says "(mix_a)"
    g_liar = second;
    ugc_file* out = ugc_open_output(widen(path("liar.prt")).c_str(), UGC_KIND_PART, 1400);
    ASSERT_EQ(ugc_writestruct(out, &writer.rec, &sample), UGC_OK);
    ASSERT_EQ(ugc_close_output(out), UGC_OK);
    second->type = 2;
    ugc_free_struct(&schema.rec, &sample);
    ugc_file* in = ugc_open_input_char(path("liar.prt").c_str(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    Rec* r = nullptr;
    EXPECT_EQ(ugc_readstruct(in, &schema.rec, &r), UGC_E_MALFORMED);
    EXPECT_EQ(r, nullptr);
    ugc_close_input(in);

    // An inline alternative whose discriminating field the reader does not get.
    sample = make_sample();
    ASSERT_EQ(save(path("inline.prt"), sample), UGC_OK);
    ugc_free_struct(&schema.rec, &sample);
    schema.rec_fields[23].kind |= UGC_K_ABSENT; // alt_kind stays 0: no alternative
    in = ugc_open_input_char(path("inline.prt").c_str(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ugc_readstruct(in, &schema.rec, &r), UGC_E_MALFORMED);
    EXPECT_EQ(r, nullptr);
    ugc_close_input(in);
}

TEST_F(UgcIo, SectionsAreFoundByTagAndAMissingOneAnswersFour) {
    Rec* sample = make_sample();
    ugc_file* out = ugc_open_output(widen(path("sections.prt")).c_str(), UGC_KIND_PART, 1400);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(should_use_solid_tags(out), 1);
    ASSERT_EQ(ugc_init_file_toc(out), UGC_OK);
    ASSERT_EQ(ugc_insert_tagstruct(out, u"Second", &schema.view2, sample), UGC_OK);
    ASSERT_EQ(ugc_insert_tagstruct(out, u"First", &schema.view1, sample), UGC_OK);
    EXPECT_EQ(ugc_insert_tagstruct(out, u"First", &schema.view1, sample), UGC_E_BAD_ARG);
    // The doubled tag spoiled the output: it is not saved.
    EXPECT_LT(ugc_close_output(out), 0);
    EXPECT_TRUE(folder_entries(folder).empty());

    out = ugc_open_output(widen(path("sections.prt")).c_str(), UGC_KIND_PART, 1400);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(ugc_init_file_toc(out), UGC_OK);
    ASSERT_EQ(ugc_insert_tagstruct(out, u"Second", &schema.view2, sample), UGC_OK);
    ASSERT_EQ(ugc_insert_tagstruct(out, u"First", &schema.view1, sample), UGC_OK);
    ASSERT_EQ(ugc_close_output(out), UGC_OK);
    ugc_free_struct(&schema.rec, &sample);

    ugc_file* in = ugc_open_input_char(path("sections.prt").c_str(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(should_use_solid_tags(in), 1);
    EXPECT_EQ(is_ugc_tag_in_file(in, u"First"), 1);
    EXPECT_EQ(is_ugc_tag_in_file(in, u"Third"), 0);
    auto* r = static_cast<Rec*>(getmem(sizeof(Rec)));
    // Sections read in another order than written, into one record.
    EXPECT_EQ(ugc_read_tagstruct(in, &schema.view1, u"First", r), UGC_OK);
    EXPECT_EQ(ugc_read_tagstruct(in, &schema.view2, u"Second", r), UGC_OK);
    EXPECT_EQ(ugc_read_tagstruct(in, &schema.view2, u"Third", r), UGC_NOT_IN_FILE);
    EXPECT_EQ(r->i32, 123456);
    EXPECT_EQ(std::u16string(r->name), u"bracket");
    EXPECT_EQ(r->leaf->a, 11);
    EXPECT_EQ(r->d, -2.5e-7);
    ASSERT_NE(r->chain, nullptr);
    EXPECT_EQ(r->chain->next->next->id, 102);
    ugc_free_struct(&schema.rec, &r);
    ugc_close_input(in);
}

Rec* g_section_memory = nullptr;
void* section_memory(int32_t length, ugc_dd_entry*, ugc_file*) {
    if (g_section_memory == nullptr)
        g_section_memory = static_cast<Rec*>(getmem(static_cast<size_t>(length)));
    return g_section_memory;
}

TEST_F(UgcIo, SectionViewsFillTheMemoryTheirAddressCallbackGives) {
    Rec* sample = make_sample();
    ugc_file* out = ugc_open_output(widen(path("views.prt")).c_str(), UGC_KIND_PART, 1400);
    ASSERT_EQ(ugc_insert_tagstruct(out, u"One", &schema.view1, sample), UGC_OK);
    ASSERT_EQ(ugc_insert_tagstruct(out, u"Two", &schema.view2, sample), UGC_OK);
    ASSERT_EQ(ugc_close_output(out), UGC_OK); // no table of contents asked: still readable
    ugc_free_struct(&schema.rec, &sample);
    schema.view1.section_addr = &section_memory;
    schema.view2.section_addr = &section_memory;
    ugc_file* in = ugc_open_input_char(path("views.prt").c_str(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ugc_read_tagstruct(in, &schema.view2, u"Two", nullptr), UGC_OK);
    EXPECT_EQ(ugc_read_tagstruct(in, &schema.view1, u"One", nullptr), UGC_OK);
    ASSERT_NE(g_section_memory, nullptr);
    EXPECT_EQ(g_section_memory->i32, 123456);
    EXPECT_EQ(g_section_memory->d, -2.5e-7);
    ugc_free_struct(&schema.rec, &g_section_memory);
    ugc_close_input(in);
}

TEST_F(UgcIo, AFailedSaveLeavesThePreviousFile) {
    Rec* sample = make_sample();
    ASSERT_EQ(save(path("keep.prt"), sample), UGC_OK);
    const std::vector<uint8_t> before = read_bytes(path("keep.prt"));
    // A before-write callback that refuses: the write fails, the close does not commit.
    schema.rec.before_write = [](void*, ugc_dd_entry*, ugc_file*) { return 5; };
    sample->i32 = 1;
    EXPECT_EQ(save(path("keep.prt"), sample), UGC_E_CALLBACK);
    EXPECT_EQ(read_bytes(path("keep.prt")), before);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"keep.prt"});
    // An output abandoned.
    ugc_file* out = ugc_open_output(widen(path("keep.prt")).c_str(), UGC_KIND_PART, 1400);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(folder_entries(folder).size(), 2u); // the temporary file beside it
    ugc_abort_output(out);
    EXPECT_EQ(read_bytes(path("keep.prt")), before);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"keep.prt"});
    // A rename that fails: the target is a folder that is not empty.
    schema.rec.before_write = &on_before_write;
    ASSERT_EQ(mkdir(path("dir.prt").c_str(), 0755), 0);
    write_bytes(path("dir.prt") + "/inside", {1, 2, 3});
    EXPECT_EQ(save(path("dir.prt"), sample), UGC_E_IO);
    EXPECT_EQ(read_bytes(path("dir.prt") + "/inside"), (std::vector<uint8_t>{1, 2, 3}));
    std::remove((path("dir.prt") + "/inside").c_str());
    rmdir(path("dir.prt").c_str());
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"keep.prt"});
    // A folder that does not exist: no output at all.
    EXPECT_EQ(ugc_open_output(widen(path("none/x.prt")).c_str(), UGC_KIND_PART, 1400), nullptr);
    EXPECT_EQ(ugc_last_status(), UGC_E_IO);
    ugc_free_struct(&schema.rec, &sample);
}

TEST_F(UgcIo, ACircularChainIsRefusedNotFollowedForever) {
    Rec* sample = make_sample();
    sample->chain->next->next->next = sample->chain; // the third node points back to the first
    ugc_file* out = ugc_open_output(widen(path("loop.prt")).c_str(), UGC_KIND_PART, 1400);
    EXPECT_EQ(ugc_writestruct(out, &schema.rec, &sample), UGC_E_BAD_ARG);
    EXPECT_LT(ugc_close_output(out), 0);
    EXPECT_TRUE(folder_entries(folder).empty());
    sample->chain->next->next->next = nullptr;
    ugc_free_struct(&schema.rec, &sample);
}

TEST_F(UgcIo, LinesBannerAndHeaderServeTheLineReaders) {
    ASSERT_EQ(set_ugc_version_string("QUARNEL 5.0 test\nbuild"), UGC_OK);
    const int32_t product = file_get_default_prod_id();
    ASSERT_EQ(file_set_default_prod_id(32, 500, 20261217), UGC_OK);
    const int32_t incs[1][3] = {{260, 1, 729}};
    ASSERT_EQ(ugc_add_long_term_vers_incs(UGC_KIND_PART, incs, 1), UGC_OK);
    Rec* sample = make_sample();
    ugc_file* out = ugc_open_output(widen(path("lines.prt")).c_str(), UGC_KIND_PART, 1350);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ugc_inst_type(-1), UGC_KIND_PART);
    ASSERT_EQ(ugc_clear_long_term_vers_incs(UGC_KIND_PART), UGC_OK);
    ASSERT_EQ(ugc_set_alt_version(out, 1350, 3), UGC_OK);
    ASSERT_EQ(ugc_comment(out, "first part"), UGC_OK);
    ASSERT_EQ(ugc_writestruct(out, &schema.rec, &sample), UGC_OK);
    ASSERT_EQ(ugc_close_output(out), UGC_OK);
    EXPECT_EQ(ugc_inst_type(-1), 0);
    set_ugc_version_string(nullptr);
    file_set_default_prod_id(product, 0, 0);
    ugc_free_struct(&schema.rec, &sample);

    ugc_file* in = ugc_open_input_char(path("lines.prt").c_str(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ugc_file_get_version(in), 1350);
    EXPECT_EQ(ugc_file_get_prod_id(in), 32);
    char line[UGC_LINE_MAX];
    // After the open the reader stands after the header.
    ASSERT_EQ(ugc_gets(in, line, sizeof line), UGC_OK);
    EXPECT_STREQ(line, "# first part\n");
    ASSERT_EQ(ugc_gets(in, line, sizeof line), UGC_OK);
    EXPECT_EQ(std::string(line).rfind("Rec ->", 0), 0u);
    // The record whose start line was just read.
    Rec* r = nullptr;
    ASSERT_EQ(ugc_readstruct(in, &schema.rec, &r), UGC_OK);
    EXPECT_EQ(r->i32, 123456);
    ugc_free_struct(&schema.rec, &r);
    EXPECT_EQ(ugc_gets(in, line, sizeof line), UGC_NOT_IN_FILE);
    // Back to the banner: two lines, then the record.
    ASSERT_EQ(go_to_ugc_banner(in), UGC_OK);
    ASSERT_EQ(ugc_gets(in, line, sizeof line), UGC_OK);
    EXPECT_STREQ(line, "#UGC 1 QUARNEL 5.0 test build\n");
    ASSERT_EQ(ugc_gets(in, line, sizeof line), UGC_OK);
    EXPECT_EQ(std::string(line).rfind("#HEADER version=1350 retr=1350 product=32 type=PART", 0),
              0u);
    ASSERT_EQ(ugc_readstruct(in, &schema.rec, &r), UGC_OK);
    ugc_free_struct(&schema.rec, &r);
    // A short buffer gets a line over several calls.
    ASSERT_EQ(go_to_ugc_banner(in), UGC_OK);
    char chunk[5];
    ASSERT_EQ(ugc_gets(in, chunk, sizeof chunk), UGC_OK);
    EXPECT_STREQ(chunk, "#UGC");
    EXPECT_STREQ(go_past_ugc_banner(in), "QUARNEL 5.0 test build");
    ugc_header h{};
    ASSERT_EQ(ugc_get_header(in, UGC_KIND_ANY, &h), UGC_OK);
    EXPECT_EQ(h.version, 1350);
    EXPECT_EQ(h.product_id, 32);
    EXPECT_EQ(h.revision, 500);
    EXPECT_EQ(h.build, 20261217);
    EXPECT_EQ(h.alt_version, 1350);
    EXPECT_EQ(h.save_option, 3);
    EXPECT_EQ(h.long_term_count, 1);
    EXPECT_EQ(h.long_term_vers[2], 729);
    EXPECT_EQ(h.inst_type, UGC_KIND_PART);
    EXPECT_EQ(ugc_get_header(in, UGC_KIND_ASSEMBLY, &h), UGC_E_HEADER);
    ugc_close_input(in);

    // The header through the file-access layer, without the engine's input.
    tal_file* stream = tfa_alloc_tal_file();
    ASSERT_EQ(tfa_parse_to_tal_file(stream, path("lines.prt").c_str()), TFA_OK);
    char text[1024];
    ASSERT_EQ(file_get_header(stream, text, sizeof text), UGC_OK);
    ugc_header parsed{};
    ASSERT_EQ(parse_file_header_lines(text, &parsed), UGC_OK);
    EXPECT_EQ(parsed.version, 1350);
    EXPECT_EQ(find_dtype(parsed.type_text), UGC_KIND_PART);
    EXPECT_EQ(file_get_header(stream, text, 40), UGC_E_HEADER); // the header does not fit
    tfa_dispose(stream);
}

TEST_F(UgcIo, AReaderFedFromMemoryThroughTheFileLayer) {
    const std::vector<uint8_t> bytes = sample_bytes();
    tal_file* stream = ugc_tfa_open_memory(bytes.data(), bytes.size());
    ASSERT_NE(stream, nullptr);
    ugc_file* in = ugc_tfa_open_input(stream, UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    Rec* r = nullptr;
    ASSERT_EQ(ugc_readstruct(in, &schema.rec, &r), UGC_OK);
    EXPECT_EQ(r->leaf_ptrs[2]->a, 33);
    ugc_free_struct(&schema.rec, &r);
    EXPECT_EQ(ugc_close_input(in), UGC_OK); // disposes of the stream too
    // A failed open leaves the stream with its caller.
    tal_file* junk = ugc_tfa_open_memory("junk\n", 5);
    EXPECT_EQ(ugc_tfa_open_input(junk, UGC_KIND_ANY), nullptr);
    EXPECT_EQ(ugc_last_status(), UGC_E_BANNER);
    tfa_dispose(junk);
}

TEST_F(UgcIo, BadArgumentsGetAStatus) {
    EXPECT_EQ(ugc_open_output(nullptr, UGC_KIND_PART, 1400), nullptr);
    EXPECT_EQ(ugc_open_output(u"", UGC_KIND_PART, 1400), nullptr);
    EXPECT_EQ(ugc_open_output(widen(path("a.prt")).c_str(), 55, 1400), nullptr);
    EXPECT_EQ(ugc_open_output(widen(path("a.prt")).c_str(), UGC_KIND_PART, 0), nullptr);
    EXPECT_EQ(ugc_open_output_flags(widen(path("a.prt")).c_str(), UGC_KIND_NEUTRAL, 972, 0x40),
              nullptr);
    EXPECT_EQ(ugc_close_output(nullptr), UGC_E_BAD_ARG);
    EXPECT_EQ(ugc_close_input(nullptr), UGC_E_BAD_ARG);
    EXPECT_EQ(ugc_writestruct(nullptr, &schema.rec, nullptr), UGC_E_BAD_ARG);
    EXPECT_EQ(ugc_readstruct(nullptr, &schema.rec, nullptr), UGC_E_BAD_ARG);
    EXPECT_EQ(ugc_open_input(nullptr, UGC_KIND_ANY), nullptr);
    EXPECT_EQ(ugc_open_input_char(path("missing.prt").c_str(), UGC_KIND_ANY), nullptr);
    EXPECT_EQ(ugc_last_status(), UGC_E_IO);
    EXPECT_EQ(ugc_open_input_bytes(nullptr, 3, UGC_KIND_ANY), nullptr);
    EXPECT_EQ(ugc_gets(nullptr, nullptr, 0), UGC_E_BAD_ARG);
    EXPECT_EQ(go_past_ugc_banner(nullptr), nullptr);
    EXPECT_EQ(is_ugc_tag_in_file(nullptr, u"BasicData"), 0);
    EXPECT_EQ(should_use_solid_tags(nullptr), 0);
    // An output refuses reads and an input refuses writes.
    ugc_file* out = ugc_open_output_flags(widen(path("n.neu")).c_str(), UGC_KIND_NEUTRAL, 972, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(should_use_solid_tags(out), 0); // neutral files are single-record
    EXPECT_EQ(ugc_close_input(out), UGC_E_BAD_ARG);
    Rec* r = nullptr;
    EXPECT_EQ(ugc_readstruct(out, &schema.rec, &r), UGC_E_BAD_ARG);
    EXPECT_EQ(ugc_insert_tagstruct(out, u"far too long tag", &schema.view1, &r), UGC_E_BAD_ARG);
    ugc_abort_output(out);
    const std::vector<uint8_t> bytes = sample_bytes();
    ugc_file* in = ugc_open_input_bytes(bytes.data(), bytes.size(), UGC_KIND_ANY);
    EXPECT_EQ(ugc_writestruct(in, &schema.rec, &r), UGC_E_BAD_ARG);
    EXPECT_EQ(ugc_comment(in, "x"), UGC_E_BAD_ARG);
    EXPECT_EQ(ugc_read_tagstruct(in, nullptr, u"One", nullptr), UGC_E_BAD_ARG);
    EXPECT_EQ(ugc_readstruct(in, &schema.view1, &r), UGC_E_NOT_FOUND);
    ugc_close_input(in);
}

TEST_F(UgcIo, VersionsLanguageAndInstanceTypes) {
    EXPECT_EQ(get_save_ver(), UGC_CURRENT_FILE_VERSION);
    const struct {
        int32_t option, version;
    } saves[] = {{0, UGC_CURRENT_FILE_VERSION},
                 {1, 1200},
                 {2, 1300},
                 {3, 1350},
                 {4, 1400},
                 {7, UGC_CURRENT_FILE_VERSION},
                 {-1, UGC_CURRENT_FILE_VERSION}};
    for (const auto& s : saves)
        EXPECT_EQ(get_save_version(s.option), s.version) << s.option;
    EXPECT_EQ(ugc_inst_type(-1), 0);
    EXPECT_NE(ugc_inst_type(UGC_KIND_ASSEMBLY), 0);
    EXPECT_EQ(ugc_inst_type(3), 0);
    EXPECT_EQ(find_dtype("assembly"), UGC_KIND_ASSEMBLY);
    EXPECT_EQ(find_dtype("boat"), -1);

    const int32_t before = get_lang_env();
    int32_t previous = -5;
    EXPECT_EQ(set_ugc_save_lang_env(-1, &previous), 0);
    EXPECT_EQ(previous, -5);
    ASSERT_EQ(set_ugc_save_lang_env(before + 7, &previous), 1);
    EXPECT_EQ(previous, before);
    Rec* sample = make_sample();
    ASSERT_EQ(save(path("lang.prt"), sample), UGC_OK);
    ugc_free_struct(&schema.rec, &sample);
    EXPECT_EQ(set_lang_env(previous), UGC_OK);
    ugc_open_info info{};
    ugc_file* in = ugc_open_input_dbmsop(widen(path("lang.prt")).c_str(), 1, &info, nullptr);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(info.language, before + 7);
    EXPECT_EQ(ugc_inst_type(-1), UGC_KIND_PART);
    ugc_close_input(in);
    EXPECT_EQ(get_lang_env(), before);
}

TEST_F(UgcIo, CommentsInsideARecordArePassedOverByTheReader) {
    // A before-write callback that writes a comment into the record being written.
    static ugc_file* current = nullptr;
    schema.rec_fields[14].before_write = [](void*, ugc_dd_entry*, ugc_file*) {
        return ugc_comment(current, "the leaf\nof the record");
    };
    Rec* sample = make_sample();
    current = ugc_open_output(widen(path("comments.prt")).c_str(), UGC_KIND_PART, 1400);
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(ugc_writestruct(current, &schema.rec, &sample), UGC_OK);
    ASSERT_EQ(ugc_close_output(current), UGC_OK);
    ugc_free_struct(&schema.rec, &sample);
    const std::vector<uint8_t> bytes = read_bytes(path("comments.prt"));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("the leaf of the record"), std::string::npos);
    ugc_file* in = ugc_open_input_bytes(bytes.data(), bytes.size(), UGC_KIND_ANY);
    Rec* r = nullptr;
    ASSERT_EQ(ugc_readstruct(in, &schema.rec, &r), UGC_OK);
    EXPECT_EQ(r->leaf->a, 11);
    EXPECT_EQ(r->leaf->b, 1.5);
    ugc_free_struct(&schema.rec, &r);
    ugc_close_input(in);
}

// The body of one item put together by hand: a name table and a value, in the engine's forms
// (1 values, 2 null, 3 record, 5 list; fields are a name number, a length and a value; a record
// ends with a zero name number).
struct HandBody {
    std::vector<std::string> names;
    std::vector<uint8_t> value;

    uint8_t name(const std::string& n) {
        for (size_t k = 0; k < names.size(); ++k)
            if (names[k] == n)
                return static_cast<uint8_t>(k + 1);
        names.push_back(n);
        return static_cast<uint8_t>(names.size());
    }
    static void u32(std::vector<uint8_t>& out, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    // A field holding `v` (already in its form).
    void field(std::vector<uint8_t>& out, const std::string& n, const std::vector<uint8_t>& v) {
        out.push_back(name(n));
        u32(out, static_cast<uint32_t>(v.size()));
        out.insert(out.end(), v.begin(), v.end());
    }
    static std::vector<uint8_t> int32_value(int32_t v) {
        std::vector<uint8_t> out = {1, 1};
        u32(out, 1);
        u32(out, static_cast<uint32_t>(v));
        return out;
    }
    static std::vector<uint8_t> double_value(double v) {
        std::vector<uint8_t> out = {1, 2};
        u32(out, 1);
        uint8_t raw[8];
        std::memcpy(raw, &v, 8);
        out.insert(out.end(), raw, raw + 8);
        return out;
    }
    // A list of records, each given by its fields' bytes (without the end mark).
    static std::vector<uint8_t> list(const std::vector<std::vector<uint8_t>>& records) {
        std::vector<uint8_t> out = {5};
        u32(out, static_cast<uint32_t>(records.size()));
        for (const auto& r : records) {
            out.push_back(3);
            out.insert(out.end(), r.begin(), r.end());
            out.push_back(0);
        }
        return out;
    }
    // The item: the name table, then the record whose fields are `fields`.
    std::vector<uint8_t> record(const std::vector<uint8_t>& fields) const {
        std::vector<uint8_t> out;
        out.push_back(static_cast<uint8_t>(names.size()));
        for (const std::string& n : names) {
            out.push_back(static_cast<uint8_t>(n.size()));
            out.insert(out.end(), n.begin(), n.end());
        }
        out.push_back(3);
        out.insert(out.end(), fields.begin(), fields.end());
        out.push_back(0);
        return out;
    }
};

// The size of an input is the byte count of what it was opened from; contexts that are not
// inputs have none.
TEST_F(UgcIo, AnInputKnowsItsSizeInBytes) {
    const std::vector<uint8_t> bytes = sample_bytes();
    ASSERT_FALSE(bytes.empty());
    ugc_file* in = ugc_open_input_bytes(bytes.data(), bytes.size(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ugc_file_input_size(in), static_cast<int64_t>(bytes.size()));
    ugc_close_input(in);
    in = ugc_open_input_char(path("sample.prt").c_str(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ugc_file_input_size(in), static_cast<int64_t>(bytes.size()));
    ugc_close_input(in);
    ugc_file* out = ugc_open_output(widen(path("other.prt")).c_str(), UGC_KIND_PART, 1400);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ugc_file_input_size(out), 0);
    ugc_abort_output(out);
    ugc_file* bare = ugc_file_create(UGC_FILE_INPUT, 1400, -1, UGC_NO_VALUE);
    EXPECT_EQ(ugc_file_input_size(bare), 0);
    ugc_file_dispose(&bare);
    EXPECT_EQ(ugc_file_input_size(nullptr), 0);
}

// A record whose list of leaf pointers comes twice: the second list replaces the first, whose
// leaves go with it. When a later field fails, the rollback gives back what is still the read's
// (the second list) and leaves alone what the second value already freed (the first list and
// its leaves); the sanitizer build holds the freed blocks to this.
TEST_F(UgcIo, AListGivenTwiceReplacesTheFirstAndAFailureAfterItGivesBackOnlyTheSecond) {
    for (const bool fail_after : {false, true}) {
        HandBody h;
        std::vector<uint8_t> leaf5, leaf6, leaf7, fields;
        h.field(leaf5, "a", HandBody::int32_value(5));
        h.field(leaf6, "a", HandBody::int32_value(6));
        h.field(leaf7, "a", HandBody::int32_value(7));
        h.field(fields, "leaf_ptrs", HandBody::list({leaf5, leaf6}));
        h.field(fields, "leaf_ptrs", HandBody::list({leaf7}));
        // "i32" is a 32-bit integer: a double there fails the read.
        h.field(fields, "i32", fail_after ? HandBody::double_value(1.0) : HandBody::int32_value(8));
        HandFile f;
        f.record("Rec", h.record(fields));
        const std::vector<uint8_t> bytes = f.bytes();
        ugc_file* in = ugc_open_input_bytes(bytes.data(), bytes.size(), UGC_KIND_ANY);
        ASSERT_NE(in, nullptr);
        Rec* r = nullptr;
        const int rc = ugc_readstruct(in, &schema.rec, &r);
        ugc_close_input(in);
        if (fail_after) {
            EXPECT_EQ(rc, UGC_E_MALFORMED);
            EXPECT_EQ(r, nullptr);
            continue;
        }
        ASSERT_EQ(rc, UGC_OK);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->leaf_ptrs, nullptr);
        ASSERT_EQ(xar_count(&r->leaf_ptrs), 1);
        ASSERT_NE(r->leaf_ptrs[0], nullptr);
        EXPECT_EQ(r->leaf_ptrs[0]->a, 7);
        EXPECT_EQ(r->i32, 8);
        ugc_free_struct(&schema.rec, &r);
    }
}

// A chained list given twice: the second replaces the first, whose elements are freed.
TEST_F(UgcIo, AChainGivenTwiceKeepsTheSecond) {
    HandBody h;
    std::vector<uint8_t> one, two, three, fields;
    h.field(one, "id", HandBody::int32_value(1));
    h.field(two, "id", HandBody::int32_value(2));
    h.field(three, "id", HandBody::int32_value(3));
    h.field(fields, "chain", HandBody::list({one, two}));
    h.field(fields, "chain", HandBody::list({three}));
    HandFile f;
    f.record("Rec", h.record(fields));
    const std::vector<uint8_t> bytes = f.bytes();
    ugc_file* in = ugc_open_input_bytes(bytes.data(), bytes.size(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    Rec* r = nullptr;
    ASSERT_EQ(ugc_readstruct(in, &schema.rec, &r), UGC_OK);
    ugc_close_input(in);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->chain, nullptr);
    EXPECT_EQ(r->chain->id, 3);
    EXPECT_EQ(r->chain->next, nullptr);
    ugc_free_struct(&schema.rec, &r);
}

// A pointer to a choice given twice: the second value replaces the first, whose block goes, so
// that a read of the field twice leaves no more blocks behind than a read of it once (what the
// input keeps for itself counts alike in both); a failure after it gives back the second only.
TEST_F(UgcIo, AChoicePointerGivenTwiceFreesItsFirstValue) {
    auto live_after = [this](int values, bool fail_after, int32_t* z) {
        HandBody h;
        std::vector<uint8_t> fields;
        h.field(fields, "alt_ptr_kind", HandBody::int32_value(2));
        for (int k = 0; k < values; ++k) {
            std::vector<uint8_t> body;
            h.field(body, "y", HandBody::double_value(1.5 + k));
            h.field(body, "z", HandBody::int32_value(3 + k));
            const std::string name = "(alt_b)";
            std::vector<uint8_t> value = {4, static_cast<uint8_t>(name.size())};
            value.insert(value.end(), name.begin(), name.end());
            value.insert(value.end(), body.begin(), body.end());
            value.push_back(0);
            h.field(fields, "alt_ptr", value);
        }
        h.field(fields, "i32", fail_after ? HandBody::double_value(1.0) : HandBody::int32_value(8));
        HandFile f;
        f.record("Rec", h.record(fields));
        const std::vector<uint8_t> bytes = f.bytes();
        ugc_file* in = ugc_open_input_bytes(bytes.data(), bytes.size(), UGC_KIND_ANY);
        EXPECT_NE(in, nullptr);
        Rec* r = nullptr;
        long live = 0;
        {
            qb_test::alloc_window window;
            const int rc = ugc_readstruct(in, &schema.rec, &r);
            EXPECT_EQ(rc, fail_after ? UGC_E_MALFORMED : UGC_OK);
            if (rc == UGC_OK && r != nullptr && r->alt_ptr != nullptr) {
                *z = static_cast<AltB*>(r->alt_ptr)->z;
                ugc_free_struct(&schema.rec, &r);
            }
            live = window.live();
        }
        ugc_close_input(in);
        return live;
    };
    int32_t z = 0;
    live_after(1, false, &z); // what the engine sets up once for the process
    const long once = live_after(1, false, &z);
    EXPECT_EQ(z, 3);
    EXPECT_EQ(live_after(2, false, &z), once);
    EXPECT_EQ(z, 4);
    EXPECT_EQ(live_after(2, true, &z), live_after(1, true, &z));
}

} // namespace

namespace {

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Many small sections: the checks at the open, the table of contents and a walk over every line
// take time in proportion to the file, not to the square of its items.
TEST(UgcIoScale, AFileOfManySectionsOpensAndIsWalkedInTime) {
    HandFile f;
    constexpr int sections = 100000;
    f.items.reserve(sections * 32u);
    const std::vector<uint8_t> body = {0, 3, 0};
    for (int k = 0; k < sections; ++k)
        f.record("@s" + std::to_string(k) + " V", body);
    const std::vector<uint8_t> bytes = f.bytes();
    const double start = cpu_seconds();
    ugc_file* in = ugc_open_input_bytes(bytes.data(), bytes.size(), UGC_KIND_ANY);
    ASSERT_NE(in, nullptr);
    char line[UGC_LINE_MAX];
    int lines = 0;
    while (ugc_gets(in, line, sizeof line) == UGC_OK)
        ++lines;
    EXPECT_EQ(lines, sections);
    EXPECT_EQ(is_ugc_tag_in_file(in, u"s99999"), 1);
    ugc_close_input(in);
    // Processor time, so that other work on the machine does not count: a few seconds; checking
    // the items pair by pair takes minutes.
    EXPECT_LT(cpu_seconds() - start, 20.0);
}

} // namespace
