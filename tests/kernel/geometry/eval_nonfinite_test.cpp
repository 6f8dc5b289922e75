// Evaluation at a parameter that is no number (NaN, +inf, -inf): every evaluation entry of
// surfaces, edges and section entities answers its bad-input status, reports the parameter and
// leaves every output as it was. Before the guards some of them turned the parameter into an
// array index and read far outside the point arrays.
#include <geometry/curve_ents.h>
#include <geometry/edge_eval.h>
#include <geometry/srf_eval.h>
#include <geometry/srf_eval_bspline.h>
#include <geometry/srf_eval_fillet.h>
#include <geometry/srf_eval_hermite.h>
#include <geometry/srf_eval_proc.h>

#include <kernel/status.h>
#include <qb/har.h>
#include <qb/mem.h>
#include <qb/xar.h>
#include <sectools/bspline_eval.h>
#include <sectools/bspline_record.h>
#include <sectools/conic_eval.h>
#include <sectools/crv_eqn.h>
#include <sectools/ent_alloc.h>
#include <sectools/ent_eval.h>
#include <sectools/ent_type.h>
#include <sectools/sec_entity.h>
#include <sectools/spline.h>
#include <spline/uv_curve_ref.h>

#include "geometry_test/analytic.h"
#include "geometry_test/bspline.h"
#include "geometry_test/edges.h"
#include "geometry_test/hermite.h"
#include "geometry_test/procedural.h"
#include "qb_test/stderr_capture.h"
#include "sectools_test/bspline_entities.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class types_installed : public testing::Environment {
public:
    void SetUp() override {
        geometry_test::ensure_sec_ent_types();
        ASSERT_EQ(install_geometry_ent_evaluators(), K_OK);
    }
};
testing::Environment* const types_env = testing::AddGlobalTestEnvironment(new types_installed);

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Answered by a row whose entry has no result value.
constexpr int kNoStatus = INT_MIN;
// What every output holds before the call; an entry that writes anything changes it.
constexpr double kUnwritten = 1234.5;

// Room for every output of one call: point, three derivative blocks and a normal block.
struct outputs {
    double v[5][12];
    outputs() {
        for (auto& block : v)
            for (double& x : block)
                x = kUnwritten;
    }
    double* operator[](int i) { return v[i]; }
    int written() const {
        int n = 0;
        for (const auto& block : v)
            for (double x : block)
                n += !(x == kUnwritten);
        return n;
    }
};

struct entry {
    std::string name;
    std::function<int(double x, outputs& o)> call;
    int status; // the status expected, or kNoStatus
};

void expect_refused(const std::vector<entry>& rows) {
    for (const entry& row : rows) {
        for (double x : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE(row.name + " at " + std::to_string(x));
            outputs o;
            int status = 0;
            const std::string report = qb_test::stderr_of([&] { status = row.call(x, o); });
            if (row.status != kNoStatus) {
                EXPECT_EQ(status, row.status);
            }
            EXPECT_EQ(o.written(), 0);
            EXPECT_NE(report.find("not finite"), std::string::npos) << report;
        }
    }
}

// ---- Section entities ------------------------------------------------------------------------

struct ent_deleter {
    void operator()(sec_entity* e) const { release_sec_entity(e); }
};
using ent_ptr = std::unique_ptr<sec_entity, ent_deleter>;

template <class R = sec_entity>
R* fresh(int32_t code, ent_ptr& owner) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(code, &e), K_OK) << code;
    owner.reset(e);
    return reinterpret_cast<R*>(e);
}

void set3(double* v, double x, double y, double z) {
    v[0] = x, v[1] = y, v[2] = z;
}

sec_entity* raw_line(double x0, double y0, double x1, double y1) {
    sec_entity* e = nullptr;
    EXPECT_EQ(alloc_entity(SEC_ENT_LINE, &e), K_OK);
    auto* l = reinterpret_cast<sec_line*>(e);
    set3(l->end1, x0, y0, 0);
    set3(l->end2, x1, y1, 0);
    return e;
}

