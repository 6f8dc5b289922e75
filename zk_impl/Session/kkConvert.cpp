// Conversions between the interface's values and the kernel's.
#include <zk/kkConvert.h>

#include <zk/KSession_i.h>

#include <zk/KModel_i.h>

#include <geometry/geom_transform.h>
#include <kernel/status.h>
#include <qb/kexceptions.h>
#include <qb/kfactories.h>
#include <qb/kwrap.h>
#include <qb/vec.h>
#include <qb/xar.h>
#include <sectools/comp_crv.h>
#include <sectools/conic_eval.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_arc_xform.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_length.h>
#include <sectools/ent_ray_params.h>
#include <sectools/ent_xform.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <sectools/spline_compute.h>
#include <sectools/spline_interp_ent.h>
#include <sectools/spline_params.h>
#include <sectools/spline_prepare.h>
#include <store/part.h>
#include <store/part_accuracy.h>
#include <store/part_subrecords.h>
#include <units/model_units.h>

#include <cmath>
#include <cstring>

namespace {

// Interface kernel errors of the conversions.
constexpr int32_t kMembersDoNotTouch = 10026;
constexpr int32_t kSplinePointsTooClose = 10028;
// The status the length check throws for a curve shorter than the session tolerance.
constexpr int32_t kCurveTooShort = 3;
// A composite tolerance at or below this means the session tolerance.
constexpr double kCompositeTolFloor = 1e-9;
constexpr double kConvTwoPi = 6.283185307179586;
// Inches per metre and pounds per kilogram (1 / 0.45359), the factors of the unit records.
constexpr double kConvInchesPerMetre = 39.37007874015748;
constexpr double kConvPoundsPerKilogram = 2.204634140964307;

double conv_distance(const double* p, const double* q) {
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                     (p[2] - q[2]) * (p[2] - q[2]));
}

void conv_point_at(const sec_entity* e, double t, double* p) {
    const int status = eval_section_entity(e, t, p, nullptr, nullptr);
    if (status != K_OK)
        ThrowSimple(status);
}

// Frees the owned members of a composite and leaves its list empty.
void conv_empty_members(sec_compcrv* c) {
    const int32_t n = xar_count(&c->comprefs);
    for (int32_t i = 0; i < n; ++i)
        if (c->comprefs[i].copied)
            release_sec_entity(c->comprefs[i].component_ptr);
    if (c->comprefs != nullptr)
        xar_resize(&c->comprefs, 0);
}

// The kernel transform of a coordinate system: axis j in column j of rows 0 to 2, the origin
// in row 3.
void conv_csys_transform(xrchandle<KCsys> csys, double t[4][3]) {
    xrchandle<KVector3D> axes[3] = {csys->GetXAxis(), csys->GetYAxis(), csys->GetZAxis()};
    xrchandle<KPoint3D> o = csys->GetOrigin();
    for (int j = 0; j < 3; ++j) {
        t[0][j] = axes[j]->x;
        t[1][j] = axes[j]->y;
        t[2][j] = axes[j]->z;
    }
    t[3][0] = o->x;
    t[3][1] = o->y;
    t[3][2] = o->z;
}

// The kernel model of the model an item belongs to. The session answers the item's model; a
// journal proxy of it gives the implementation behind it.
sld_part* conv_model_of_item(xrchandle<KItem> item) {
    if (item.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    KSession_i* session = kkGetSession_i();
    if (session == nullptr)
        ThrowKernelError(K_FAILED);
    xrchandle<KModel> model = session->GetModelOfItem(item);
    if (model.IsNull())
        ThrowKernelError(K_FAILED);
    xrcunihandle<xobject> inner = UnwrapCommon(static_cast<KCommon*>(model.GetPtr()));
    auto* impl = dynamic_cast<KModel_i*>(inner.GetPtr());
    if (impl == nullptr)
        ThrowKernelError(K_FAILED);
    impl->CheckNotErased();
    return impl->GetPart();
}

// The mass density of a model's material. A model's material comes with the model subsystem
// (KModel::GetMaterial and the material objects); until then no model has one.
bool conv_material_density(sld_part* /*model*/, double* /*density*/) {
    return false;
}

// The kernel entity of a curve definition, from the curve-definition implementations; none
// exists yet, so no curve has one.
const sec_entity* conv_entity_of_curve(xrchandle<KCurveDef> /*curve*/) {
    return nullptr;
}

} // namespace

void kkGetModelTransform(xrchandle<KMatrix3D> matrix, double transform[4][3]) {
    kkBaseCommonFuncs::GetTalvexModelTransform(matrix, transform);
}

void kkGetModelTransform(xrchandle<KCsys> csys, double transform[4][3]) {
    kkBaseCommonFuncs::GetTalvexModelTransform(csys, transform);
}

