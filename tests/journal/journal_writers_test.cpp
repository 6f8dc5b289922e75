// What journaled calls write, through test proxies of faces and bodies, with a journal written
// to a text stream: values, enumerations of both libraries, value objects, user data, lists,
// sequences, handle results and exceptions; and that writing allocates nothing value by value.
// Journaling stays asked for once started, so this file has a process of its own; it also
// counts the process's allocations.
#include "writer_objects.h"

#include <qb_test/kx_thrown.h>
#include <qb_test/text_stream.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {
std::atomic<long> allocations{0};
} // namespace

void* operator new(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

using namespace wtest;
using qb_test::TextStream;

class JournalWriters : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kkJournal::Start(stream)); }
    void TearDown() override { kkJournal::Stop(); }

    // The journal's lines so far, and forgets them.
    std::string take() {
        std::string text = stream->text;
        stream->text.clear();
        return text;
    }

    xrchandle<TextStream> stream{new TextStream()};
    Makers makers;
    xrchandle<KFace> face_impl = new_face();
    xrchandle<KFace> face{KFace::cast(WrapCommon(face_impl.GetPtr()).GetPtr())};
};

TEST_F(JournalWriters, EnumerationsOfBothLibrariesAreWrittenByNameAndNumber) {
    face->GetFaceState();
    face->GetItemType();
    EXPECT_EQ(take(), "KItem::Face#1.GetFaceState() -> KFaceState(2)\n"
                      "KItem::Face#1.GetItemType() -> KItemType(1)\n");
    kkJournal record("f");
    record.In() << static_cast<KAttachmentType>(3) << static_cast<KCurveType>(-1)
                << static_cast<KQuarnelVersions>(0) << static_cast<KMaterialPropertyType>(4);
    EXPECT_EQ(record.InputText(), "KAttachmentType(3),KCurveType(-1),KQuarnelVersions(0),4")
        << "an enumeration with no writer of its own is written as its number";
}

TEST_F(JournalWriters, ValueObjectArgumentsAndEnumerationResults) {
    face->ContainsUVPoint(KCreatePointUV(0.5, -0.25));
    face->ContainsUVPoint(xrchandle<KPointUV>());
    EXPECT_EQ(take(), "KItem::Face#1.ContainsUVPoint(KPointUV(0.5,-0.25)) -> KPointPosition(1)\n"
                      "KItem::Face#1.ContainsUVPoint(null) -> KPointPosition(-1)\n");
}

TEST_F(JournalWriters, BoolsRealsSequencesAndAnEmptyListResult) {
    xrchandle<xrealsequence> params(xrealsequence::create());
    params->Append(0.1);
    params->Append(1e-300);
    params->Append(-0.0);
    face->Mesh(true, 0.1, 1.0 / 3.0, params);
    face->Mesh(false, -0.0, 2, xrchandle<xrealsequence>());
    EXPECT_EQ(take(), "KItem::Face#1.Mesh(1,0.1,0.3333333333333333,"
                      "sequence<xrealsequence>(0.1,1e-300,-0)) -> sequence<KTrimPointList>()\n"
                      "KItem::Face#1.Mesh(0,-0,2,null) -> sequence<KTrimPointList>()\n");
}

TEST_F(JournalWriters, AnInterfaceExceptionIsWrittenAfterTheArgumentsAndThrownOn) {
    EXPECT_EQ(qb_test::thrown_by([&] { face->Mesh(true, 0, 0, xrchandle<xrealsequence>()); }),
              qb_test::kx_thrown::kernel_error(3));
    EXPECT_EQ(take(), "KItem::Face#1.Mesh(1,0,0,null) ! KBase::XKernelError#2\n");
}

TEST_F(JournalWriters, AListArgumentAndAnIntegerSequenceResult) {
    xrchandle<KBody> body_impl(static_cast<KBody*>(new WBody_i()));
    xrchandle<KBody> body(KBody::cast(WrapCommon(body_impl.GetPtr()).GetPtr()));
    xrchandle<KBodyList> bodies(KBodyList::create());
    bodies->Append(body);
    bodies->Append(xrchandle<KBody>());
    face->FindAlternateIds(bodies);
    face->FindAlternateIds(xrchandle<KBodyList>());
    face->FindAlternateIds(xrchandle<KBodyList>(KBodyList::create()));
    EXPECT_EQ(take(),
              "KItem::Face#1.FindAlternateIds(sequence<KBodyList,KBody>(KItem::Body#2,null)) -> "
              "sequence<xintsequence>(7,-8)\n"
              "KItem::Face#1.FindAlternateIds(null) -> sequence<xintsequence>(7,-8)\n"
              "KItem::Face#1.FindAlternateIds(sequence<KBodyList>()) -> "
              "sequence<xintsequence>(7,-8)\n");
    // The client's list of proxies reached the implementation as a new list of bodies.
    auto* impl = dynamic_cast<WFace_i*>(face_impl.GetPtr());
    ASSERT_NE(impl->received_bodies.GetPtr(), nullptr);
    EXPECT_NE(impl->received_bodies.GetPtr(), bodies.GetPtr());
}

