// Type records, the process-wide map of types, the root and basic records, and the type-mismatch
// exception of the casts.
//
// The map is filled while the libraries load, on the loading thread (the registrars request
// their records one after the other); additions take a mutex all the same, so that a record
// built late on another thread cannot corrupt the map. Lookups take no lock: once start-up is
// over the map is only read.
#include <qb/report.h>
#include <qb/xrtti.h>

#include "xrtti_internal.h"

#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The record of the root object type: every object record is of its kind.
class xrttiroot final : public xrttiobject {
public:
    explicit xrttiroot(const char* name) { setName(name); }
    Kind getKind() const override { return RTTI_ROOT; }
};

struct type_map {
    std::mutex adding;
    std::map<std::string, xrtti*, std::less<>> by_name;
};

// Created on first use and never destroyed, so that registrars running during static
// construction and anything running during static destruction both find it.
type_map& types() {
    static type_map* map = new type_map;
    return *map;
}

// Counts from callers are ints; a negative count or a missing array is a caller's fault that
// would otherwise walk off an array.
int checked_count(const char* routine, const char* what, int count, const void* array) {
    if (count < 0 || (count > 0 && array == nullptr)) {
        dbg_err_crash(routine, "bad %s: count %d with %s array", what, count,
                      array == nullptr ? "no" : "an");
        return 0;
    }
    return count;
}

} // namespace

