// The hidden-line renderer that KGetHlrRenderer hands out, a new one for every request: it draws
// models and assemblies under a view into the sink a client sets, and starts without a sink.
#pragma once
#include <qb/kimpl.h>
#include <quarnel/KCHlrSink.h>
#include <quarnel_unbuilt/KHlrRenderer_unbuilt.h>

class KHlrRenderer_i : public KCommon_i, public virtual KHlrRenderer_unbuilt {
public:
    KHlrRenderer_i() = default;
    ~KHlrRenderer_i() override;

    KHlrRenderer_i(const KHlrRenderer_i&) = delete;
    KHlrRenderer_i& operator=(const KHlrRenderer_i&) = delete;

private:
    xrchandle<KCHlrSink> sink_;
};