// A train of two lines, a record of the test's own (the type table keeps no row for trains).
struct two_line_train {
    sec_train t{};
    two_line_train() {
        t.type = SEC_ENT_TRAIN;
        t.flip = 1;
        t.components = static_cast<sec_train_comp*>(xar_alloc(0, sizeof(sec_train_comp), 2));
        const sec_train_comp a{raw_line(0, 0, 1, 0), 1, 0.0}, b{raw_line(1, 0, 1, 1), 1, 0.5};
        xar_append(&t.components, 1, &a);
        xar_append(&t.components, 1, &b);
    }
    ~two_line_train() {
        for (int32_t i = 0; i < xar_count(&t.components); ++i)
            release_sec_entity(t.components[i].component_ptr);
        xar_free(&t.components);
    }
    sec_entity* ent() { return reinterpret_cast<sec_entity*>(&t); }
};

// One entity of every code that the allocator knows, with enough data that its evaluation would
// run: points in the point arrays, knots, components, an edge and a reference surface.
struct entity_zoo {
    geom_test::plane_cylinder part{9};
    std::map<int32_t, ent_ptr> ents;
    bspl_test::b_spline_ent bspline{1, {0, 0, 0.5, 1, 1}, {0, 0, 0, 1, 0, 0, 1, 1, 0}};
    two_line_train train;
    struct huge_spline_deleter {
        void operator()(sec_entity* e) const { release_huge_spline(e); }
    };
    std::unique_ptr<sec_entity, huge_spline_deleter> huge_spline;

