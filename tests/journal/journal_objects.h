// Objects of our own for the journal's tests: implementation objects with their journal proxies,
// a client's callback objects, and the test proxy of a renderer, written by hand exactly in the
// form the generator gives proxies (one journaled call per operation).
#pragma once
#include <journal/kkClientProxies.h>
#include <journal/kkJournaledCall.h>

#include "writer_objects.h"

#include <quarnel.h>
#include <quarnel_unbuilt/KCurve_unbuilt.h>
#include <quarnel_unbuilt/KFace_unbuilt.h>
#include <quarnel_unbuilt/KHlrRenderer_unbuilt.h>

#include <qb/kexceptions.h>
#include <qb/kimpl.h>
#include <qb/kwrap.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace jtest {

// ---- Faces: an implementation object and its journal proxy.

class TestFace_i : public KObj_i, public KFace_unbuilt {
public:
    TestFace_i() : KObj_i(static_cast<KObjState>(0)) {}
};

// The face's proxy: the writers' test proxy of faces, whose operations are journaled calls on
// the face; the face's own operations are not reached by these tests and fail as unbuilt.
using TestFace_j = wtest::WFace_j;

inline xobject* make_face_proxy(xobject* face) {
    return static_cast<KFace*>(new TestFace_j(xrcunihandle<xobject>(face)));
}

// Registers the face's proxy maker for a test's length (the registry is process-wide).
class FaceProxies {
public:
    FaceProxies() { kkSetJournalProxyMaker(KFace::getClassRtti(), &make_face_proxy); }
    ~FaceProxies() { kkSetJournalProxyMaker(KFace::getClassRtti(), nullptr); }
    FaceProxies(const FaceProxies&) = delete;
    FaceProxies& operator=(const FaceProxies&) = delete;
};

// ---- Curves: an evaluator of curves with a common part, and its proxy (no maker is registered:
// the tests that need one register it).

class TestCurve_i : public KObj_i, public KCurve_unbuilt {
public:
    TestCurve_i() : KObj_i(static_cast<KObjState>(0)) {}
};

class TestCurve_j : public virtual KCurve_unbuilt, public KCommon_j {
public:
    explicit TestCurve_j(const xrcunihandle<xobject>& curve) : KCommon_j(curve) {}
    xrttiobject* giveRtti() override { return KCurve::giveRtti(); }
    void* dyndowncast(const xrttiobject* requested) override {
        if (void* found = KCurve::dyndowncast(requested))
            return found;
        return KCommon_j::dyndowncast(requested);
    }
    KObjState GetObjState() override {
        return kkJournaledCall<KObj>(this, "GetObjState", &KObj::GetObjState);
    }
};

inline xobject* make_curve_proxy(xobject* curve) {
    return static_cast<KCurve*>(new TestCurve_j(xrcunihandle<xobject>(curve)));
}

// ---- A client's callback objects.

// A hidden-line sink that keeps what it was given.
class ClientSink : public KCHlrSink {
public:
    void DrawEdge(xrchandle<KEdge>, double, double, KHlrVisibility,
                  xrchandle<KComponent>) override {}
    void DrawSilhouette(xrchandle<KEdgeDef>, double start, double end, KHlrVisibility,
                        xrchandle<KComponent>, xrchandle<KFace> face) override {
        faces.push_back(face);
        ranges.push_back(end - start);
    }
    void DrawCurve(xrchandle<KCurveDef>, double, double, KHlrVisibility,
                   xrchandle<KComponent>) override {}

    std::vector<xrchandle<KFace>> faces;
    std::vector<double> ranges;
};

// A client object the client keeps itself (on its stack): not counted.
class PinnedSink : public ClientSink {
public:
    unsigned char isDeletable() override { return 0; }
};

// A progress handler that stops the work at 100 with an exception that is no interface
// exception.
class ClientProgress : public KCProgressHandler {
public:
    void ProgressCallback(int32_t percent) override {
        calls.push_back(percent);
        if (percent >= 100)
            throw std::runtime_error("done");
    }
    std::vector<int32_t> calls;
};