char* Strnew__(const char* text) {
    if (text == nullptr)
        return nullptr;
    size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// ---- xrtti ----

xrtti::~xrtti() {
    delete[] name_;
}

unsigned char xrtti::isSameType(const xrtti* other) const {
    return other == this ? 1 : 0;
}

void xrtti::setName(const char* name) {
    const char* copy = Strnew__(name);
    delete[] name_;
    name_ = copy;
}

// ---- xrttiobject ----

unsigned char xrttiobject::isKindOf(const xrttiobject* ancestor) const {
    if (ancestor == nullptr)
        return 0;
    // Every object type derives from the root.
    return isSameType(ancestor) || ancestor->getKind() == RTTI_ROOT ? 1 : 0;
}

const xrttiattr* xrttiobject::findAttribute(const char*) const {
    return nullptr;
}

// ---- xrttistruct ----

xrttistruct::xrttistruct() = default;

void xrttistruct::initializeRttiStruct(const char* name, unsigned char flag, int parent_count,
                                       xrttiobject** parents, int attribute_count,
                                       xrttiattr** attributes) {
    if (getName() != nullptr) {
        // The map and every cache already know the record under its first name.
        dbg_err_crash("initializeRttiStruct", "record \"%s\" is already initialised (again as %s)",
                      getName(), name != nullptr ? name : "(null)");
        return;
    }
    if (name == nullptr)
        dbg_err_crash("initializeRttiStruct", "record without a name");
    setName(name);
    flag_ = flag;
    parent_count_ = checked_count("initializeRttiStruct", "parents", parent_count, parents);
    parents_ = parent_count_ > 0 ? parents : nullptr;
    attribute_count_ =
        checked_count("initializeRttiStruct", "attributes", attribute_count, attributes);
    attributes_ = attribute_count_ > 0 ? attributes : nullptr;
}

xrttiobject* xrttistruct::getParent(int index) const {
    return index >= 0 && index < parent_count_ ? parents_[index] : nullptr;
}

xrttiattr* xrttistruct::getAttribute(int index) const {
    return index >= 0 && index < attribute_count_ ? attributes_[index] : nullptr;
}

// Depth first over the parents, each record visited once: a diamond is walked once per record,
// not once per path, and a malformed graph with a cycle still ends.
unsigned char xrttistruct::isKindOf(const xrttiobject* ancestor) const {
    if (ancestor == nullptr)
        return 0;
    if (xrttiobject::isKindOf(ancestor))
        return 1;
    std::vector<const xrttiobject*> pending(parents_, parents_ + parent_count_);
    std::vector<const xrttiobject*> seen{this};
    while (!pending.empty()) {
        const xrttiobject* record = pending.back();
        pending.pop_back();
        if (record == nullptr)
            continue; // a slot of a record still being built
        bool visited = false;
        for (const xrttiobject* done : seen)
            visited = visited || done == record;
        if (visited)
            continue;
        seen.push_back(record);
        if (record->isSameType(ancestor))
            return 1;
        if (auto* parent = dynamic_cast<const xrttistruct*>(record)) {
            // Pushed in reverse so that the first parent is searched first.
            for (int i = parent->parent_count_ - 1; i >= 0; --i)
                pending.push_back(parent->parents_[i]);
        } else if (record->isKindOf(ancestor)) {
            return 1;
        }
    }
    return 0;
}

// Own attributes first, then each parent's in registration order (depth first): the nearest
// declaration along the first path wins.
const xrttiattr* xrttistruct::findAttribute(const char* name) const {
    if (name == nullptr)
        return nullptr;
    std::vector<const xrttiobject*> pending{this};
    std::vector<const xrttiobject*> seen;
    while (!pending.empty()) {
        const xrttiobject* record = pending.back();
        pending.pop_back();
        if (record == nullptr)
            continue;
        bool visited = false;
        for (const xrttiobject* done : seen)
            visited = visited || done == record;
        if (visited)
            continue;
        seen.push_back(record);
        auto* node = dynamic_cast<const xrttistruct*>(record);
        if (node == nullptr) {
            if (const xrttiattr* found = record->findAttribute(name))
                return found;
            continue;
        }
        for (int i = 0; i < node->attribute_count_; ++i) {
            const xrttiattr* attribute = node->attributes_[i];
            if (attribute != nullptr && attribute->getName() != nullptr &&
                std::strcmp(attribute->getName(), name) == 0)
                return attribute;
        }
        for (int i = node->parent_count_ - 1; i >= 0; --i)
            pending.push_back(node->parents_[i]);
    }
    return nullptr;
}

// ---- xrttisequence ----

xrttisequence::xrttisequence() = default;

void xrttisequence::initializeRttiSeq(const char* name, unsigned char flag, xrtti* element_type,
                                      unsigned char flag2, CountFn count, ElementFn element) {
    if (getName() != nullptr) {
        dbg_err_crash("initializeRttiSeq", "record \"%s\" is already initialised (again as %s)",
                      getName(), name != nullptr ? name : "(null)");
        return;
    }
    if (name == nullptr)
        dbg_err_crash("initializeRttiSeq", "record without a name");
    setName(name);
    flag_ = flag;
    element_type_ = element_type;
    flag2_ = flag2;
    count_ = count;
    element_ = element;
}

xrttisequence* xrttisequence::softcast(xrtti* record) {
    return dynamic_cast<xrttisequence*>(record);
}

int xrttisequence::getCount(xobject* list) const {
    if (list == nullptr || count_ == nullptr) {
        dbg_err_crash("xrttisequence::getCount", "%s for \"%s\"",
                      list == nullptr ? "no list" : "no count callback",
                      getName() != nullptr ? getName() : "(unnamed)");
        return 0;
    }
    return count_(list);
}

xany xrttisequence::getElement(xobject* list, int index) const {
    if (list == nullptr || element_ == nullptr) {
        dbg_err_crash("xrttisequence::getElement", "%s for \"%s\"",
                      list == nullptr ? "no list" : "no element callback",
                      getName() != nullptr ? getName() : "(unnamed)");
        return xany();
    }
    return element_(list, index);
}

// ---- xrttienum ----

xrttienum::xrttienum(const char* name, int count, const char** names)
    : count_(checked_count("xrttienum", "enumerators", count, names)), names_(names) {
    if (name == nullptr)
        dbg_err_crash("xrttienum", "record without a name");
    setName(name);
}

const char* xrttienum::getEnumeratorName(int value) const {
    return value >= 0 && value < count_ ? names_[value] : nullptr;
}

int xrttienum::findEnumerator(const char* name) const {
    if (name == nullptr)
        return -1;
    for (int i = 0; i < count_; ++i) {
        if (names_[i] != nullptr && std::strcmp(names_[i], name) == 0)
            return i;
    }
    return -1;
}

// ---- xrttibasic ----

xrttibasic::xrttibasic(const char* name) {
    setName(name);
}

// ---- xrttiattr ----

xrttiattr::xrttiattr(const char* name, xrtti* type, unsigned char flag, Getter getter)
    : name_(Strnew__(name)), type_(type), flag_(flag), getter_(getter) {}

xrttiattr::~xrttiattr() {
    delete[] name_;
}

xany xrttiattr::getValue(xobject* object) const {
    // A getter casts and calls through the object; it needs one.
    if (object == nullptr || getter_ == nullptr) {
        dbg_err_crash("xrttiattr::getValue", "%s for attribute \"%s\"",
                      object == nullptr ? "no object" : "no getter",
                      name_ != nullptr ? name_ : "(unnamed)");
        return xany();
    }
    return getter_(object);
}

// ---- the map of types ----

void cipRttiAddToMap(xrtti* record) {
    if (record == nullptr) {
        dbg_err_crash("cipRttiAddToMap", "NULL record");
        return;
    }
    const char* name = record->getName();
    if (name == nullptr) {
        dbg_err_crash("cipRttiAddToMap", "record without a name (not initialised)");
        return;
    }
    type_map& map = types();
    std::lock_guard<std::mutex> lock(map.adding);
    auto [place, added] = map.by_name.try_emplace(name, record);
    if (!added && place->second != record)
        dbg_err_crash("cipRttiAddToMap", "type name \"%s\" is taken by another record; refused",
                      name);
}

xrtti* cipFindRtti(const char* name) {
    if (name == nullptr)
        return nullptr;
    const auto& by_name = types().by_name;
    auto place = by_name.find(std::string_view(name));
    return place != by_name.end() ? place->second : nullptr;
}

int cipRttiCount() {
    return static_cast<int>(types().by_name.size());
}

// Walked from the start: the map holds some hundreds of records, and a walk runs in tests and
// diagnostics, never on a path that counts.
xrtti* cipRttiAt(int index) {
    const auto& by_name = types().by_name;
    if (index < 0 || static_cast<size_t>(index) >= by_name.size()) {
        dbg_err_crash("cipRttiAt", "index %d out of range (%d records)", index,
                      static_cast<int>(by_name.size()));
        return nullptr;
    }
    return std::next(by_name.begin(), index)->second;
}

// ---- the root and basic records ----

namespace {

template <class Record>
Record* entered(Record* record) {
    cipRttiAddToMap(record);
    return record;
}

} // namespace

xrttiobject* cipGetRtti_object() {
    static xrttiobject* record = entered(new xrttiroot("xobject"));
    return record;
}

xrttibasic* cipGetRtti_real() {
    static xrttibasic* record = entered(new xrttibasic("real"));
    return record;
}

xrttibasic* cipGetRtti_int() {
    static xrttibasic* record = entered(new xrttibasic("int"));
    return record;
}

xrttibasic* cipGetRtti_bool() {
    static xrttibasic* record = entered(new xrttibasic("bool"));
    return record;
}

xrttibasic* cipGetRtti_string() {
    static xrttibasic* record = entered(new xrttibasic("string"));
    return record;
}

xrttibasic* cipGetRtti_any() {
    static xrttibasic* record = entered(new xrttibasic("any"));
    return record;
}

// ---- the type-mismatch exception ----

cipXTypeMismatch::cipXTypeMismatch(const char* type_name, const xany& object)
    : type_name_(type_name), object_(object) {}

void cipXTypeMismatch::Throw(const char* type_name, const xany& object) {
    auto* raised = new cipXTypeMismatch(type_name, object);
    // The reference that travels with the throw; the catcher releases it.
    xrcattach(raised);
    raised->_Raise();
    crash("cipXTypeMismatch::Throw", "the exception's _Raise returned");
}

xrttiobject* cipXTypeMismatch::getClassRtti() {
    // The parent (the root) never leads back here, so the record can be built inside a
    // thread-safe static initialisation: a cast may fail on any thread.
    static xrttiobject* record = [] {
        static xrttiobject* parents[1];
        auto* built = new xrttistruct;
        parents[0] = cipGetRtti_object();
        built->initializeRttiStruct("KBase::XTypeMismatch", 1, 1, parents, 0, nullptr);
        cipRttiAddToMap(built);
        return static_cast<xrttiobject*>(built);
    }();
    return record;
}

xrttiobject* cipXTypeMismatch::giveRtti() {
    return getClassRtti();
}

void* cipXTypeMismatch::dyndowncast(const xrttiobject* requested) {
    if (requested == nullptr)
        return nullptr;
    if (requested->isSameType(getClassRtti()))
        return static_cast<void*>(this);
    if (requested->isSameType(cipGetRtti_object()))
        return static_cast<void*>(static_cast<xobject*>(this));
    return nullptr;
}

void cipXTypeMismatch::_Raise() {
    throw this;
}

void qb_rtti_register_own_records() {
    cipGetRtti_object();
    cipGetRtti_real();
    cipGetRtti_int();
    cipGetRtti_bool();
    cipGetRtti_string();
    cipGetRtti_any();
    cipXTypeMismatch::getClassRtti();
    qb_sequence_register_own_records();
}
