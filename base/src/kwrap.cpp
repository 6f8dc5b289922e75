// Journal wrappers, the wrap and unwrap primitives and the proxy makers.
#include <qb/KByteBuffer.h>
#include <qb/kjournal.h>
#include <qb/kwrap.h>
#include <qb/xany.h>
#include <qb/xrtti.h>

#include <map>

namespace {

std::map<const xrttiobject*, kkProxyMaker>& kwrap_makers() {
    static std::map<const xrttiobject*, kkProxyMaker> makers;
    return makers;
}

xrcunihandle<xobject> kwrap_hold(xobject* object) {
    return xrcunihandle<xobject>(object);
}

// The journal form of an object seen through its implementation part.
xrcunihandle<xobject> kwrap_journal_form(xobject* object) {
    if (object == nullptr)
        return {};
    kkImplPart* part = kkImplPartOf(object);
    if (part == nullptr || part->IsJournalWrapper())
        return kwrap_hold(object);
    xobject* proxy = part->kkGetJournalProxy();
    return kwrap_hold(proxy != nullptr ? proxy : object);
}

// The object behind a journal form. A wrapper of a plain client object (one without an
// implementation part) is kept unless `always`: the library's calls into it stay journaled.
xrcunihandle<xobject> kwrap_inner_form(xobject* object, bool always) {
    if (object == nullptr)
        return {};
    kkImplPart* part = kkImplPartOf(object);
    if (part == nullptr || !part->IsJournalWrapper())
        return kwrap_hold(object);
    auto* wrapper = static_cast<kkWrapperPart*>(part);
    xrcunihandle<xobject> inner = wrapper->GetWrapped();
    if (always || kkImplPartOf(inner.GetPtr()) != nullptr)
        return inner;
    return kwrap_hold(object);
}

bool kwrap_is_wrapper(xobject* object) {
    kkImplPart* part = kkImplPartOf(object);
    return part != nullptr && part->IsJournalWrapper();
}

bool kwrap_is_sequence(xobject* object) {
    return object != nullptr && xrttisequence::softcast(object->getRtti()) != nullptr;
}

template <class W>
W* kwrap_cast(xobject* object, const char* name) {
    if (object == nullptr)
        return nullptr;
    if (auto* wrapper = dynamic_cast<W*>(object))
        return wrapper;
    cipXTypeMismatch::Throw(name, xany(object));
}

} // namespace

kkImplPart* kkImplPartOf(xobject* object) {
    if (object == nullptr)
        return nullptr;
    void* part = nullptr;
    if (auto* common = dynamic_cast<KCommon*>(object))
        part = common->_CastToImpl();
    else if (auto* client = dynamic_cast<KCCommon*>(object))
        part = client->_CastToImpl();
    else if (auto* exception = dynamic_cast<KXException*>(object))
        part = exception->_CastToImpl();
    return static_cast<kkImplPart*>(part);
}

// The default proxy registry: a proxy made by the maker of the object's exact type, kept (not
// counted) until the proxy forgets itself as it is destroyed.
xobject* kkImplPart::kkGetJournalProxy() {
    if (journal_proxy != nullptr)
        return journal_proxy;
    xobject* self = kkImplObject();
    if (self == nullptr)
        return nullptr;
    kkProxyMaker maker = kkGetJournalProxyMaker(self->getRtti());
    if (maker == nullptr)
        return nullptr;
    journal_proxy = maker(self);
    return journal_proxy;
}

xobject* kkImplPart::kkImplObject() {
    return nullptr;
}

void kkSetJournalProxyMaker(const xrttiobject* record, kkProxyMaker maker) {
    if (record == nullptr)
        return;
    if (maker == nullptr)
        kwrap_makers().erase(record);
    else
        kwrap_makers()[record] = maker;
}

kkProxyMaker kkGetJournalProxyMaker(const xrttiobject* record) {
    auto& makers = kwrap_makers();
    auto found = makers.find(record);
    return found != makers.end() ? found->second : nullptr;
}

// -- wrappers --------------------------------------------------------------------------------

kkWrapperPart::~kkWrapperPart() = default;

