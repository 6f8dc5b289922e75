// The catalogue of compatibility fixes and the fix table built from it.
//
// The catalogue is data: the numbers that are fixes (every number from 0 to MAX_FIX_NUMBER but a
// few retired ones), the notes kept for some of them, the release level of the versioned fixes,
// the fixes no new feature gets, and the fixes whose host application decides. The fix table
// joins them into one sorted array, built once, searched by binary search when a feature's bits
// are set.
#include <kernel/status.h>
#include <store/fix_bits.h>

#include <qb/registry.h>
#include <qb/report.h>
#include <qb/sort.h>
#include <qb/xar.h>

#include <array>
#include <cstddef>

namespace {

// Numbers of the range that are no fixes: retired before they shipped.
constexpr int32_t retired_numbers[] = {216, 548, 679, 682, 683, 684, 685, 686, 687, 688, 689};

// The notes kept for fixes, ascending; fixes not listed here have none.
constexpr fix_descr known_descriptions[] = {
    {0, "rmv scars before"},
    {1, "rmv scars after"},
    {9, "rmv all scars after"},
    {14, "new draft angle sign"},
    {76, "Use new edge creation key in tweak split edge"},
    {80, "Try horiz offset for milling simulation"},
    {86, "Allow selfinterection in shell."},
    {101, "Check if tangent surfaces drafted differently."},
    {103, "Check spline offset surf self-intersection."},
    {104, "Handle merge antisame surfaces."},
    {107, "create axes for all extrud. arcs"},
    {108, "Fix bent side surfaces history."},
    {117, "fix cut_edges_at_cnc to avoid overlaps"},
    {122, "use splitting edge id in split_same_srf"},
    {124, "check geom ids before edges in relink edges"},
    {133, "break edges at isolated tangency point"},
    {143, "Restore minimization before corner plns in twk"},
    {150, "Adjust other uv while trimming edge "},
    {155, "Align patches of boundary blend srf"},
    {167, "new edge type in quilt offset"},
    {172, "Abort extend if antitangent artificial edge found"},
    {177, "Label join edge type"},
    {179, "Check replace with quilt"},
    {214, "Tweak used new type of edge to split verts."},
    {227, "General curve driven draft feature algorithm."},
    {231, "Mfg sheet metal feature created as NC Sequence"},
    {235, "Intersection of tangent geoms"},
    {237, "Param space invariant wrto order for bndryblend"},
    {238, "No tangency adjustment on free boundary."},
    {240, "Use curves as grid lines in net blend"},
    {241, "Expand extents for Torus-Plane intersection correctly"},
    {242, "More non-refinable edges"},
    {250, "Intersection curves from feature have type EDG_COINC2"},
    {261, "Check spline surf offset self-intersection within envlp."},
    {262, "Check for degenerate and/or bad singular bndryblend"},
    {276, "Don't merge quilt surfaces in sheetmetal mode"},
    {286, "Don't reparametrize compcrv near C1 discont. for boundaryblend"},
    {290, "Fixed internal error in geom to geom transformation calculation."},
    {291, "some fixes in trimming"},
    {295, "Fixed sorting of verts in tweaking."},
    {301, "Split workpiece with cut out"},
    {306, "Fix almost singular geometry in bndryblend"},
    {314, "Check both ends of the curve for tan conditios"},
    {315, "More consistancy in treating nonref. edges in tweak."},
    {332, "Reparam the ends of cc; the pseudo_coords and the user coords"},
    {335, "Reparam the ends of the right comprefs if all compcrvs are loops"},
    {338, "Symmetric handling for multisurface vertex in tweak."},
    {339, "Do not make transitive cnc trim pnts for self intersection."},
    {352, "Trim the right part of the compref when building new curves"},
    {357, "Use aditional check for spline of v_ders and vv_ders"},
    {361, "In tweak when using old edge check it by retesselation"},
    {372, "Associate the envlp_factor to the correct edge for ruled srf"},
    {398, "Fix C2 boundary blend geometry creation."},
    {400, "New tolerance to determine whether ruled srf is developable."},
    {410, "Deal with compcurves consisting of one periodic compref"},
    {412, "Check degeneration of the ruled surface at corners in a new way"},
    {425, "Use the normal vector of the plane in normal_to_nrm_srfs"},
    {447, "Use a better guess parameters for intersection of curves"},
    {467, "Used new_eps to tweak singular vert"},
    {468, "Restructured the calls in boundary blend"},
    {471, "Do not exceed the max number of points in a splsrf patch"},
    {491, "Don't copy whole surfaces when separating deformation area"},
    {494, "Flatten uv_ders when replace singular surface and tang"},
    {495, "In setting flip for compcrvs consider consecutive ones"},
    {504, "Create nonsingular prim surface for tangent curves in one dir"},
    {509, "Crete new edge when join imported surfaces."},
    {517, "Ignore planarity of secs when calc guesses for inters of compcurves"},
    {527, "Fixed offset of fillet as splsrf with negative orient."},
    {530, "Remove contours with small area"},
    {547, "Use correct corr params in bbl."},
    {551, "Ignore previous status when computing new guess."},
    {560, "Check tangent edges of open geoms in Shell"},
    {562, "Check invertion at all points of entity of ruled surface offset"},
    {564, "Don't replace spline surfaces with planes in bbl"},
    {584, "Try to avoid gaps in projected curves."},
    {601, "Two edges can be removed from a 3-edge contour."},
    {602, "Let bbl shrink even if there is a sing on the boundary"},
    {603, "Imposed uv_derivs at corners when corner tangency in bbl"},
    {612, "some bug fixes for the second split in mold"},
    {614, "Do not trim curves closer that n_p_eps to the ends in bbl"},
    {615, "Merge old and new corr params in bbl."},
    {626, "Merge old and new corr params in bbl."},
    {634, "Use mid_envlp uv_guess for projection in project_pnt_on_srf()"},
    {637, "Check the distance between tangent and trim points"},
    {645, "Manufacturing feature created after version 16.1"},
    {656, "Do not repar closer than the dist between points in bbl."},
    {663, "More precise approx of edges to entities"},
    {681, "Geometry changes needed to implement stiffener feature"},
    {706, "Drafted entity based on original entity."},
    {729, "New singular fillet surface creation."},
    {754, "Manufacturing feature created after version 17.1"},
    {760, "Check coincident edge for tangency"},
    {762, "Collect ALL errors in trim_old_edges before exiting"},
    {763, "In split don't classify wrt to feature srfs with removed loops"},
    {786, "Don't remove zero contours when splitting a mold"},
    {795, "More bug fixes for the second split in moldesign"},
    {896, "Split edge to avoid single edge contours"},
    {957, "Don't tweak while merging side_srfs in quilt offset"},
    {984, "Discard geom of type SRF_CDUM during check_merge_edges()"},
    {1059, "New angle step for abs. accuracy"},
    {1105, "In surface replacement check if param is out of (-AL_0, 1.0+AL_0)"},
    {1123, "Check whether trim point is near common vertex of icrv and edge"},
    {1126, "Fix for a typo in refine_dummy_vertex()"},
    {1157, "Fail feature if Sketcher doesn't respect dim values"},
    {1195, "If absolute accuracy calculate rel_curv_tess"},
    {1199, "Split an edge if it passes through a surface singularity"},
    {1219, "Zero out vector components if its length is < ALMOST_ZERO"},
    {1237, "Find more equevalent references."},
    {1253, "Fix bending of deformation areas."},
    {1271, "Silhouette curve rev. 21 feature"},
    {1327, "New check for ruled surfaces"},
    {1350, "Flatten X-sectional unbend with one-sided fixed chain."},
    {1383, "Fixed enities outline computation"},
    {1395, "Do Not ICRV_OPT_INVERT_ICRVS in del_self_intersection() for drafts"},
    {1433, "Fixed calculation of entities outlines"},
    {1482, "Check edges with extended envelopes when determine flip_dir of draft"},
    {1588, "Do not copy prim.srf for imported srfs."},
    {1592, "Adjustment edge during mapping to new periodic geom"},
    {1605, "Check for geometries with one-sided edges in shell_out_low()"},
    {1613, "Replace offset cones in shell before find_del_self_intersect()"},
    {1687, "Check if periodic surface envelop overlaps the period"},
    {1714, "Restore flipped concave open geoms before tweak in shell."},
    {1745, "fixed eval_cmpcrv_ent_limit"},
    {1753, "Don't merge sheetmetal form sides"},
    {1765, "Use enhanced algorithm for shell feature."},
    {1982, "calc normal to arc analytically"},
    {1983, "fix for entity_in_plane()"},
    {2021, "Additional checking of tangency directions for arc"},
    {2057, "Fix spline_outline_by_segments for params out of range"},
    {2096, "Use ALMOST_ZERO when comparing distances in find_cntr_normal_point"},
    {2105, "best average arc fix"},
    {2251, "Split use parting line."},
    {2256, "Stabilize Householder reduction in SVD."},
    {2284, "fixed guess in normal_to_entity"},
    {2319, "Fixed crv_x_crv_3d for curves ends"},
    {2337, "Always set to 0. Must be set to 1 by hand for the feature which needs to reproduce "
           "regeneration."},
    {2349, "fixed entity_to_polyline for conics"},
    {2354, "several fixes related to srev_parm()"},
    {2355, "fixed both ends in curve_x_curve_3d"},
    {2357, "Fixed comparison and bisection in bracketed_newton."},
    {2421, "scale entity parameter in normal_to_entity()"},
    {2468, "better precision in crv. from eq. projection"},
    {2549, "more fixes for srev_parm"},
    {2583, "Try to use parallel option if can not find intersection"},
    {2608, "2nd fix in entity_to_polyline for conics"},
    {2611, "fix for same ent placement"},
    {2637, "Addition to crv x crv at ends"},
    {2707, "symmetry for closed entitiy end roots"},
    {2863, "fixed bound. conds. in shift_ent"},
    {2881, "use alterated inequlity condit."},
    {3058, "fixed entity_in_plane() for curve from eqn"},
    {3060, "Remove one end crosspoint from two ends solution for closed entity"},
    {3211, "Use new tolerance to find num_line_x_ent params."},
    {3229, "allow handeling periodic curve on surface"},
    {3241, "fixed scale_edge"},
    {3260, "Use fixed seg_x_seg"},
    {3302, "use tess_eps to find guesses for n_ent_x_ent"},
    {3314, "specify direction for log. objs."},
    {3327, "Allow partial shell feature."},
    {3335, "fixed trim_compcrv() for comp_flip = -1"},
    {3387, "use whole conic entity for sampling"},
    {3453, "adjust sing. edge end for periodic surface"},
    {3471, "used qel_floor() in entity_to_polyline()"},
    {3499, "fixed entity_to_polyline for max num. of points"},
    {3535, "fixed eval_compcrv_by_length()"},
    {3572, "zero out small elements of matrix to stabilize SVD algorithm"},
    {3581, "fixed calc_curvature_vect"},
    {3597, "fixed eval_ent_by_length for ellipse"},
    {3617, "don't deform csyses axes while shrinking part"},
    {3652, "fixes for projection of arc as line"},
    {3732, "use ref. geoms in several geometric routines"},
    {3793, "quit normal_to_entity() if guess is very big"},
    {3830, "check any entity in check_and_trim()"},
    {3853, "checked flip in conv_trf_arc_to_arc_z()"},
    {3858, "Try resolve gaps when tangent surfaces are offset at different distances"},
    {3863, "Prefer to traverse reference surfaces of round in stop trans in rounds."},
    {3877, "Do not invert outside shell before find_del_self_intersect()."},
    {3900, "used adjust_angle_stable() in entity_x_entity()"},
    {4011, "Transform kdm_arc or e_circle in entity3d_x_matrix4()"},
    {4087, "Skip search for alternate edge for single OE refs"},
    {4117, "Fixes ellipse to ellipse transformation."},
    {4118, "Fixes start and end parameters of ellipse finding from 3 points."},
    {4150, "Fixes segment points quantiy for UV_curve."},
    {4350, "fixed outline of periodic spline"},
    {4382, "In Shell use individual thicknesses for same surfaces if explicitly specified."},
    {4397, "fixed projection of ellipse on line"},
    {4398, "fixed equal_ent() for arcs"},
    {4516, "fixed same_spline()"},
    {4588, "fixed deform_arc()"},
    {4590, "Duplicated flag to fix missed original creation flag."},
};

constexpr bool is_retired(int32_t fix) {
    for (int32_t r : retired_numbers)
        if (r == fix)
            return true;
    return false;
}

// The description table: every fix number ascending, with its note where one is kept, then the
// closing row of fix -1.
constexpr std::array<fix_descr, FIX_CATALOGUE_COUNT + 1> build_descr_table() {
    std::array<fix_descr, FIX_CATALOGUE_COUNT + 1> table{};
    std::size_t row = 0;
    std::size_t note = 0;
    for (int32_t fix = 0; fix <= MAX_FIX_NUMBER; ++fix) {
        if (is_retired(fix))
            continue;
        const char* text = nullptr;
        if (note < std::size(known_descriptions) && known_descriptions[note].fix == fix)
            text = known_descriptions[note++].description;
        table[row++] = fix_descr{fix, text};
    }
    table[row] = fix_descr{-1, nullptr};
    return table;
}

constexpr auto descr_rows = build_descr_table();

constexpr bool descr_rows_well_formed() {
    for (std::size_t i = 1; i < FIX_CATALOGUE_COUNT; ++i)
        if (descr_rows[i].fix <= descr_rows[i - 1].fix)
            return false;
    // Every kept note found its fix: a note of a retired or misordered number would be dropped.
    std::size_t notes = 0;
    for (std::size_t i = 0; i < FIX_CATALOGUE_COUNT; ++i)
        if (descr_rows[i].description != nullptr)
            ++notes;
    return descr_rows[FIX_CATALOGUE_COUNT - 1].fix == MAX_FIX_NUMBER &&
           descr_rows[FIX_CATALOGUE_COUNT].fix == -1 && notes == std::size(known_descriptions);
}
static_assert(descr_rows_well_formed(), "the description table must list each fix once, ascending");

constexpr bool in_catalogue(int32_t fix) {
    return fix >= 0 && fix <= MAX_FIX_NUMBER && !is_retired(fix);
}

struct fix_release_row {
    int32_t fix;
    int32_t release;
};

// Release level of each versioned fix. Fix 75 waits for a release that never comes.
constexpr fix_release_row fix_release_table[] = {
    {0, 73},    {2, 19},     {9, 159},    {11, 21},    {14, 237},    {22, 303},    {27, 307},
    {35, 307},  {37, 332},   {50, 254},   {55, 391},   {57, 254},    {73, 453},    {75, 999999999},
    {78, 454},  {79, 254},   {81, 508},   {103, 511},  {125, 566},   {144, 623},   {161, 625},
    {163, 627}, {187, 641},  {193, 705},  {196, 707},  {207, 714},   {219, 714},   {228, 716},
    {233, 718}, {245, 724},  {250, 732},  {252, 722},  {254, 723},   {270, 722},   {280, 731},
    {283, 731}, {307, 732},  {317, 734},  {399, 816},  {401, 802},   {430, 630},   {483, 813},
    {521, 865}, {560, 865},  {600, 873},  {647, 875},  {669, 929},   {678, 931},   {677, 814},
    {654, 874}, {727, 938},  {728, 877},  {786, 939},  {802, 985},   {829, 987},   {847, 874},
    {850, 991}, {901, 1011}, {932, 1019}, {961, 1021}, {1030, 1025}, {1031, 1025}, {1152, 1029},
};
static_assert(std::size(fix_release_table) == 63);

// Fixes no new feature gets: they are set only on purpose, by retrieval fix-ups, by feature code
// or by hand in a model whose regeneration must be reproduced.
constexpr int32_t fix_create_veto_table[] = {
    349, 391, 395, 396,  405,  408,  409,  414,  416,  453,  469,  489,  501,  545,  574,  648,
    822, 925, 954, 1021, 1022, 1165, 1248, 1374, 1744, 1355, 2337, 2526, 3528, 3850, 3972, 142,
};
static_assert(std::size(fix_create_veto_table) == 32);

struct fix_host_row {
    int32_t fix;
    const char* name; // registry name of the host's creation predicate
};

// Fixes whose host application decides whether a new feature gets them.
constexpr fix_host_row fix_host_predicate_table[] = {
    {107, "get_show_axes_for_extr_arcs"}, {231, "is_smt_runmode"},
    {301, "in_new_mold_ui_rmode"},        {645, "get_wedm_utils"},
    {754, "get_new_wedm_utils"},          {1271, "get_silh_curve_21"},
    {276, "dont_merge_smt_srfs"},         {1350, "get_xsec_unbend_flatten"},
    {1753, "dont_merge_smt_form_sides"},  {2251, "get_split_use_parting_line"},
    {3863, "rnd_set_use_old_stop_def"},   {4087, "sket_skip_altedge_for_oe"},
};
static_assert(std::size(fix_host_predicate_table) == 12);

// Each number of the three tables is a fix, and none is in two of them: a lookup can then never
// miss and no fix has two rules.
constexpr bool side_tables_consistent() {
    int32_t seen[std::size(fix_release_table) + std::size(fix_create_veto_table) +
                 std::size(fix_host_predicate_table)]{};
    std::size_t n = 0;
    for (const auto& row : fix_release_table)
        seen[n++] = row.fix;
    for (int32_t fix : fix_create_veto_table)
        seen[n++] = fix;
    for (const auto& row : fix_host_predicate_table)
        seen[n++] = row.fix;
    for (std::size_t i = 0; i < n; ++i) {
        if (!in_catalogue(seen[i]))
            return false;
        for (std::size_t j = i + 1; j < n; ++j)
            if (seen[i] == seen[j])
                return false;
    }
    return true;
}
static_assert(side_tables_consistent(), "release, veto and host tables must name distinct fixes");

int never_on_new_feature(int32_t /*fix*/) {
    return 0;
}

// The built table: a growable array of fix_entry, made once and kept for the process.
fix_entry* fix_table = nullptr;
int32_t fix_table_count = 0;
bool fix_table_loaded = false;

int compare_fix_entries(const void* a, const void* b) {
    const int32_t fa = static_cast<const fix_entry*>(a)->fix;
    const int32_t fb = static_cast<const fix_entry*>(b)->fix;
    return fa < fb ? -1 : (fa > fb ? 1 : 0);
}

int compare_fix_key(const void* key, const void* element) {
    const int32_t fix = *static_cast<const int32_t*>(key);
    const int32_t other = static_cast<const fix_entry*>(element)->fix;
    return fix < other ? -1 : (fix > other ? 1 : 0);
}

fix_entry* search_fix(int32_t fix) {
    int32_t position = 0;
    if (!binary_srch_array_low(&fix, fix_table, fix_table_count,
                               static_cast<int32_t>(sizeof(fix_entry)), compare_fix_key, &position))
        return nullptr;
    return &fix_table[position];
}

void build_fix_table() {
    fix_table = static_cast<fix_entry*>(
        xar_alloc(FIX_CATALOGUE_COUNT, static_cast<int32_t>(sizeof(fix_entry)), 1));
    if (fix_table == nullptr) {
        dbg_err_crash("load_fix_table", "cannot allocate the fix table");
        return;
    }
    fix_table_count = FIX_CATALOGUE_COUNT;
    for (int32_t i = 0; i < FIX_CATALOGUE_COUNT; ++i)
        fix_table[i] = fix_entry{descr_rows[i].fix, -1, nullptr};
    sort_objects(fix_table, fix_table_count, static_cast<int32_t>(sizeof(fix_entry)),
                 compare_fix_entries);
    for (const auto& row : fix_release_table)
        search_fix(row.fix)->release = row.release;
    for (int32_t fix : fix_create_veto_table)
        search_fix(fix)->predicate = never_on_new_feature;
    // The host's answer is taken once: a binding made after the table is built is not seen.
    const tal_func unbound = tal_call_get_default();
    for (const auto& row : fix_host_predicate_table) {
        const tal_func bound = tal_call(row.name);
        if (bound != nullptr && bound != unbound)
            search_fix(row.fix)->predicate = reinterpret_cast<fix_create_fn>(bound);
    }
    fix_table_loaded = true;
}

} // namespace

extern "C" const fix_descr* fix_descr_table(void) {
    return descr_rows.data();
}

extern "C" void load_fix_table(fix_entry** base, int32_t* count) {
    if (!fix_table_loaded)
        build_fix_table();
    if (base != nullptr)
        *base = fix_table;
    if (count != nullptr)
        *count = fix_table_count;
}

extern "C" const fix_entry* find_fix_entry(int32_t fix) {
    load_fix_table(nullptr, nullptr);
    return fix_table_count > 0 ? search_fix(fix) : nullptr;
}

extern "C" int32_t max_fix_number(void) {
    load_fix_table(nullptr, nullptr);
    return fix_table_count > 0 ? fix_table[fix_table_count - 1].fix : MAX_FIX_NUMBER;
}
