// A sweep over the registry of types, driven by the registry itself: every record entered at
// load time is found again under its name and is complete; every class casts a probe object of
// its own to itself and to each of its ancestors and refuses an unrelated class; every list class
// makes lists of its own record; every enumeration has distinct names found at their positions.
// The tables of the generator's probes say what the tables of classes declare, so that a class
// whose record is never registered, or a record that no table declares, fails the sweep.
#include <kgen_probes.h>
#include <quarnel.h>

#include <qb/xany.h>
#include <qb/xobject.h>
#include <qb/xrtti.h>
#include <qb/xsequence.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using kgen_probes::ClassProbe;
using kgen_probes::EnumProbe;
using kgen_probes::ListProbe;

// ---- what the object system registers itself, outside the tables

// The value sequences' functions, as the generator writes them for the tables' lists.
template <class S>
xobject* create_sequence() {
    S* made = S::create();
    return made != nullptr ? static_cast<xobject*>(made) : nullptr;
}
template <class S>
void* cast_sequence(xobject* object) {
    return S::cast(object);
}
template <class S>
void* part_of_sequence(xobject* object) {
    return dynamic_cast<S*>(object);
}
template <class S>
xobject* root_of_sequence(void* part) {
    return part != nullptr ? static_cast<S*>(part) : nullptr;
}
template <class S>
constexpr ListProbe sequence_probe(const char* name, const char* type) {
    return {name,
            type,
            &create_sequence<S>,
            &cast_sequence<S>,
            &part_of_sequence<S>,
            &root_of_sequence<S>};
}

// The value sequences are lists like the tables' lists.
const ListProbe kOwnLists[] = {
    sequence_probe<xintsequence>("intseq", "xintsequence"),
    sequence_probe<xrealsequence>("realseq", "xrealsequence"),
    sequence_probe<xstringsequence>("stringseq", "xstringsequence"),
};

// Records of the object system that have no probe: the root, the basic value types and the
// exceptions of the casts and of the sequences.
const char* const kOwnRecords[] = {
    "xobject",
    "real",
    "int",
    "bool",
    "string",
    "any",
    "KBase::XTypeMismatch",
    "KBase::XNegativeIndex",
    "KBase::XInvalidSeqIndex",
};

bool is_own_record(const char* name) {
    for (const char* own : kOwnRecords) {
        if (std::strcmp(own, name) == 0)
            return true;
    }
    return false;
}

// ---- the probe tables by registered name

struct probe_index {
    std::map<std::string, const ClassProbe*> classes;
    std::map<std::string, const ListProbe*> lists;
    std::map<std::string, const EnumProbe*> enums;
    std::vector<std::string> duplicates;
};

const probe_index& probes() {
    static const probe_index index = [] {
        probe_index made;
        for (int i = 0; i < kgen_probes::class_count; ++i) {
            if (!made.classes.emplace(kgen_probes::classes[i].name, &kgen_probes::classes[i])
                     .second)
                made.duplicates.emplace_back(kgen_probes::classes[i].name);
        }
        for (int i = 0; i < kgen_probes::list_count; ++i) {
            if (!made.lists.emplace(kgen_probes::lists[i].name, &kgen_probes::lists[i]).second)
                made.duplicates.emplace_back(kgen_probes::lists[i].name);
        }
        for (const ListProbe& own : kOwnLists)
            made.lists.emplace(own.name, &own);
        for (int i = 0; i < kgen_probes::enum_count; ++i) {
            if (!made.enums.emplace(kgen_probes::enums[i].name, &kgen_probes::enums[i]).second)
                made.duplicates.emplace_back(kgen_probes::enums[i].name);
        }
        return made;
    }();
    return index;
}

template <class Probe>
const Probe* find_probe(const std::map<std::string, const Probe*>& index, const char* name) {
    auto place = index.find(name);
    return place != index.end() ? place->second : nullptr;
}