bool kkWrapperPart::IsJournalWrapper() {
    return true;
}

xobject* kkWrapperPart::kkGetJournalProxy() {
    return nullptr;
}

void kkWrapperPart::ForgetInWrapped(xobject* self) noexcept {
    if (kkImplPart* inner = kkImplPartOf(wrapped_.GetPtr()))
        inner->kkForgetJournalProxy(self);
}

KCommon_j::~KCommon_j() {
    ForgetInWrapped(this);
}

void* KCommon_j::_CastToImpl() {
    return static_cast<kkImplPart*>(this);
}

KCommon_j* KCommon_j::cast(xobject* object) {
    return kwrap_cast<KCommon_j>(object, "KCommon_j");
}

KCCommon_j::~KCCommon_j() {
    ForgetInWrapped(this);
}

void* KCCommon_j::_CastToImpl() {
    return static_cast<kkImplPart*>(this);
}

KCCommon_j* KCCommon_j::cast(xobject* object) {
    return kwrap_cast<KCCommon_j>(object, "KCCommon_j");
}

KCAction_j::~KCAction_j() = default;

KCAction_j* KCAction_j::cast(xobject* object) {
    return kwrap_cast<KCAction_j>(object, "KCAction_j");
}

// -- the stream wrappers ---------------------------------------------------------------------

namespace {

// Runs `call` inside `record`: an interface exception is written after Exception() and thrown
// on; any other passes unrecorded.
template <class F>
auto kwrap_recorded(kkJournal& record, F call) -> decltype(call()) {
    try {
        return call();
    } catch (KXException* thrown) {
        record.Exception() << thrown;
        throw;
    }
}

} // namespace

KCStream_j::~KCStream_j() = default;

KCStream* KCStream_j::Inner() {
    KCStream* inner = KCStream::cast(GetWrappedPtr());
    if (inner == nullptr)
        cipXTypeMismatch::Throw("KBase::CStream", xany());
    return inner;
}

void KCStream_j::Read(xrchandle<KByteBuffer> buffer, int32_t count) {
    kkJournal record("Read", this);
    record.In() << count;
    kwrap_recorded(record, [&] { Inner()->Read(buffer, count); });
}

unsigned char KCStream_j::Write(xrchandle<KByteBuffer> buffer) {
    kkJournal record("Write", this);
    record.In() << (buffer.IsNull() ? 0 : buffer->GetCount());
    unsigned char done = kwrap_recorded(record, [&] { return Inner()->Write(buffer); });
    record.Return() << done;
    return done;
}

int32_t KCStream_j::GetPos() {
    kkJournal record("GetPos", this);
    int32_t position = kwrap_recorded(record, [&] { return Inner()->GetPos(); });
    record.Return() << position;
    return position;
}

unsigned char KCStream_j::SetPos(int32_t position) {
    kkJournal record("SetPos", this);
    record.In() << position;
    unsigned char done = kwrap_recorded(record, [&] { return Inner()->SetPos(position); });
    record.Return() << done;
    return done;
}

unsigned char KCStream_j::DoClose() {
    kkJournal record("DoClose", this);
    unsigned char done = kwrap_recorded(record, [&] { return Inner()->DoClose(); });
    record.Return() << done;
    return done;
}

KCStream_j* KCStream_j::cast(xobject* object) {
    return kwrap_cast<KCStream_j>(object, "KCStream_j");
}

KCStreamFactory_j::~KCStreamFactory_j() = default;

xrchandle<KCStream> KCStreamFactory_j::OpenStream(const char* name, int32_t kind, int32_t version) {
    kkJournal record("OpenStream", this);
    record.In() << name << kind << version;
    KCStreamFactory* inner = KCStreamFactory::cast(GetWrappedPtr());
    xrchandle<KCStream> stream = kwrap_recorded(record, [&] {
        return inner != nullptr ? inner->OpenStream(name, kind, version) : xrchandle<KCStream>();
    });
    xrchandle<KCStream> wrapped = kkMakeClientWrapper(stream);
    record.Return() << static_cast<KCCommon*>(wrapped.GetPtr());
    return wrapped;
}

