// Journaling asked for: the switch, records written to the journal stream, session notices.
// Journaling is process-wide and stays asked for once started, so this is its own executable.
#include <qb/KByteBuffer.h>
#include <qb/kexceptions.h>
#include <qb/kfactories.h>
#include <qb/kjournal.h>
#include <qb/kwrap.h>

#include <qb_test/text_stream.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using qb_test::TextStream;

TEST(KJournalOn, StartAsksForJournalingForTheRestOfTheProcess) {
    EXPECT_EQ(KGetQuarnelJournaling(), 0);
    xrchandle<TextStream> stream(new TextStream());
    ASSERT_TRUE(kkJournal::Start(stream));
    EXPECT_EQ(KGetQuarnelJournaling(), 1);
    EXPECT_TRUE(kkJournal::IsRecording());
    EXPECT_FALSE(kkJournal::Start(stream)) << "one journal at a time";
    EXPECT_EQ(stream->refCount(), 2) << "the journal holds its stream";

    {
        kkJournal j("KGetSession");
        j.Return() << "KBase::Session";
    }
    {
        xrchandle<KCStream> self(new TextStream());
        kkJournal j("Write", self.GetPtr());
        j.In() << 1 << 2.5;
        j.Exception() << 7;
    }
    EXPECT_EQ(stream->text, "KGetSession() -> \"KBase::Session\"\n"
                            "KBase::CStream.Write(1,2.5) ! 7\n");

    EXPECT_TRUE(kkJournal::Stop());
    EXPECT_FALSE(kkJournal::IsRecording());
    EXPECT_EQ(KGetQuarnelJournaling(), 1) << "journaling stays asked for";
    EXPECT_EQ(stream->refCount(), 1) << "the stream is given back";
    { kkJournal j("after"); }
    EXPECT_EQ(stream->text.find("after"), std::string::npos);
}

TEST(KJournalOn, RecordsClosedWhilePausedAreNotWritten) {
    EXPECT_FALSE(kkJournal::Pause()) << "nothing started";
    EXPECT_FALSE(kkJournal::Resume()) << "nothing paused";
    xrchandle<TextStream> stream(new TextStream());
    ASSERT_TRUE(kkJournal::Start(stream));
    { kkJournal j("before"); }
    ASSERT_TRUE(kkJournal::Pause());
    EXPECT_FALSE(kkJournal::Pause()) << "paused already";
    EXPECT_FALSE(kkJournal::IsRecording());
    EXPECT_FALSE(kkJournal::Start(xrchandle<TextStream>(new TextStream())))
        << "a paused journal is still the one journal";
    EXPECT_EQ(stream->refCount(), 2) << "the paused journal keeps its stream";
    { kkJournal j("paused"); }
    ASSERT_TRUE(kkJournal::Resume());
    EXPECT_FALSE(kkJournal::Resume());
    EXPECT_TRUE(kkJournal::IsRecording());
    { kkJournal j("after"); }
    EXPECT_EQ(stream->text, "before()\nafter()\n");

    // Stopping a paused journal gives the stream up and leaves nothing paused behind.
    ASSERT_TRUE(kkJournal::Pause());
    EXPECT_TRUE(kkJournal::Stop());
    EXPECT_EQ(stream->refCount(), 1);
    EXPECT_FALSE(kkJournal::Resume());
    xrchandle<TextStream> next(new TextStream());
    ASSERT_TRUE(kkJournal::Start(next));
    { kkJournal j("next"); }
    EXPECT_EQ(next->text, "next()\n");
    EXPECT_TRUE(kkJournal::Stop());
}

TEST(KJournalOn, AStreamThatRaisesIsReportedAndTheRecordCloses) {
    xrchandle<TextStream> stream(new TextStream(true));
    ASSERT_TRUE(kkJournal::Start(stream));
    testing::internal::CaptureStderr();
    { kkJournal j("f"); }
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("KBase::XKernelError"), std::string::npos) << report;
    EXPECT_TRUE(kkJournal::Stop());
}