// Every record of the registry, in the walk's order.
std::vector<xrtti*> walk() {
    std::vector<xrtti*> records;
    int count = cipRttiCount();
    for (int i = 0; i < count; ++i)
        records.push_back(cipRttiAt(i));
    return records;
}

std::vector<xrttistruct*> class_records() {
    std::vector<xrttistruct*> records;
    for (xrtti* record : walk()) {
        if (record != nullptr && record->getKind() == xrtti::RTTI_STRUCT &&
            !is_own_record(record->getName()))
            records.push_back(static_cast<xrttistruct*>(record));
    }
    return records;
}

// The record and every record above it through its parents, each once.
std::vector<xrttiobject*> ancestors_of(xrttistruct* record) {
    std::vector<xrttiobject*> found;
    std::vector<xrttiobject*> pending{record};
    while (!pending.empty()) {
        xrttiobject* next = pending.back();
        pending.pop_back();
        bool seen = false;
        for (xrttiobject* done : found)
            seen = seen || done == next;
        if (seen || next == nullptr)
            continue;
        found.push_back(next);
        if (auto* node = dynamic_cast<xrttistruct*>(next)) {
            for (int i = 0; i < node->getParentCount(); ++i)
                pending.push_back(node->getParent(i));
        }
    }
    return found;
}

// Casting `object` through `cast`, a cast of the class of `through`: the answer must be the
// part of the object that the language's own dynamic_cast finds, and lead back to the object's
// root. Answers what went wrong, or "". A refusal is released here.
template <class Probe>
std::string cast_fault(const Probe& through, void* (*cast)(xobject*), xobject* object) {
    void* expected = through.part(object);
    if (expected == nullptr)
        return "the object has no such part";
    try {
        void* answer = cast(object);
        if (answer == nullptr)
            return "null";
        if (answer != expected)
            return "another part of the object";
        return through.root(answer) == object ? "" : "a part of another object";
    } catch (cipXTypeMismatch* raised) {
        std::string fault = std::string("a type mismatch naming ") + raised->GetTypeName();
        xrcrelease(raised);
        return fault;
    } catch (...) {
        return "another exception";
    }
}

// Casting `object` through `cast`, expecting the refusal that names `expected`; answers what
// went wrong, or "" when the cast threw as expected. The exception's reference is released here.
std::string refusal_of(void* (*cast)(xobject*), xobject* object, const char* expected) {
    try {
        void* answer = cast(object);
        return std::string("no exception; the cast answered ") + (answer ? "an object" : "null");
    } catch (cipXTypeMismatch* raised) {
        std::string fault;
        if (std::strcmp(raised->GetTypeName(), expected) != 0)
            fault = std::string("the exception names ") + raised->GetTypeName();
        else if (raised->GetObject().getObject() != object)
            fault = "the exception carries another object";
        xrcrelease(raised);
        return fault;
    } catch (...) {
        return "another exception";
    }
}

// ---- the registry and the tables agree

TEST(RegistrySweep, EveryRecordIsFoundByItsNameAndDeclaredByATable) {
    const probe_index& index = probes();
    EXPECT_EQ(index.duplicates, std::vector<std::string>{});
    std::vector<xrtti*> records = walk();
    ASSERT_EQ(static_cast<int>(records.size()), cipRttiCount());
    for (xrtti* record : records) {
        ASSERT_NE(record, nullptr);
        const char* name = record->getName();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(cipFindRtti(name), record) << name;
        if (is_own_record(name))
            continue;
        switch (record->getKind()) {
        case xrtti::RTTI_STRUCT:
            EXPECT_NE(find_probe(index.classes, name), nullptr)
                << name << ": a class record that no table declares";
            break;
        case xrtti::RTTI_SEQUENCE:
            EXPECT_NE(find_probe(index.lists, name), nullptr)
                << name << ": a list record that no table declares";
            break;
        case xrtti::RTTI_ENUM:
            EXPECT_NE(find_probe(index.enums, name), nullptr)
                << name << ": an enumeration record that no table declares";
            break;
        default:
            ADD_FAILURE() << name << ": a record of kind " << record->getKind()
                          << " outside the object system's own";
        }
    }
}

