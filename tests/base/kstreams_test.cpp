// File streams, the stream copy through its 8192-byte buffer, and stream factories.
#include <qb/kexceptions.h>
#include <qb/kfactories.h>
#include <qb/kimpl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string temp_path(const std::string& leaf) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/kstreams_" +
           std::to_string(getpid()) + "_" + leaf;
}

// Bytes that differ from one position to the next and do not repeat every 256 or 8192.
std::vector<unsigned char> pattern(size_t n) {
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>((i * 31 + i / 251) & 0xff);
    return bytes;
}

std::vector<unsigned char> read_file(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    return bytes;
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A client's stream over memory that records the counts asked for and written.
class MemoryStream : public virtual KCStream {
public:
    explicit MemoryStream(std::vector<unsigned char> data) : data_(std::move(data)) {}

    void Read(xrchandle<KByteBuffer> buffer, int32_t count) override {
        reads.push_back(count);
        size_t n = std::min<size_t>(
            {static_cast<size_t>(count), data_.size() - pos_, static_cast<size_t>(buffer->size)});
        std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buffer->GetBuffer());
        pos_ += n;
        buffer->SetCount(static_cast<int32_t>(n));
    }
    unsigned char Write(xrchandle<KByteBuffer> buffer) override {
        writes.push_back(buffer->GetCount());
        if (fail_after >= 0 && static_cast<int32_t>(writes.size()) > fail_after)
            return 0;
        data_.insert(data_.end(), buffer->GetBuffer(), buffer->GetBuffer() + buffer->GetCount());
        return 1;
    }
    int32_t GetPos() override { return static_cast<int32_t>(pos_); }
    unsigned char SetPos(int32_t position) override {
        pos_ = static_cast<size_t>(position);
        return 1;
    }
    unsigned char DoClose() override { return 1; }

    const std::vector<unsigned char>& data() const { return data_; }
    std::vector<int32_t> reads, writes;
    int fail_after = -1; // the number of writes that succeed; -1 for all

private:
    std::vector<unsigned char> data_;
    size_t pos_ = 0;
};

class KStreamFile : public testing::Test {
protected:
    void TearDown() override {
        for (const std::string& path : paths_)
            std::remove(path.c_str());
    }
    std::string path(const std::string& leaf) {
        paths_.push_back(temp_path(leaf));
        return paths_.back();
    }

private:
    std::vector<std::string> paths_;
};

TEST_F(KStreamFile, WriteThenReadGivesTheBytesBackAndPositionsMove) {
    const std::string file = path("round_trip.bin");
    std::vector<unsigned char> bytes = pattern(1000);
    {
        xrchandle<KCStream> out = kkBaseCommonFuncs::CreateFileStreamEx(file.c_str(), 1);
        ASSERT_FALSE(out.IsNull());
        xrchandle<KByteBuffer> buffer =
            kkBaseCommonFuncs::CreateByteBuffer(bytes.data(), 1000, 600);
        EXPECT_NE(out->Write(buffer), 0);
        EXPECT_EQ(out->GetPos(), 600);
        buffer = kkBaseCommonFuncs::CreateByteBuffer(bytes.data() + 600, 400, 400);
        EXPECT_NE(out->Write(buffer), 0);
        EXPECT_NE(out->DoClose(), 0);
        EXPECT_EQ(out->Write(buffer), 0) << "a closed stream refuses writes";
    }
    EXPECT_EQ(read_file(file), bytes);

    xrchandle<KCStream> in = kkBaseCommonFuncs::OpenFileStreamEx(file.c_str());
    ASSERT_FALSE(in.IsNull());
    unsigned char block[700];
    xrchandle<KByteBuffer> buffer = kkBaseCommonFuncs::CreateByteBuffer(block, 700, 0);
    in->Read(buffer, 700);
    ASSERT_EQ(buffer->GetCount(), 700);
    EXPECT_TRUE(std::equal(block, block + 700, bytes.begin()));
    in->Read(buffer, 700);
    ASSERT_EQ(buffer->GetCount(), 300) << "the rest of the file";
    EXPECT_TRUE(std::equal(block, block + 300, bytes.begin() + 700));
    in->Read(buffer, 700);
    EXPECT_EQ(buffer->GetCount(), 0) << "exhausted";

    EXPECT_NE(in->SetPos(990), 0);
    EXPECT_EQ(in->GetPos(), 990);
    in->Read(buffer, 5000); // no more than the buffer's room, no more than is left
    ASSERT_EQ(buffer->GetCount(), 10);
    EXPECT_EQ(block[0], bytes[990]);
    EXPECT_EQ(in->SetPos(-1), 0);
}

