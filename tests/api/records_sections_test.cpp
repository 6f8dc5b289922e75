// Type records of the section interfaces and of the exceptions that refuse a section: the
// registered names, parents, attributes, list elements and enumerators that clients and the
// journal rely on, and attributes read by name through small implementation objects.
#include <quarnel.h>

#include <qb/kfactories.h>
#include <qb/xany.h>
#include <qb/xrtti.h>
#include <qb/xsequence.h>

#include <qb_test/records.h>

#include <gtest/gtest.h>

namespace {

using namespace qb_test;

TEST(SectionRecords, Classes) {
    const RecordFn exception = rec<&KXException::getClassRtti>;
    const ClassRow cases[] = {
        {"KSection::Section",
         rec<&KSection::getClassRtti>,
         {rec<&KObj::getClassRtti>},
         {{"Csys", rec<&KCsys::getClassRtti>, 1}}},
        {"KSection::SectionLoop",
         rec<&KSectionLoop::getClassRtti>,
         {rec<&KCommon::getClassRtti>},
         {{"Flip", rec<&cipGetRtti_bool>, 0}}},
        {"KSection::XIntersectingCurves",
         rec<&KXIntersectingCurves::getClassRtti>,
         {exception},
         {{"Points", named<"KGeometry::CurveIntersectionPointList">, 0}}},
        {"KSection::XNonPlanarCurves",
         rec<&KXNonPlanarCurves::getClassRtti>,
         {exception},
         {{"Curves", named<"KGeometry::CurveDefList">, 0}}},
        {"KSection::XOpenSection",
         rec<&KXOpenSection::getClassRtti>,
         {exception},
         {{"Indices", rec<&xintsequence::getClassRtti>, 0}}},
    };
    for (const auto& c : cases)
        expectClass(c);
}

TEST(SectionRecords, ListsAndLoopTypes) {
    expectList(listOf<KSectionList>("KSection::SectionList", named<"KSection::Section">));
    expectList(
        listOf<KSectionLoopList>("KSection::SectionLoopList", named<"KSection::SectionLoop">));
    expectEnum({"KSection::SectionLoopType",
                rec<&cipGetRtti_KSectionLoopType>,
                {RECORD_ENUMERATOR(KSECLOOP_INNER), RECORD_ENUMERATOR(KSECLOOP_OUTER),
                 RECORD_ENUMERATOR(KSECLOOP_INTERSECT), RECORD_ENUMERATOR(KSECLOOP_DISJOINT)}});
}

class TestLoop : public KSectionLoop {
public:
    bool flip = false;

    void* _CastToImpl() override { return this; }
    bool IsOpen() override { return !flip; }
    xrchandle<KCurveDefList> GetCurves() override { return {}; }
    bool GetFlip() override { return flip; }
    KSectionLoopType Compare(xrchandle<KSectionLoop>) override { return KSECLOOP_DISJOINT; }
};

TEST(SectionAttributes, LoopFlipIsABoolean) {
    xrchandle<TestLoop> loop(new TestLoop);
    for (bool flip : {true, false}) {
        loop->flip = flip;
        xany value = loop->getAttribute("Flip");
        EXPECT_EQ(value.getKind(), xany::XANY_BOOL);
        EXPECT_EQ(value.getBool() != 0, flip);
    }
}

class TestSection : public KSection {
public:
    xrchandle<KCsys> csys;

    void* _CastToImpl() override { return this; }
    KObjState GetObjState() override { return KOBJ_ACTIVE; }
    bool IsOpen() override { return false; }
    xrchandle<KCsys> GetCsys() override { return csys; }
    void SetCsys(xrchandle<KCsys> c) override { csys = c; }
    xrchandle<KSectionLoopList> GetSectionLoopList() override { return {}; }
};

TEST(SectionAttributes, SectionCsysIsTheObjectOrNull) {
    xrchandle<TestSection> section(new TestSection);
    xany none = section->getAttribute("Csys");
    EXPECT_EQ(none.getKind(), xany::XANY_OBJECT);
    EXPECT_EQ(none.getObject(), nullptr);

    section->csys = kkCsys::Create();
    EXPECT_EQ(section->getAttribute("Csys").getObject(), section->csys.GetPtr());
}

TEST(SectionCasts, ALoopIsNoSection) {
    xrchandle<TestLoop> loop(new TestLoop);
    EXPECT_EQ(KSection::softcast(loop.GetPtr()), nullptr);
    EXPECT_EQ(mismatchOf([&] { (void)KSection::cast(loop.GetPtr()); }), "KSection::Section");
}

class TestOpenSection : public KXOpenSection {
public:
    xrchandle<xintsequence> indices{xintsequence::create()};

    void* _CastToImpl() override { return this; }
    xrchandle<xintsequence> GetIndices() override { return indices; }
};

TEST(SectionAttributes, OpenSectionIndicesReadFromTheCaughtException) {
    xrchandle<TestOpenSection> raised(new TestOpenSection);
    raised->indices->Append(2);
    raised->indices->Append(5);
    xobject* caught_indices = nullptr;
    try {
        xrcattach(raised.GetPtr()); // the reference that travels with the throw
        raised->_Raise();
    } catch (KXException* e) {
        xany value = e->getAttribute("Indices");
        caught_indices = value.getObject();
        xrcrelease(e);
    }
    ASSERT_EQ(caught_indices, raised->indices.GetPtr());
    EXPECT_EQ(raised->indices->GetCount(), 2);
}

} // namespace
