// The root object: reference counting, destruction at the last release, and the root's answers
// to type queries.
#include <qb/report.h>
#include <qb/xany.h>
#include <qb/xobject.h>
#include <qb/xrtti.h>

xobject::~xobject() = default;

void* xobject::dyndowncast(const xrttiobject* requested) {
    return xobject::dyndowncast_i(requested);
}

// The root's own answer, which no class overrides: an object is always an xobject, and the root
// knows no other class.
void* xobject::dyndowncast_i(const xrttiobject* requested) {
    if (requested != nullptr && requested->isSameType(cipGetRtti_object()))
        return static_cast<void*>(this);
    return nullptr;
}

xrttiobject* xobject::giveRtti() {
    return cipGetRtti_object();
}

unsigned char xobject::isDeletable() {
    return 1;
}

void xobject::onDelete() {}

void xobject::xattach() {
    count_.fetch_add(1, std::memory_order_relaxed);
}

void xobject::xrelease() {
    // acq_rel: whatever a thread did with the object before its release happens before the
    // destruction that another thread's last release performs.
    int32_t before = count_.fetch_sub(1, std::memory_order_acq_rel);
    if (before > 1)
        return;
    if (before <= 0) {
        // More releases than references: undo the decrement so that the count stays sane, and
        // leave the object alone rather than destroy it a second time.
        count_.fetch_add(1, std::memory_order_relaxed);
        dbg_err_crash("xrcrelease", "object released without a reference (count %d)",
                      static_cast<int>(before));
        return;
    }
    // An object that its owner keeps elsewhere stays alive at zero.
    if (isDeletable() == 0)
        return;
    onDelete();
    xfree();
}

void xobject::xfree() {
    delete this;
}

unsigned char xobject::isSameAs(const xrttiobject* record) {
    if (record == nullptr)
        return 0;
    xrttiobject* own = getRtti();
    return own != nullptr && own->isSameType(record) ? 1 : 0;
}

unsigned char xobject::isKindOf(const xrttiobject* record) {
    if (record == nullptr)
        return 0;
    xrttiobject* own = getRtti();
    return own != nullptr && own->isKindOf(record) ? 1 : 0;
}

unsigned char xobject::isRefCountable() {
    return isDeletable() != 0 ? 1 : 0;
}

xrttiobject* xobject::getRtti() {
    return giveRtti();
}

const char* xobject::getCipTypeName() {
    xrttiobject* own = getRtti();
    const char* name = own != nullptr ? own->getName() : nullptr;
    return name != nullptr ? name : "";
}

xany xobject::getAttribute(const char* name) {
    xrttiobject* own = getRtti();
    const xrttiattr* attribute =
        own != nullptr && name != nullptr ? own->findAttribute(name) : nullptr;
    if (attribute == nullptr)
        cipXTypeMismatch::Throw(getCipTypeName(), xany(this));
    return attribute->getValue(this);
}

xthrowable::~xthrowable() = default;

void xthrowable::_Raise() {
    throw this;
}

void xrcattach(xobject* object) {
    if (object != nullptr)
        object->xattach();
}

void xrcrelease(xobject* object) {
    if (object != nullptr)
        object->xrelease();
}

// An object that does not take part in counting is neither attached nor released, so that an
// xrcunihandle over it leaves its count as it was.
void xrcuniattach(xobject* object) {
    if (object != nullptr && object->isRefCountable() != 0)
        object->xattach();
}

void xrcunirelease(xobject* object) {
    if (object != nullptr && object->isRefCountable() != 0)
        object->xrelease();
}

void xthrow(const xrcunihandle<xthrowable>& exception) {
    xthrowable* raised = exception.GetPtr();
    if (raised == nullptr)
        crash("xthrow", "no exception to raise");
    // The reference that travels with the thrown pointer; the catcher takes it over.
    xrcattach(raised);
    raised->_Raise();
    // _Raise of every class throws; one that came back would lose the exception.
    crash("xthrow", "the exception's _Raise returned");
}
