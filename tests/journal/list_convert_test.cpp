// Lists converted into journal form and back: a new list every time, element i the conversion
// of element i, value elements shared, references given back on every path.
#include "writer_objects.h"

#include <qb_test/kx_thrown.h>

#include <gtest/gtest.h>

namespace {

using namespace wtest;

xrchandle<KFaceList> face_list(std::initializer_list<xrchandle<KFace>> faces) {
    xrchandle<KFaceList> list(KFaceList::create());
    for (const xrchandle<KFace>& face : faces)
        list->Append(face);
    return list;
}

TEST(ListConvert, NullGivesNullAndAnEmptyListANewEmptyListOfTheSameType) {
    Makers makers;
    EXPECT_TRUE(Wrap<KFaceList>(xrchandle<KFaceList>()).IsNull());
    EXPECT_TRUE(Unwrap<KFaceList>(xrchandle<KFaceList>()).IsNull());

    xrchandle<KFaceList> empty(KFaceList::create());
    xrchandle<KFaceList> wrapped = Wrap<KFaceList>(empty);
    ASSERT_FALSE(wrapped.IsNull());
    EXPECT_NE(wrapped.GetPtr(), empty.GetPtr()) << "never the list itself";
    EXPECT_EQ(wrapped->GetCount(), 0);
    EXPECT_EQ(wrapped->refCount(), 1) << "the result holds the only reference";
    EXPECT_EQ(empty->refCount(), 1);
    xrchandle<KFaceList> unwrapped = Unwrap<KFaceList>(empty);
    EXPECT_NE(unwrapped.GetPtr(), empty.GetPtr());
    EXPECT_NE(unwrapped.GetPtr(), wrapped.GetPtr());
}

TEST(ListConvert, EachElementIsConvertedOnceFromTheLastIndexDownAndKeepsItsPlace) {
    Makers makers;
    xrchandle<KFace> a = new_face(), b = new_face(), c = new_face();
    xrchandle<KFaceList> source = face_list({a, xrchandle<KFace>(), b, c});
    xrchandle<KFaceList> wrapped = Wrap<KFaceList>(source);
    ASSERT_EQ(wrapped->GetCount(), 4);
    // The proxies were made for c, b, a: the walk runs from the last index to the first.
    std::vector<xobject*> expected = {c.GetPtr(), b.GetPtr(), a.GetPtr()};
    EXPECT_EQ(proxied_faces(), expected);
    EXPECT_TRUE(wrapped->Get(1).IsNull()) << "a null element stays null in its place";
    const xrchandle<KFace> originals[] = {a, xrchandle<KFace>(), b, c};
    for (int i : {0, 2, 3}) {
        xrchandle<KFace> element = wrapped->Get(i);
        EXPECT_TRUE(IsAWrapperImpl(element.GetPtr())) << i;
        EXPECT_EQ(UnwrapCommon(element.GetPtr()).GetPtr(), originals[i].GetPtr()) << i;
    }
    // The source is left as it was, and back again gives the implementation objects.
    EXPECT_EQ(source->Get(0).GetPtr(), a.GetPtr());
    EXPECT_EQ(source->refCount(), 1);
    xrchandle<KFaceList> back = Unwrap<KFaceList>(wrapped);
    ASSERT_EQ(back->GetCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back->Get(i).GetPtr(), originals[i].GetPtr()) << i;
    EXPECT_NE(Wrap<KFaceList>(source).GetPtr(), wrapped.GetPtr()) << "nothing is cached";
}

TEST(ListConvert, ValueListsShareTheirElementsInBothDirections) {
    xrchandle<KPoint3DList> points(KPoint3DList::create());
    xrchandle<KPoint3D> p = KCreatePoint3D(1, 2, 3), q = KCreatePoint3D(-1, 0, 0.5);
    points->Append(p);
    points->Append(q);
    for (xrchandle<KPoint3DList> converted :
         {Wrap<KPoint3DList>(points), Unwrap<KPoint3DList>(points)}) {
        ASSERT_FALSE(converted.IsNull());
        EXPECT_NE(converted.GetPtr(), points.GetPtr());
        ASSERT_EQ(converted->GetCount(), 2);
        EXPECT_EQ(converted->Get(0).GetPtr(), p.GetPtr());
        EXPECT_EQ(converted->Get(1).GetPtr(), q.GetPtr());
    }
    EXPECT_EQ(p->refCount(), 2) << "only the source list and the test hold the point now";
}

// A maker that hands out an object of another kind than the face it was asked for.
xobject* make_wrong_proxy(xobject* face) {
    return static_cast<KBody*>(new WBody_j(xrcunihandle<xobject>(face)));
}

TEST(ListConvert, AFailingElementLeavesTheSourceAsItWasAndNoListBehind) {
    Makers makers;
    xrchandle<KFace> good = new_face(), bad = new_face();
    xrchandle<KFaceList> source = face_list({bad, good});
    kkSetJournalProxyMaker(KFace::getClassRtti(), &make_wrong_proxy);
    qb_test::kx_thrown thrown = qb_test::thrown_by([&] { Wrap<KFaceList>(source); });
    EXPECT_EQ(thrown.kind, qb_test::kx_thrown::OTHER) << "the type mismatch passes through";
    EXPECT_EQ(source->refCount(), 1);
    EXPECT_EQ(source->GetCount(), 2);
    EXPECT_EQ(good->refCount(), 2) << "the source list and the test";
    EXPECT_EQ(bad->refCount(), 2);
}

} // namespace