xrchandle<KMatrix3D> kkMatrixProduct(xrchandle<KMatrix3D> a, xrchandle<KMatrix3D> b) {
    if (a.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (b.IsNull())
        ThrowInvalidArg(2, KX_ARG_NULL);
    double ma[4][4], mb[4][4], product[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            ma[r][c] = a->Get(r, c);
            mb[r][c] = b->Get(r, c);
        }
    matrix4_x_matrix4(ma, mb, product);
    return kkMatrix3D::Create(product);
}

void kkCsysToKernel(sec_entity* conic, xrchandle<KCsys> csys, double c0, double c1, double end0,
                    double end1, int32_t sense) {
    if (conic == nullptr)
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (csys.IsNull())
        ThrowInvalidArg(2, KX_ARG_NULL);
    auto* c = reinterpret_cast<sec_conic*>(conic);
    c->c1 = c0;
    c->c2 = c1;
    c->t0 = end0;
    c->t1 = end1;
    c->flip = sense;
    xrchandle<KPoint3D> o = csys->GetOrigin();
    xrchandle<KVector3D> x = csys->GetXAxis();
    xrchandle<KVector3D> y = csys->GetYAxis();
    xrchandle<KVector3D> z = csys->GetZAxis();
    const double origin[3] = {o->x, o->y, o->z};
    const double xa[3] = {x->x, x->y, x->z};
    const double ya[3] = {y->x, y->y, y->z};
    const double za[3] = {z->x, z->y, z->z};
    put_vectors(c->local_sys, xa, ya, za, origin);
    // The first end point is where the curve starts in its own sense: the End1 end of a
    // reversed conic. The ends are taken on the conic as stored, without its sense.
    const double t0 = sense == 1 ? 0.0 : 1.0;
    const double t1 = 1.0 - t0;
    eval_conic_entity(conic, t0, c->end1, nullptr, nullptr, nullptr);
    eval_conic_entity(conic, t1, c->end2, nullptr, nullptr, nullptr);
}

void kkCircleToArc(sec_entity** slot, const double a[3], const double b[3]) {
    if (slot == nullptr || *slot == nullptr)
        ThrowInvalidArg(1, KX_ARG_NULL);
    sec_entity* old = *slot;
    const int32_t code = old->type & SEC_TYPE_CODE_MASK;
    if (code != SEC_ENT_ARC && code != SEC_ENT_ARC_Z)
        ThrowSimple(K_INVALID_INPUT);
    const auto* old_arc = reinterpret_cast<const sec_arc*>(old);
    const bool reversed = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] < 0.0;

    double p[3];
    conv_point_at(old, 0.0, p);
    sec_entity* fresh = nullptr;
    const int status = alloc_entity(SEC_ENT_ARC, &fresh);
    if (status != K_OK)
        ThrowSimple(status);
    auto* arc = reinterpret_cast<sec_arc*>(fresh);
    std::memcpy(arc->center, old_arc->center, sizeof arc->center);
    arc->radius = old_arc->radius;
    const double v[3] = {p[0] - arc->center[0], p[1] - arc->center[1], p[2] - arc->center[2]};
    double start = std::atan2(v[1], v[0]);
    if (start < 0.0)
        start += kConvTwoPi;
    const double sweep = old->flip == -1 ? old_arc->t0 - old_arc->t1 : old_arc->t1 - old_arc->t0;
    const double other = reversed ? start - sweep : start + sweep;
    arc->flip = 1;
    if (other > start) {
        arc->t0 = start;
        arc->t1 = other;
    } else {
        arc->t0 = other;
        arc->t1 = start;
        arc->flip = -1;
    }
    // The end points of the record follow its angles.
    for (int k = 0; k < 2; ++k) {
        double* end = k == 0 ? arc->end1 : arc->end2;
        const double angle = k == 0 ? arc->t0 : arc->t1;
        end[0] = arc->center[0] + arc->radius * std::cos(angle);
        end[1] = arc->center[1] + arc->radius * std::sin(angle);
        end[2] = arc->center[2];
    }
    release_sec_entity(old);
    *slot = fresh;
}

