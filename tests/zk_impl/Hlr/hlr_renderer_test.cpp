// The hidden-line renderer: what it hands the hidden-line computation (instances, placements,
// view) and how the segments the computation reports reach the client's sink. The computation is a
// recorder bound by the tests under the computation's name.
#include <zk/KHlrRenderer_i.h>
#include <zk/KModel_i.h>
#include <zk/KWSession_i.h>
#include <zk/kkHlrRecords.h>
#include <zk/kkModelRecord.h>
#include <zk/kkModelRegistry.h>

#include <kernel/status.h>
#include <qb/kfactories.h>
#include <qb/registry.h>
#include <qb_test/kx_thrown.h>
#include <quarnel/KCurveList.h>
#include <quarnel/KEdge.h>
#include <quarnel/KFace.h>
#include <quarnel/KFeatureList.h>
#include <quarnel_unbuilt/KCurve_unbuilt.h>
#include <quarnel_unbuilt/KEdge_unbuilt.h>
#include <quarnel_unbuilt/KFace_unbuilt.h>
#include <quarnel_unbuilt/KFeature_unbuilt.h>
#include <store/name_list.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <units/unit_db.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using qb_test::kx_thrown;
using qb_test::thrown_by;

// What the bound computation saw, and the segments it reports.
struct Recorder {
    std::vector<hlr_part_instance> instances;
    std::vector<bool> has_curves;
    std::array<double, 16> view{};
    struct Segment {
        int32_t index;
        hlr_segment segment;
        double start, end;
        int32_t visibility;
    };
    std::vector<Segment> report;
    int status = K_OK;
    int callback_status = K_OK;
};
Recorder* g_recorder = nullptr;

int record_segments(const hlr_part_instance* instances, int32_t count, void*, void*,
                    hlr_curve_entry* const* curves, const double view[16], void*, void*,
                    void* context, hlr_segment_fn callback) {
    Recorder& r = *g_recorder;
    for (int32_t i = 0; i < count; ++i) {
        r.instances.push_back(instances[i]);
        r.has_curves.push_back(curves[i] != nullptr);
    }
    for (int i = 0; i < 16; ++i)
        r.view[i] = view[i];
    for (const Recorder::Segment& p : r.report) {
        const hlr_part_instance* instance = p.index >= 0 ? &instances[p.index] : nullptr;
        r.callback_status =
            callback(context, instance, p.index, &p.segment, p.start, p.end, p.visibility);
        if (r.callback_status != K_OK)
            return r.callback_status;
    }
    return r.status;
}

class Edge : public KObj_i, public virtual KEdge_unbuilt {
public:
    Edge() : KObj_i(KOBJ_ACTIVE) {}
};

class Face : public KObj_i, public virtual KFace_unbuilt {
public:
    Face() : KObj_i(KOBJ_ACTIVE) {}
};

class Curve : public KObj_i, public virtual KCurve_unbuilt {
public:
    Curve() : KObj_i(KOBJ_ACTIVE) {}
};

// A feature with one model curve, in the given state.
class Feature : public KObj_i, public virtual KFeature_unbuilt {
public:
    explicit Feature(KObjState state) : KObj_i(state) {}
    xrchandle<KCurveList> GetCurveList() override {
        xrchandle<KCurveList> list(KCurveList::create());
        list->Append(new Curve());
        return list;
    }
};

// A part model with one edge (id 7) and one face (id 3), and the features a test gives it.
class SmallPart : public KModel_i {
public:
    explicit SmallPart(sld_part* part) : KModel_i(part) {}
    xrchandle<KFeatureList> GetFeatureList() override {
        xrchandle<KFeatureList> list(KFeatureList::create());
        for (const auto& f : features)
            list->Append(f);
        return list;
    }
    std::vector<xrchandle<KFeature>> features;
    xrchandle<KEdge> GetEdge(int32_t id) override { return id == 7 ? edge : nullptr; }
    xrchandle<KFace> GetFace(int32_t id) override { return id == 3 ? face : nullptr; }
    xrchandle<KEdge> edge = new Edge();
    xrchandle<KFace> face = new Face();
};

struct Drawn {
    std::string what;
    KCommon* item;
    double start, end;
    KHlrVisibility visibility;
    KComponent* component;
};

