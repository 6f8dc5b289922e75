// The root functions and the kernel environment behind them.
#include <zk/kkEnvironment.h>

#include <kernel/status.h>
#include <zk/KAnalysis_i.h>
#include <zk/KHlrRenderer_i.h>
#include <zk/KModel_i.h>
#include <zk/KTranslator_i.h>
#include <zk/KTriangulator_i.h>
#include <zk/kkStartKernel.h>

#include <quarnel/KSession.h>
#include <quarnel/entry.h>

#include <qb/env.h>
#include <qb/kexceptions.h>
#include <qb/kimpl.h>
#include <qb/kjournal.h>
#include <qb/xany.h>

namespace {

// Set once, never cleared: the environment lives until the process ends.
kkEnvironment* environment = nullptr;
bool environment_created = false;

// The journal proxy of an implementation object, handed out in its place by the journaling
// environment. The proxy classes come with the journal; until then no implementation has one,
// kkGetJournalProxy answers null, and the implementation itself is handed out.
template <class T>
xrchandle<T> journal_proxy_of(const xrchandle<T>& object) {
    if (object.IsNull())
        return object;
    auto* part = static_cast<kkImplPart*>(object->_CastToImpl());
    if (part == nullptr || part->IsJournalWrapper())
        return object;
    xobject* proxy = part->kkGetJournalProxy();
    return proxy != nullptr ? xrchandle<T>(T::cast(proxy)) : object;
}

// A journaled root call: the record is opened under `name`, the plain getter runs on a temporary
// plain environment (which shares the session), and the result goes out as its proxy. An
// exception of the getter is recorded and passes on.
template <class T>
xrchandle<T>& journaled(const char* name, xrchandle<T>& result,
                        xrchandle<T>& (kkEnvironment::*getter)(xrchandle<T>&)) {
    kkJournal record(name);
    xrchandle<T> made;
    try {
        kkEnvironment plain;
        (plain.*getter)(made);
    } catch (xthrowable* thrown) {
        record.Exception() << xany(static_cast<xobject*>(thrown));
        throw;
    }
    result = journal_proxy_of(made);
    record.Return() << xany(static_cast<xobject*>(result.GetPtr()));
    return result;
}

template <class Impl, class T>
xrchandle<T>& make_new(xrchandle<T>& result) {
    result = static_cast<T*>(new Impl());
    return result;
}

} // namespace

kkEnvironment::kkEnvironment() {
    if (environment_created)
        session_ = environment->session_;
}

kkEnvironment::~kkEnvironment() = default;

xrchandle<KSession>& kkEnvironment::GetSession(xrchandle<KSession>& result) {
    if (session_.IsNull()) {
        xrchandle<KSession> started;
        kkStartKernel(started);
        // The process-wide environment keeps the session; for the singleton itself the two
        // assignments are the same.
        if (environment != nullptr)
            environment->session_ = started;
        session_ = started;
    }
    result = session_;
    return result;
}

xrchandle<KAnalysis>& kkEnvironment::GetAnalysis(xrchandle<KAnalysis>& result) {
    return make_new<KAnalysis_i>(result);
}

xrchandle<KHlrRenderer>& kkEnvironment::GetHlrRenderer(xrchandle<KHlrRenderer>& result) {
    return make_new<KHlrRenderer_i>(result);
}

xrchandle<KTriangulator>& kkEnvironment::GetTriangulator(xrchandle<KTriangulator>& result) {
    return make_new<KTriangulator_i>(result);
}

xrchandle<KTranslator>& kkEnvironment::GetTranslator(xrchandle<KTranslator>& result) {
    return make_new<KTranslator_i>(result);
}

xrchandle<KSession>& kkJournalEnvironment::GetSession(xrchandle<KSession>& result) {
    return journaled("KGetSession", result, &kkEnvironment::GetSession);
}

xrchandle<KAnalysis>& kkJournalEnvironment::GetAnalysis(xrchandle<KAnalysis>& result) {
    return journaled("KGetAnalysis", result, &kkEnvironment::GetAnalysis);
}

xrchandle<KHlrRenderer>& kkJournalEnvironment::GetHlrRenderer(xrchandle<KHlrRenderer>& result) {
    return journaled("KGetHlrRenderer", result, &kkEnvironment::GetHlrRenderer);
}

xrchandle<KTriangulator>& kkJournalEnvironment::GetTriangulator(xrchandle<KTriangulator>& result) {
    return journaled("KGetTriangulator", result, &kkEnvironment::GetTriangulator);
}

xrchandle<KTranslator>& kkJournalEnvironment::GetTranslator(xrchandle<KTranslator>& result) {
    return journaled("KGetTranslator", result, &kkEnvironment::GetTranslator);
}

kkEnvironment* kkGetEnvironment() {
    if (environment_created)
        return environment;
    // The variable is asked first; the base library's switch only when it is not set.
    bool plain = btk_getenv("DISABLE_TALKERNEL_JOURNAL") != nullptr || KGetQuarnelJournaling() == 0;
    environment = plain ? new kkEnvironment() : new kkJournalEnvironment();
    NotifySessionCreated();
    environment_created = true;
    return environment;
}

xrchandle<KSession> KGetSession() {
    xrchandle<KSession> result;
    return kkGetEnvironment()->GetSession(result);
}

xrchandle<KAnalysis> KGetAnalysis() {
    xrchandle<KAnalysis> result;
    return kkGetEnvironment()->GetAnalysis(result);
}

xrchandle<KHlrRenderer> KGetHlrRenderer() {
    xrchandle<KHlrRenderer> result;
    return kkGetEnvironment()->GetHlrRenderer(result);
}

xrchandle<KTriangulator> KGetTriangulator() {
    xrchandle<KTriangulator> result;
    return kkGetEnvironment()->GetTriangulator(result);
}

xrchandle<KTranslator> KGetTranslator() {
    xrchandle<KTranslator> result;
    return kkGetEnvironment()->GetTranslator(result);
}

sld_part* kkGetGeomToolsModel(KModel* model) {
    if (model == nullptr)
        return nullptr;
    xrchandle<KModel> held(model);
    // A model reached through a journal proxy is unwrapped once the proxies exist; until then
    // every model is an implementation object.
    KModel_i* impl = kkModelImplOf(held.GetPtr());
    if (impl == nullptr)
        ThrowKernelError(K_FAILED);
    return impl->GetPart();
}

td_feature_record* kkGetGeomToolsFeature(KFeature* feature) {
    if (feature == nullptr)
        return nullptr;
    // The feature implementation that holds the feature record comes with the features.
    ThrowKernelError(K_FAILED);
}
