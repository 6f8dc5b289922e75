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
