// Surface primitives: the type-specific data a surface record points at through `srf_prim_ptr`,
// one record kind per surface type code. Fields lie in the order the evaluators read them; the
// model file lists some of them in another order, which its schema takes care of.
//
// A primitive is allocated at the size of its own kind (srf_prim_size), never at the size of the
// union `srf_prim`: only the member of the surface's type may be touched. Growable arrays of the
// base library are held as a pointer to their first element. Every primitive that can be shared
// between surfaces ends with its share slot (`shrsrf_data`); the analytic and foreign kinds
// cannot be shared and have none.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct sec_entity; // a section entity: boundary, profile and spline curves

// Surface type codes, held in a surface record's `geom_type`. Codes up to 33 are curve types;
// 35 and anything outside this list is no surface.
enum srf_type_code : int32_t {
    PLANE = 34,
    CYLINDER = 36,
    CONE = 37,
    TORUS = 38,
    COONS = 39,
    SPLSRF = 40,
    FILLET_SRF = 41,
    RULED_SRF = 42,
    SRF_REV = 43,
    TAB_CYL = 44,
    B_SPLSRF = 45,
    FRGNSRF = 46,
    OFFSET_CONE = 47,
    CYL_SPLSRF = 48,
    HUGE_B_SPLSRF = 49, // the data of B_SPLSRF with a huge control-point array; no printed name
    SPLSRF2DER = 50,
};

// End condition in `tan_cond` that makes a direction periodic.
inline constexpr int32_t SRF_TAN_COND_PERIODIC = 4;
// `max_deg_fast_eval` of a B-spline surface that never takes the fast path.
inline constexpr int32_t SRF_NO_FAST_EVAL = -1;

// A local system: rows 0 to 2 hold the axes X, Y and Z as columns (row i is component i of each
// axis), row 3 the origin. It maps local to world.
typedef double srf_local_sys[4][3];

// The share slot of a shareable primitive: `ref_cnt` owners beyond the first (0: not shared),
// `other_id` the id of the surface whose primitive this first was (-1: none).
struct shrsrf_rec {
    int32_t ref_cnt;
    int32_t other_id;
};

struct prim_plane { // PLANE: u along X, v along Y
    srf_local_sys local_sys;
};

struct prim_cylinder { // CYLINDER: u angle around Z, v height along Z
    srf_local_sys local_sys;
    double radius;
};

struct prim_cone { // CONE: apex at the origin; radius at height h is h tan(half_angle)
    srf_local_sys local_sys;
    double half_angle;
};

struct prim_torus { // TORUS: u angle around Z, v angle around the tube
    srf_local_sys local_sys;
    double radius1; // axis to the tube's centre circle
    double radius2; // tube radius
};

struct prim_offset_cone { // OFFSET_CONE: the apex lies at v = pole_v
    srf_local_sys local_sys;
    double half_angle;
    double pole_v;
};

// COONS: four boundary curves; u = 0 and u = 1 as functions of v, v = 0 and v = 1 as functions
// of u. Old files know the same four slots under the names p_*_spline.
struct prim_coons {
    union {
        sec_entity* p_le_ent; // u = 0
        sec_entity* p_le_spline;
    };
    union {
        sec_entity* p_ri_ent; // u = 1
        sec_entity* p_ri_spline;
    };
    union {
        sec_entity* p_dn_ent; // v = 0
        sec_entity* p_dn_spline;
    };
    union {
        sec_entity* p_up_ent; // v = 1
        sec_entity* p_up_spline;
    };
    double point_matrix[2][2][3]; // [i][j]: the corner u = i, v = j
    double uvder_matrix[2][2][3]; // mixed derivative at the same corners
    shrsrf_rec shrsrf_data;
};

// SPLSRF: bicubic Hermite patches over the knot grid u_params x v_params. The four point arrays
// hold n_u x n_v vectors, u-major (knot (i, j) at i n_v + j).
struct prim_splsrf {
    int32_t tan_cond[2]; // end condition in u and in v
    double (*i_points)[3];
    double (*u_tangts)[3];
    double (*v_tangts)[3];
    double (*uv_deriv)[3];
    double* u_params; // growable arrays, increasing
    double* v_params;
    shrsrf_rec shrsrf_data;
};

// SPLSRF2DER: a SPLSRF with curvature conditions at its boundaries.
struct prim_splsrf2der {
    int32_t tan_cond[2];
    double (*i_points)[3];
    double (*u_tangts)[3];
    double (*v_tangts)[3];
    double (*uv_deriv)[3];
    double* u_params;
    double* v_params;
    int32_t crvt_cond[2];   // per direction: bit 0 at the start, bit 1 at the end
    double (*u_der2[2])[3]; // n_v vectors along the start and the end u boundary
    double (*v_der2[2])[3]; // n_u vectors along the start and the end v boundary
    double (*uuv[2])[3];    // n_v vectors
    double (*vvu[2])[3];    // n_u vectors
    double* der4[4];        // one vector each, or null: corner derivative u-u-v-v
    shrsrf_rec shrsrf_data;
};

