// The hidden-line renderer object (KHlrRenderer_i.h).
#include <zk/KHlrRenderer_i.h>

#include <exception>
#include <vector>

#include <zk/KModel_i.h>
#include <zk/kkConvert.h>
#include <zk/kkHlrRecords.h>

#include <kernel/status.h>
#include <qb/kexceptions.h>
#include <qb/registry.h>
#include <qb/report.h>
#include <quarnel/KAssembly.h>
#include <quarnel/KBody.h>
#include <quarnel/KComponentList.h>
#include <quarnel/KCurve.h>
#include <quarnel/KCurveDef.h>
#include <quarnel/KCurveList.h>
#include <quarnel/KEdge.h>
#include <quarnel/KEdgeDef.h>
#include <quarnel/KEdgeDefList.h>
#include <quarnel/KFace.h>
#include <quarnel/KFaceList.h>
#include <quarnel/KFeature.h>
#include <quarnel/KFeatureList.h>
#include <quarnel/KSurface.h>
#include <store/part.h>

namespace {

// What a drawing hands the computation as its context.
struct hlr_render_context {
    KHlrRenderer_i* renderer;
    // The model of a single-model drawing, else null.
    KModel* model;
    // The part components of an assembly drawing, in instance order; null for a single model.
    KComponentList* path;
    // The first failure inside the segment callback, thrown once the computation is over.
    std::exception_ptr failure;
};

// The working arrays of one drawing; released however the drawing ends.
struct hlr_work {
    std::vector<hlr_part_instance> instances;
    std::vector<std::vector<hlr_curve_entry>> curves;
};

void hlr_read_view(KMatrix3D* view, double out[16]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * r + c] = view->Get(r, c);
}