void kkBuildCompositeCurve(sec_entity* composite, sec_entity* const* entities, int32_t n,
                           double tolerance) {
    if (composite == nullptr)
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (n > 0 && entities == nullptr)
        ThrowInvalidArg(2, KX_ARG_NULL);
    auto* c = reinterpret_cast<sec_compcrv*>(composite);
    c->always_1 = 1;
    conv_empty_members(c);
    const double tol = tolerance > kCompositeTolFloor ? tolerance : kkGetSessionEpsilon();
    try {
        double prev_start[3] = {0, 0, 0}, prev_end[3] = {0, 0, 0};
        int32_t prev_sense = 1;
        for (int32_t i = 0; i < n; ++i) {
            if (entities[i] == nullptr)
                ThrowInvalidArg(2, KX_ARG_NULL);
            double s[3], e[3];
            conv_point_at(entities[i], 0.0, s);
            conv_point_at(entities[i], 1.0, e);
            if (i < n - 1) {
                if (entities[i + 1] == nullptr)
                    ThrowInvalidArg(2, KX_ARG_NULL);
                double ns[3], ne[3];
                conv_point_at(entities[i + 1], 0.0, ns);
                conv_point_at(entities[i + 1], 1.0, ne);
                const bool touch = conv_distance(s, ns) < tol || conv_distance(s, ne) < tol ||
                                   conv_distance(e, ns) < tol || conv_distance(e, ne) < tol;
                if (!touch)
                    ThrowKernelError(kMembersDoNotTouch);
            }
            int32_t sense;
            if (i == 0 && n == 1) {
                sense = entities[0]->flip == -1 ? -1 : 1;
            } else if (i == 0) {
                double ns[3], ne[3];
                conv_point_at(entities[1], 0.0, ns);
                conv_point_at(entities[1], 1.0, ne);
                sense = conv_distance(s, ns) <= tol || conv_distance(s, ne) <= tol ? -1 : 1;
            } else {
                const double* running = prev_sense == 1 ? prev_end : prev_start;
                sense = conv_distance(s, running) < tol ? 1 : -1;
            }
            sec_compref member{curve_copy(entities[i]), sense, 1};
            if (member.component_ptr == nullptr)
                ThrowSimple(K_FAILED);
            xar_append(&c->comprefs, 1, &member);
            std::memcpy(prev_start, s, sizeof s);
            std::memcpy(prev_end, e, sizeof e);
            prev_sense = sense;
        }
        const int status = set_composite_closed(composite);
        if (status != K_OK)
            ThrowSimple(status);
    } catch (...) {
        conv_empty_members(c);
        throw;
    }
}