// The other direction: a class of the tables whose registrar never requests it (or that is
// registered under another name or as another kind) has no record to find.
TEST(RegistrySweep, EveryClassListAndEnumerationOfTheTablesIsRegistered) {
    const probe_index& index = probes();
    int classes = 0, lists = 0, enums = 0;
    for (xrtti* record : walk()) {
        if (is_own_record(record->getName()))
            continue;
        classes += record->getKind() == xrtti::RTTI_STRUCT;
        lists += record->getKind() == xrtti::RTTI_SEQUENCE;
        enums += record->getKind() == xrtti::RTTI_ENUM;
    }
    for (const auto& [name, probe] : index.classes) {
        xrtti* record = cipFindRtti(name.c_str());
        ASSERT_NE(record, nullptr) << probe->type << " (\"" << name << "\") is not registered";
        EXPECT_EQ(record->getKind(), xrtti::RTTI_STRUCT) << name;
    }
    for (const auto& [name, probe] : index.lists) {
        xrtti* record = cipFindRtti(name.c_str());
        ASSERT_NE(record, nullptr) << probe->type << " (\"" << name << "\") is not registered";
        EXPECT_EQ(record->getKind(), xrtti::RTTI_SEQUENCE) << name;
    }
    for (const auto& [name, probe] : index.enums) {
        xrtti* record = cipFindRtti(name.c_str());
        ASSERT_NE(record, nullptr) << probe->type << " (\"" << name << "\") is not registered";
        EXPECT_EQ(record, probe->record()) << name;
    }
    EXPECT_EQ(classes, kgen_probes::class_count);
    EXPECT_EQ(lists, kgen_probes::list_count + static_cast<int>(std::size(kOwnLists)));
    EXPECT_EQ(enums, kgen_probes::enum_count);
}

// Building ends with every slot filled: a parent or attribute type requested while its own
// building led back round a cycle is the finished, registered record by now.
TEST(RegistrySweep, ClassRecordsAreFinishedAndReferOnlyToRegisteredRecords) {
    for (xrttistruct* record : class_records()) {
        const char* name = record->getName();
        EXPECT_EQ(record->getFlag(), 1) << name;
        EXPECT_TRUE(record->isKindOf(cipGetRtti_object())) << name;
        std::set<const xrttiobject*> parents;
        for (int i = 0; i < record->getParentCount(); ++i) {
            xrttiobject* parent = record->getParent(i);
            ASSERT_NE(parent, nullptr) << name << " parent " << i;
            ASSERT_NE(parent->getName(), nullptr) << name << " parent " << i << " unfinished";
            EXPECT_EQ(cipFindRtti(parent->getName()), parent) << name << " parent " << i;
            EXPECT_NE(parent, record) << name << " is its own parent";
            EXPECT_TRUE(parents.insert(parent).second) << name << " names a parent twice";
            EXPECT_TRUE(record->isKindOf(parent)) << name << " / " << parent->getName();
            EXPECT_FALSE(parent->isKindOf(record))
                << name << " is an ancestor of its parent " << parent->getName();
        }
        std::set<std::string> attributes;
        for (int i = 0; i < record->getAttributeCount(); ++i) {
            xrttiattr* attribute = record->getAttribute(i);
            ASSERT_NE(attribute, nullptr) << name << " attribute " << i;
            ASSERT_NE(attribute->getName(), nullptr) << name << " attribute " << i;
            EXPECT_TRUE(attributes.insert(attribute->getName()).second)
                << name << " has attribute " << attribute->getName() << " twice";
            xrtti* type = attribute->getType();
            ASSERT_NE(type, nullptr) << name << "." << attribute->getName();
            ASSERT_NE(type->getName(), nullptr) << name << "." << attribute->getName();
            EXPECT_EQ(cipFindRtti(type->getName()), type) << name << "." << attribute->getName();
            EXPECT_EQ(record->findAttribute(attribute->getName()), attribute)
                << name << "." << attribute->getName();
        }
    }
}

