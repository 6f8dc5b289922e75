// Type records: building once, the map of names, kind tests through a diamond of parents,
// attributes read by name, sequence and enumeration records, and the type-mismatch exception.
//
// The hand-made classes below build their records the way every class of the interface does:
// the record is cached before its parents and attribute types are requested.
#include <qb/xany.h>
#include <qb/xrtti.h>

#include <counted_object.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using qbtest::Counted;
using qbtest::life_log;

namespace {

std::string report_of(void (*action)()) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

// The diamond: Base <- Left, Right <- Tip, every base virtual.
//   Base:  attribute "Id" (int)
//   Left:  attribute "Label" (string)
//   Right: attribute "Label" (real), hidden behind Left's by the search order
//   Tip:   attributes "Size" (real) and "Self" (its own type: requested while being built)
class Base : public Counted {
public:
    using Counted::Counted;
    static xrttiobject* getClassRtti();
    xrttiobject* giveRtti() override { return getClassRtti(); }
    void* dyndowncast(const xrttiobject* requested) override;
    int32_t GetId() const { return 7; }
};

class Left : public virtual Base {
public:
    explicit Left(life_log* log) : Base(log) {}
    static xrttiobject* getClassRtti();
    xrttiobject* giveRtti() override { return getClassRtti(); }
};

class Right : public virtual Base {
public:
    explicit Right(life_log* log) : Base(log) {}
    static xrttiobject* getClassRtti();
    xrttiobject* giveRtti() override { return getClassRtti(); }
};

class Tip : public virtual Left, public virtual Right {
public:
    explicit Tip(life_log* log) : Base(log), Left(log), Right(log) {}
    static xrttiobject* getClassRtti();
    xrttiobject* giveRtti() override { return getClassRtti(); }
    static int builds;
};
int Tip::builds = 0;

void* Base::dyndowncast(const xrttiobject* requested) {
    if (requested == getClassRtti())
        return static_cast<Base*>(this);
    return xobject::dyndowncast(requested);
}

xany get_id(xobject* object) {
    return xany(static_cast<Base*>(object->dyndowncast(Base::getClassRtti()))->GetId());
}
xany get_left_label(xobject*) {
    return xany(xstring("left"));
}
xany get_right_label(xobject*) {
    return xany(2.5);
}
xany get_size(xobject*) {
    return xany(9e125); // the reserved real: reads as unset
}
xany get_self(xobject* object) {
    return xany(object);
}

// One record per class, built on the first request and cached before anything else.
template <int ParentCount, int AttributeCount>
struct record_parts {
    xrttistruct* record = nullptr;
    xrttiobject* parents[ParentCount > 0 ? ParentCount : 1] = {};
    xrttiattr* attributes[AttributeCount > 0 ? AttributeCount : 1] = {};
};

xrttiobject* Base::getClassRtti() {
    static record_parts<0, 1> parts;
    if (parts.record != nullptr)
        return parts.record;
    parts.record = new xrttistruct;
    parts.attributes[0] = new xrttiattr("Id", cipGetRtti_int(), 0, get_id);
    parts.record->initializeRttiStruct("KTest::Base", 1, 0, nullptr, 1, parts.attributes);
    cipRttiAddToMap(parts.record);
    return parts.record;
}

xrttiobject* Left::getClassRtti() {
    static record_parts<1, 1> parts;
    if (parts.record != nullptr)
        return parts.record;
    parts.record = new xrttistruct;
    parts.parents[0] = Base::getClassRtti();
    parts.attributes[0] = new xrttiattr("Label", cipGetRtti_string(), 0, get_left_label);
    parts.record->initializeRttiStruct("KTest::Left", 1, 1, parts.parents, 1, parts.attributes);
    cipRttiAddToMap(parts.record);
    return parts.record;
}

xrttiobject* Right::getClassRtti() {
    static record_parts<1, 1> parts;
    if (parts.record != nullptr)
        return parts.record;
    parts.record = new xrttistruct;
    parts.parents[0] = Base::getClassRtti();
    parts.attributes[0] = new xrttiattr("Label", cipGetRtti_real(), 0, get_right_label);
    parts.record->initializeRttiStruct("KTest::Right", 1, 1, parts.parents, 1, parts.attributes);
    cipRttiAddToMap(parts.record);
    return parts.record;
}

xrttiobject* Tip::getClassRtti() {
    static record_parts<2, 2> parts;
    if (parts.record != nullptr)
        return parts.record;
    ++builds;
    parts.record = new xrttistruct;
    parts.parents[0] = Left::getClassRtti();
    parts.parents[1] = Right::getClassRtti();
    parts.attributes[0] = new xrttiattr("Size", cipGetRtti_real(), 1, get_size);
    parts.attributes[1] = new xrttiattr("Self", Tip::getClassRtti(), 0, get_self);
    parts.record->initializeRttiStruct("KTest::Tip", 1, 2, parts.parents, 2, parts.attributes);
    cipRttiAddToMap(parts.record);
    return parts.record;
}

// An unrelated class record, never an ancestor of the diamond.
xrttiobject* other_record() {
    static xrttistruct* record = nullptr;
    if (record == nullptr) {
        record = new xrttistruct;
        record->initializeRttiStruct("KTest::Other", 1, 0, nullptr, 0, nullptr);
        cipRttiAddToMap(record);
    }
    return record;
}

// ---- Building and the map

TEST(RttiRecords, BuiltOnceFoundByNameAndEnteredOnce) {
    xrttiobject* first = Tip::getClassRtti();
    xrttiobject* second = Tip::getClassRtti();
    EXPECT_EQ(first, second);
    EXPECT_EQ(Tip::builds, 1);
    EXPECT_EQ(cipFindRtti("KTest::Tip"), first);
    EXPECT_EQ(cipFindRtti("KTest::Left"), Left::getClassRtti());
    EXPECT_EQ(cipFindRtti("KTest::Nothing"), nullptr);
    EXPECT_EQ(cipFindRtti(nullptr), nullptr);
    EXPECT_STREQ(first->getName(), "KTest::Tip");
    EXPECT_EQ(first->getKind(), xrtti::RTTI_STRUCT);
    // Entering the same record again does nothing and says nothing.
    EXPECT_EQ(report_of([] { cipRttiAddToMap(Tip::getClassRtti()); }), "");
    EXPECT_EQ(cipFindRtti("KTest::Tip"), first);
}

// The attribute "Self" of Tip is of Tip's own type: the request made while Tip's record is
// being built gets that same record, unfinished, instead of building a second one.
TEST(RttiRecords, RequestWhileBuildingYieldsTheRecordUnderConstruction) {
    auto* tip = static_cast<xrttistruct*>(Tip::getClassRtti());
    ASSERT_EQ(tip->getAttributeCount(), 2);
    EXPECT_EQ(tip->getAttribute(1)->getType(), tip);
    EXPECT_EQ(Tip::builds, 1);
    EXPECT_EQ(tip->getParentCount(), 2);
    EXPECT_EQ(tip->getParent(0), Left::getClassRtti());
    EXPECT_EQ(tip->getParent(1), Right::getClassRtti());
    EXPECT_EQ(tip->getParent(2), nullptr);
    EXPECT_EQ(tip->getParent(-1), nullptr);
    EXPECT_EQ(tip->getAttribute(2), nullptr);
    EXPECT_EQ(tip->getFlag(), 1);
    EXPECT_EQ(tip->getAttribute(0)->getFlag(), 1);
}

TEST(RttiRecords, AnotherRecordUnderATakenNameIsReportedAndRefused) {
    static xrttistruct* impostor = new xrttistruct;
    impostor->initializeRttiStruct("KTest::Base", 1, 0, nullptr, 0, nullptr);
    Base::getClassRtti();
    std::string report = report_of([] { cipRttiAddToMap(impostor); });
    EXPECT_NE(report.find("KTest::Base"), std::string::npos) << report;
    EXPECT_EQ(cipFindRtti("KTest::Base"), Base::getClassRtti());
}

TEST(RttiRecords, BadRecordsAreReportedNotEntered) {
    EXPECT_NE(report_of([] { cipRttiAddToMap(nullptr); }), "");
    static xrttistruct* unnamed = new xrttistruct;
    EXPECT_NE(report_of([] { cipRttiAddToMap(unnamed); }), "");
    // A count without its array would walk off memory: reported and taken as none.
    static xrttistruct* broken = new xrttistruct;
    std::string report = report_of(
        [] { broken->initializeRttiStruct("KTest::Broken", 1, 2, nullptr, -1, nullptr); });
    EXPECT_NE(report, "");
    EXPECT_EQ(broken->getParentCount(), 0);
    EXPECT_EQ(broken->getAttributeCount(), 0);
    // A second initialisation would rename a record that caches already hold.
    report = report_of(
        [] { broken->initializeRttiStruct("KTest::Renamed", 1, 0, nullptr, 0, nullptr); });
    EXPECT_NE(report.find("KTest::Broken"), std::string::npos) << report;
    EXPECT_STREQ(broken->getName(), "KTest::Broken");
}

TEST(RttiRecords, RootAndBasicRecordsAreDistinctNamedAndEntered) {
    struct basic {
        xrtti* record;
        const char* name;
    };
    const basic cases[] = {
        {cipGetRtti_object(), "xobject"}, {cipGetRtti_real(), "real"},
        {cipGetRtti_int(), "int"},        {cipGetRtti_bool(), "bool"},
        {cipGetRtti_string(), "string"},  {cipGetRtti_any(), "any"},
    };
    for (const basic& c : cases) {
        ASSERT_NE(c.record, nullptr) << c.name;
        EXPECT_STREQ(c.record->getName(), c.name);
        EXPECT_EQ(cipFindRtti(c.name), c.record) << c.name;
        for (const basic& d : cases)
            EXPECT_EQ(c.record->isSameType(d.record) != 0, c.record == d.record)
                << c.name << " vs " << d.name;
    }
    EXPECT_EQ(cipGetRtti_object()->getKind(), xrtti::RTTI_ROOT);
    EXPECT_EQ(cipGetRtti_real()->getKind(), xrtti::RTTI_BASIC);
}

TEST(RttiRecords, StrnewCopiesText) {
    const char text[] = "KGeometry::CurveType";
    char* copy = Strnew__(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    delete[] copy;
    EXPECT_EQ(Strnew__(nullptr), nullptr);
}

// ---- Walking the map

// Records entered out of name order come back in byte order of their names; the walk sees
// every record once and each one is found again under its name.
TEST(RttiWalk, RecordsComeInNameOrderEachOnce) {
    static const char* names[] = {"KWalk::b", "KWalk::B", "KWalk::A"};
    static xrttienum* records[3];
    if (records[0] == nullptr) {
        for (int i = 0; i < 3; ++i)
            records[i] = new xrttienum(names[i], 0, nullptr);
    }
    // A repeated run of the test finds them entered already.
    int added = cipFindRtti(names[0]) == records[0] ? 0 : 3;
    int before = cipRttiCount();
    for (xrttienum* record : records)
        cipRttiAddToMap(record);
    int count = cipRttiCount();
    EXPECT_EQ(count, before + added);
    std::vector<int> walk_position(3, -1);
    std::string previous;
    for (int i = 0; i < count; ++i) {
        xrtti* record = cipRttiAt(i);
        ASSERT_NE(record, nullptr) << i;
        ASSERT_NE(record->getName(), nullptr) << i;
        std::string name = record->getName();
        if (i > 0) {
            EXPECT_LT(std::strcmp(previous.c_str(), name.c_str()), 0) << previous << " " << name;
        }
        EXPECT_EQ(cipFindRtti(name.c_str()), record) << name;
        for (int k = 0; k < 3; ++k) {
            if (record == records[k])
                walk_position[static_cast<size_t>(k)] = i;
        }
        previous = name;
    }
    // Byte order: "A" < "B" < "b".
    ASSERT_GE(walk_position[2], 0);
    EXPECT_LT(walk_position[2], walk_position[1]);
    EXPECT_LT(walk_position[1], walk_position[0]);
}

TEST(RttiWalk, IndexOutOfRangeIsReportedAsNull) {
    cipGetRtti_object();
    static int count;
    count = cipRttiCount();
    ASSERT_GT(count, 0);
    for (int index : {-1, count, count + 100}) {
        static xrtti* found;
        static int asked;
        asked = index;
        std::string report = report_of([] { found = cipRttiAt(asked); });
        EXPECT_EQ(found, nullptr) << index;
        EXPECT_NE(report.find("cipRttiAt"), std::string::npos) << report;
    }
    EXPECT_NE(cipRttiAt(count - 1), nullptr);
}

// ---- Kind tests through the diamond

TEST(RttiKind, DiamondAncestorsAreFoundOnAnyPath) {
    const xrttiobject* base = Base::getClassRtti();
    const xrttiobject* left = Left::getClassRtti();
    const xrttiobject* right = Right::getClassRtti();
    const xrttiobject* tip = Tip::getClassRtti();
    const xrttiobject* root = cipGetRtti_object();
    struct kind_case {
        const xrttiobject* record;
        const xrttiobject* ancestor;
        bool kind;
    };
    const kind_case cases[] = {
        {tip, tip, true},      {tip, left, true},    {tip, right, true},
        {tip, base, true},     {tip, root, true},    {left, base, true},
        {left, right, false},  {right, left, false}, {base, tip, false},
        {base, left, false},   {root, base, false},  {tip, other_record(), false},
        {tip, nullptr, false}, {root, root, true},
    };
    for (const kind_case& c : cases)
        EXPECT_EQ(c.record->isKindOf(c.ancestor) != 0, c.kind)
            << c.record->getName() << " kind of "
            << (c.ancestor != nullptr ? c.ancestor->getName() : "null");
}

TEST(RttiKind, ObjectQueriesAskTheObjectsOwnRecord) {
    life_log log;
    xrchandle<Tip> tip(new Tip(&log));
    xobject* object = tip.GetPtr();
    EXPECT_NE(object->isSameAs(Tip::getClassRtti()), 0);
    EXPECT_EQ(object->isSameAs(Left::getClassRtti()), 0);
    EXPECT_NE(object->isKindOf(Base::getClassRtti()), 0);
    EXPECT_EQ(object->isKindOf(other_record()), 0);
    EXPECT_STREQ(object->getCipTypeName(), "KTest::Tip");
    EXPECT_EQ(object->getRtti(), Tip::getClassRtti());
    EXPECT_EQ(xrttisequence::softcast(object->getRtti()), nullptr);
}

// A malformed graph whose record names itself as parent still gives an answer.
TEST(RttiKind, ParentCycleEnds) {
    static xrttistruct* looped = new xrttistruct;
    static xrttiobject* parents[2];
    parents[0] = looped;
    parents[1] = Base::getClassRtti();
    looped->initializeRttiStruct("KTest::Looped", 1, 2, parents, 0, nullptr);
    EXPECT_EQ(looped->isKindOf(other_record()), 0);
    EXPECT_NE(looped->isKindOf(Base::getClassRtti()), 0);
    EXPECT_EQ(looped->findAttribute("Nothing"), nullptr);
    EXPECT_NE(looped->findAttribute("Id"), nullptr);
}

// ---- Attributes by name

TEST(RttiAttributes, ReadByNameThroughParents) {
    life_log log;
    xrchandle<Tip> tip(new Tip(&log));
    xobject* object = tip.GetPtr();

    xany id = object->getAttribute("Id"); // two levels up, reached through either side
    EXPECT_EQ(id.getKind(), xany::XANY_INT);
    EXPECT_EQ(id.getInt(), 7);

    xany label = object->getAttribute("Label"); // Left is searched before Right
    EXPECT_EQ(label.getKind(), xany::XANY_STRING);
    EXPECT_STREQ(label.getString().c_str(), "left");

    EXPECT_TRUE(object->getAttribute("Size").isUnset());

    xany self = object->getAttribute("Self");
    EXPECT_EQ(self.getObject(), object);
    EXPECT_EQ(object->refCount(), 2);
}

TEST(RttiAttributes, FindAttributeOfEachRecord) {
    EXPECT_EQ(Base::getClassRtti()->findAttribute("Label"), nullptr);
    EXPECT_EQ(Right::getClassRtti()->findAttribute("Label")->getType(), cipGetRtti_real());
    EXPECT_EQ(Tip::getClassRtti()->findAttribute("Label")->getType(), cipGetRtti_string());
    EXPECT_EQ(Tip::getClassRtti()->findAttribute(nullptr), nullptr);
    EXPECT_EQ(cipGetRtti_object()->findAttribute("Id"), nullptr);
}

TEST(RttiAttributes, MissingAttributeThrowsTypeMismatchWithTheObject) {
    life_log log;
    {
        xrchandle<Tip> tip(new Tip(&log));
        bool thrown = false;
        try {
            tip->getAttribute("Colour");
        } catch (cipXTypeMismatch* mismatch) {
            thrown = true;
            xrcunihandle<xthrowable> held(mismatch);
            xrcunirelease(mismatch);
            EXPECT_STREQ(mismatch->GetTypeName(), "KTest::Tip");
            EXPECT_EQ(mismatch->GetObject().getObject(), static_cast<xobject*>(tip.GetPtr()));
            EXPECT_EQ(tip->refCount(), 2); // the handle and the exception's value
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(tip->refCount(), 1);
    }
    EXPECT_EQ(log.destroyed, 1);
}

TEST(RttiAttributes, NullObjectOrGetterIsReportedAsUnset) {
    static xrttiattr* no_getter = new xrttiattr("Broken", cipGetRtti_int(), 0, nullptr);
    static xany value;
    std::string report = report_of([] { value = no_getter->getValue(nullptr); });
    EXPECT_NE(report.find("Broken"), std::string::npos) << report;
    EXPECT_TRUE(value.isUnset());
}

// ---- Sequence records

class Triple : public Counted {
public:
    using Counted::Counted;
    double values[3] = {1.5, 2.5, 3.5};
};

int triple_count(xobject*) {
    return 3;
}
xany triple_element(xobject* list, int index) {
    return xany(dynamic_cast<Triple*>(list)->values[index]);
}

TEST(RttiSequence, SoftcastKnowsOnlySequenceRecords) {
    static xrttisequence* sequence = nullptr;
    if (sequence == nullptr) {
        sequence = new xrttisequence;
        sequence->initializeRttiSeq("KTest::TripleList", 1, cipGetRtti_real(), 1, triple_count,
                                    triple_element);
        cipRttiAddToMap(sequence);
    }
    EXPECT_EQ(xrttisequence::softcast(sequence), sequence);
    EXPECT_EQ(xrttisequence::softcast(cipFindRtti("KTest::TripleList")), sequence);
    static const char* names[] = {"A"};
    static xrttienum* enumeration = new xrttienum("KTest::One", 1, names);
    xrtti* others[] = {nullptr, Tip::getClassRtti(), cipGetRtti_object(), cipGetRtti_real(),
                       enumeration};
    for (xrtti* other : others)
        EXPECT_EQ(xrttisequence::softcast(other), nullptr);
    EXPECT_EQ(sequence->getKind(), xrtti::RTTI_SEQUENCE);
    EXPECT_EQ(sequence->getElementType(), cipGetRtti_real());
    EXPECT_EQ(sequence->isKindOf(cipGetRtti_object()), 1);

    life_log log;
    xrchandle<Triple> triple(new Triple(&log));
    EXPECT_EQ(sequence->getCount(triple.GetPtr()), 3);
    EXPECT_EQ(sequence->getElement(triple.GetPtr(), 2).getReal(), 3.5);
    EXPECT_NE(report_of([] { EXPECT_EQ(sequence->getCount(nullptr), 0); }), "");
    EXPECT_NE(report_of([] { EXPECT_TRUE(sequence->getElement(nullptr, 0).isUnset()); }), "");
}

// ---- Enumeration records

TEST(RttiEnum, EnumeratorAtPositionHasThatValue) {
    static const char* literals[] = {"KCRV_LINE", "KCRV_ARC", "KCRV_SPLINE"};
    static const char** names = nullptr;
    static xrttienum* record = nullptr;
    if (record == nullptr) {
        names = new const char*[3];
        for (int i = 0; i < 3; ++i)
            names[i] = Strnew__(literals[i]);
        record = new xrttienum("KTest::CurveType", 3, names);
        cipRttiAddToMap(record);
    }
    EXPECT_EQ(cipFindRtti("KTest::CurveType"), record);
    EXPECT_EQ(record->getKind(), xrtti::RTTI_ENUM);
    EXPECT_EQ(record->getCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(record->getEnumeratorName(i), literals[i]);
        EXPECT_EQ(record->findEnumerator(literals[i]), i);
    }
    EXPECT_EQ(record->getEnumeratorName(3), nullptr);
    EXPECT_EQ(record->getEnumeratorName(-1), nullptr);
    EXPECT_EQ(record->findEnumerator("KCRV_NONE"), -1);
    EXPECT_EQ(record->findEnumerator(nullptr), -1);
}

// ---- The type-mismatch exception

TEST(TypeMismatch, ThrowCarriesNameObjectAndOneReference) {
    life_log log;
    {
        xrchandle<Counted> object(new Counted(&log));
        try {
            cipXTypeMismatch::Throw("KGeometry::Arc", xany(static_cast<xobject*>(object.GetPtr())));
        } catch (xthrowable* raised) {
            EXPECT_EQ(raised->refCount(), 1);
            auto* mismatch = static_cast<cipXTypeMismatch*>(
                raised->dyndowncast(cipXTypeMismatch::getClassRtti()));
            ASSERT_NE(mismatch, nullptr);
            EXPECT_STREQ(mismatch->GetTypeName(), "KGeometry::Arc");
            EXPECT_EQ(mismatch->GetObject().getObject(), static_cast<xobject*>(object.GetPtr()));
            EXPECT_EQ(object->refCount(), 2);
            EXPECT_STREQ(raised->getCipTypeName(), "KBase::XTypeMismatch");
            xrcrelease(raised);
        }
        EXPECT_EQ(object->refCount(), 1);
    }
    EXPECT_EQ(log.destroyed, 1);
}

TEST(TypeMismatch, RecordIsABaseLibraryRecordUnderTheRoot) {
    auto* record = static_cast<xrttistruct*>(cipXTypeMismatch::getClassRtti());
    EXPECT_EQ(record, cipXTypeMismatch::getClassRtti());
    EXPECT_EQ(cipFindRtti("KBase::XTypeMismatch"), record);
    ASSERT_EQ(record->getParentCount(), 1);
    EXPECT_EQ(record->getParent(0), cipGetRtti_object());
    EXPECT_EQ(record->isKindOf(Base::getClassRtti()), 0);
}

TEST(TypeMismatch, CastsOnlyToItsOwnRecordAndTheRoot) {
    bool caught = false;
    try {
        cipXTypeMismatch::Throw("KTest::Tip", xany(static_cast<xobject*>(nullptr)));
    } catch (cipXTypeMismatch* raised) {
        caught = true;
        xrcunihandle<xthrowable> held(raised);
        xrcunirelease(raised);
        EXPECT_EQ(raised->dyndowncast(cipXTypeMismatch::getClassRtti()), raised);
        EXPECT_EQ(raised->dyndowncast(cipGetRtti_object()), static_cast<xobject*>(raised));
        EXPECT_EQ(raised->dyndowncast(Tip::getClassRtti()), nullptr);
        EXPECT_EQ(raised->GetObject().getKind(), xany::XANY_OBJECT);
        EXPECT_EQ(raised->GetObject().getObject(), nullptr);
    }
    EXPECT_TRUE(caught);
}

} // namespace
