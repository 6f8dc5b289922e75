// The session object: construction in its fixed order, journal control, streams, the item
// monitor, the kernel version and the linear tolerance.
#include <zk/KSession_i.h>

#include <zk/KModel_i.h>
#include <zk/kkNdRegistry.h>
#include <zk/kkSimpRepPropagator.h>

#include <kernel/status.h>
#include <qb/kexceptions.h>
#include <qb/kfactories.h>
#include <qb/kjournal.h>
#include <qb/mem.h>
#include <qb/msg.h>
#include <qb/qbtime.h>
#include <qb/report.h>
#include <store/history.h>
#include <tessellation/tess_pools.h>

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace {

// Interface kernel errors of the session.
constexpr int32_t kSecondSession = 10003;
constexpr int32_t kJournalingUnavailable = 10061;

// Block sizes the kernel asks of getmem so often that the base library serves them from pools
// of their own, registered once per session in this order.
constexpr size_t kClumpSizes[] = {96, 68, 240, 72, 136, 104};

KSession_i* g_session = nullptr;

} // namespace

KSession_i* kkGetSession_i() {
    return g_session;
}

double kkGetSessionEpsilon() {
    // Asked before start-up or after the session went: reported, and the tolerance a new session
    // would have stands in, so that the caller carries on with a sensible length.
    if (g_session == nullptr) {
        dbg_err_crash("kkGetSessionEpsilon", "no session: the default tolerance is used");
        return kkSessionDefaultTolerance;
    }
    return g_session->GetLinearTolerance();
}

KSession_i::KSession_i() {
    // A process has one session; the refusal comes before any process-wide change.
    if (g_session != nullptr)
        ThrowKernelError(kSecondSession);
    for (size_t size : kClumpSizes)
        register_clump_size(size);
    tess_pools_setup();
    init_w_getmem();
    set_hist_dup_check_off(0);
    disable_msg_put();
    g_session = this;
    linear_tolerance_ = kkSessionDefaultTolerance;
    item_monitor_ = nullptr;
    kkBindModelRegistry(&registry_);
    // The persistent-object registry: its plain-function interface with the XML serialiser,
    // its hand-over to the base library, and the two chained simplified-representation
    // propagators, through which a representation that a read brings in becomes pending. The
    // library's callbacks are never missing; were the binding refused, the base library has
    // reported it and keeps what was bound before, and the session goes on: the registry and
    // its propagators do not depend on the plain functions.
    kkBindNdregCapi(kkNdregCallbacks());
    ndregistry& persistent = kkGetNdRegistry();
    talvex_set_ndreg(&persistent);
    kkRegisterSimpRepPropagators(persistent, kkKeepPendingSimpRep);
}

KSession_i::~KSession_i() {
    // The models go with the session: each entry gives up its model (the last reference ends
    // the model and frees its record) and its users' references, with the tables unbound so
    // that nothing looks them up meanwhile.
    if (kkGetModelRegistry() == &registry_)
        kkBindModelRegistry(nullptr);
    for (kkModelTable* table : {&registry_.parts, &registry_.assemblies}) {
        std::vector<xrchandle<KModel>> models;
        for (auto& [name, entry] : table->entries) {
            models.push_back(entry->model);
            entry->model = nullptr;
            for (kkModelUse& use : entry->users)
                use.held = nullptr;
        }
        for (xrchandle<KModel>& model : models) {
            if (KModel_i* impl = kkModelImplOf(model.GetPtr()))
                impl->Erase();
            model = nullptr;
        }
    }
    item_monitor_ = nullptr;
    plugins_.infos = nullptr;
    plugins_.folders = nullptr;
    plugins_.scanned.clear();
    kkWithdrawNdRegistry();
    tess_pools_release();
    destroy_w_getmem();
    g_session = nullptr;
}

bool KSession_i::StartJournaling(xrchandle<KCStream> stream) {
    if (KGetQuarnelJournaling() == 0)
        ThrowKernelError(kJournalingUnavailable);
    if (stream.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    // A stream handed in through a journal proxy is unwrapped to the stream it stands for once
    // the proxies exist; until then every stream is the client's own.
    return kkJournal::Start(stream);
}

bool KSession_i::EndJournaling() {
    return kkJournal::Stop();
}

bool KSession_i::PauseJournaling() {
    return kkJournal::Pause();
}

bool KSession_i::ResumeJournaling() {
    return kkJournal::Resume();
}

// The comment reaches the journal as the record of this call, which the session's journal
// proxy writes; the session itself has nothing to do.
void KSession_i::JournalComment(const char* /*text*/) {}

xrchandle<KCStream> KSession_i::CreateFileStream(const char* fileName, bool flag) {
    return kkBaseCommonFuncs::CreateFileStreamEx(fileName, flag ? 1 : 0);
}

xrchandle<KCStream> KSession_i::OpenFileStream(const char* fileName) {
    return kkBaseCommonFuncs::OpenFileStreamEx(fileName);
}

void KSession_i::SetQPlugFolderList(xrchandle<xstringsequence> folders) {
    kkSetQPlugFolders(plugins_, folders);
}

xrchandle<KQPlugInfoList> KSession_i::GetQPlugInfo() {
    return plugins_.infos;
}

xrchandle<KQPlugStream> KSession_i::OpenQPlugStream(const char* fileName, const char* second,
                                                    int32_t kind) {
    return kkOpenQPlugStream(plugins_, fileName, second, kind);
}

xrchandle<KCStreamFactory> KSession_i::GetStreamFactory(const char* name) {
    return kkBaseCommonFuncs::GetStreamFactory(name);
}

xrchandle<KModel> KSession_i::GetModelOfItem(xrchandle<KItem> item) {
    if (item.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    // The item's owning model comes from the item implementations, not built yet.
    ThrowKernelError(K_FAILED);
}

void KSession_i::SetItemMonitor(xrchandle<KCItemMonitor> monitor) {
    item_monitor_ = monitor;
}

xstring KSession_i::GetKernelVersion() {
    return xstring(tal_get_displaydatecode(tal_get_datecode()));
}

double KSession_i::GetLinearTolerance() {
    return linear_tolerance_;
}

void KSession_i::SetLinearTolerance(double tolerance) {
    // Written so that NaN, which compares false with everything, is refused too.
    if (!(tolerance >= kkSessionMinTolerance))
        ThrowInvalidArg(1, KX_ARG_OUT_OF_RANGE);
    linear_tolerance_ = tolerance;
}

// The definition objects (lines, arcs, planes ...) come with the item implementations; until
// then each factory fails as the kernel's generic failure.
void KSession_i::CreateCurveDefObject(xrchandle<KCurveDef>&, sec_entity*, xrchandle<KCommon>) {
    ThrowKernelError(K_FAILED);
}

void KSession_i::CreateEdgeDefObject(xrchandle<KEdgeDef>&, edge_record*, xrchandle<KCommon>,
                                     xrchandle<KCommon>) {
    ThrowKernelError(K_FAILED);
}

void KSession_i::CreateSurfaceDefObject(xrchandle<KSurface>&, geom_record*, xrchandle<KCommon>) {
    ThrowKernelError(K_FAILED);
}
