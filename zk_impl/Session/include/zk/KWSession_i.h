// The writable session: the session object that start-up makes. It adds the open feature (at
// most one writable feature open in the process, its part kept current while it is open) and
// makes the writable kinds of models and definitions.
#pragma once
#include <optional>

#include <quarnel_unbuilt/KWSession_unbuilt.h>
#include <zk/KSession_i.h>
#include <zk/kkGuard.h>

class KWSession_i : public KSession_i, public virtual KWSession_unbuilt {
public:
    // Throws as KSession_i does.
    KWSession_i();
    ~KWSession_i() override;

    // The open feature, or a null handle when none is open.
    xrchandle<KWFeature> GetOpenFeature() override;

    // A new options object with the defaults, a different one at every call.
    xrchandle<KLoadOptions> CreateLoadOptions() override;

    // Reads the Talvex assembly in `fileName` and every level below it. Without a stream
    // factory, the session's factory of the file's folder opens the top file and every component
    // (invalid argument 1, code 15, when the folder cannot be resolved). Null options are the
    // defaults; without a diagnostic the failures are dropped. A null handle when the file holds
    // no Talvex assembly or the load failed; a failed assembly stays in the session only when the
    // options keep it. Exceptions of the factory, the read and the loader pass unchanged.
    xrchandle<KWTalvexAssembly>
    LoadTalvexAssemblyAllLevels(const char* fileName, bool accelerator,
                                xrchandle<KCStreamFactory> factory, xrchandle<KLoadOptions> options,
                                xrchandle<KAssemLoadDiagnostic> diagnostic) override;

    // The writable kinds of the models: every model a load or create of this session makes is
    // writable. Kernel error 10023 for a null part.
    xrchandle<KTalvexAssembly> CreateTalvexAssemblyObject(sld_part* part, double value, bool flag,
                                                          xrchandle<xobject> simplified_rep,
                                                          xrchandle<xintsequence> path) override;
    xrchandle<KAssembly> CreateAssemblyObject(sld_part* part, double value, bool flag) override;
    xrchandle<KModel> CreateModelObject(sld_part* part) override;

    // Ends the open feature: the part that was current when it was opened is current again, and
    // no feature is open. Called once the feature is committed or closed in the kernel.
    void ReleaseOpenFeature();

protected:
    // Both set while a feature is open, both empty otherwise. The feature is not held: its
    // handles, given to the client, own it. The guard keeps the feature's part current.
    KWFeature* open_feature_ = nullptr;
    std::optional<kkCurPartGuard> open_feature_guard_;
};

// The writable session, or null when there is none.
KWSession_i* kkGetWSession();
