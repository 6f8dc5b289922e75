// The XML serialiser of simplified representations: the documents it writes, read back to the
// same objects, and documents that are not ones it writes, read as nothing.
#include <qfx/ND_SimpRep.h>
#include <qfx/cipXMLSoapSerializer.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>

namespace {

xrchandle<xintsequence> path_of(std::initializer_list<int32_t> ids) {
    xrchandle<xintsequence> path(xintsequence::create());
    for (int32_t id : ids)
        path->Append(id);
    return path;
}

// The object read from `text`, holding the reference the caller gets.
xrchandle<xobject> read_text(const std::string& text) {
    cipXMLSoapSerializer serializer;
    std::istringstream in(text);
    xobject* object = serializer.read(in);
    if (object != nullptr) {
        EXPECT_EQ(object->refCount(), 0) << "a new object holds no reference";
    }
    return xrchandle<xobject>(object);
}

TEST(XmlSerializer, ARepresentationIsWrittenAsItsItemPaths) {
    xrchandle<ND_SimpRep_J03> rep(new ND_SimpRep_J03());
    rep->AppendItem(path_of({0, 3, 7}));
    rep->AppendItem(path_of({}));
    rep->AppendItem(xrchandle<xintsequence>());
    rep->AppendItem(path_of({-2147483647 - 1, 2147483647}));
    cipXMLSoapSerializer serializer;
    std::ostringstream out;
    ASSERT_TRUE(serializer.write(rep.GetPtr(), out));
    EXPECT_EQ(out.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<ND_SimpRep_J03>\n"
                         "  <item path=\"0 3 7\"/>\n"
                         "  <item path=\"\"/>\n"
                         "  <item/>\n"
                         "  <item path=\"-2147483648 2147483647\"/>\n"
                         "</ND_SimpRep_J03>\n");

    xrchandle<xobject> back = read_text(out.str());
    ND_SimpRep_J03* read = ND_SimpRep_J03::cast(back.GetPtr());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetItemCount(), 4);
    ASSERT_EQ(read->GetItemPath(0)->GetCount(), 3);
    EXPECT_EQ(read->GetItemPath(0)->Get(0), 0);
    EXPECT_EQ(read->GetItemPath(0)->Get(1), 3);
    EXPECT_EQ(read->GetItemPath(0)->Get(2), 7);
    ASSERT_FALSE(read->GetItemPath(1).IsNull());
    EXPECT_EQ(read->GetItemPath(1)->GetCount(), 0);
    EXPECT_TRUE(read->GetItemPath(2).IsNull());
    EXPECT_EQ(read->GetItemPath(3)->Get(0), -2147483647 - 1);
    EXPECT_EQ(read->GetItemPath(3)->Get(1), 2147483647);
}

TEST(XmlSerializer, AnArrayKeepsItsValueAndEachRepresentation) {
    xrchandle<ND_SimpRepArray_L01> array(new ND_SimpRepArray_L01());
    array->SetValue(ND_SIMPREP_VALUE_UNSET);
    xrchandle<ND_SimpRep_J03> first(new ND_SimpRep_J03());
    first->AppendItem(path_of({0, 5}));
    xrchandle<ND_SimpRep_J03> second(new ND_SimpRep_J03());
    array->Append(first);
    array->Append(second);
    cipXMLSoapSerializer serializer;
    std::ostringstream out;
    ASSERT_TRUE(serializer.write(array.GetPtr(), out));
    EXPECT_EQ(out.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<ND_SimpRepArray_L01 value=\"-2147483648\">\n"
                         "  <ND_SimpRep_J03>\n"
                         "    <item path=\"0 5\"/>\n"
                         "  </ND_SimpRep_J03>\n"
                         "  <ND_SimpRep_J03>\n"
                         "  </ND_SimpRep_J03>\n"
                         "</ND_SimpRepArray_L01>\n");

    xrchandle<xobject> back = read_text(out.str());
    ND_SimpRepArray_L01* read = ND_SimpRepArray_L01::cast(back.GetPtr());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetValue(), ND_SIMPREP_VALUE_UNSET);
    ASSERT_EQ(read->GetCount(), 2);
    ASSERT_EQ(read->Get(0)->GetItemCount(), 1);
    EXPECT_EQ(read->Get(0)->GetItemPath(0)->Get(1), 5);
    EXPECT_EQ(read->Get(1)->GetItemCount(), 0);
}

