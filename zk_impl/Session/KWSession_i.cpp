// The writable session: its open feature and the way other implementation classes reach it.
#include <zk/KWSession_i.h>

#include <quarnel/KWFeature.h>
#include <zk/KLoadOptions_i.h>

KWSession_i::KWSession_i() = default;

// A feature still open when the session goes gives its part back first.
KWSession_i::~KWSession_i() {
    ReleaseOpenFeature();
}

xrchandle<KWFeature> KWSession_i::GetOpenFeature() {
    return xrchandle<KWFeature>(open_feature_);
}

xrchandle<KLoadOptions> KWSession_i::CreateLoadOptions() {
    return xrchandle<KLoadOptions>(new KLoadOptions_i());
}

void KWSession_i::ReleaseOpenFeature() {
    open_feature_guard_.reset();
    open_feature_ = nullptr;
}

KWSession_i* kkGetWSession() {
    // The session pointer is always an implementation object, never a journal proxy, so the
    // checked cast is all the unwrapping it needs.
    KSession_i* session = kkGetSession_i();
    if (KWSession::cast(session) == nullptr)
        return nullptr;
    return dynamic_cast<KWSession_i*>(session);
}