TEST_F(KStreamFile, CreateEmptiesAnExistingFileAndOpenOfAMissingFileIsNull) {
    const std::string file = path("truncate.bin");
    write_file(file, pattern(5000));
    xrchandle<KCStream> out = kkBaseCommonFuncs::CreateFileStreamEx(file.c_str(), 1);
    ASSERT_FALSE(out.IsNull());
    out = nullptr; // the last release closes the file
    EXPECT_TRUE(read_file(file).empty());

    EXPECT_TRUE(kkBaseCommonFuncs::OpenFileStreamEx(path("missing.bin").c_str()).IsNull());
    EXPECT_TRUE(kkBaseCommonFuncs::CreateFileStreamEx("/nonexistent-folder/x.bin", 1).IsNull());
}

TEST_F(KStreamFile, FileStreamIsTheLibrarysOwnClientObject) {
    xrchandle<KCStream> out = kkBaseCommonFuncs::CreateFileStreamEx(path("kind.bin").c_str(), 1);
    ASSERT_FALSE(out.IsNull());
    EXPECT_STREQ(out->getCipTypeName(), "KBase::CStream");
    auto* part = static_cast<kkImplPart*>(out->_CastToImpl());
    ASSERT_NE(part, nullptr);
    EXPECT_FALSE(part->IsJournalWrapper());
}

TEST_F(KStreamFile, NullArgumentsAreRefused) {
    xrchandle<KCStream> out = kkBaseCommonFuncs::CreateFileStreamEx(path("null.bin").c_str(), 1);
    auto reason_of = [](auto call) {
        try {
            call();
        } catch (xthrowable* thrown) {
            xrcunihandle<xthrowable> held(thrown);
            xrcunirelease(thrown);
            KXInvalidArg* arg = KXInvalidArg::cast(held.GetPtr());
            return arg->GetArgIndex() * 100 + arg->GetReasonCode();
        }
        return -1;
    };
    EXPECT_EQ(reason_of([&] { out->Read(nullptr, 10); }), 100 + KX_ARG_NULL);
    EXPECT_EQ(reason_of([&] { out->Write(nullptr); }), 100 + KX_ARG_NULL);
    EXPECT_EQ(reason_of([&] { kkBaseCommonFuncs::CopyStream(out, nullptr); }), 200 + KX_ARG_NULL);
    EXPECT_EQ(reason_of([&] { kkBaseCommonFuncs::OpenFileStreamEx(nullptr); }),
              100 + KX_ARG_OUT_OF_RANGE);
}

// ---- Copy

TEST(KStreamCopy, CopiesThroughAnEightKilobyteBufferUntilTheSourceIsExhausted) {
    const size_t n = 2 * 8192 + 3616;
    std::vector<unsigned char> bytes = pattern(n);
    xrchandle<MemoryStream> source(new MemoryStream(bytes));
    xrchandle<MemoryStream> target(new MemoryStream({}));
    EXPECT_NE(kkBaseCommonFuncs::CopyStream(source, target), 0);
    EXPECT_EQ(target->data(), bytes);
    EXPECT_EQ(source->reads, (std::vector<int32_t>{8192, 8192, 8192, 8192}));
    EXPECT_EQ(target->writes, (std::vector<int32_t>{8192, 8192, 3616}));

    // An empty source reads once and writes nothing.
    xrchandle<MemoryStream> empty(new MemoryStream({}));
    xrchandle<MemoryStream> untouched(new MemoryStream({}));
    EXPECT_NE(kkBaseCommonFuncs::CopyStream(empty, untouched), 0);
    EXPECT_EQ(empty->reads.size(), 1u);
    EXPECT_TRUE(untouched->writes.empty());
}

TEST(KStreamCopy, AFailedWriteStopsTheCopyAndIsReported) {
    xrchandle<MemoryStream> source(new MemoryStream(pattern(3 * 8192)));
    xrchandle<MemoryStream> target(new MemoryStream({}));
    target->fail_after = 1;
    EXPECT_EQ(kkBaseCommonFuncs::CopyStream(source, target), 0);
    EXPECT_EQ(target->writes.size(), 2u);
    EXPECT_EQ(target->data().size(), 8192u);
}

TEST_F(KStreamFile, FileToFileCopyOfALargerStream) {
    const std::string from = path("copy_from.bin");
    const std::string to = path("copy_to.bin");
    std::vector<unsigned char> bytes = pattern(5 * 8192 + 1);
    write_file(from, bytes);
    {
        xrchandle<KCStream> source = kkBaseCommonFuncs::OpenFileStreamEx(from.c_str());
        xrchandle<KCStream> target = kkBaseCommonFuncs::CreateFileStreamEx(to.c_str(), 1);
        ASSERT_FALSE(source.IsNull());
        ASSERT_FALSE(target.IsNull());
        EXPECT_NE(kkBaseCommonFuncs::CopyStream(source, target), 0);
    }
    EXPECT_EQ(read_file(to), bytes);
}

TEST(KStreamFactory, NoFactoryIsRegisteredYet) {
    EXPECT_TRUE(kkBaseCommonFuncs::GetStreamFactory("/tmp").IsNull());
    EXPECT_TRUE(kkBaseCommonFuncs::GetStreamFactory("").IsNull());
}

} // namespace