// B_SPLSRF (and HUGE_B_SPLSRF): a B-spline surface, rational when it has weights.
struct prim_b_splsrf {
    int32_t tan_cond[2];
    int32_t max_deg_fast_eval; // fast path when both degrees are at most this (-1: never)
    int32_t degree[2];
    double* u_params; // growable arrays: the knot vectors
    double* v_params;
    double* weights;     // one a control point, or null
    double (*c_pnts)[3]; // control net, u-major
    shrsrf_rec shrsrf_data;
};

// FILLET_SRF: swept from three splines that share one parameter array.
struct prim_fillet_srf {
    sec_entity* pnt_spline; // points along the fillet
    sec_entity* ctr_spline; // rolling centres
    sec_entity* tan_spline; // unit tangents along the axis
    double par_v_0;         // spline parameters of v = 0 and v = 1
    double par_v_1;
    int32_t offset_type;
    shrsrf_rec shrsrf_data;
};

struct prim_ruled_srf { // RULED_SRF: v runs from curve_1 to curve_2
    srf_local_sys local_sys;
    double height; // lift along Z added to the second curve
    sec_entity* curve_1;
    sec_entity* curve_2;
    shrsrf_rec shrsrf_data;
};

struct prim_srf_rev { // SRF_REV: the profile revolved about Z
    srf_local_sys local_sys;
    sec_entity* curve;
    shrsrf_rec shrsrf_data;
};

struct prim_tab_cyl { // TAB_CYL: the profile extruded along Z
    srf_local_sys local_sys;
    sec_entity* curve;
    shrsrf_rec shrsrf_data;
};

// The evaluator of a foreign surface: (frgn_id, uv, point, first derivatives Su Sv, second
// derivatives Suu Suv Svv, normal), all in the surface's local system. Its answer is not used.
typedef int (*frgn_eval_fcn)(intptr_t frgn_id, const double uv[2], double point[3],
                             double der1[2][3], double der2[3][3], double normal[3]);

// FRGNSRF: evaluated by eval_fcn. `frgn_id` is handed to it unchanged; the kernel's own kinds
// keep the address of their data in it, so it is as wide as a pointer.
struct prim_frgn_srf {
    srf_local_sys local_sys;
    intptr_t frgn_id;
    frgn_eval_fcn eval_fcn;
    // Non-zero while the surface's kind data belongs to the surface; cleared when the import or
    // backup geometry of a feature lets the surface go. Held by this process only, never stored
    // (after the stored fields, so that the frame stays first like every placed primitive's).
    uint8_t owner_flag;
};

struct prim_cyl_splsrf { // CYL_SPLSRF: a SPLSRF giving radius, angle and height
    srf_local_sys local_sys;
    prim_splsrf splsrf;
    shrsrf_rec shrsrf_data;
};

// The data of any surface type; only the member of the surface's `geom_type` exists.
union srf_prim {
    prim_plane plane;
    prim_cylinder cylinder;
    prim_cone cone;
    prim_torus torus;
    prim_coons coons;
    prim_splsrf splsrf;
    prim_fillet_srf fillet_srf;
    prim_ruled_srf ruled_srf;
    prim_srf_rev srf_rev;
    prim_tab_cyl tab_cyl;
    prim_b_splsrf b_splsrf;
    prim_frgn_srf frgn_srf;
    prim_offset_cone offset_cone;
    prim_cyl_splsrf cyl_splsrf;
    prim_splsrf2der splsrf2der;
};

// Size in bytes of the primitive of a surface type code; 0 for a code that has none.
constexpr size_t srf_prim_size(int32_t geom_type) {
    switch (geom_type) {
    case PLANE:
        return sizeof(prim_plane);
    case CYLINDER:
        return sizeof(prim_cylinder);
    case CONE:
        return sizeof(prim_cone);
    case TORUS:
        return sizeof(prim_torus);
    case COONS:
        return sizeof(prim_coons);
    case SPLSRF:
        return sizeof(prim_splsrf);
    case FILLET_SRF:
        return sizeof(prim_fillet_srf);
    case RULED_SRF:
        return sizeof(prim_ruled_srf);
    case SRF_REV:
        return sizeof(prim_srf_rev);
    case TAB_CYL:
        return sizeof(prim_tab_cyl);
    case B_SPLSRF:
    case HUGE_B_SPLSRF:
        return sizeof(prim_b_splsrf);
    case FRGNSRF:
        return sizeof(prim_frgn_srf);
    case OFFSET_CONE:
        return sizeof(prim_offset_cone);
    case CYL_SPLSRF:
        return sizeof(prim_cyl_splsrf);
    case SPLSRF2DER:
        return sizeof(prim_splsrf2der);
    default:
        return 0;
    }
}
