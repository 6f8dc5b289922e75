// The hidden-line renderer that KGetHlrRenderer hands out, a new one for every request: it draws
// models and assemblies under a view into the sink a client sets, and starts without a sink.
//
// A drawing gathers the placed parts (a model alone at the identity, or every part component of
// an assembly at its accumulated placement) with the curves of their active features, runs the
// kernel's hidden-line computation over them and forwards each segment it reports to the sink: a
// model edge to DrawEdge, an edge the computation made (a silhouette) to DrawSilhouette with the
// face that carries it, a curve to DrawCurve. Without a sink the computation runs and nothing is
// drawn.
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

    // Invalid argument 1 (code 0) for a null assembly, model or face, 2 for a null view; a
    // failed computation is thrown as its status once the working memory is released.
    void DrawAssembly(xrchandle<KAssembly> assembly, xrchandle<KMatrix3D> view) override;
    void DrawModel(xrchandle<KModel> model, xrchandle<KMatrix3D> view) override;
    void DrawModelSilhouettes(xrchandle<KModel> model, xrchandle<KMatrix3D> view) override;
    void DrawFaceSilhouettes(xrchandle<KFace> face, xrchandle<KMatrix3D> view) override;
    xrchandle<KCHlrSink> GetHlrSink() override;
    void SetHlrSink(xrchandle<KCHlrSink> sink) override;

private:
    xrchandle<KCHlrSink> sink_;
};