class Sink : public KCCommon_i, public virtual KCHlrSink {
public:
    void DrawEdge(xrchandle<KEdge> edge, double start, double end, KHlrVisibility visibility,
                  xrchandle<KComponent> component) override {
        drawn.push_back({"edge", edge.GetPtr(), start, end, visibility, component.GetPtr()});
    }
    void DrawSilhouette(xrchandle<KEdgeDef> s, double start, double end, KHlrVisibility visibility,
                        xrchandle<KComponent> component, xrchandle<KFace>) override {
        drawn.push_back({"silhouette", s.GetPtr(), start, end, visibility, component.GetPtr()});
    }
    void DrawCurve(xrchandle<KCurveDef> c, double start, double end, KHlrVisibility visibility,
                   xrchandle<KComponent> component) override {
        drawn.push_back({"curve", c.GetPtr(), start, end, visibility, component.GetPtr()});
    }
    std::vector<Drawn> drawn;
};

xrchandle<KMatrix3D> moved(double ox, double oy, double oz, bool quarter_turn = false) {
    const double rows[4][3] = {{quarter_turn ? 0.0 : 1.0, quarter_turn ? 1.0 : 0.0, 0.0},
                               {quarter_turn ? -1.0 : 0.0, quarter_turn ? 0.0 : 1.0, 0.0},
                               {0.0, 0.0, 1.0},
                               {ox, oy, oz}};
    return kkMatrix3D::Create(rows);
}

hlr_segment edge_segment(int32_t id, int32_t surface0 = -1, int32_t surface1 = -1) {
    return hlr_segment{kkHlrSegmentEdge, id, {surface0, surface1}, nullptr};
}

class HlrRenderer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(um_initiate_std(0), K_OK);
        bind_name_list_funcs();
    }
    void SetUp() override {
        session_ = new KWSession_i();
        renderer_ = new KHlrRenderer_i();
        g_recorder = &recorder_;
        previous_ = tal_call(kkHlrComputeName);
        ASSERT_TRUE(tal_bind(kkHlrComputeName, reinterpret_cast<tal_func>(record_segments)));
    }
    void TearDown() override {
        tal_bind(kkHlrComputeName, previous_);
        g_recorder = nullptr;
        renderer_ = nullptr;
        session_ = nullptr;
        set_cur_part(nullptr);
        set_cur_solid_part(nullptr);
    }

    xrchandle<SmallPart> MakePart(const char* name) {
        sld_part* part = kkCreateModelRecord(kkKernelTypePart, name);
        EXPECT_NE(part, nullptr);
        return new SmallPart(part);
    }
    xrchandle<KComponent> Place(xrchandle<KModel> model, xrchandle<KMatrix3D> transform) {
        return session_->CreateComponent(model, transform, 1.0, 1.0, 1.0);
    }

    Recorder recorder_;
    tal_func previous_ = nullptr;
    xrchandle<KWSession_i> session_;
    xrchandle<KHlrRenderer_i> renderer_;
};

TEST_F(HlrRenderer, TheSinkIsKeptAndHandedBack) {
    EXPECT_TRUE(renderer_->GetHlrSink().IsNull());
    xrchandle<KCHlrSink> sink = new Sink();
    renderer_->SetHlrSink(sink);
    EXPECT_EQ(renderer_->GetHlrSink().GetPtr(), sink.GetPtr());
    renderer_->SetHlrSink(nullptr);
    EXPECT_TRUE(renderer_->GetHlrSink().IsNull());
}

