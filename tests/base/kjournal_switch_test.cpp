// The journaling switch set by a host: on and off again without a journal, and Start switching
// it on whatever was set. The switch is process-wide, so this is its own executable.
#include <qb/kjournal.h>

#include <gtest/gtest.h>

namespace {

class NullStream : public virtual KCStream {
public:
    void Read(xrchandle<KByteBuffer>, int32_t) override {}
    unsigned char Write(xrchandle<KByteBuffer>) override { return 1; }
    int32_t GetPos() override { return 0; }
    unsigned char SetPos(int32_t) override { return 0; }
    unsigned char DoClose() override { return 1; }
};

TEST(KJournalSwitch, AHostSwitchesJournalingOnAndOffAndIsToldThePreviousValue) {
    ASSERT_EQ(KGetQuarnelJournaling(), 0);
    EXPECT_EQ(KSetQuarnelJournaling(1), 0);
    EXPECT_EQ(KGetQuarnelJournaling(), 1);
    EXPECT_FALSE(kkJournal::IsRecording()) << "switching on starts no journal";
    EXPECT_EQ(KSetQuarnelJournaling(7), 1) << "any non-zero value is on";
    EXPECT_EQ(KGetQuarnelJournaling(), 1);
    EXPECT_EQ(KSetQuarnelJournaling(0), 1);
    EXPECT_EQ(KGetQuarnelJournaling(), 0);
    EXPECT_EQ(KSetQuarnelJournaling(0), 0);

    // Starting a journal still asks for journaling, even after the host switched it off.
    ASSERT_TRUE(kkJournal::Start(xrchandle<NullStream>(new NullStream())));
    EXPECT_EQ(KGetQuarnelJournaling(), 1);
    EXPECT_TRUE(kkJournal::Stop());
    EXPECT_EQ(KGetQuarnelJournaling(), 1);
}

} // namespace