    entity_zoo() {
        qb_test::stderr_of([&] {
            for (int32_t code = 1; code < SEC_ENT_HUGE_SPLINE; ++code) {
                sec_entity* e = nullptr;
                if (alloc_entity(code, &e) == K_OK && e != nullptr)
                    ents[code].reset(e);
            }
        });
        {
            ent_ptr& o = ents[SEC_ENT_LINE];
            o.reset(raw_line(0, 0, 2, 1));
        }
        for (int32_t code : {SEC_ENT_CENTER_LINE, SEC_ENT_SLINE, SEC_ENT_AXIS_LINE}) {
            auto* l = fresh<sec_line>(code, ents[code]);
            (void)l;
        }
        auto* arc = fresh<sec_arc>(SEC_ENT_ARC, ents[SEC_ENT_ARC]);
        arc->radius = 2, arc->t0 = 0, arc->t1 = 1;
        fresh<sec_circle>(SEC_ENT_CIRCLE, ents[SEC_ENT_CIRCLE])->radius = 1;
        auto* az = fresh<sec_arc_z>(SEC_ENT_ARC_Z, ents[SEC_ENT_ARC_Z]);
        set3(az->end1, 1, 0, 0), set3(az->z_vec, 0, 0, 1), az->t1 = 1;
        auto* ta = fresh<sec_trf_arc>(SEC_ENT_TRF_ARC, ents[SEC_ENT_TRF_ARC]);
        set3(ta->x_vec, 1, 0, 0), set3(ta->y_vec, 0, 1, 0), set3(ta->z_vec, 0, 0, 1);
        ta->radius = 1, ta->t1 = 1;
        for (int32_t code :
             {SEC_ENT_ELLIPSE, SEC_ENT_PARABOLA, SEC_ENT_HYPERBOLA, SEC_ENT_FULL_ELLIPSE}) {
            auto* c = fresh<sec_conic>(code, ents[code]);
            c->t0 = 0.1, c->t1 = 0.9, c->c1 = 2, c->c2 = 1;
            for (int i = 0; i < 3; ++i)
                c->local_sys[i][i] = 1;
        }
        for (int32_t code : {SEC_ENT_SPLINE, SEC_ENT_SPLINE2ND}) {
            sec_entity* e = fresh(code, ents[code]);
            resize_spline(e, 3);
            auto* s = reinterpret_cast<sec_spline*>(e);
            for (int i = 0; i < 3; ++i) {
                s->params[i] = i;
                set3(s->i_pnts[i], i, i * i, 0);
                set3(s->tangts[i], 1, 2 * i, 0);
            }
        }
        {
            // The type table keeps no row for this code: the record is made by hand.
            auto* h = static_cast<sec_huge_spline*>(getmem(sizeof(sec_huge_spline)));
            h->id = -1;
            h->db_type = SEC_ENT_DB_TYPE;
            h->type = SEC_ENT_HUGE_SPLINE;
            h->flip = 1;
            init_huge_spline(reinterpret_cast<sec_entity*>(h));
            huge_spline.reset(reinterpret_cast<sec_entity*>(h));
            for (int i = 0; i < 3; ++i) {
                const double u = i, p[3] = {u, u * u, 0}, d[3] = {1, 2 * u, 0};
                har_append(h->params, 1, &u);
                har_append(h->i_pnts, 1, p);
                har_append(h->tangts, 1, d);
            }
        }
        {
            sec_entity* e = fresh(SEC_ENT_CYL_SPLINE, ents[SEC_ENT_CYL_SPLINE]);
            resize_cyl_spline(e, 3);
            auto* s = reinterpret_cast<sec_cyl_spline*>(e);
            for (int i = 0; i < 3; ++i) {
                s->params[i] = i;
                set3(s->i_pnts[i], 2 + i, 0.5 * i, i);
                set3(s->tangts[i], 1, 0.5, 1);
            }
        }
        {
            sec_entity* h = alloc_huge_b_spline();
            ents[SEC_ENT_HUGE_B_SPLINE].reset(h);
            auto* hb = reinterpret_cast<sec_huge_b_spline*>(h);
            hb->degree = 1;
            const double knots[4] = {0, 0, 1, 1}, cp[2][3] = {{0, 0, 0}, {1, 1, 0}};
            har_append(hb->params, 4, knots);
            har_append(hb->c_pnts, 2, cp);
        }
        {
            auto* p = fresh<sec_polyline>(SEC_ENT_POLYLINE, ents[SEC_ENT_POLYLINE]);
            const double pts[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
            xar_append(&p->pnts, 3, pts);
        }
        {
            auto* m = fresh<sec_multiline>(SEC_ENT_MULTILINE, ents[SEC_ENT_MULTILINE]);
            const double st[2][3] = {{0, 0, 0}, {5, 5, 0}}, en[2][3] = {{1, 0, 0}, {5, 7, 0}};
            xar_append(&m->seg_starts, 2, st);
            xar_append(&m->seg_ends, 2, en);
        }
        ents[SEC_ENT_COMPCRV].reset(
            proc_test::composite_ent({raw_line(0, 0, 1, 0), raw_line(1, 0, 1, 1)}));
        {
            auto* q = fresh<sec_crv_fr_eqn>(SEC_ENT_CRV_FR_EQN, ents[SEC_ENT_CRV_FR_EQN]);
            const char16_t* texts[3] = {u"x = t", u"y = t^2", u"z = 0"};
            q->csys_type = CRV_EQN_CARTESIAN;
            q->t0 = 0, q->t1 = 1;
            EXPECT_EQ(prepare_crv_eqn_expression(texts, 3, &q->expr_handle, q->expr_vars,
                                                 CRV_EQN_CARTESIAN, 1),
                      0);
        }
        fresh<sec_edge_curve>(SEC_ENT_EDGE_CURVE, ents[SEC_ENT_EDGE_CURVE])->edge = part.circle;
        {
            sec_entity* e = fresh(SEC_ENT_UV_CURVE, ents[SEC_ENT_UV_CURVE]);
            reinterpret_cast<sec_uv_curve*>(e)->crv2d = raw_line(0, 0, 1, 1);
            set_uv_curve_ref_geom(e, part.P);
        }
        {
            auto* set = fresh<sec_crv_set_ent>(SEC_ENT_CRV_SET, ents[SEC_ENT_CRV_SET]);
            sec_entity* a = raw_line(0, 0, 1, 0);
            sec_entity* b = raw_line(1, 0, 1, 2);
            a->next_line_ptr = b;
            set->first_ent = a;
            set->last_ent = b;
        }
    }

    // Every entity with its name.
    std::vector<std::pair<std::string, sec_entity*>> all() {
        std::vector<std::pair<std::string, sec_entity*>> v;
        for (auto& [code, e] : ents)
            if (e)
                v.emplace_back("entity type " + std::to_string(code), e.get());
        v.emplace_back("b-spline", bspline.ent());
        v.emplace_back("train", train.ent());
        v.emplace_back("huge spline", huge_spline.get());
        return v;
    }
};

// ---- Surfaces --------------------------------------------------------------------------------

// The plane z = 0 in the surface's local system.
int flat_frgn(intptr_t, const double uv[2], double p[3], double d1[2][3], double d2[3][3],
              double n[3]) {
    if (p)
        set3(p, uv[0], uv[1], 0);
    if (d1)
        set3(d1[0], 1, 0, 0), set3(d1[1], 0, 1, 0);
    if (d2)
        for (int i = 0; i < 3; ++i)
            set3(d2[i], 0, 0, 0);
    if (n)
        set3(n, 0, 0, 1);
    return 0;
}

geom_test::hermite_sample flat_sample(double u, double v) {
    return {{u, v, 1.0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
}

// One surface of every type the dispatcher knows.
struct surface_zoo {
    std::vector<geometry_test::srf_handle> analytic;
    std::vector<std::unique_ptr<proc_test::srf_holder>> proc;
    std::vector<geom_test::srf_ptr> hermite;
    std::unique_ptr<geometry_test::bspline_srf> bspline, huge;
    std::vector<std::pair<std::string, geom_record*>> all;

    surface_zoo() {
        using namespace geometry_test;
        const frame f = tilted_frame();
        analytic.push_back(make_plane(f));
        analytic.push_back(make_cylinder(f, 2));
        analytic.push_back(make_cone(f, 0.4));
        analytic.push_back(make_offset_cone(f, 0.4, -1));
        analytic.push_back(make_torus(f, 3, 1));
        analytic.push_back(make_frgnsrf(f, &flat_frgn, 0));
        for (auto& g : analytic)
            all.emplace_back("surface type " + std::to_string(g->geom_type), g.get());

        using proc_test::vec3;
        auto holder = [&](int32_t type) {
            proc.push_back(std::make_unique<proc_test::srf_holder>(type));
            return proc.back().get();
        };
        proc_test::make_bilinear_coons(
            *holder(COONS), {{{vec3{0, 0, 0}, vec3{0, 1, 0}}, {vec3{1, 0, 0}, vec3{1, 1, 1}}}});
        proc_test::make_ruled(*holder(RULED_SRF), proc_test::frame::identity(), 0.0,
                              proc_test::line_ent({0, 0, 0}, {1, 0, 0}),
                              proc_test::line_ent({0, 1, 0}, {1, 1, 1}));
        proc_test::make_srf_rev(*holder(SRF_REV), proc_test::frame::identity(),
                                proc_test::line_ent({1, 0, 0}, {2, 0, 1}));
        proc_test::make_tab_cyl(*holder(TAB_CYL), proc_test::frame::identity(),
                                proc_test::line_ent({0, 0, 0}, {2, 1, 0}), 0, 1);
        {
            // A quarter of the cylinder of radius 1 about the z axis, from z = 0 to z = 2.
            std::vector<proc_test::fillet_sample> samples;
            for (double w : {0.0, 1.0, 2.0})
                samples.push_back(
                    {w, {1, 0, w}, {0, 0, 1}, {0, 0, w}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}});
            proc_test::make_fillet(*holder(FILLET_SRF), samples, 0.0, 2.0, 0.0, 1.5);
        }
        for (auto& h : proc)
            all.emplace_back("surface type " + std::to_string(h->g->geom_type), h->g);

        const std::vector<double> us{0, 1, 2}, vs{0, 0.5, 1};
        hermite.push_back(geom_test::make_splsrf(us, vs, flat_sample));
        srf_local_sys sys;
        f.to(sys);
        hermite.push_back(geom_test::make_cyl_splsrf(sys, us, vs, [](double u, double v) {
            return geom_test::hermite_sample{{2, u, v}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        }));
        hermite.push_back(geom_test::make_splsrf2der(us, vs, flat_sample));
        for (auto& h : hermite)
            all.emplace_back("surface type " + std::to_string(h->g->geom_type), h->g);

        bspline = std::make_unique<bspline_srf>(bspline_plane());
        huge = std::make_unique<bspline_srf>(bspline_plane(), HUGE_B_SPLSRF);
        all.emplace_back("b-spline surface", bspline->g);
        all.emplace_back("huge b-spline surface", huge->g);
    }
};

// Both parameters of a surface, each in turn not finite.
void add_surface_rows(std::vector<entry>& rows, const std::string& name,
                      const std::function<int(const double uv[2], outputs& o)>& call,
                      int status = K_INVALID_INPUT) {
    for (int k = 0; k < 2; ++k)
        rows.push_back({name + (k == 0 ? " (u)" : " (v)"),
                        [call, k](double x, outputs& o) {
                            double uv[2] = {0.5, 0.5};
                            uv[k] = x;
                            return call(uv, o);
                        },
                        status});
}

TEST(EvalNonFinite, EveryEvaluationEntryRefusesTheParameter) {
    surface_zoo srfs;
    entity_zoo zoo;
    std::vector<entry> rows;

    // Surfaces of every type through the dispatchers.
    for (auto& [name, g] : srfs.all) {
        geom_record* srf = g;
        add_surface_rows(rows, "eval_srf " + name, [srf](const double uv[2], outputs& o) {
            return eval_srf(srf, uv, o[0], o[1], o[2], o[3]);
        });
        add_surface_rows(rows, "eval_srf_low " + name, [srf](const double uv[2], outputs& o) {
            return eval_srf_low(srf, uv, o[0], o[1], o[2], o[3], o[4]);
        });
        add_surface_rows(rows, "eval_srf_limit " + name, [srf](const double uv[2], outputs& o) {
            return eval_srf_limit(srf, uv, 1, -1, o[0], o[1], o[2], o[3]);
        });
    }
    // The per-type workers that callers reach directly.
    auto proc_srf = [&](int32_t type) {
        for (auto& h : srfs.proc)
            if (h->g->geom_type == type)
                return h->g;
        return static_cast<geom_record*>(nullptr);
    };
    geom_record* coons = proc_srf(COONS);
    geom_record* ruled = proc_srf(RULED_SRF);
    geom_record* rev = proc_srf(SRF_REV);
    geom_record* tab = proc_srf(TAB_CYL);
    geom_record* fillet = proc_srf(FILLET_SRF);
    add_surface_rows(rows, "eval_coons_srf", [coons](const double uv[2], outputs& o) {
        return eval_coons_srf(coons, uv, o[0], o[1], o[2], o[3], o[4]);
    });
    add_surface_rows(rows, "eval_ruled_srf", [ruled](const double uv[2], outputs& o) {
        return eval_ruled_srf(ruled, uv, 0, o[0], o[1], o[2], o[3], o[4]);
    });
    add_surface_rows(rows, "eval_ruled_srf_limit", [ruled](const double uv[2], outputs& o) {
        return eval_ruled_srf_limit(ruled, uv, 1, o[0], o[1], o[2], o[3]);
    });
    add_surface_rows(rows, "eval_srf_rev", [rev](const double uv[2], outputs& o) {
        return eval_srf_rev(rev, uv, 0, o[0], o[1], o[2], o[3], o[4]);
    });
    add_surface_rows(rows, "eval_srf_rev_limit", [rev](const double uv[2], outputs& o) {
        return eval_srf_rev_limit(rev, uv, -1, o[0], o[1], o[2], o[3]);
    });
    add_surface_rows(rows, "eval_tab_cyl", [tab](const double uv[2], outputs& o) {
        return eval_tab_cyl(tab, uv, 0, o[0], o[1], o[2], o[3], o[4]);
    });
    add_surface_rows(rows, "eval_tab_cyl_limit", [tab](const double uv[2], outputs& o) {
        return eval_tab_cyl_limit(tab, uv, 1, o[0], o[1], o[2], o[3]);
    });
    add_surface_rows(rows, "eval_fillet_srf", [fillet](const double uv[2], outputs& o) {
        return eval_fillet_srf(fillet, uv, o[0], o[1], o[2], o[3], o[4], 0.0);
    });
    const prim_fillet_srf* fp = &fillet->srf_prim_ptr->fillet_srf;
    rows.push_back({"eval_filsrp",
                    [fp](double v, outputs& o) {
                        return eval_filsrp(fp, v, o[0], o[0] + 3, o[0] + 6, o[1], o[1] + 3,
                                           o[1] + 6, o[2], o[2] + 3, o[2] + 6, o[3], o[3] + 3,
                                           o[3] + 6);
                    },
                    K_INVALID_INPUT});
    geom_record* bs = srfs.bspline->g;
    const prim_b_splsrf* bsp = &bs->srf_prim_ptr->b_splsrf;
    add_surface_rows(rows, "eval_b_splsrf_srf", [bs](const double uv[2], outputs& o) {
        return eval_b_splsrf_srf(bs, uv, 1, 1, o[0], o[1], o[2], o[3], o[4]);
    });
    add_surface_rows(
        rows, "eval_b_splsrf",
        [bsp](const double uv[2], outputs& o) {
            return eval_b_splsrf(bsp, uv, 1, 1, o[0], o[1], o[2], o[3], o[4], 1, 0);
        },
        K_DEGENERATE);
    const prim_b_splsrf* hbp = &srfs.huge->g->srf_prim_ptr->b_splsrf;
    add_surface_rows(
        rows, "eval_huge_b_splsrf_and_weight",
        [hbp](const double uv[2], outputs& o) {
            return eval_huge_b_splsrf_and_weight(hbp, uv, 1, 1, o[0], o[1], o[2], o[3], o[4],
                                                 o[4] + 3);
        },
        K_DEGENERATE);

    // Edges in uv and in 3D.
    const edge_record* e = zoo.part.circle;
    const geom_record* cyl = zoo.part.C;
    const geom_record* plane = zoo.part.P;
    const double ends[8] = {1, 0, 0, 1, 1, 0, 0, 1};
    const double m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}};
    rows.push_back({"eval_uv_edge",
                    [e](double t, outputs& o) {
                        eval_uv_edge(e, t, o[0], o[1], o[2]);
                        return kNoStatus;
                    },
                    kNoStatus});
    for (int side : {0, 1}) {
        const std::string s = " side " + std::to_string(side);
        rows.push_back({"eval_uv_edge_side" + s,
                        [e, side](double t, outputs& o) {
                            return eval_uv_edge_side(e, t, o[0], o[1], o[2], side);
                        },
                        K_INVALID_INPUT});
        rows.push_back({"eval_uv_edge_side_tan" + s,
                        [e, side, &ends](double t, outputs& o) {
                            return eval_uv_edge_side_tan(e, t, o[0], o[1], o[2], side, ends);
                        },
                        K_INVALID_INPUT});
        rows.push_back({"eval_uv_edge_side_ext" + s,
                        [e, side, &ends](double t, outputs& o) {
                            return eval_uv_edge_side_ext(e, ends, t, o[0], o[1], o[2], side);
                        },
                        K_INVALID_INPUT});
    }
    for (const geom_record* srf : {cyl, plane}) {
        const std::string s = srf == cyl ? " on the cylinder" : " on the plane";
        rows.push_back({"eval_uv_edge_on_srf_dir" + s,
                        [e, srf](double t, outputs& o) {
                            return eval_uv_edge_on_srf_dir(e, srf, t, o[0], o[1], o[2], o[3]);
                        },
                        K_INVALID_INPUT});
        rows.push_back({"eval_xyz_edge_on_geom" + s,
                        [e, srf](double t, outputs& o) {
                            return eval_xyz_edge_on_geom(e, srf, t, o[0], o[1], o[2], o[3]);
                        },
                        K_INVALID_INPUT});
        rows.push_back({"eval_xyz_edge_on_geom_ext" + s,
                        [e, srf](double t, outputs& o) {
                            return eval_xyz_edge_on_geom_ext(e, srf, t, o[0], o[1], o[2], o[3],
                                                             o[4]);
                        },
                        K_INVALID_INPUT});
        rows.push_back({"eval_xyz_edge_on_geom_low" + s,
                        [e, srf, &ends](double t, outputs& o) {
                            return eval_xyz_edge_on_geom_low(e, ends, srf, t, o[0], o[1], o[2],
                                                             o[3], o[4], o[4] + 3);
                        },
                        K_INVALID_INPUT});
    }
    rows.push_back({"eval_xyz_edge",
                    [e](double t, outputs& o) {
                        eval_xyz_edge(e, t, o[0], o[1], o[2], o[3]);
                        return kNoStatus;
                    },
                    kNoStatus});
    rows.push_back({"eval_xyz_edge_both_sides",
                    [e](double t, outputs& o) {
                        eval_xyz_edge_both_sides(e, t, o[0], o[1]);
                        return kNoStatus;
                    },
                    kNoStatus});
    rows.push_back({"eval_xyz_edge_near_end",
                    [e](double t, outputs& o) {
                        eval_xyz_edge_near_end(e, t, o[0], o[1], o[2], o[3]);
                        return kNoStatus;
                    },
                    kNoStatus});
    rows.push_back({"eval_xyz_edge_trf",
                    [e, &m](double t, outputs& o) {
                        eval_xyz_edge_trf(e, m, t, o[0], o[1], o[2], o[3]);
                        return kNoStatus;
                    },
                    kNoStatus});

    // Section entities of every type through the evaluator and its variants.
    for (auto& [name, ent] : zoo.all()) {
        const sec_entity* x = ent;
        rows.push_back(
            {"eval_section_entity " + name,
             [x](double t, outputs& o) { return eval_section_entity(x, t, o[0], o[1], o[2]); },
             K_INVALID_INPUT});
        rows.push_back({"eval_section_entity_low " + name,
                        [x](double t, outputs& o) {
                            return eval_section_entity_low(x, t, o[0], o[1], o[2], o[3]);
                        },
                        K_INVALID_INPUT});
        for (int side : {-1, 1}) {
            rows.push_back({"eval_section_entity_limit " + name,
                            [x, side](double t, outputs& o) {
                                return eval_section_entity_limit(x, t, side, o[0], o[1], o[2]);
                            },
                            K_INVALID_INPUT});
            rows.push_back({"eval_section_entity_limit_low " + name,
                            [x, side](double t, outputs& o) {
                                return eval_section_entity_limit_low(x, t, side, o[0], o[1], o[2],
                                                                     o[3]);
                            },
                            K_INVALID_INPUT});
        }
        // The callback form answers 0 whatever happened; the outputs still tell.
        rows.push_back({"eval_ent_cb " + name,
                        [x](double t, outputs& o) { return eval_ent_cb(t, x, o[0], o[1], o[2]); },
                        0});
    }
    // The kinds' own evaluators that callers reach directly.
    auto ent = [&](int32_t code) -> const sec_entity* { return zoo.ents[code].get(); };
    const sec_entity* chain = ent(SEC_ENT_CRV_SET);
    const sec_entity* piece = ent(SEC_ENT_EDGE_CURVE);
    const sec_entity* uvc = ent(SEC_ENT_UV_CURVE);
    rows.push_back(
        {"eval_chain_entity",
         [chain](double t, outputs& o) { return eval_chain_entity(chain, t, o[0], o[1], o[2]); },
         K_INVALID_INPUT});
    rows.push_back(
        {"eval_edge_piece",
         [piece](double t, outputs& o) { return eval_edge_piece(piece, t, o[0], o[1], o[2]); },
         K_INVALID_INPUT});
    for (int flag : {0, 1})
        rows.push_back({"eval_uv_curve_low flag " + std::to_string(flag),
                        [uvc, flag](double t, outputs& o) {
                            return eval_uv_curve_low(uvc, t, flag, o[0], o[1], o[2]);
                        },
                        K_INVALID_INPUT});

    expect_refused(rows);
}

} // namespace
