// Implementation bases: the implementation part, object state and its activity check.
#include <qb/kexceptions.h>
#include <qb/kimpl.h>

kkImplPart::~kkImplPart() = default;

bool kkImplPart::IsJournalWrapper() {
    return false;
}

KCommon_i::~KCommon_i() = default;

void* KCommon_i::_CastToImpl() {
    return static_cast<kkImplPart*>(this);
}

KObj_i::~KObj_i() = default;

KObjState KObj_i::GetObjState() {
    return state_;
}

void KObj_i::SetObjState(KObjState state) {
    SetObjStateInternal(state);
}

void KObj_i::CheckActive() {
    if (state_ == KOBJ_DELETED)
        ThrowInvalidState(xrchandle<KObj>(static_cast<KObj*>(this)));
}

KCCommon_i::~KCCommon_i() = default;

void* KCCommon_i::_CastToImpl() {
    return static_cast<kkImplPart*>(this);
}

KXException_i::~KXException_i() = default;

void* KXException_i::_CastToImpl() {
    return static_cast<kkImplPart*>(this);
}