TEST(XmlSerializer, WhatHasNoFormIsNotWritten) {
    cipXMLSoapSerializer serializer;
    std::ostringstream out;
    EXPECT_FALSE(serializer.write(nullptr, out));
    xrchandle<xintsequence> other(xintsequence::create());
    EXPECT_FALSE(serializer.write(other.GetPtr(), out));
    xrchandle<ND_SimpRepArray_L01> holed(new ND_SimpRepArray_L01());
    holed->Append(xrchandle<ND_SimpRep_J03>());
    EXPECT_FALSE(serializer.write(holed.GetPtr(), out));
    EXPECT_EQ(out.str(), "") << "nothing is written when the object is refused";
}

TEST(XmlSerializer, DocumentsOfAnotherFormReadAsNothing) {
    const char* const cases[] = {
        "",
        "not xml at all",
        "<ND_SimpRep_J03>",                                     // never closed
        "<ND_SimpRep_J03><item path=\"1 2\"></ND_SimpRep_J03>", // badly nested
        "<Other/>",
        "<ND_SimpRep_J03><other/></ND_SimpRep_J03>",
        "<ND_SimpRep_J03><item path=\"1 x\"/></ND_SimpRep_J03>",
        "<ND_SimpRep_J03><item path=\"1  2\"/></ND_SimpRep_J03>",
        "<ND_SimpRep_J03><item path=\"1 2 \"/></ND_SimpRep_J03>",
        "<ND_SimpRep_J03><item path=\"2147483648\"/></ND_SimpRep_J03>",
        "<ND_SimpRep_J03><item path=\"1\" extra=\"2\"/></ND_SimpRep_J03>",
        "<ND_SimpRep_J03><item path=\"1\"><item/></item></ND_SimpRep_J03>",
        "<ND_SimpRep_J03>text</ND_SimpRep_J03>",
        "<ND_SimpRep_J03 value=\"1\"/>",
        "<item path=\"1\"/>",
        "<ND_SimpRepArray_L01><ND_SimpRep_J03/></ND_SimpRepArray_L01>", // no value
        "<ND_SimpRepArray_L01 value=\"1.5\"/>",
        "<ND_SimpRepArray_L01 value=\"1\"><item/></ND_SimpRepArray_L01>",
        "<ND_SimpRepArray_L01 value=\"1\"><ND_SimpRepArray_L01 value=\"1\"/></ND_SimpRepArray_L01>",
        "<ND_SimpRepArray_L01 value=\"1\"><ND_SimpRep_J03><ND_SimpRep_J03/></ND_SimpRep_J03>"
        "</ND_SimpRepArray_L01>",
        "<ND_SimpRep_J03/><ND_SimpRep_J03/>", // two documents
        "<!DOCTYPE d [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
        "<ND_SimpRep_J03><item path=\"&b;\"/></ND_SimpRep_J03>",
    };
    for (const char* text : cases) {
        xrchandle<xobject> read = read_text(text);
        EXPECT_TRUE(read.IsNull()) << text;
    }
}

TEST(XmlSerializer, AnEmptyRepresentationAndAnEmptyArrayReadBack) {
    xrchandle<xobject> rep = read_text("<ND_SimpRep_J03/>");
    ASSERT_NE(ND_SimpRep_J03::cast(rep.GetPtr()), nullptr);
    EXPECT_EQ(ND_SimpRep_J03::cast(rep.GetPtr())->GetItemCount(), 0);
    xrchandle<xobject> array = read_text("<ND_SimpRepArray_L01 value=\"12\"/>");
    ASSERT_NE(ND_SimpRepArray_L01::cast(array.GetPtr()), nullptr);
    EXPECT_EQ(ND_SimpRepArray_L01::cast(array.GetPtr())->GetValue(), 12);
    EXPECT_EQ(ND_SimpRepArray_L01::cast(array.GetPtr())->GetCount(), 0);
}

} // namespace
