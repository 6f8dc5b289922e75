// File streams, the stream copy through its 8192-byte buffer, stream factories, and the journal
// forms of both.
#include <qb/KByteBuffer.h>
#include <qb/kexceptions.h>
#include <qb/kfactories.h>
#include <qb/kimpl.h>
#include <qb/kwrap.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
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

// ---- The folder stream factory

// The argument index and reason of the invalid-argument exception a call throws, as
// index * 100 + reason; -1 when it throws nothing, -2 for another exception.
template <class Call>
int invalid_arg_of(Call call) {
    try {
        call();
    } catch (xthrowable* thrown) {
        xrcunihandle<xthrowable> held(thrown);
        xrcunirelease(thrown);
        KXInvalidArg* arg = KXInvalidArg::softcast(held.GetPtr());
        return arg != nullptr ? arg->GetArgIndex() * 100 + arg->GetReasonCode() : -2;
    }
    return -1;
}

// Every test gets a folder of its own, with a second folder beside it that a name must not
// reach; both are removed with what they hold.
class KStreamFactory : public testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("TMPDIR");
        std::string base =
            std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/kstreams_factory_XXXXXX";
        std::vector<char> name(base.begin(), base.end());
        name.push_back('\0');
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        root_ = name.data();
        folder_ = root_ + "/models";
        beside_ = root_ + "/beside";
        ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(beside_.c_str(), 0700), 0);
    }
    void TearDown() override {
        for (const std::string& dir : {folder_, beside_}) {
            if (DIR* d = opendir(dir.c_str())) {
                while (dirent* entry = readdir(d))
                    if (std::strcmp(entry->d_name, ".") != 0 &&
                        std::strcmp(entry->d_name, "..") != 0)
                        std::remove((dir + "/" + entry->d_name).c_str());
                closedir(d);
            }
            rmdir(dir.c_str());
        }
        rmdir(root_.c_str());
    }

    // Writes `bytes` through the stream and closes it.
    static void write_all(xrchandle<KCStream> out, std::vector<unsigned char> bytes) {
        ASSERT_FALSE(out.IsNull());
        xrchandle<KByteBuffer> buffer = kkBaseCommonFuncs::CreateByteBuffer(
            bytes.data(), static_cast<int32_t>(bytes.size()), static_cast<int32_t>(bytes.size()));
        EXPECT_NE(out->Write(buffer), 0);
        EXPECT_NE(out->DoClose(), 0);
    }
    // Everything the stream holds, read through blocks of 100 bytes.
    static std::vector<unsigned char> read_all(xrchandle<KCStream> in) {
        std::vector<unsigned char> bytes;
        unsigned char block[100];
        xrchandle<KByteBuffer> buffer = kkBaseCommonFuncs::CreateByteBuffer(block, 100, 0);
        for (in->Read(buffer, 100); buffer->GetCount() > 0; in->Read(buffer, 100))
            bytes.insert(bytes.end(), block, block + buffer->GetCount());
        return bytes;
    }

    std::string root_, folder_, beside_;
};

TEST_F(KStreamFactory, AModelWrittenByItsFileNameIsReadBackByBaseNameAndKind) {
    struct Case {
        const char* written; // the file name the saving model gives
        int32_t flag;
        const char* read; // the name the loader asks for
        int32_t kind;
    };
    const Case cases[] = {
        {"bracket.prt", 0, "bracket", 0}, // a part by its base name
        {"top.asm", 1, "top", 1},         // an assembly by its base name
        {"sub.asm", 1, "sub.asm", 1},     // a name that ends with its extension already
        {"Shaft.PRT", 0, "Shaft.PRT", 0}, // the extension compared without case
        {"bolt.v2.prt", 0, "bolt.v2", 0}, // a full stop inside the base name
        {"gear_fast", 0, "gear_fast", 2}, // accelerators are taken by the name as given
        {"frame.acc", 1, "frame.acc", 3},
    };
    xrchandle<KCStreamFactory> factory = kkBaseCommonFuncs::GetStreamFactory(folder_.c_str());
    ASSERT_FALSE(factory.IsNull());
    size_t size = 37;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        std::vector<unsigned char> bytes = pattern(size += 101);
        write_all(factory->CreateStream(c.written, c.flag), bytes);
        // The file lies in the folder under exactly the name given.
        EXPECT_EQ(read_file(folder_ + "/" + c.written), bytes);
        xrchandle<KCStream> in = factory->OpenStream(c.read, c.kind, -1);
        ASSERT_FALSE(in.IsNull());
        EXPECT_EQ(read_all(in), bytes);
    }
    // A part is not found as an assembly, nor an assembly as a part.
    EXPECT_TRUE(factory->OpenStream("bracket", 1, -1).IsNull());
    EXPECT_TRUE(factory->OpenStream("top", 0, -1).IsNull());
}

