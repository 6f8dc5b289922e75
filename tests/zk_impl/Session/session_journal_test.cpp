// The session's journal control with the base library's journaling switched on by the host:
// journaling is process-wide and stays on, so this is an executable of its own.
#include <zk/KWSession_i.h>

#include <qb/KByteBuffer.h>
#include <qb/kjournal.h>
#include <qb_test/kx_thrown.h>

#include <qb_test/text_stream.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

using qb_test::TextStream;

class SessionJournal : public ::testing::Test {
protected:
    void SetUp() override {
        KSetQuarnelJournaling(1);
        session_ = new KWSession_i();
    }
    void TearDown() override {
        kkJournal::Stop();
        session_ = nullptr;
    }

    xrchandle<KWSession_i> session_;
};

TEST_F(SessionJournal, ANullStreamIsInvalidArgumentOne) {
    EXPECT_EQ(thrown_by([&] { session_->StartJournaling(nullptr); }), kx_thrown::invalid_arg(1, 0));
    EXPECT_FALSE(kkJournal::IsRecording());
}

TEST_F(SessionJournal, StartPauseResumeAndEndDriveTheBaseJournal) {
    xrchandle<TextStream> stream(new TextStream());
    ASSERT_TRUE(session_->StartJournaling(stream));
    EXPECT_TRUE(kkJournal::IsRecording());
    EXPECT_FALSE(session_->StartJournaling(stream)) << "one journal at a time";

    // The comment is the record the session's journal proxy writes; the session adds nothing.
    session_->JournalComment("a note");
    { kkJournal record("first"); }

    EXPECT_TRUE(session_->PauseJournaling());
    EXPECT_FALSE(session_->PauseJournaling());
    { kkJournal record("while paused"); }
    EXPECT_TRUE(session_->ResumeJournaling());
    EXPECT_FALSE(session_->ResumeJournaling());
    { kkJournal record("resumed"); }

    EXPECT_TRUE(session_->EndJournaling());
    EXPECT_FALSE(session_->EndJournaling());
    { kkJournal record("ended"); }
    EXPECT_EQ(stream->text, "first()\nresumed()\n");
    EXPECT_EQ(stream->refCount(), 1) << "the journal gave its stream up";
}

} // namespace