// ---- casts of every class

TEST(RegistrySweep, ProbeCastsToItsClassAndEveryAncestor) {
    const probe_index& index = probes();
    int casts = 0;
    for (xrttistruct* record : class_records()) {
        const char* name = record->getName();
        const ClassProbe* probe = find_probe(index.classes, name);
        ASSERT_NE(probe, nullptr) << name;
        xrchandle<xobject> object(probe->make());
        ASSERT_FALSE(object.IsNull()) << name;
        xobject* root = object.GetPtr();
        EXPECT_EQ(root->giveRtti(), record) << name;
        EXPECT_TRUE(root->isSameAs(record)) << name;
        EXPECT_STREQ(root->getCipTypeName(), name);
        for (xrttiobject* ancestor : ancestors_of(record)) {
            const ClassProbe* through = find_probe(index.classes, ancestor->getName());
            ASSERT_NE(through, nullptr) << name << " / " << ancestor->getName();
            EXPECT_TRUE(root->isKindOf(ancestor)) << name << " / " << through->type;
            // The typed pointer is turned back into its root: a wrong part of the object would
            // not lead back to the same root.
            EXPECT_EQ(cast_fault(*through, through->cast, root), "")
                << name << " cast to " << through->type;
            EXPECT_EQ(cast_fault(*through, through->softcast, root), "")
                << name << " softcast to " << through->type;
            ++casts;
        }
        EXPECT_EQ(probe->cast(nullptr), nullptr) << name;
        EXPECT_EQ(probe->softcast(nullptr), nullptr) << name;
        EXPECT_EQ(root->refCount(), 1) << name << ": a cast kept a reference";
    }
    EXPECT_GE(casts, kgen_probes::class_count);
}

// The unrelated class of each class is the next class of the walk that is neither its ancestor
// nor its descendant.
TEST(RegistrySweep, UnrelatedClassRefusesTheProbe) {
    const probe_index& index = probes();
    std::vector<xrttistruct*> records = class_records();
    ASSERT_GE(records.size(), 2u);
    for (size_t i = 0; i < records.size(); ++i) {
        xrttistruct* record = records[i];
        const char* name = record->getName();
        xrttistruct* other = nullptr;
        for (size_t step = 1; step < records.size() && other == nullptr; ++step) {
            xrttistruct* candidate = records[(i + step) % records.size()];
            if (!record->isKindOf(candidate) && !candidate->isKindOf(record))
                other = candidate;
        }
        ASSERT_NE(other, nullptr) << name << " is related to every class";
        const ClassProbe* probe = find_probe(index.classes, name);
        const ClassProbe* unrelated = find_probe(index.classes, other->getName());
        ASSERT_NE(probe, nullptr) << name;
        ASSERT_NE(unrelated, nullptr) << other->getName();
        xrchandle<xobject> object(probe->make());
        EXPECT_EQ(refusal_of(unrelated->cast, object.GetPtr(), other->getName()), "")
            << name << " cast to " << unrelated->type;
        EXPECT_EQ(unrelated->softcast(object.GetPtr()), nullptr)
            << name << " softcast to " << unrelated->type;
        // The language agrees that the classes are unrelated.
        EXPECT_EQ(unrelated->part(object.GetPtr()), nullptr) << name << " / " << unrelated->type;
        EXPECT_EQ(object->refCount(), 1) << name << ": the refusal kept a reference";
    }
}

// ---- lists and enumerations