TEST_F(KStreamFactory, CreatingEmptiesAnExistingFileAndTheFolderMayBeGivenInManyForms) {
    write_file(folder_ + "/old.prt", pattern(5000));
    // A trailing separator, backslashes and a relative name all name the same folder.
    std::string backslashed = folder_ + "\\";
    for (char& c : backslashed)
        if (c == '/')
            c = '\\';
    char current[4096];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    ASSERT_EQ(chdir(root_.c_str()), 0);
    xrchandle<KCStreamFactory> relative = kkBaseCommonFuncs::GetStreamFactory("models");
    ASSERT_EQ(chdir(current), 0); // the factory keeps the folder it was made for
    for (const std::string& form : {folder_ + "/", backslashed}) {
        SCOPED_TRACE(form);
        xrchandle<KCStreamFactory> factory = kkBaseCommonFuncs::GetStreamFactory(form.c_str());
        write_all(factory->CreateStream("old.prt", 0), pattern(10));
        EXPECT_EQ(read_file(folder_ + "/old.prt"), pattern(10));
    }
    ASSERT_FALSE(relative.IsNull());
    write_all(relative->CreateStream("rel.asm", 1), pattern(20));
    EXPECT_EQ(read_file(folder_ + "/rel.asm"), pattern(20));
    EXPECT_EQ(read_all(relative->OpenStream("rel", 1, -1)), pattern(20));
}

TEST_F(KStreamFactory, VersionMinusOneReadsTheNewestVersionAndAPositiveVersionThatOne) {
    write_file(folder_ + "/top.asm.3", pattern(30));
    write_file(folder_ + "/top.asm.12", pattern(120));
    write_file(folder_ + "/top.asm.5", pattern(50));
    xrchandle<KCStreamFactory> factory = kkBaseCommonFuncs::GetStreamFactory(folder_.c_str());
    EXPECT_EQ(read_all(factory->OpenStream("top", 1, -1)), pattern(120));
    EXPECT_EQ(read_all(factory->OpenStream("top", 1, 5)), pattern(50));
    EXPECT_EQ(read_all(factory->OpenStream("top", 1, 3)), pattern(30));
    EXPECT_TRUE(factory->OpenStream("top", 1, 4).IsNull());
    // The plain name, once there, is the current file.
    write_file(folder_ + "/top.asm", pattern(7));
    EXPECT_EQ(read_all(factory->OpenStream("top", 1, -1)), pattern(7));
}

TEST_F(KStreamFactory, AMissingFileGivesNoStream) {
    xrchandle<KCStreamFactory> factory = kkBaseCommonFuncs::GetStreamFactory(folder_.c_str());
    EXPECT_TRUE(factory->OpenStream("nothing", 0, -1).IsNull());
    EXPECT_TRUE(factory->OpenStream("nothing", 3, -1).IsNull());
    // A file of the other folder is not found by its bare name.
    write_file(beside_ + "/elsewhere.prt", pattern(10));
    EXPECT_TRUE(factory->OpenStream("elsewhere", 0, -1).IsNull());
}