TEST_F(HlrRenderer, NullArgumentsAreRefusedWithTheirPositions) {
    xrchandle<KMatrix3D> view = moved(0, 0, 0);
    xrchandle<SmallPart> part = MakePart("block");
    xrchandle<KModel> model(part.GetPtr());
    EXPECT_EQ(thrown_by([&] { renderer_->DrawModel(nullptr, view); }),
              kx_thrown::invalid_arg(1, 0));
    EXPECT_EQ(thrown_by([&] { renderer_->DrawModel(model, nullptr); }),
              kx_thrown::invalid_arg(2, 0));
    EXPECT_EQ(thrown_by([&] { renderer_->DrawAssembly(nullptr, view); }),
              kx_thrown::invalid_arg(1, 0));
    EXPECT_EQ(thrown_by([&] { renderer_->DrawModelSilhouettes(nullptr, view); }),
              kx_thrown::invalid_arg(1, 0));
    EXPECT_EQ(thrown_by([&] { renderer_->DrawModelSilhouettes(model, nullptr); }),
              kx_thrown::invalid_arg(2, 0));
    EXPECT_EQ(thrown_by([&] { renderer_->DrawFaceSilhouettes(nullptr, view); }),
              kx_thrown::invalid_arg(1, 0));
    EXPECT_EQ(thrown_by([&] { renderer_->DrawFaceSilhouettes(part->face, nullptr); }),
              kx_thrown::invalid_arg(2, 0));
    EXPECT_TRUE(recorder_.instances.empty());
}

TEST_F(HlrRenderer, AModelIsDrawnOnceAtTheIdentityUnderTheView) {
    xrchandle<SmallPart> part = MakePart("block");
    renderer_->DrawModel(xrchandle<KModel>(part.GetPtr()), moved(4, 5, 6, true));
    ASSERT_EQ(recorder_.instances.size(), 1u);
    EXPECT_EQ(recorder_.instances[0].part, part->GetPart());
    EXPECT_EQ(recorder_.instances[0].first_geom, get_first_geom(part->GetPart()));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(recorder_.instances[0].placement[i], i % 5 == 0 ? 1.0 : 0.0) << i;
    EXPECT_FALSE(recorder_.has_curves[0]);
    // The view row by row: the quarter turn's axes, then the move, with 1 in the corner.
    const std::array<double, 16> view = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    EXPECT_EQ(recorder_.view, view);
}

TEST_F(HlrRenderer, WithoutASinkTheComputationRunsAndNothingIsDrawn) {
    xrchandle<SmallPart> part = MakePart("block");
    recorder_.report = {{0, edge_segment(7), 0.0, 1.0, 0}};
    renderer_->DrawModel(xrchandle<KModel>(part.GetPtr()), moved(0, 0, 0));
    EXPECT_EQ(recorder_.instances.size(), 1u);
    EXPECT_EQ(recorder_.callback_status, K_OK);
}

TEST_F(HlrRenderer, AModelEdgeReachesTheSinkAsTheModelsOwnEdge) {
    xrchandle<SmallPart> part = MakePart("block");
    xrchandle<Sink> sink = new Sink();
    renderer_->SetHlrSink(xrchandle<KCHlrSink>(sink.GetPtr()));
    recorder_.report = {{0, edge_segment(7), 0.25, 0.75, 0}, {0, edge_segment(7), 0.75, 1.0, 2}};
    renderer_->DrawModel(xrchandle<KModel>(part.GetPtr()), moved(0, 0, 0));
    ASSERT_EQ(sink->drawn.size(), 2u);
    EXPECT_EQ(sink->drawn[0].what, "edge");
    EXPECT_EQ(sink->drawn[0].item, part->edge.GetPtr());
    EXPECT_EQ(sink->drawn[0].start, 0.25);
    EXPECT_EQ(sink->drawn[0].end, 0.75);
    EXPECT_EQ(sink->drawn[0].visibility, static_cast<KHlrVisibility>(0));
    EXPECT_EQ(sink->drawn[0].component, nullptr);
    // A nonzero flag is passed as true.
    EXPECT_EQ(sink->drawn[1].visibility, static_cast<KHlrVisibility>(1));
}

TEST_F(HlrRenderer, AFailedComputationIsThrownAsItsStatus) {
    xrchandle<SmallPart> part = MakePart("block");
    recorder_.status = 41;
    EXPECT_EQ(
        thrown_by([&] { renderer_->DrawModel(xrchandle<KModel>(part.GetPtr()), moved(0, 0, 0)); }),
        kx_thrown::kernel_error(41));
    // Unbound, the computation is a failure of its own.
    tal_bind(kkHlrComputeName, previous_);
    EXPECT_EQ(
        thrown_by([&] { renderer_->DrawModel(xrchandle<KModel>(part.GetPtr()), moved(0, 0, 0)); }),
        kx_thrown::kernel_error(K_FAILED));
}

