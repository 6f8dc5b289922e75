// The simplified-representation objects and their type records.
#include <qfx/ND_SimpRep.h>

#include <qb/xrtti.h>

namespace {

xrttiobject* qfx_class_record(const char* name, xrttiobject** parents) {
    auto* record = new xrttistruct();
    parents[0] = cipGetRtti_object();
    record->initializeRttiStruct(name, 1, 1, parents, 0, nullptr);
    cipRttiAddToMap(record);
    return record;
}

bool qfx_is_record(const xrttiobject* requested, xrttiobject* record) {
    return requested != nullptr && requested->isSameType(record) != 0;
}

} // namespace

ND_SimpRep_J03::~ND_SimpRep_J03() = default;

xrttiobject* ND_SimpRep_J03::getClassRtti() {
    static xrttiobject* parents[1];
    static xrttiobject* const record = qfx_class_record("ND_SimpRep_J03", parents);
    return record;
}

ND_SimpRep_J03* ND_SimpRep_J03::cast(xobject* object) {
    if (object == nullptr)
        return nullptr;
    return static_cast<ND_SimpRep_J03*>(object->dyndowncast(getClassRtti()));
}

xrttiobject* ND_SimpRep_J03::giveRtti() {
    return getClassRtti();
}

void* ND_SimpRep_J03::dyndowncast(const xrttiobject* requested) {
    if (qfx_is_record(requested, getClassRtti()))
        return this;
    if (qfx_is_record(requested, cipGetRtti_object()))
        return static_cast<xobject*>(this);
    return nullptr;
}

xrchandle<xintsequence> ND_SimpRep_J03::GetItemPath(int32_t index) const {
    if (index < 0 || index >= GetItemCount())
        return xrchandle<xintsequence>();
    return items_[static_cast<size_t>(index)];
}

ND_SimpRepArray_L01::~ND_SimpRepArray_L01() = default;

xrttiobject* ND_SimpRepArray_L01::getClassRtti() {
    static xrttiobject* parents[1];
    static xrttiobject* const record = qfx_class_record("ND_SimpRepArray_L01", parents);
    return record;
}

ND_SimpRepArray_L01* ND_SimpRepArray_L01::cast(xobject* object) {
    if (object == nullptr)
        return nullptr;
    return static_cast<ND_SimpRepArray_L01*>(object->dyndowncast(getClassRtti()));
}

xrttiobject* ND_SimpRepArray_L01::giveRtti() {
    return getClassRtti();
}

void* ND_SimpRepArray_L01::dyndowncast(const xrttiobject* requested) {
    if (qfx_is_record(requested, getClassRtti()))
        return this;
    if (qfx_is_record(requested, cipGetRtti_object()))
        return static_cast<xobject*>(this);
    return nullptr;
}

ND_SimpRep_J03* ND_SimpRepArray_L01::Get(int32_t index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return reps_[static_cast<size_t>(index)].GetPtr();
}
