// A call through the journal proxy of a plug-in stream is written into the journal. Journaling
// is process-wide and stays asked for once started, so this is an executable of its own.
#include "qplug_support.h"

#include <journal/kkClientProxies.h>
#include <journal/kkWrap.h>

#include <qb/kjournal.h>

#include <qb_test/text_stream.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using qplug_test::Info;
using qplug_test::Module;

TEST(QPlugStreamJournal, ACallThroughTheProxyIsWritten) {
    Module module;
    xrchandle<KQPlugInfo> info(new Info());
    xrchandle<KQPlugStream_i> stream(
        new KQPlugStream_i(info, "part.foreign", nullptr, 3, module.open("part.foreign")));
    xrchandle<KQPlugStream> proxy = Wrap<KQPlugStream>(stream);
    ASSERT_NE(static_cast<xobject*>(proxy.GetPtr()), static_cast<xobject*>(stream.GetPtr()));

    xrchandle<qb_test::TextStream> journal(new qb_test::TextStream());
    ASSERT_TRUE(kkJournal::Start(journal));
    EXPECT_TRUE(proxy->IsNeutralData());
    EXPECT_EQ(proxy->GetLastModifiedTime(), 1003);
    EXPECT_TRUE(kkJournal::Stop());
    EXPECT_NE(journal->text.find(".IsNeutralData() -> 1\n"), std::string::npos) << journal->text;
    EXPECT_NE(journal->text.find(".GetLastModifiedTime() -> 1003\n"), std::string::npos)
        << journal->text;
}

} // namespace