TEST_F(JournalWriters, AListResultIsTheNewListOfProxiesTheClientReceives) {
    auto* body_impl = new WBody_i();
    xrchandle<KBody> body_handle(static_cast<KBody*>(body_impl));
    xrchandle<KFace> second = new_face();
    body_impl->faces = xrchandle<KFaceList>(KFaceList::create());
    body_impl->faces->Append(face_impl);
    body_impl->faces->Append(second);
    xrchandle<KBody> body(KBody::cast(WrapCommon(body_handle.GetPtr()).GetPtr()));
    xrchandle<KFaceList> got = body->GetFaceList();
    ASSERT_EQ(got->GetCount(), 2);
    EXPECT_EQ(got->Get(0).GetPtr(), face.GetPtr()) << "the face's one proxy";
    EXPECT_TRUE(IsAWrapperImpl(got->Get(1).GetPtr()));
    // The body's proxy gets its number first (the record opens on it), then the faces in the
    // order they are written.
    std::string text = take();
    EXPECT_EQ(text, "KItem::Body#1.GetFaceList() -> "
                    "sequence<KFaceList,KFace>(KItem::Face#2,KItem::Face#3)\n");

    body_impl->faces = xrchandle<KFaceList>();
    body->GetFaceList();
    EXPECT_EQ(take(), "KItem::Body#1.GetFaceList() -> null\n");
}

TEST_F(JournalWriters, UserDataIsWrittenByAddressAndAHandleResultByItsProxy) {
    xrchandle<KCUserData> data(new WUserData());
    face->SetUserData(data);
    face->GetUserData();
    face->SetUserData(xrchandle<KCUserData>());
    char address[32];
    std::snprintf(address, sizeof address, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(data.GetPtr())));
    EXPECT_EQ(take(), std::string("KItem::Face#1.SetUserData(") + address + ")\n" +
                          "KItem::Face#1.GetUserData() -> " + address + "\n" +
                          "KItem::Face#1.SetUserData()\n")
        << "a null user-data object writes nothing";

    auto* impl = dynamic_cast<WFace_i*>(face_impl.GetPtr());
    impl->other_half = new_face();
    xrchandle<KFace> other = face->GetOtherHalf();
    EXPECT_TRUE(IsAWrapperImpl(other.GetPtr()));
    EXPECT_EQ(take(), "KItem::Face#1.GetOtherHalf() -> KItem::Face#2\n");
}

TEST_F(JournalWriters, ListAndSequenceWritersWriteNothingWhileNotRecording) {
    xrchandle<xintsequence> ints(xintsequence::create());
    ints->Append(1);
    xrchandle<KFaceList> faces(KFaceList::create());
    faces->Append(face);
    {
        // Opened while recording, the record collects; the writers ask the journal themselves.
        kkJournal record("f");
        record.In();
        ASSERT_TRUE(kkJournal::Pause());
        JournalNumberSequence(record, ints.GetPtr());
        JournalList<KFaceList>(record, faces.GetPtr());
        JournalStringSequence(record, nullptr);
        record << static_cast<KCurveType>(2);
        record << xrchandle<KCUserData>(new WUserData()).GetPtr();
        EXPECT_EQ(record.InputText(), "");
        EXPECT_EQ(record.GetSeparatorCount(), 1) << "no value counted either";
        record << 5;
        EXPECT_EQ(record.InputText(), "5") << "the record's own writers still collect";
        ASSERT_TRUE(kkJournal::Resume());
    }
    EXPECT_EQ(take(), "f(5)\n");
}

TEST_F(JournalWriters, StringSequencesAndTypeNames) {
    xrchandle<xstringsequence> texts(xstringsequence::create());
    texts->Append(xstring("a \"b\""));
    texts->Append(xstring("line\nnext"));
    kkJournal record("f");
    record.In();
    JournalStringSequence(record, texts.GetPtr());
    JournalStringSequence(record, nullptr);
    EXPECT_EQ(record.InputText(), R"(sequence<xstringsequence>("a \"b\"","line\nnext"),null)");

    char name[64];
    kkJournalTypeName("KSession::AssemLoadFailureList", name, sizeof name);
    EXPECT_STREQ(name, "KAssemLoadFailureList");
    kkJournalTypeName("KTriangulator::FacetList", name, sizeof name);
    EXPECT_STREQ(name, "KFacetList");
}

// Sequences whose registered name is not their kind's.
class OddInts : public xintsequence {
public:
    xrttiobject* giveRtti() override { return KFaceList::getClassRtti(); }
};
class OddStrings : public xstringsequence {
public:
    xrttiobject* giveRtti() override { return KFaceList::getClassRtti(); }
};

TEST_F(JournalWriters, ASequenceOfTheWrongRegisteredNameIsReportedAndNotWritten) {
    xrchandle<xintsequence> ints(new OddInts());
    xrchandle<xstringsequence> texts(new OddStrings());
    kkJournal record("f");
    record.In();
    testing::internal::CaptureStderr();
    JournalNumberSequence(record, ints.GetPtr());
    JournalStringSequence(record, texts.GetPtr());
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("kkJournal line 422"), std::string::npos) << report;
    EXPECT_NE(report.find("kkJournal line 335"), std::string::npos) << report;
    EXPECT_EQ(record.InputText(), "");
}

TEST_F(JournalWriters, WritingValuesAllocatesNothingValueByValue) {
    xrchandle<KPoint3D> point = KCreatePoint3D(1, 2, 3);
    JournalArg<xrchandle<KFace>> face_arg(face);
    JournalArg<double> real_arg(0.1);
    JournalArg<KCurveType> enum_arg(static_cast<KCurveType>(5));
    JournalArg<xrchandle<KPoint3D>> point_arg(point);
    kkJournal record("f", face.GetPtr());
    record.In() << 1; // the part takes its room once
    long before = allocations.load();
    for (int i = 0; i < 3; ++i) {
        JournalWriteArg(record, face_arg);
        JournalWriteValue(record, real_arg);
        JournalWriteValue(record, enum_arg);
        JournalWriteArg(record, point_arg);
        record << i << KITEM_EDGE;
    }
    long during = allocations.load() - before;
    EXPECT_EQ(during, 0) << record.InputText();
    EXPECT_EQ(record.InputText().rfind("1,KItem::Face#1,0.1,KCurveType(5),KPoint3D(1,2,3),0,", 0),
              0u)
        << record.InputText();
}

} // namespace