TEST_F(HlrRenderer, AnAssemblyDrawsEachPartComponentAtItsAccumulatedPlacement) {
    // top: sub at (10, 0, 0) turned a quarter about z, and sub again at (0, 0, 20);
    // sub: the part at (1, 2, 3).
    xrchandle<SmallPart> part = MakePart("bolt");
    xrchandle<KAssembly> sub = session_->CreateAssembly("sub");
    xrchandle<KAssembly> top = session_->CreateAssembly("top");
    sub->AppendComponent(Place(xrchandle<KModel>(part.GetPtr()), moved(1, 2, 3)));
    xrchandle<KComponent> first = Place(xrchandle<KModel>(sub.GetPtr()), moved(10, 0, 0, true));
    xrchandle<KComponent> second = Place(xrchandle<KModel>(sub.GetPtr()), moved(0, 0, 20));
    top->AppendComponent(first);
    top->AppendComponent(second);

    xrchandle<Sink> sink = new Sink();
    renderer_->SetHlrSink(xrchandle<KCHlrSink>(sink.GetPtr()));
    recorder_.report = {{1, edge_segment(7), 0.0, 1.0, 0}, {0, edge_segment(7), 0.0, 0.5, 0}};
    renderer_->DrawAssembly(top, moved(0, 0, 0));

    ASSERT_EQ(recorder_.instances.size(), 2u);
    // (1, 2, 3) turned a quarter is (-2, 1, 3), then moved by (10, 0, 0).
    const double want0[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 8, 1, 3, 1};
    const double want1[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 23, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(recorder_.instances[0].placement[i], want0[i], 1e-12) << i;
        EXPECT_NEAR(recorder_.instances[1].placement[i], want1[i], 1e-12) << i;
    }
    EXPECT_EQ(recorder_.instances[0].part, part->GetPart());
    EXPECT_EQ(recorder_.instances[1].part, part->GetPart());

    // Each segment comes with the part component at its instance's position.
    ASSERT_EQ(sink->drawn.size(), 2u);
    xrchandle<KComponent> leaf = sub->GetComponentList()->Get(0);
    EXPECT_EQ(sink->drawn[0].component, leaf.GetPtr());
    EXPECT_EQ(sink->drawn[0].item, part->edge.GetPtr());
    EXPECT_EQ(sink->drawn[1].end, 0.5);
}

TEST_F(HlrRenderer, OnlyTheCurvesOfActiveFeaturesAreHandedOn) {
    xrchandle<SmallPart> part = MakePart("block");
    // A deleted feature's curve is passed over: nothing asks for its kernel reference.
    part->features.push_back(new Feature(KOBJ_DELETED));
    renderer_->DrawModel(xrchandle<KModel>(part.GetPtr()), moved(0, 0, 0));
    ASSERT_EQ(recorder_.has_curves.size(), 1u);
    EXPECT_FALSE(recorder_.has_curves[0]);
    // An active feature's curve needs the model-curve items' kernel reference, which this
    // library does not have yet: the drawing fails before the computation runs.
    part->features.push_back(new Feature(KOBJ_ACTIVE));
    EXPECT_EQ(
        thrown_by([&] { renderer_->DrawModel(xrchandle<KModel>(part.GetPtr()), moved(0, 0, 0)); }),
        kx_thrown::kernel_error(K_FAILED));
    EXPECT_EQ(recorder_.instances.size(), 1u);
}

TEST_F(HlrRenderer, AFailureInTheSinkIsThrownAfterTheComputation) {
    xrchandle<SmallPart> part = MakePart("block");
    xrchandle<Sink> sink = new Sink();
    renderer_->SetHlrSink(xrchandle<KCHlrSink>(sink.GetPtr()));
    // A silhouette segment on face 3: its edge definition object is not available here.
    recorder_.report = {{0, edge_segment(99, -1, 3), 0.0, 1.0, 0}};
    EXPECT_EQ(
        thrown_by([&] { renderer_->DrawModel(xrchandle<KModel>(part.GetPtr()), moved(0, 0, 0)); }),
        kx_thrown::kernel_error(K_FAILED));
    EXPECT_NE(recorder_.callback_status, K_OK);
    EXPECT_TRUE(sink->drawn.empty());
}

} // namespace