class FaceAction : public virtual KCFaceAction {
public:
    // Answers whether it was given a face; keeps what it was given.
    bool Apply(xrchandle<KFace> face) override {
        faces.push_back(face);
        return !face.IsNull();
    }
    std::vector<xrchandle<KFace>> faces;
};
class EdgeAndCurveAction : public virtual KCEdgeAction, public virtual KCCurveAction {
public:
    bool Apply(xrchandle<KEdge>) override { return true; }
    bool Apply(xrchandle<KCurve>) override { return false; }
    xrttiobject* giveRtti() override { return KCEdgeAction::giveRtti(); }
    void* dyndowncast(const xrttiobject* requested) override {
        if (void* found = KCEdgeAction::dyndowncast(requested))
            return found;
        return KCCurveAction::dyndowncast(requested);
    }
};
class AttributeAction : public virtual KCAttributeAction {
public:
    bool Apply(xrchandle<KAttribute>) override { return true; }
};
// An action of no action kind: derived from KCAction directly.
class PlainAction : public virtual KCAction {};

// ---- The renderer: an implementation that keeps its sink and draws a face's silhouette
// through it, and its test proxy.

class TestRenderer_i : public KCommon_i, public KHlrRenderer_unbuilt {
public:
    void SetHlrSink(xrchandle<KCHlrSink> sink) override { sink_ = sink; }
    xrchandle<KCHlrSink> GetHlrSink() override { return sink_; }
    // Hands the face (as the implementation received it) to the sink over the parameter range
    // [0, 2]; a null view is refused with the kernel's invalid-argument status.
    void DrawFaceSilhouettes(xrchandle<KFace> face, xrchandle<KMatrix3D> view) override {
        received_faces.push_back(face);
        if (view.IsNull())
            ThrowKernelError(3);
        if (!sink_.IsNull())
            sink_->DrawSilhouette(xrchandle<KEdgeDef>(), 0.0, 2.0, static_cast<KHlrVisibility>(0),
                                  xrchandle<KComponent>(), face);
    }

    std::vector<xrchandle<KFace>> received_faces;

private:
    xrchandle<KCHlrSink> sink_;
};

// The test proxy, in the generated form.
class TestRenderer_j : public virtual KHlrRenderer, public KCommon_j {
public:
    explicit TestRenderer_j(const xrcunihandle<xobject>& renderer) : KCommon_j(renderer) {}
    ~TestRenderer_j() override {}

    xrttiobject* giveRtti() override { return KHlrRenderer::giveRtti(); }
    void* dyndowncast(const xrttiobject* requested) override {
        if (void* found = KHlrRenderer::dyndowncast(requested))
            return found;
        return KCommon_j::dyndowncast(requested);
    }

    void DrawAssembly(xrchandle<KAssembly> assembly, xrchandle<KMatrix3D> view) override {
        kkJournaledCall<KHlrRenderer>(this, "DrawAssembly", &KHlrRenderer::DrawAssembly, assembly,
                                      view);
    }
    void DrawModel(xrchandle<KModel> model, xrchandle<KMatrix3D> view) override {
        kkJournaledCall<KHlrRenderer>(this, "DrawModel", &KHlrRenderer::DrawModel, model, view);
    }
    void DrawModelSilhouettes(xrchandle<KModel> model, xrchandle<KMatrix3D> view) override {
        kkJournaledCall<KHlrRenderer>(this, "DrawModelSilhouettes",
                                      &KHlrRenderer::DrawModelSilhouettes, model, view);
    }
    void DrawFaceSilhouettes(xrchandle<KFace> face, xrchandle<KMatrix3D> view) override {
        kkJournaledCall<KHlrRenderer>(this, "DrawFaceSilhouettes",
                                      &KHlrRenderer::DrawFaceSilhouettes, face, view);
    }
    xrchandle<KCHlrSink> GetHlrSink() override {
        return kkJournaledCall<KHlrRenderer>(this, "GetHlrSink", &KHlrRenderer::GetHlrSink);
    }
    void SetHlrSink(xrchandle<KCHlrSink> a1) override {
        kkJournaledCall<KHlrRenderer>(this, "SetHlrSink", &KHlrRenderer::SetHlrSink, a1);
    }
};

// A renderer implementation and the proxy a client holds for it.
struct Renderer {
    Renderer()
        : impl(new TestRenderer_i()),
          proxy(static_cast<KHlrRenderer*>(
              new TestRenderer_j(xrcunihandle<xobject>(static_cast<xobject*>(impl.GetPtr()))))) {}
    xrchandle<TestRenderer_i> impl;
    xrchandle<KHlrRenderer> proxy;
};

inline xrchandle<KMatrix3D> identity_view() {
    const double rows[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    return kkMatrix3D::Create(rows);
}

} // namespace jtest