TEST_F(KStreamFactory, AFolderThatIsNotThereIsInvalidArgumentOne) {
    write_file(folder_ + "/plain.prt", pattern(10));
    const std::string missing = root_ + "/missing";
    const std::string file = folder_ + "/plain.prt";
    for (const char* directory :
         {missing.c_str(), file.c_str(), "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(directory != nullptr ? directory : "(null)");
        EXPECT_EQ(invalid_arg_of([&] { kkBaseCommonFuncs::GetStreamFactory(directory); }),
                  100 + KX_ARG_OUT_OF_RANGE);
    }
}

TEST_F(KStreamFactory, NamesThatLeaveTheFolderAreRefusedAndTouchNothing) {
    xrchandle<KCStreamFactory> factory = kkBaseCommonFuncs::GetStreamFactory(folder_.c_str());
    write_file(beside_ + "/kept.prt", pattern(10));
    const std::string absolute = beside_ + "/kept.prt";
    const char* names[] = {"../beside/kept.prt",   "..", ".",    absolute.c_str(), "sub/x.prt",
                           "..\\beside\\kept.prt", "",   nullptr};
    for (const char* name : names) {
        SCOPED_TRACE(name != nullptr ? name : "(null)");
        EXPECT_EQ(invalid_arg_of([&] { factory->CreateStream(name, 0); }),
                  100 + KX_ARG_OUT_OF_RANGE);
        EXPECT_EQ(invalid_arg_of([&] { factory->OpenStream(name, 0, -1); }),
                  100 + KX_ARG_OUT_OF_RANGE);
    }
    EXPECT_EQ(read_file(beside_ + "/kept.prt"), pattern(10)) << "not emptied";
}

TEST_F(KStreamFactory, AnUnknownKindOrVersionIsRefused) {
    write_file(folder_ + "/part.prt", pattern(10));
    xrchandle<KCStreamFactory> factory = kkBaseCommonFuncs::GetStreamFactory(folder_.c_str());
    for (int32_t kind : {-1, 4, 1000})
        EXPECT_EQ(invalid_arg_of([&] { factory->OpenStream("part", kind, -1); }),
                  200 + KX_ARG_OUT_OF_RANGE)
            << kind;
    for (int32_t version : {0, -2})
        EXPECT_EQ(invalid_arg_of([&] { factory->OpenStream("part", 0, version); }),
                  300 + KX_ARG_OUT_OF_RANGE)
            << version;
}

TEST_F(KStreamFactory, TheFactoryAndItsStreamsAreTheLibrarysOwnClientObjects) {
    xrchandle<KCStreamFactory> factory = kkBaseCommonFuncs::GetStreamFactory(folder_.c_str());
    EXPECT_STREQ(factory->getCipTypeName(), "KBase::CStreamFactory");
    ASSERT_NE(factory->_CastToImpl(), nullptr);
    xrchandle<KCStream> out = factory->CreateStream("kind.prt", 0);
    ASSERT_FALSE(out.IsNull());
    EXPECT_STREQ(out->getCipTypeName(), "KBase::CStream");
}

// ---- Journal forms ----------------------------------------------------------------------------

// While the process journals, a client holds a file stream as the base library's recording
// wrapper around it: made on the first request, the same one while it lives, forwarding each call.
TEST(KFileStreamJournalForm, IsOneRecordingWrapperAroundTheStreamWhileItLives) {
    const std::string path = temp_path("journal_form");
    xrchandle<KCStream> stream = kkBaseCommonFuncs::CreateFileStreamEx(path.c_str(), 1);
    ASSERT_FALSE(stream.IsNull());
    KCCommon* common = stream.GetPtr();
    xrcunihandle<xobject> first = WrapCommon(common);
    ASSERT_NE(first.GetPtr(), static_cast<xobject*>(stream.GetPtr())) << "no proxy was made";
    auto* wrapper = dynamic_cast<KCStream_j*>(first.GetPtr());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetWrappedPtr(), static_cast<xobject*>(stream.GetPtr()));
    EXPECT_EQ(WrapCommon(common).GetPtr(), first.GetPtr()) << "the proxy is kept";
    EXPECT_TRUE(IsAWrapperImpl(first.GetPtr()));

    // Calls go through to the file.
    unsigned char bytes[3] = {'a', 'b', 'c'};
    ASSERT_EQ(wrapper->Write(kkBaseCommonFuncs::CreateByteBuffer(bytes, 3, 3)), 1);
    EXPECT_EQ(wrapper->GetPos(), 3);
    EXPECT_EQ(stream->GetPos(), 3);

    // Unwrapping gives the stream back.
    EXPECT_EQ(UnwrapCommon(static_cast<KCCommon*>(wrapper)).GetPtr(),
              static_cast<xobject*>(stream.GetPtr()));
    first = xrcunihandle<xobject>();
    wrapper = nullptr;
    // The proxy has gone and forgotten itself: a new request makes a working one.
    xrcunihandle<xobject> again = WrapCommon(common);
    ASSERT_NE(dynamic_cast<KCStream_j*>(again.GetPtr()), nullptr);
    EXPECT_EQ(dynamic_cast<KCStream_j*>(again.GetPtr())->GetPos(), 3);
    again = xrcunihandle<xobject>();
    stream->DoClose();
    std::remove(path.c_str());
}

TEST_F(KStreamFactory, AFolderFactoryIsHeldAsOneRecordingWrapperAroundIt) {
    xrchandle<KCStreamFactory> factory = kkBaseCommonFuncs::GetStreamFactory(folder_.c_str());
    KCCommon* common = factory.GetPtr();
    xrcunihandle<xobject> first = WrapCommon(common);
    auto* wrapper = dynamic_cast<KCStreamFactory_j*>(first.GetPtr());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetWrappedPtr(), static_cast<xobject*>(factory.GetPtr()));
    EXPECT_EQ(WrapCommon(common).GetPtr(), first.GetPtr());
    // A stream the wrapper creates is a file of the folder.
    xrchandle<KCStream> made = wrapper->CreateStream("made.txt", 1);
    ASSERT_FALSE(made.IsNull());
    made->DoClose();
    EXPECT_EQ(access((folder_ + "/made.txt").c_str(), F_OK), 0);
}

} // namespace