TEST(RegistrySweep, ListsAreMadeWithTheirRecordAndCastOnlyToIt) {
    const probe_index& index = probes();
    std::vector<xrttisequence*> records;
    for (xrtti* record : walk()) {
        if (record->getKind() == xrtti::RTTI_SEQUENCE)
            records.push_back(static_cast<xrttisequence*>(record));
    }
    ASSERT_GE(records.size(), 2u);
    for (size_t i = 0; i < records.size(); ++i) {
        xrttisequence* record = records[i];
        const char* name = record->getName();
        const ListProbe* probe = find_probe(index.lists, name);
        ASSERT_NE(probe, nullptr) << name;
        xrtti* element = record->getElementType();
        ASSERT_NE(element, nullptr) << name;
        ASSERT_NE(element->getName(), nullptr) << name;
        EXPECT_EQ(cipFindRtti(element->getName()), element) << name;
        EXPECT_EQ(record->getFlag(), 1) << name;
        EXPECT_EQ(record->getFlag2(), 1) << name;

        xrchandle<xobject> list(probe->create());
        ASSERT_FALSE(list.IsNull()) << name;
        EXPECT_EQ(list->giveRtti(), record) << name;
        EXPECT_EQ(cast_fault(*probe, probe->cast, list.GetPtr()), "") << name;
        EXPECT_EQ(record->getCount(list.GetPtr()), 0) << name;
        EXPECT_EQ(probe->cast(nullptr), nullptr) << name;

        // Lists are unrelated to one another: the next list's cast refuses this one.
        xrttisequence* other = records[(i + 1) % records.size()];
        const ListProbe* unrelated = find_probe(index.lists, other->getName());
        ASSERT_NE(unrelated, nullptr) << other->getName();
        EXPECT_EQ(refusal_of(unrelated->cast, list.GetPtr(), other->getName()), "")
            << name << " cast to " << unrelated->type;
    }
}

TEST(RegistrySweep, EnumeratorNamesAreDistinctAndFoundAtTheirPosition) {
    int enumerations = 0;
    for (xrtti* record : walk()) {
        if (record->getKind() != xrtti::RTTI_ENUM)
            continue;
        ++enumerations;
        auto* enumeration = static_cast<xrttienum*>(record);
        const char* name = record->getName();
        EXPECT_GT(enumeration->getCount(), 0) << name;
        std::set<std::string> seen;
        for (int i = 0; i < enumeration->getCount(); ++i) {
            const char* enumerator = enumeration->getEnumeratorName(i);
            ASSERT_NE(enumerator, nullptr) << name << " " << i;
            EXPECT_NE(enumerator[0], '\0') << name << " " << i;
            EXPECT_TRUE(seen.insert(enumerator).second) << name << " repeats " << enumerator;
            EXPECT_EQ(enumeration->findEnumerator(enumerator), i) << name << " " << enumerator;
        }
        EXPECT_EQ(enumeration->getEnumeratorName(enumeration->getCount()), nullptr) << name;
    }
    EXPECT_EQ(enumerations, kgen_probes::enum_count);
}

// ---- namespaces and the attribute flag

// The namespace files of the library, in the order in which its start-up constructs their
// registrars: the interface's own namespaces, then those of the exchange model.
const char* const kNamespaceOrder[] = {
    "KAnalysis",   "KDiagnostic",   "KFeatImport", "KFeature",    "KGeometry",   "KHlrRenderer",
    "KItem",       "KMaterial",     "KMetaData",   "KModel",      "KSection",    "KSession",
    "KTranslator", "KTriangulator", "KWFeatRound", "KWFeatSweep", "KWFeatTweak", "KWFeature",
    "KWGeometry",  "KWItem",        "KWModel",     "KWSession",   "KFXGeometry", "KFXItem",
    "KFXMetaData", "KWFXModelExt",  "KWFXModel",   "KWFXSession",
};

// The base library registers its own records under a namespace of its own, or under a bare
// name (the object system's records, the value sequences).
bool is_base_record(const char* name) {
    return is_own_record(name) || std::strncmp(name, "KBase::", 7) == 0 ||
           std::strstr(name, "::") == nullptr;
}

std::string namespace_of(const char* name) {
    const char* end = std::strstr(name, "::");
    return end != nullptr ? std::string(name, end) : std::string();
}

