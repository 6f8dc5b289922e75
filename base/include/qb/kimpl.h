// Implementation bases of the class interface.
//
// Every object the library implements derives from one of these bases and, virtually, from the
// public interface it implements:
//   KCommon_i      objects without a validity state (analysis results, options, definitions);
//   KObj_i         objects with a validity state (items, loops, bodies, builders);
//   KCCommon_i     the library's own objects that stand where a client object is expected
//                  (file streams, plug-in streams);
//   KXException_i  exceptions.
// Each carries an implementation part (kkImplPart), the view that `_CastToImpl` gives. A journal
// proxy has an implementation part of its own that answers IsJournalWrapper with true, so that
// a caller holding any interface object can tell an implementation from a proxy through
// `_CastToImpl` alone.
//
// The implementation classes answer `giveRtti` and `dyndowncast` with those of the interface they
// implement: they inherit them and override neither.
#pragma once
#include <stdint.h>

#include <qb/KBase_enums.h>
#include <qb/KCCommon.h>
#include <qb/KCommon.h>
#include <qb/KObj.h>
#include <qb/KXException.h>
#include <qb/export.h>
#include <qb/xobject.h>

// The implementation view of an interface object: what `_CastToImpl` answers, as a pointer to
// this class. Its two operations come first in every implementation class's own table.
class QB_API kkImplPart {
public:
    kkImplPart() noexcept = default;
    // A copy is a different object: it has no proxy of its own yet.
    kkImplPart(const kkImplPart&) noexcept : journal_proxy(nullptr) {}
    kkImplPart& operator=(const kkImplPart&) noexcept { return *this; }
    virtual ~kkImplPart();

    // False for an implementation object, true for the implementation part of a journal proxy.
    virtual bool IsJournalWrapper();
    // The object's journal proxy: the cached one; on the first request one is made by the proxy
    // maker registered for the object's type (kkSetJournalProxyMaker, qb/kwrap.h) and kept;
    // null when no maker is registered. Implementation classes may override this to make their
    // proxy themselves and keep it in `journal_proxy`.
    virtual xobject* kkGetJournalProxy();
    // The object this part belongs to; null for a part that belongs to none.
    virtual xobject* kkImplObject();

    // Forgets `proxy` when it is the cached one: called by a proxy as it is destroyed.
    void kkForgetJournalProxy(xobject* proxy) noexcept {
        if (journal_proxy == proxy)
            journal_proxy = nullptr;
    }
    // The number that names the object in the journal being written: given on the object's
    // first appearance in that journal, counted from 1 for each journal started.
    int32_t kkJournalId();

protected:
    // The cached journal proxy, null after construction. It holds no reference: the proxy holds
    // one on this object, and its destructor forgets itself here (kkForgetJournalProxy).
    xobject* journal_proxy = nullptr;

private:
    int32_t journal_id_ = 0;    // 0 until named in the journal of `journal_epoch_`
    int32_t journal_epoch_ = 0; // the journal (counted by kkJournal::Start) that named it
};

// Base of the objects without a validity state.
class QB_API KCommon_i : public kkImplPart, public virtual KCommon {
public:
    KCommon_i() = default;
    KCommon_i(const KCommon_i& other) : xobject(other), KCommon(other), kkImplPart(other) {}
    ~KCommon_i() override;

    // This object's implementation part (a kkImplPart*).
    void* _CastToImpl() override;
    xobject* kkImplObject() override { return this; }
};

// Base of the objects with a validity state: 0 active, 1 no kernel record at present, 2 deleted
// for good. Only a deleted object is refused by CheckActive.
class QB_API KObj_i : public KCommon_i, public virtual KObj {
public:
    explicit KObj_i(KObjState state) noexcept : state_(state) {}
    KObj_i(const KObj_i& other)
        : xobject(other), KCommon(other), KObj(other), KCommon_i(other), state_(other.state_) {}
    ~KObj_i() override;

    KObjState GetObjState() override;
    // Sets the state; classes that tell others of a new state (monitors, open items) override
    // it and set their own state through SetObjStateInternal.
    virtual void SetObjState(KObjState state);

    // Throws KXInvalidState carrying a handle to this object when it is deleted (state 2). The
    // exception takes a reference on the object, so the object must be held by a handle.
    void CheckActive();

protected:
    void SetObjStateInternal(KObjState state) noexcept { state_ = state; }

private:
    KObjState state_;
};

// Base of the library's own objects that implement a client interface (a file stream is a
// KCStream). Unlike a client's object, it has an implementation part.
class QB_API KCCommon_i : public kkImplPart, public virtual KCCommon {
public:
    KCCommon_i() = default;
    KCCommon_i(const KCCommon_i& other) : xobject(other), KCCommon(other), kkImplPart(other) {}
    ~KCCommon_i() override;

    void* _CastToImpl() override;
    xobject* kkImplObject() override { return this; }
};

// Base of the exception implementations (the base library's and the library's own).
class QB_API KXException_i : public kkImplPart, public virtual KXException {
public:
    KXException_i() = default;
    KXException_i(const KXException_i& other)
        : xobject(other), xthrowable(other), KXException(other), kkImplPart(other) {}
    ~KXException_i() override;

    void* _CastToImpl() override;
    xobject* kkImplObject() override { return this; }
};