void kkFillSpline(sec_entity* spline, const double* points, int32_t n, const double* tangents,
                  const double* params, int32_t nparams, bool reversed) {
    if (spline == nullptr)
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (points == nullptr)
        ThrowInvalidArg(2, KX_ARG_NULL);
    auto* s = reinterpret_cast<sec_spline*>(spline);
    s->flip = reversed ? -1 : 1;
    resize_spline(spline, n);
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            s->i_pnts[i][k] = points[3 * i + k];
    if (tangents == nullptr && (params == nullptr || nparams == 0)) {
        const int status = spline_params_from_points(spline, kkGetSessionEpsilon());
        if (status != K_OK) {
            release_sec_entity(spline);
            if (status == SPL_POINTS_TOO_CLOSE)
                ThrowKernelError(kSplinePointsTooClose);
            ThrowSimple(status);
        }
        normalize_spline_params(spline);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        s->params[i] = params[i];
    if (tangents != nullptr) {
        for (int32_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                s->tangts[i][k] = tangents[3 * i + k];
        return;
    }
    const int status = compute_spline(n, 1, 3, &s->i_pnts[0][0], 1, s->params, 0, &s->tangts[0][0]);
    if (status != K_OK) {
        release_sec_entity(spline);
        ThrowSimple(status);
    }
}

void kkCheckEntityLength(const sec_entity* entity) {
    if (entity == nullptr)
        ThrowInvalidArg(1, KX_ARG_NULL);
    const double tol = kkGetSessionEpsilon();
    double length = 0.0;
    const int status = ent_length_tol(entity, tol, &length);
    if (status != K_OK)
        ThrowSimple(status);
    if (tol > length)
        ThrowSimple(kCurveTooShort);
}

void kkSetModelAccuracy(sld_part* part, int32_t absolute, double value) {
    if (part == nullptr)
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (absolute) {
        part->model_eps = value;
        part->fixed_model_eps = 1;
        set_fixed_accuracy(1);
        set_new_model_eps(value);
    } else {
        part->rel_part_eps = value;
        part->fixed_model_eps = 0;
        set_fixed_accuracy(0);
        set_stored_rel_accuracy(value);
    }
}

geom_record* kkTransformGeomsByCsys(geom_record* first, xrchandle<KCsys> csys) {
    if (csys.IsNull())
        ThrowInvalidArg(2, KX_ARG_NULL);
    double transform[4][3];
    conv_csys_transform(csys, transform);
    const int status = transform_geom_list(first, transform);
    if (status != K_OK)
        ThrowSimple(status);
    return first;
}

void kkTransformEntities(sec_entity* first, const double transform[4][3]) {
    if (transform == nullptr)
        ThrowInvalidArg(2, KX_ARG_NULL);
    for (sec_entity* e = first; e != nullptr; e = e->next_line_ptr) {
        const int status = (e->type & SEC_TYPE_CODE_MASK) == SEC_ENT_ARC
                               ? transform_arc_entity(transform, e)
                               : transform_3d_entity(transform, e);
        if (status != K_OK)
            ThrowSimple(status);
    }
}

xrchandle<xrealsequence> kkRayCurveParameters(xrchandle<KRay> ray, const sec_entity* entity,
                                              double tol) {
    if (ray.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (entity == nullptr)
        ThrowInvalidArg(2, KX_ARG_NULL);
    const double o[3] = {ray->origin_x, ray->origin_y, ray->origin_z};
    const double u[3] = {ray->direction_x, ray->direction_y, ray->direction_z};
    double n[3], m[3];
    if (normal_vector(u, n) != 0)
        ThrowInvalidArg(1, KX_ARG_OUT_OF_RANGE);
    normalize_vector(n, n);
    double un[3];
    normalize_vector(u, un);
    cross(n, un, m);
    double* found = nullptr;
    const int32_t count = entity_near_ray_params(entity, n, m, o, tol, &found);
    if (count == 0) {
        xar_free(&found);
        return {};
    }
    xrchandle<xrealsequence> result(xrealsequence::create());
    try {
        for (int32_t i = count - 1; i >= 0; --i)
            result->Set(i, found[i]);
    } catch (...) {
        xar_free(&found);
        throw;
    }
    xar_free(&found);
    return result;
}

void kkInterpolateSpline(sec_entity** slot, const double* points, int32_t n, const double* params,
                         int32_t kind, bool closed, const double* start_tangent,
                         const double* end_tangent, bool reversed) {
    if (slot == nullptr)
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (points == nullptr)
        ThrowInvalidArg(2, KX_ARG_NULL);
    // The interface's parameterisations in the builder's codes.
    static constexpr int32_t kModes[3] = {SPL_PARAM_CHORD, SPL_PARAM_FOLEY, SPL_PARAM_KEEP};
    if (kind < 0 || kind > 2)
        ThrowInvalidArg(4, KX_ARG_OUT_OF_RANGE);
    sec_entity* spline = nullptr;
    const int status =
        interpolate_spline_entity(points, n, start_tangent, end_tangent, closed ? 1 : 0, params,
                                  kModes[kind], kkGetSessionEpsilon(), &spline);
    if (status == SPL_POINTS_TOO_CLOSE)
        ThrowKernelError(kSplinePointsTooClose);
    if (status != K_OK)
        ThrowSimple(status);
    spline->flip = reversed ? -1 : 1;
    if (params == nullptr)
        normalize_spline_params(spline);
    *slot = spline;
}

void kkCheckCurveLength(xrchandle<KCurveDef> curve) {
    if (curve.IsNull())
        ThrowInvalidArg(1, KX_ARG_NULL);
    const sec_entity* entity = conv_entity_of_curve(curve);
    if (entity == nullptr)
        ThrowKernelError(K_FAILED);
    kkCheckEntityLength(entity);
}

double kkLengthUnitInMeters(sld_part* model) {
    if (model == nullptr)
        ThrowInvalidArg(1, KX_ARG_NULL);
    const unit_rec* unit = get_model_length_unit(model);
    if (unit == nullptr)
        ThrowSimple(K_FAILED);
    return unit->factor / kConvInchesPerMetre;
}

double kkMassUnitInKilograms(sld_part* model) {
    if (model == nullptr)
        ThrowInvalidArg(1, KX_ARG_NULL);
    const unit_rec* unit = get_model_mass_unit(model);
    if (unit == nullptr)
        ThrowSimple(K_FAILED);
    return unit->factor / kConvPoundsPerKilogram;
}

double kkModelDensity(sld_part* model) {
    if (model == nullptr)
        ThrowInvalidArg(1, KX_ARG_NULL);
    if (model->mass_prop_ptr != nullptr && model->mass_prop_ptr->density > 0.0)
        return model->mass_prop_ptr->density;
    double density = 0.0;
    if (conv_material_density(model, &density))
        return density;
    return 1.0;
}

double kkLengthUnitInMeters(xrchandle<KItem> item) {
    return kkLengthUnitInMeters(conv_model_of_item(item));
}

double kkMassUnitInKilograms(xrchandle<KItem> item) {
    return kkMassUnitInKilograms(conv_model_of_item(item));
}

double kkModelDensity(xrchandle<KItem> item) {
    return kkModelDensity(conv_model_of_item(item));
}