TEST(RegistrySweep, NamespacesRegisterInTheFixedOrderOfTheStartUp) {
    std::vector<std::string> expected(std::begin(kNamespaceOrder), std::end(kNamespaceOrder));
    std::vector<std::string> registered(kgen_probes::quarnel_namespaces,
                                        kgen_probes::quarnel_namespaces +
                                            kgen_probes::quarnel_namespace_count);
    EXPECT_EQ(registered, expected);

    // Every record of the library lies in one of these namespaces, and each namespace that
    // declares records has them registered, the two of the model extension among them.
    std::map<std::string, int> records;
    for (xrtti* record : walk()) {
        if (!is_base_record(record->getName()))
            ++records[namespace_of(record->getName())];
    }
    for (const auto& [name, count] : records)
        EXPECT_TRUE(std::find(expected.begin(), expected.end(), name) != expected.end())
            << name << " holds " << count << " records";
    for (const std::string& name : expected) {
        if (name != "KFXMetaData") // declares no record yet
            EXPECT_GT(records[name], 0) << name;
    }
    EXPECT_EQ(records["KFXMetaData"], 0);
    EXPECT_NE(cipFindRtti("KWFXModelExt::WFXModelExt"), nullptr);
    EXPECT_NE(cipFindRtti("KWFXModelExt::FXFacetdata"), nullptr);
}

// Flag 1 marks exactly these attributes of the library; every other attribute has flag 0.
TEST(RegistrySweep, AttributeFlagIsOneExactlyOnTheMarkedAttributes) {
    const std::set<std::pair<std::string, std::string>> marked = {
        {"KGeometry::Bspline", "Weights"},
        {"KGeometry::Bsplsrf", "Weights"},
        {"KItem::Layer", "Name"},
        {"KItem::TrimPoint", "Edge"},
        {"KModel::Model", "RelativeAccuracy"},
        {"KSection::Section", "Csys"},
        {"KSession::Component", "Assembly"},
        {"KSession::TalvexComponent", "AcceleratorName"},
        {"KWItem::CopyOptions", "Transform"},
        {"KFXGeometry::FXBspline", "Weights"},
        {"KFXGeometry::FXBsplsrf", "Weights"},
        {"KFXItem::FXFace", "FXLoopList"},
        {"KFXItem::FXEdge", "SrfPoints1"},
        {"KFXItem::FXEdge", "SrfPoints2"},
        {"KFXItem::FXEdge", "XYZCurve"},
        {"KFXItem::FXEdge", "Curve1"},
        {"KFXItem::FXEdge", "Curve2"},
        {"KFXItem::FXDatum", "Csys"},
        {"KFXItem::FXDatum", "Curve"},
        {"KFXItem::FXDatum", "Plane"},
        {"KWFXModelExt::FXFacetdata", "VtxdataIndices"},
    };
    ASSERT_EQ(marked.size(), 21u);
    std::set<std::pair<std::string, std::string>> found;
    for (xrttistruct* record : class_records()) {
        if (is_base_record(record->getName()))
            continue;
        for (int i = 0; i < record->getAttributeCount(); ++i) {
            xrttiattr* attribute = record->getAttribute(i);
            if (attribute->getFlag() != 0)
                found.emplace(record->getName(), attribute->getName());
            EXPECT_LE(attribute->getFlag(), 1) << record->getName() << "." << attribute->getName();
        }
    }
    EXPECT_EQ(found, marked);

    // The facet's vertex-data indices are an integer sequence read through its getter.
    auto* facet = dynamic_cast<xrttistruct*>(cipFindRtti("KWFXModelExt::FXFacetdata"));
    ASSERT_NE(facet, nullptr);
    const xrttiattr* indices = facet->findAttribute("VtxdataIndices");
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->getFlag(), 1);
    EXPECT_EQ(indices->getType(), xintsequence::getClassRtti());
}

} // namespace
