// The journal form of objects: journal wrappers, the wrap and unwrap primitives, proxy makers.
//
// While the process journals, a client holds objects in their journal form: an implementation
// object as its journal proxy, a client's callback object as a proxy that records the library's
// calls into it. A journal wrapper (every proxy) derives from one of the wrapper roots below;
// its implementation part answers IsJournalWrapper with true and holds the wrapped object.
//
// The primitives take the object's common part (KCommon, KCCommon or KXException: the overload
// tells the kind) and, where listed, its xobject part; a null object gives a null result.
//   Wrap*    the journal form of an object: a wrapper stays itself; an implementation object
//            gives its journal proxy (made by the maker registered for its type and kept by the
//            object) or, when its type has no proxy, itself; a plain client object itself (the
//            client proxies are made by the interface layer, which knows their classes).
//   Unwrap*  the object behind a journal form: a wrapper gives the object it wraps (a client
//            wrapper of a plain client object only when asked to unwrap always); anything else
//            itself.
//   WrapList, UnwrapList: a sequence is its own journal form: the lists of interface objects
//            are rebuilt element by element by the interface layer, never here.
#pragma once
#include <stdint.h>

#include <qb/KCAction.h>
#include <qb/KCCommon.h>
#include <qb/KCStream.h>
#include <qb/KCStreamFactory.h>
#include <qb/KCommon.h>
#include <qb/KXException.h>
#include <qb/export.h>
#include <qb/kimpl.h>
#include <qb/xobject.h>

// The implementation part of a journal wrapper: holds the wrapped object.
class QB_API kkWrapperPart : public kkImplPart {
public:
    explicit kkWrapperPart(const xrcunihandle<xobject>& wrapped) : wrapped_(wrapped) {}
    kkWrapperPart(const kkWrapperPart& other) : kkImplPart(other), wrapped_(other.wrapped_) {}
    ~kkWrapperPart() override;

    bool IsJournalWrapper() override;
    // A wrapper is its own journal form; it has no proxy of its own.
    xobject* kkGetJournalProxy() override;
    // A new handle to the wrapped object.
    xrcunihandle<xobject> GetWrapped() const { return wrapped_; }
    xobject* GetWrappedPtr() const noexcept { return wrapped_.GetPtr(); }

protected:
    // Forgets this wrapper in the wrapped object's proxy cache (wrapper destructors call it).
    void ForgetInWrapped(xobject* self) noexcept;

private:
    xrcunihandle<xobject> wrapped_;
};

// Root of the journal proxies of interface objects.
class QB_API KCommon_j : public kkWrapperPart, public virtual KCommon {
public:
    explicit KCommon_j(const xrcunihandle<xobject>& wrapped) : kkWrapperPart(wrapped) {}
    ~KCommon_j() override;

    void* _CastToImpl() override;
    xobject* kkImplObject() override { return this; }

    // The object as a KCommon_j; null for null; any other object raises cipXTypeMismatch.
    static KCommon_j* cast(xobject* object);
};

// Root of the journal proxies of client callback objects.
class QB_API KCCommon_j : public kkWrapperPart, public virtual KCCommon {
public:
    explicit KCCommon_j(const xrcunihandle<xobject>& wrapped) : kkWrapperPart(wrapped) {}
    ~KCCommon_j() override;

    void* _CastToImpl() override;
    xobject* kkImplObject() override { return this; }

    static KCCommon_j* cast(xobject* object);
};

// Root of the journal proxies of client actions (one per action kind, in the interface layer).
class QB_API KCAction_j : public KCCommon_j, public virtual KCAction {
public:
    explicit KCAction_j(const xrcunihandle<xobject>& wrapped) : KCCommon_j(wrapped) {}
    ~KCAction_j() override;

    static KCAction_j* cast(xobject* object);
};

// The journal wrapper of a client's stream: records each stream operation and forwards it.
class QB_API KCStream_j : public KCCommon_j, public virtual KCStream {
public:
    explicit KCStream_j(const xrcunihandle<xobject>& wrapped) : KCCommon_j(wrapped) {}
    ~KCStream_j() override;

    void Read(xrchandle<KByteBuffer> buffer, int32_t count) override;
    unsigned char Write(xrchandle<KByteBuffer> buffer) override;
    int32_t GetPos() override;
    unsigned char SetPos(int32_t position) override;
    unsigned char DoClose() override;

    static KCStream_j* cast(xobject* object);

protected:
    // The wrapped stream; raises cipXTypeMismatch when the wrapped object is none.
    KCStream* Inner();
};

// The journal wrapper of a client's stream factory: records each request and hands out the
// streams it gives in their journal form.
class QB_API KCStreamFactory_j : public KCCommon_j, public virtual KCStreamFactory {
public:
    explicit KCStreamFactory_j(const xrcunihandle<xobject>& wrapped) : KCCommon_j(wrapped) {}
    ~KCStreamFactory_j() override;

    xrchandle<KCStream> OpenStream(const char* name, int32_t kind, int32_t version) override;
    xrchandle<KCStream> CreateStream(const char* name, int32_t flag) override;

    static KCStreamFactory_j* cast(xobject* object);
};

// The implementation part of an object seen through any of its roots (KCommon, KCCommon,
// KXException); null for null and for an object that has none (a plain client object).
QB_API kkImplPart* kkImplPartOf(xobject* object);

// Proxy makers: `maker` builds the journal proxy of an implementation object whose type record
// is exactly `record` (the proxy holds the object), and returns the proxy's xobject part with
// no reference taken yet. Registering again replaces; a null maker removes.
using kkProxyMaker = xobject* (*)(xobject* implementation);
QB_API void kkSetJournalProxyMaker(const xrttiobject* record, kkProxyMaker maker);
QB_API kkProxyMaker kkGetJournalProxyMaker(const xrttiobject* record);

QB_API xrcunihandle<xobject> WrapCommon(KCommon* common);
QB_API xrcunihandle<xobject> WrapCommon(KCCommon* common);
QB_API xrcunihandle<xobject> WrapClient(KCommon* common, xobject* object);
QB_API xobject* WrapList(KCommon* common, xobject* object);
QB_API xobject* WrapList(KCCommon* common, xobject* object);

QB_API xrcunihandle<xobject> UnwrapCommon(KCommon* common);
QB_API xrcunihandle<xobject> UnwrapCommon(KCCommon* common);
QB_API xrcunihandle<xobject> UnwrapCommon(KXException* common);
QB_API xrcunihandle<xobject> UnwrapClient(KCommon* common, xobject* object, bool unwrap_always);
QB_API xrcunihandle<xobject> UnwrapClient(KXException* common, xobject* object, bool unwrap_always);
QB_API xobject* UnwrapList(KCommon* common, xobject* object);
QB_API xobject* UnwrapList(KCCommon* common, xobject* object);

// True for a journal wrapper. For a sequence (a list passed by a client): true when it holds at
// least one object and every object it holds is a journal wrapper, that is, when the list is in
// the journal form a client holds. False for null.
QB_API bool IsAWrapperImpl(KCommon* common);
QB_API bool IsAWrapperImpl(KCCommon* common);
QB_API bool IsAWrapperImpl(xobject* object);

// The journal wrapper of a client's stream or stream factory: the object itself when it is a
// wrapper already or one of the library's own (which has an implementation part), else a new
// wrapper around it. Null for null.
QB_API xrchandle<KCStream> kkMakeClientWrapper(xrchandle<KCStream> stream);
QB_API xrchandle<KCStreamFactory> kkMakeClientWrapper(xrchandle<KCStreamFactory> factory);