xrchandle<KCStream> KCStreamFactory_j::CreateStream(const char* name, int32_t flag) {
    kkJournal record("CreateStream", this);
    record.In() << name << flag;
    KCStreamFactory* inner = KCStreamFactory::cast(GetWrappedPtr());
    xrchandle<KCStream> stream = kwrap_recorded(record, [&] {
        return inner != nullptr ? inner->CreateStream(name, flag) : xrchandle<KCStream>();
    });
    xrchandle<KCStream> wrapped = kkMakeClientWrapper(stream);
    record.Return() << static_cast<KCCommon*>(wrapped.GetPtr());
    return wrapped;
}

KCStreamFactory_j* KCStreamFactory_j::cast(xobject* object) {
    return kwrap_cast<KCStreamFactory_j>(object, "KCStreamFactory_j");
}

xrchandle<KCStream> kkMakeClientWrapper(xrchandle<KCStream> stream) {
    if (stream.IsNull() || kkImplPartOf(stream.GetPtr()) != nullptr)
        return stream;
    return xrchandle<KCStream>(new KCStream_j(kwrap_hold(stream.GetPtr())));
}

xrchandle<KCStreamFactory> kkMakeClientWrapper(xrchandle<KCStreamFactory> factory) {
    if (factory.IsNull() || kkImplPartOf(factory.GetPtr()) != nullptr)
        return factory;
    return xrchandle<KCStreamFactory>(new KCStreamFactory_j(kwrap_hold(factory.GetPtr())));
}

// -- the primitives --------------------------------------------------------------------------

xrcunihandle<xobject> WrapCommon(KCommon* common) {
    return kwrap_journal_form(common);
}

xrcunihandle<xobject> WrapCommon(KCCommon* common) {
    return kwrap_journal_form(common);
}

xrcunihandle<xobject> WrapClient(KCommon* common, xobject* object) {
    return kwrap_journal_form(object != nullptr ? object : common);
}

xobject* WrapList(KCommon* common, xobject* object) {
    return object != nullptr ? object : common;
}

xobject* WrapList(KCCommon* common, xobject* object) {
    return object != nullptr ? object : common;
}

xrcunihandle<xobject> UnwrapCommon(KCommon* common) {
    return kwrap_inner_form(common, true);
}

xrcunihandle<xobject> UnwrapCommon(KCCommon* common) {
    return kwrap_inner_form(common, true);
}

xrcunihandle<xobject> UnwrapCommon(KXException* common) {
    return kwrap_inner_form(common, true);
}

xrcunihandle<xobject> UnwrapClient(KCommon* common, xobject* object, bool unwrap_always) {
    return kwrap_inner_form(object != nullptr ? object : common, unwrap_always);
}

xrcunihandle<xobject> UnwrapClient(KXException* common, xobject* object, bool unwrap_always) {
    return kwrap_inner_form(object != nullptr ? object : common, unwrap_always);
}

xobject* UnwrapList(KCommon* common, xobject* object) {
    return object != nullptr ? object : common;
}

xobject* UnwrapList(KCCommon* common, xobject* object) {
    return object != nullptr ? object : common;
}

bool IsAWrapperImpl(KCommon* common) {
    return IsAWrapperImpl(static_cast<xobject*>(common));
}

bool IsAWrapperImpl(KCCommon* common) {
    return IsAWrapperImpl(static_cast<xobject*>(common));
}

bool IsAWrapperImpl(xobject* object) {
    if (object == nullptr)
        return false;
    if (!kwrap_is_sequence(object))
        return kwrap_is_wrapper(object);
    xrttisequence* record = xrttisequence::softcast(object->getRtti());
    int count = record->getCount(object);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        xany element = record->getElement(object, i);
        if (element.getKind() == xany::XANY_NULL)
            continue;
        if (element.getKind() != xany::XANY_OBJECT)
            return false; // a sequence of values: no journal form of its own
        xobject* held = element.getObject();
        if (held == nullptr)
            continue;
        if (!kwrap_is_wrapper(held))
            return false;
        any = true;
    }
    return any;
}