TEST(KJournalOn, SessionNoticesAreCountedAndARepeatIsReported) {
    EXPECT_EQ(NotifySessionCreated(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(NotifySessionCreated(), 2);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("NotifySessionCreated"), std::string::npos) << report;
}

} // namespace

namespace {

TEST(KJournalOn, AWrappedClientStreamRecordsItsCallsUnderItsNumber) {
    xrchandle<TextStream> journal(new TextStream());
    ASSERT_TRUE(kkJournal::Start(journal));
    xrchandle<TextStream> inner(new TextStream());
    xrchandle<KCStream> stream = kkMakeClientWrapper(xrchandle<KCStream>(inner.GetPtr()));
    unsigned char bytes[] = {'x', 'y'};
    stream->Write(kkBaseCommonFuncs::CreateByteBuffer(bytes, 2, 2));
    stream->SetPos(0);
    EXPECT_EQ(stream->GetPos(), 2);
    EXPECT_TRUE(kkJournal::Stop());
    EXPECT_EQ(journal->text, "KBase::CStream#1.Write(2) -> 1\n"
                             "KBase::CStream#1.SetPos(0) -> 0\n"
                             "KBase::CStream#1.GetPos() -> 2\n");
}

TEST(KJournalOn, AJournalWrittenThroughAWrappedStreamDoesNotRecordItsOwnWrites) {
    xrchandle<TextStream> inner(new TextStream());
    xrchandle<KCStream> wrapped = kkMakeClientWrapper(xrchandle<KCStream>(inner.GetPtr()));
    ASSERT_TRUE(kkJournal::Start(wrapped));
    { kkJournal j("f"); }
    { kkJournal j("g"); }
    EXPECT_TRUE(kkJournal::Stop());
    EXPECT_EQ(inner->text, "f()\ng()\n");
}

TEST(KJournalOn, WhilePausedARecordCollectsNothing) {
    xrchandle<TextStream> journal(new TextStream());
    ASSERT_TRUE(kkJournal::Start(journal));
    ASSERT_TRUE(kkJournal::Pause());
    {
        kkJournal j("f");
        EXPECT_FALSE(j.IsCollecting());
        j.In() << 1 << "text" << 2.5;
        j.StartSequence("KFaceList", "KFace");
        j << 3;
        j.EndSequence();
        j.Return() << 4;
        EXPECT_TRUE(j.InputText().empty());
        EXPECT_TRUE(j.ReturnText().empty());
    }
    ASSERT_TRUE(kkJournal::Resume());
    {
        kkJournal j("g");
        EXPECT_TRUE(j.IsCollecting());
        j.In() << 1;
    }
    EXPECT_TRUE(kkJournal::Stop());
    EXPECT_EQ(journal->text, "g(1)\n");
}

TEST(KJournalOn, ACallThroughTheJournalFormOfAFileStreamIsWritten) {
    const char* dir = std::getenv("TMPDIR");
    const std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                             "/kjournal_on_stream_" + std::to_string(getpid());
    xrchandle<KCStream> file = kkBaseCommonFuncs::CreateFileStreamEx(path.c_str(), 1);
    ASSERT_FALSE(file.IsNull());
    xrcunihandle<xobject> form = WrapCommon(static_cast<KCCommon*>(file.GetPtr()));
    KCStream* held = KCStream::cast(form.GetPtr());
    ASSERT_NE(held, static_cast<KCStream*>(file.GetPtr())) << "the stream has no journal form";

    xrchandle<TextStream> journal(new TextStream());
    ASSERT_TRUE(kkJournal::Start(journal));
    unsigned char bytes[2] = {'o', 'k'};
    EXPECT_EQ(held->Write(kkBaseCommonFuncs::CreateByteBuffer(bytes, 2, 2)), 1);
    EXPECT_EQ(held->GetPos(), 2);
    EXPECT_TRUE(kkJournal::Stop());
    EXPECT_NE(journal->text.find(".Write(2) -> 1\n"), std::string::npos) << journal->text;
    EXPECT_NE(journal->text.find(".GetPos() -> 2\n"), std::string::npos) << journal->text;
    form = xrcunihandle<xobject>();
    file->DoClose();
    std::remove(path.c_str());
}

} // namespace