void hlr_identity(double out[16]) {
    for (int i = 0; i < 16; ++i)
        out[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

sld_part* hlr_part_of(KModel* model) {
    KModel_i* impl = kkModelImplOf(model);
    if (impl == nullptr || impl->GetPart() == nullptr)
        ThrowKernelError(kkErrBadModelRecord);
    return impl->GetPart();
}

// Waits for the model-curve items: the kernel reference behind a model curve.
void* hlr_curve_kernel_ref(KCurve*) {
    ThrowKernelError(K_FAILED);
}

// Waits for the face items: the geometry record behind a face.
geom_record* hlr_face_geom(KFace*) {
    ThrowKernelError(K_FAILED);
}

// Wait for the definition objects over kernel curves and edges (KCurveDef_i, KEdgeDef_i).
xrchandle<KCurveDef> hlr_curve_def_of(void*, KModel*) {
    ThrowKernelError(K_FAILED);
}
xrchandle<KEdgeDef> hlr_edge_def_of(void*, KModel*) {
    ThrowKernelError(K_FAILED);
}

// Waits for the silhouette helpers: the silhouette curves of a surface under a view.
xrchandle<KEdgeDefList> hlr_view_silhouettes(KSurface*, const double[16]) {
    ThrowKernelError(K_FAILED);
}

// The curve entries of the model's active features, ended by an entry of kind 0; empty when
// there is none.
std::vector<hlr_curve_entry> hlr_curve_entries(KModel* model) {
    std::vector<hlr_curve_entry> entries;
    xrchandle<KFeatureList> features = model->GetFeatureList();
    const int nf = features.IsNull() ? 0 : features->GetCount();
    for (int i = 0; i < nf; ++i) {
        xrchandle<KFeature> feature = features->Get(i);
        if (feature.IsNull() || feature->GetObjState() != KOBJ_ACTIVE)
            continue;
        xrchandle<KCurveList> curves = feature->GetCurveList();
        const int nc = curves.IsNull() ? 0 : curves->GetCount();
        for (int j = 0; j < nc; ++j) {
            xrchandle<KCurve> curve = curves->Get(j);
            if (!curve.IsNull())
                entries.push_back(hlr_curve_entry{1, hlr_curve_kernel_ref(curve.GetPtr()), 0});
        }
    }
    if (!entries.empty())
        entries.push_back(hlr_curve_entry{0, nullptr, 0});
    return entries;
}

void hlr_matrix_values(KMatrix3D* m, double out[16]) {
    hlr_read_view(m, out);
}

int hlr_on_segment(void* context, const hlr_part_instance*, int32_t index,
                   const hlr_segment* segment, double start, double end, int32_t visibility) {
    auto* ctx = static_cast<hlr_render_context*>(context);
    if (ctx == nullptr || segment == nullptr)
        return K_OK;
    try {
        xrchandle<KComponent> component;
        xrchandle<KModel> model(ctx->model);
        if (ctx->path != nullptr) {
            if (index < 0 || index >= ctx->path->GetCount())
                return K_OK;
            component = ctx->path->Get(index);
            model = component->GetModel();
        }
        xrchandle<KCHlrSink> sink = ctx->renderer->GetHlrSink();
        if (sink.IsNull() || model.IsNull())
            return K_OK;
        const KHlrVisibility flag = static_cast<KHlrVisibility>(visibility != 0 ? 1 : 0);
        if (segment->kind == kkHlrSegmentCurve) {
            sink->DrawCurve(hlr_curve_def_of(segment->kernel_object, model.GetPtr()), start, end,
                            flag, component);
            return K_OK;
        }
        xrchandle<KEdge> edge = model->GetEdge(segment->edge_id);
        if (!edge.IsNull()) {
            sink->DrawEdge(edge, start, end, flag, component);
            return K_OK;
        }
        const int32_t surface =
            segment->surface_ids[0] >= 0 ? segment->surface_ids[0] : segment->surface_ids[1];
        xrchandle<KFace> face = model->GetFace(surface);
        sink->DrawSilhouette(hlr_edge_def_of(segment->kernel_object, model.GetPtr()), start, end,
                             flag, component, face);
        return K_OK;
    } catch (...) {
        if (!ctx->failure)
            ctx->failure = std::current_exception();
        return K_FAILED;
    }
}

// Runs the computation over the gathered instances; throws its failure once `work` and
// `context` may be released by the caller's scope.
void hlr_run(hlr_work& work, const double view[16], hlr_render_context& context) {
    const tal_func fn = tal_call(kkHlrComputeName);
    if (fn == tal_call_get_default()) {
        dbg_err_crash("KHlrRenderer_i", "the hidden-line computation is not bound");
        ThrowSimple(K_FAILED);
    }
    std::vector<hlr_curve_entry*> arrays;
    for (auto& entries : work.curves)
        arrays.push_back(entries.empty() ? nullptr : entries.data());
    const int status = reinterpret_cast<hlr_compute_pieces_fn>(fn)(
        work.instances.data(), static_cast<int32_t>(work.instances.size()), nullptr, nullptr,
        arrays.data(), view, nullptr, nullptr, &context, hlr_on_segment);
    if (context.failure)
        std::rethrow_exception(context.failure);
    if (status != K_OK)
        ThrowSimple(status);
}

// Appends the part components below `assembly`, each at its placement times `parent` (null:
// none).
void hlr_walk(KAssembly* assembly, xrchandle<KMatrix3D> parent, hlr_work& work,
              KComponentList* path) {
    xrchandle<KComponentList> components = assembly->GetComponentList();
    const int n = components.IsNull() ? 0 : components->GetCount();
    for (int i = 0; i < n; ++i) {
        xrchandle<KComponent> component = components->Get(i);
        if (component.IsNull())
            continue;
        xrchandle<KMatrix3D> placement = component->GetTransform();
        if (!parent.IsNull())
            placement = kkMatrixProduct(placement, parent);
        xrchandle<KAssembly> sub = component->GetAssembly();
        if (!sub.IsNull()) {
            hlr_walk(sub.GetPtr(), placement, work, path);
            continue;
        }
        xrchandle<KModel> model = component->GetModel();
        if (model.IsNull())
            ThrowKernelError(kkErrBadModelRecord);
        sld_part* part = hlr_part_of(model.GetPtr());
        hlr_part_instance instance{};
        instance.part = part;
        xrchandle<KBody> body = component->GetBody();
        xrchandle<KFace> first = body.IsNull() ? xrchandle<KFace>() : body->GetFirstFace();
        instance.first_geom =
            !first.IsNull() ? hlr_face_geom(first.GetPtr()) : get_first_geom(part);
        hlr_matrix_values(placement.GetPtr(), instance.placement);
        std::vector<hlr_curve_entry> entries = hlr_curve_entries(model.GetPtr());
        path->Append(component);
        work.instances.push_back(instance);
        work.curves.push_back(std::move(entries));
    }
}

void hlr_face_silhouettes(KCHlrSink* sink, KFace* face, const double view[16]) {
    xrchandle<KEdgeDefList> curves = hlr_view_silhouettes(face->GetSurface().GetPtr(), view);
    if (curves.IsNull() || sink == nullptr)
        return;
    const int n = curves->GetCount();
    for (int i = 0; i < n; ++i)
        sink->DrawSilhouette(curves->Get(i), 0.0, 1.0, static_cast<KHlrVisibility>(0),
                             xrchandle<KComponent>(), xrchandle<KFace>(face));
}

} // namespace

KHlrRenderer_i::~KHlrRenderer_i() = default;

void KHlrRenderer_i::DrawModel(xrchandle<KModel> model, xrchandle<KMatrix3D> view) {
    if (model.IsNull())
        ThrowInvalidArg(1, 0);
    if (view.IsNull())
        ThrowInvalidArg(2, 0);
    double v[16];
    hlr_read_view(view.GetPtr(), v);
    hlr_work work;
    hlr_part_instance instance{};
    instance.part = hlr_part_of(model.GetPtr());
    instance.first_geom = get_first_geom(instance.part);
    hlr_identity(instance.placement);
    work.curves.push_back(hlr_curve_entries(model.GetPtr()));
    work.instances.push_back(instance);
    hlr_render_context context{this, model.GetPtr(), nullptr, nullptr};
    hlr_run(work, v, context);
}

void KHlrRenderer_i::DrawAssembly(xrchandle<KAssembly> assembly, xrchandle<KMatrix3D> view) {
    if (assembly.IsNull())
        ThrowInvalidArg(1, 0);
    if (view.IsNull())
        ThrowInvalidArg(2, 0);
    double v[16];
    hlr_read_view(view.GetPtr(), v);
    hlr_work work;
    xrchandle<KComponentList> path(KComponentList::create());
    hlr_walk(assembly.GetPtr(), xrchandle<KMatrix3D>(), work, path.GetPtr());
    hlr_render_context context{this, nullptr, path.GetPtr(), nullptr};
    hlr_run(work, v, context);
}

void KHlrRenderer_i::DrawModelSilhouettes(xrchandle<KModel> model, xrchandle<KMatrix3D> view) {
    if (model.IsNull())
        ThrowInvalidArg(1, 0);
    if (view.IsNull())
        ThrowInvalidArg(2, 0);
    double v[16];
    hlr_read_view(view.GetPtr(), v);
    xrchandle<KBody> body = model->GetSolidBody();
    if (body.IsNull())
        return;
    xrchandle<KFaceList> faces = body->GetFaceList();
    const int n = faces.IsNull() ? 0 : faces->GetCount();
    for (int i = 0; i < n; ++i) {
        xrchandle<KFace> face = faces->Get(i);
        if (!face.IsNull())
            hlr_face_silhouettes(sink_.GetPtr(), face.GetPtr(), v);
    }
}

void KHlrRenderer_i::DrawFaceSilhouettes(xrchandle<KFace> face, xrchandle<KMatrix3D> view) {
    if (face.IsNull())
        ThrowInvalidArg(1, 0);
    if (view.IsNull())
        ThrowInvalidArg(2, 0);
    double v[16];
    hlr_read_view(view.GetPtr(), v);
    hlr_face_silhouettes(sink_.GetPtr(), face.GetPtr(), v);
}

xrchandle<KCHlrSink> KHlrRenderer_i::GetHlrSink() {
    return sink_;
}

void KHlrRenderer_i::SetHlrSink(xrchandle<KCHlrSink> sink) {
    sink_ = sink;
}
