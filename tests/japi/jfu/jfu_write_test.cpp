// Writing through the file handle: byte swapping, formatted text, compressed sections and
// reopening at offsets, checked by reading the bytes back with zlib and plain stdio.
#include "japi_capture.h"
#include "jfu/jfu.h"

#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

namespace {

class JfuWrite : public ::testing::Test {
protected:
    void SetUp() override { japi_test::reset_output(); }
    japi_test::ScratchDir dir_{"jfuwrite"};
};

std::string gunzip(const std::string& data) {
    z_stream z{};
    inflateInit2(&z, 16 + MAX_WBITS);
    std::string out;
    z.next_in = (Bytef*)data.data();
    z.avail_in = (uInt)data.size();
    char buf[4096];
    int rc;
    do {
        z.next_out = (Bytef*)buf;
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    return out;
}

TEST_F(JfuWrite, PlainAndSwappedItems) {
    std::string path = dir_.file("sub/folder/items.bin"); // the folders are created
    jfuFile* f = jfuFileOpenWrite(path.c_str(), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(jfuFileWrite2(f, 0x1234), 0);
    EXPECT_EQ(jfuFileWrite4(f, 0x0A0B0C0D), 0);
    f->flags |= JFU_SWAP;
    EXPECT_EQ(jfuFileWrite2(f, 0x1234), 0);
    EXPECT_EQ(jfuFileWrite4(f, 0x0A0B0C0D), 0);
    const double d = 1.0; // 3FF0000000000000
    EXPECT_EQ(jfuFileWrite(f, 1, 8, &d), 0);
    EXPECT_EQ(jfuFileWrite1(f, 0x7F), 0);
    EXPECT_EQ(jfuFileWrite(f, 0, 4, nullptr), 0); // nothing to write
    EXPECT_EQ(jfuFileWrite(f, -1, 4, &d), -1);
    EXPECT_EQ(f->bytes_written, 2 + 4 + 2 + 4 + 8 + 1);
    EXPECT_EQ(jfuFileClose(f), 0);
    std::string bytes = japi_test::read_file(path);
    const unsigned char want[] = {0x34, 0x12, 0x0D, 0x0C, 0x0B, 0x0A, 0x12, 0x34, 0x0A, 0x0B, 0x0C,
                                  0x0D, 0x3F, 0xF0, 0,    0,    0,    0,    0,    0,    0x7F};
    ASSERT_EQ(bytes.size(), sizeof want);
    for (size_t i = 0; i < sizeof want; ++i)
        EXPECT_EQ((unsigned char)bytes[i], want[i]) << i;
}

TEST_F(JfuWrite, SwapRequestedAtOpen) {
    std::string path = dir_.file("s.bin");
    jfuFile* f = jfuFileOpenWrite(path.c_str(), JFU_SWAP_REQUEST);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->flags & JFU_SWAP);
    jfuFileWrite2(f, 0x0102);
    jfuFileClose(f);
    EXPECT_EQ(japi_test::read_file(path), std::string("\x01\x02", 2));
    // Reading with swapping reverses the items again.
    jfuFile* r = jfuFileOpen(path.c_str(), nullptr, JFU_SWAP_REQUEST);
    uint16_t v = 0;
    ASSERT_EQ(jfuFileRead(r, 1, 2, &v), 0);
    EXPECT_EQ(v, 0x0102);
    EXPECT_EQ(jfuFileRead(r, 1, 2, &v), -1); // nothing left
    jfuFileClose(r);
}

TEST_F(JfuWrite, PrintfAndStrings) {
    std::string path = dir_.file("t.txt");
    jfuFile* f = jfuFileOpenWrite(path.c_str(), 0);
    jfuFilePrintf(f, "%s=%d;", "count", 42);
    jfuFileWriteString(f, "tail");
    std::string big(10000, 'z'); // longer than the format buffer: nothing is cut
    jfuFilePrintf(f, "%s", big.c_str());
    jfuFileClose(f);
    EXPECT_EQ(japi_test::read_file(path), "count=42;tail" + big);
}

TEST_F(JfuWrite, SectionsWithTheirOffsets) {
    // A header, a compressed section appended, a plain section appended, then the header
    // rewritten in place with the offsets.
    std::string path = dir_.file("blocks.bin");
    jfuFile* f = jfuFileOpenWrite(path.c_str(), 0);
    ASSERT_NE(f, nullptr);
    jfuFileWrite(f, 8, 1, "HEADER00");
    int64_t size = -1;
    ASSERT_EQ(jfuFileWriteReopen(f, JFU_COMPRESSED, -1, &size), 0);
    EXPECT_EQ(size, 8);
    EXPECT_TRUE(f->flags & JFU_COMPRESSED);
    std::string payload(5000, 'a');
    jfuFileWriteString(f, payload.c_str());
    int64_t after = -1;
    ASSERT_EQ(jfuFileWriteReopen(f, 0, -1, &after), 0);
    EXPECT_FALSE(f->flags & JFU_COMPRESSED);
    std::string bytes = japi_test::read_file(path);
    EXPECT_EQ(after, (int64_t)bytes.size()); // the length includes the gzip trailer
    EXPECT_EQ(gunzip(bytes.substr(8)), payload);
    jfuFileWriteString(f, "PLAIN");
    ASSERT_EQ(jfuFileWriteReopen(f, 0, 6, nullptr), 0);
    jfuFileWriteString(f, "42");
    EXPECT_EQ(jfuFileClose(f), 0);
    bytes = japi_test::read_file(path);
    EXPECT_EQ(bytes.substr(0, 8), "HEADER42");
    EXPECT_EQ(bytes.substr(bytes.size() - 5), "PLAIN");
    EXPECT_EQ((int64_t)bytes.size(), after + 5);
}

TEST_F(JfuWrite, CompressedAtAnOffsetAndReadBack) {
    std::string path = dir_.file("z.bin");
    jfuFile* f = jfuFileOpenWrite(path.c_str(), JFU_COMPRESSED);
    ASSERT_NE(f, nullptr);
    jfuFileWriteString(f, "first member ");
    // A second member at the end of the file.
    ASSERT_EQ(jfuFileWriteReopen(f, JFU_COMPRESSED, -1, nullptr), 0);
    jfuFileWriteString(f, "second member");
    jfuFileClose(f);
    // Reading inflates both members as one text.
    jfuFile* r = jfuFileOpen(path.c_str(), nullptr, 0);
    ASSERT_NE(r, nullptr);
    char buf[27] = {0};
    ASSERT_EQ(jfuFileRead(r, 26, 1, buf), 0);
    EXPECT_STREQ(buf, "first member second member");
    EXPECT_EQ(jfuFileRead(r, 1, 1, buf), -1);
    jfuFileClose(r);
}

TEST_F(JfuWrite, ReopenRefusals) {
    EXPECT_EQ(jfuFileWriteReopen(nullptr, 0, -1, nullptr), -1);
    std::string path = dir_.file("r.txt");
    japi_test::write_file(path, "x");
    jfuFile* r = jfuFileOpen(path.c_str(), nullptr, 0);
    japi_test::FdCapture err(2);
    EXPECT_EQ(jfuFileWriteReopen(r, 0, -1, nullptr), -1);
    EXPECT_NE(err.text().find("Bad file passed to jfuFileWriteReopen"), std::string::npos);
    EXPECT_EQ(jfuFileWrite(r, 1, 1, "x"), -1); // not open for writing
    jfuFileClose(r);
    EXPECT_EQ(jfuFileWrite(nullptr, 1, 1, "x"), -1);
}

TEST_F(JfuWrite, UngetOnReadHandles) {
    std::string path = dir_.file("u.txt");
    japi_test::write_file(path, "ab");
    jfuFile* r = jfuFileOpen(path.c_str(), nullptr, 0);
    char c;
    ASSERT_EQ(jfuFileRead(r, 1, 1, &c), 0);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(jfuFileUngetc(r, 'z'), 0);
    char two[2];
    ASSERT_EQ(jfuFileRead(r, 2, 1, two), 0);
    EXPECT_EQ(two[0], 'z');
    EXPECT_EQ(two[1], 'b');
    jfuFileClose(r);
    EXPECT_EQ(jfuFileOpen(dir_.file("missing").c_str(), nullptr, 0), nullptr);
    EXPECT_EQ(jfuFileOpen(nullptr, nullptr, 0), nullptr);
}

TEST_F(JfuWrite, LibraryChannels) {
    jfuLibraryInit();
    jfuLibraryInit(); // once only
    int found = 0;
    for (int i = 0; i < jpgChannelCount(); ++i) {
        jpgChannel* c = jpgChannelGet(i);
        if (c && c->name && std::string(c->name) == "jfu") {
            EXPECT_STREQ(c->title, "File Utility Library");
            ++found;
        }
        if (c && c->name && std::string(c->name) == "zlib") {
            EXPECT_STREQ(c->title, "General purpose compression library");
            EXPECT_STREQ(c->version, zlibVersion());
        }
    }
    EXPECT_EQ(found, 1);
}

} // namespace
