// The plug-in stream over a plug-in module of our own: what it asks the plug-in at construction,
// its stream operations, closing once, and its journal proxy made once and kept.
#include "qplug_support.h"

#include <journal/KQPlugStream_j.h>
#include <journal/kkClientProxies.h>
#include <journal/kkWrap.h>

#include <qb/KByteBuffer.h>
#include <qb/kfactories.h>
#include <qb/kwrap.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using qplug_test::Info;
using qplug_test::Module;

xrchandle<KQPlugStream_i> qplug_open(Module& module, int32_t kind, const char* second = nullptr) {
    xrchandle<KQPlugInfo> info(new Info());
    return xrchandle<KQPlugStream_i>(
        new KQPlugStream_i(info, "part.foreign", second, kind, module.open("part.foreign")));
}

std::string qplug_read(KCStream* stream, int32_t count) {
    unsigned char bytes[64] = {};
    xrchandle<KByteBuffer> buffer = kkBaseCommonFuncs::CreateByteBuffer(bytes, 64, 0);
    stream->Read(buffer, count);
    return std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(buffer->GetCount()));
}

TEST(QPlugStream, AsksThePlugInForTheTimeAndTheNonZeroWordsOfTheVersionKey) {
    Module module;
    xrchandle<KQPlugStream_i> stream = qplug_open(module, 2);
    EXPECT_EQ(stream->GetLastModifiedTime(), 1002);
    xrchandle<xintsequence> key = stream->GetVersionKey();
    ASSERT_FALSE(key.IsNull());
    ASSERT_EQ(key->GetCount(), 2);
    EXPECT_EQ(key->Get(0), 5);
    EXPECT_EQ(key->Get(1), 7);
    EXPECT_FALSE(stream->GetQPlugInfo().IsNull());
}

TEST(QPlugStream, AVersionKeyThePlugInRefusesStaysNull) {
    Module module;
    xrchandle<KQPlugStream_i> stream = qplug_open(module, 0, "no key");
    EXPECT_TRUE(stream->GetVersionKey().IsNull());
}

TEST(QPlugStream, OnlyDataKindThreeIsNeutralData) {
    Module module;
    for (int32_t kind : {0, 1, 2, 3, 4})
        EXPECT_EQ(qplug_open(module, kind)->IsNeutralData(), kind == 3) << kind;
}

TEST(QPlugStream, ReadsMovesAndWritesNothing) {
    Module module;
    xrchandle<KQPlugStream_i> stream = qplug_open(module, 0);
    EXPECT_EQ(qplug_read(stream.GetPtr(), 4), "plug");
    EXPECT_EQ(stream->GetPos(), 4);
    EXPECT_EQ(stream->SetPos(8), 1);
    EXPECT_EQ(qplug_read(stream.GetPtr(), 64), "bytes");
    EXPECT_EQ(qplug_read(stream.GetPtr(), 64), "") << "at the end";
    unsigned char bytes[2] = {'x', 'y'};
    EXPECT_EQ(stream->Write(kkBaseCommonFuncs::CreateByteBuffer(bytes, 2, 2)), 1);
    EXPECT_EQ(stream->GetPos(), 13);
}

TEST(QPlugStream, ClosesOnceAndThenReadsNothing) {
    Module module;
    const int32_t before = module.deleted();
    xrchandle<KQPlugStream_i> stream = qplug_open(module, 0);
    EXPECT_EQ(stream->DoClose(), 1);
    EXPECT_EQ(stream->DoClose(), 0);
    EXPECT_EQ(module.deleted(), before + 1);
    EXPECT_EQ(qplug_read(stream.GetPtr(), 4), "");
    EXPECT_EQ(stream->GetPos(), -1);
    EXPECT_EQ(stream->SetPos(0), 0);
    stream = xrchandle<KQPlugStream_i>();
    EXPECT_EQ(module.deleted(), before + 1) << "a closed stream is not deleted again";
}

TEST(QPlugStream, ItsReleaseClosesAnOpenStream) {
    Module module;
    const int32_t before = module.deleted();
    { xrchandle<KQPlugStream_i> stream = qplug_open(module, 0); }
    EXPECT_EQ(module.deleted(), before + 1);
}

TEST(QPlugStream, AnEmptyStreamHasNothingAndAnswersAsClosed) {
    xrchandle<KQPlugStream_i> stream(new KQPlugStream_i());
    EXPECT_TRUE(stream->GetQPlugInfo().IsNull());
    EXPECT_TRUE(stream->GetVersionKey().IsNull());
    EXPECT_EQ(stream->GetLastModifiedTime(), 0);
    EXPECT_FALSE(stream->IsNeutralData());
    EXPECT_EQ(stream->DoClose(), 0);
    EXPECT_EQ(qplug_read(stream.GetPtr(), 4), "");
}

TEST(QPlugStream, IsAnImplementationAndMakesItsJournalProxyOnceAndKeepsIt) {
    Module module;
    xrchandle<KQPlugStream_i> stream = qplug_open(module, 0);
    kkImplPart* part = kkImplPartOf(static_cast<KCCommon*>(stream.GetPtr()));
    ASSERT_NE(part, nullptr);
    EXPECT_FALSE(part->IsJournalWrapper());

    // Converted twice for the journal, it gives the same proxy both times.
    xrchandle<KQPlugStream> first = Wrap<KQPlugStream>(stream);
    xrchandle<KQPlugStream> second = Wrap<KQPlugStream>(stream);
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(first.GetPtr(), second.GetPtr());
    auto* proxy = dynamic_cast<KQPlugStream_j*>(first.GetPtr());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->GetWrappedPtr(), static_cast<xobject*>(stream.GetPtr()));
    EXPECT_EQ(part->kkGetJournalProxy(), static_cast<xobject*>(proxy));

    // The proxy forwards to the stream.
    EXPECT_EQ(first->GetLastModifiedTime(), 1000);
    EXPECT_EQ(qplug_read(first.GetPtr(), 4), "plug");
    EXPECT_EQ(stream->GetPos(), 4);
}

TEST(QPlugStream, AProxyThatWentIsForgottenAndANewOneMade) {
    Module module;
    xrchandle<KQPlugStream_i> stream = qplug_open(module, 3);
    { xrchandle<KQPlugStream> gone = Wrap<KQPlugStream>(stream); }
    xrchandle<KQPlugStream> fresh = Wrap<KQPlugStream>(stream);
    ASSERT_NE(dynamic_cast<KQPlugStream_j*>(fresh.GetPtr()), nullptr);
    EXPECT_TRUE(fresh->IsNeutralData());
}

} // namespace
