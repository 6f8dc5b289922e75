// Triangulation of planar rings of store vertices. The ring is worked in 2-D (the caller's
// parameter points or a projection onto the ring's own plane), cleaned of repeated points, cut
// into loops where it touches itself, and each loop is split recursively along the diagonal
// that runs most nearly across the boundary from a well-chosen corner: such diagonals keep the
// triangles fat, which the writers and the later clean-up passes prefer to thin fans.
#include "jot_internal.h"

#include "jot/jot_polygon.h"

#include <math.h>
#include <vector>

namespace {

uint32_t g_poly_mark_value = 0;
int g_poly_mark_count = 0;

const double kJpolyAngleStep = 0.17453; // ten degrees
const double kJpolyFarParameter = 0.9;

struct JpolyCall {
    jotOctree* octree;
    int flags;
    jotMesh* mesh;
    bool has_normal;
    double normal[3];
    jotTriangle** created;
};

// A working ring: vertex references and their 2-D points.
struct JpolyRing {
    std::vector<jotVertex*> v;
    std::vector<double> p; // two per vertex
    int size() const { return (int)v.size(); }
    const double* at(int i) const { return &p[2 * (size_t)i]; }
    void erase(int from, int to) { // positions [from, to)
        v.erase(v.begin() + from, v.begin() + to);
        p.erase(p.begin() + 2 * (ptrdiff_t)from, p.begin() + 2 * (ptrdiff_t)to);
    }
    JpolyRing slice(int from, int to) const { // positions [from, to]
        JpolyRing r;
        r.v.assign(v.begin() + from, v.begin() + to + 1);
        r.p.assign(p.begin() + 2 * (ptrdiff_t)from, p.begin() + 2 * (ptrdiff_t)to + 2);
        return r;
    }
};

double jpoly_cross(const double a[2], const double b[2]) {
    return a[0] * b[1] - a[1] * b[0];
}

bool jpoly_same2d(const double* a, const double* b) {
    return a[0] == b[0] && a[1] == b[1];
}

// Parameter along p0 -> p1 of its meeting with the line q0 -> q1 (numerator and denominator).
void jpoly_param(const double p0[2], const double p1[2], const double q0[2], const double q1[2],
                 double* num, double* den) {
    double d[2] = {q0[0] - p0[0], q0[1] - p0[1]};
    double dp[2] = {p1[0] - p0[0], p1[1] - p0[1]};
    double dq[2] = {q1[0] - q0[0], q1[1] - q0[1]};
    *num = jpoly_cross(d, dq);
    *den = jpoly_cross(dp, dq);
}

// Where along p0 -> p1 the line q0 -> q1 meets it: -1 before the start, 0 exactly at p0,
// 1 inside, 2 exactly at p1, 3 past the end. A parameter above 0.9 is taken from p1 instead, so
// that meeting exactly at either end is a test against 0.
int jpoly_where(const double p0[2], const double p1[2], const double q0[2], const double q1[2]) {
    double num, den;
    jpoly_param(p0, p1, q0, q1, &num, &den);
    double s = num / den;
    if (s > kJpolyFarParameter) {
        jpoly_param(p1, p0, q0, q1, &num, &den);
        double r = num / den;
        if (r == 0)
            return 2;
        return r < 0 ? 3 : 1;
    }
    if (s == 0)
        return 0;
    return s < 0 ? -1 : 1;
}

void jpoly_unit(double out[2], const double* from, const double* to) {
    out[0] = to[0] - from[0];
    out[1] = to[1] - from[1];
    double len = sqrt(out[0] * out[0] + out[1] * out[1]);
    if (len > 0) {
        out[0] /= len;
        out[1] /= len;
    }
}

double jpoly_length(const double* a, const double* b) {
    return hypot(b[0] - a[0], b[1] - a[1]);
}

// Adds one triangle of the ring (three vertices); false fails the call.
bool jpoly_emit(JpolyCall& call, jotVertex* a, jotVertex* b, jotVertex* c) {
    if ((call.flags & JOT_POLY_KEEP_REPEATS) && (a == b || b == c || a == c))
        return true;
    if (call.flags & JOT_POLY_REVERSED) {
        jotVertex* x = b;
        b = c;
        c = x;
    }
    if (call.flags & JOT_POLY_TEST_ONLY) {
        if (!call.has_normal)
            return true;
        const float* p0 = a->point->xyz;
        const float* p1 = b->point->xyz;
        const float* p2 = c->point->xyz;
        double u[3], w[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = (double)p1[i] - p0[i];
            w[i] = (double)p2[i] - p0[i];
        }
        double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                       u[0] * w[1] - u[1] * w[0]};
        return n[0] * call.normal[0] + n[1] * call.normal[1] + n[2] * call.normal[2] > 0;
    }
    bool tolerant = (call.flags & JOT_POLY_TOLERANT) != 0;
    jotTriangle* t = jotTriangleAdd(call.octree, call.mesh, a, b, c);
    if (!t)
        return tolerant;
    if (call.created) {
        t->chain = *call.created;
        *call.created = t;
    }
    if (call.has_normal) {
        double d = t->normal[0] * call.normal[0] + t->normal[1] * call.normal[1] +
                   t->normal[2] * call.normal[2];
        if (d <= 0) {
            if (!(tolerant && (call.flags & JOT_POLY_RELAXED)))
                return false;
            if (call.created)
                *call.created = t->chain;
            jotTriangleDelete(t);
        }
    }
    return true;
}

// True when the diagonal i-j (i < j) is met by none of the ring's edges from position `from`
// around to position `to` except at the diagonal's own ends.
bool jpoly_clear_of(const JpolyRing& r, int i, int j, int from, int to) {
    int n = r.size();
    for (int e = from; e != to; e = (e + 1) % n) {
        int f = (e + 1) % n;
        if (ijotSegmentsCross(r.at(e), r.at(i), r.at(f), r.at(j)) > 2)
            return false;
    }
    return true;
}

bool jpoly_valid_diagonal(const JpolyRing& r, int i, int j) {
    int n = r.size();
    const double* pi = r.at(i);
    const double* pj = r.at(j);
    const double* pi_prev = r.at((i + n - 1) % n);
    const double* pi_next = r.at((i + 1) % n);
    const double* pj_prev = r.at((j + n - 1) % n);
    const double* pj_next = r.at((j + 1) % n);
    bool leaves = ijotTurn(pi_next, pi, pj) == 1 ||
                  (ijotTurn(pi_prev, pi, pj) == -1 && ijotTurn(pi_next, pi_prev, pi) == 1);
    if (!leaves)
        return false;
    if (!jpoly_clear_of(r, i, j, (i + 1) % n, (j + n - 1) % n))
        return false;
    bool enters = ijotTurn(pj_next, pi, pj) == -1 ||
                  (ijotTurn(pj_prev, pi, pj) == 1 && ijotTurn(pj_next, pj, pj_prev) == -1);
    if (!enters)
        return false;
    return jpoly_clear_of(r, i, j, (j + 1) % n, (i + n - 1) % n);
}

// The corner of the ring the search starts from, and the fallback start (-1 for none).
void jpoly_start(const JpolyRing& r, int* start, int* fallback) {
    int n = r.size();
    int best = 0;
    double best_dot = -1;
    double best_in[2] = {0, 0}, best_out[2] = {0, 0};
    for (int i = 0; i < n; ++i) {
        double in[2], out[2];
        jpoly_unit(in, r.at((i + n - 1) % n), r.at(i));
        jpoly_unit(out, r.at(i), r.at((i + 1) % n));
        double d = fabs(in[0] * out[0] + in[1] * out[1]);
        if (d > best_dot) {
            best_dot = d;
            best = i;
            best_in[0] = in[0], best_in[1] = in[1];
            best_out[0] = out[0], best_out[1] = out[1];
        }
    }
    double dot = best_in[0] * best_out[0] + best_in[1] * best_out[1];
    if (dot < 0 && jpoly_cross(best_in, best_out) >= 0) {
        double len_in = jpoly_length(r.at((best + n - 1) % n), r.at(best));
        double len_out = jpoly_length(r.at(best), r.at((best + 1) % n));
        *start = len_out < len_in ? (best + n - 1) % n : (best + 1) % n;
        *fallback = best;
    } else {
        *start = best;
        *fallback = -1;
    }
}

// The other end of the best diagonal from `s`, or -1.
int jpoly_diagonal_from(const JpolyRing& r, int s) {
    int n = r.size();
    double in[2], out[2];
    jpoly_unit(in, r.at((s + n - 1) % n), r.at(s));
    jpoly_unit(out, r.at(s), r.at((s + 1) % n));
    double t[2] = {in[0] + out[0], in[1] + out[1]};
    double tl = sqrt(t[0] * t[0] + t[1] * t[1]);
    if (tl == 0)
        return -1;
    t[0] /= tl;
    t[1] /= tl;
    double best_dev = 4, best_angle = 2, best_len = HUGE_VAL;
    int best = -1;
    for (int k = 0; k < n; ++k) {
        if (k == s || k == (s + 1) % n || k == (s + n - 1) % n)
            continue;
        if (jpoly_same2d(r.at(k), r.at(s)))
            continue;
        double dir[2];
        jpoly_unit(dir, r.at(s), r.at(k));
        double c = t[0] * dir[0] + t[1] * dir[1];
        double angle = c >= 1 ? 0 : c <= -1 ? M_PI : acos(c);
        double dev = fabs(angle - M_PI / 2);
        double len = jpoly_length(r.at(s), r.at(k));
        bool examine = dev < best_dev - kJpolyAngleStep ||
                       (fabs(angle - best_angle) < kJpolyAngleStep && len < best_len);
        if (!examine)
            continue;
        int i = s < k ? s : k, j = s < k ? k : s;
        if (!jpoly_valid_diagonal(r, i, j))
            continue;
        best = k;
        best_len = len;
        if (dev < best_dev) {
            best_dev = dev;
            best_angle = angle;
        }
    }
    return best;
}

int ijotPolygonTriangulate2D(JpolyCall& call, JpolyRing r);

// Splits off the ring i..j (i < j), triangulates it and keeps the rest.
int jpoly_split(JpolyCall& call, JpolyRing& r, int i, int j) {
    if (ijotPolygonTriangulate2D(call, r.slice(i, j)) != 0)
        return -1;
    r.erase(i + 1, j);
    return 0;
}

int ijotPolygonTriangulate2D(JpolyCall& call, JpolyRing r) {
    while (r.size() > 3) {
        int n = r.size();
        int start, fallback;
        jpoly_start(r, &start, &fallback);
        int s = start;
        int k = jpoly_diagonal_from(r, s);
        if (k < 0 && fallback >= 0) {
            s = fallback;
            k = jpoly_diagonal_from(r, s);
        }
        if (k >= 0) {
            if (jpoly_split(call, r, s < k ? s : k, s < k ? k : s) != 0)
                return -1;
            continue;
        }
        if (fallback < 0) {
            // Cut the start corner off as an ear.
            int a = (s + n - 1) % n, b = (s + 1) % n;
            if (!jpoly_emit(call, r.v[(size_t)a], r.v[(size_t)s], r.v[(size_t)b]))
                return -1;
            r.erase(s, s + 1);
            continue;
        }
        if (!(call.flags & JOT_POLY_TOLERANT))
            return -1;
        r.erase(start, start + 1);
    }
    if (r.size() == 3 && !jpoly_emit(call, r.v[0], r.v[1], r.v[2]))
        return -1;
    return 0;
}

int ijotPolygonSplitLoops(JpolyCall& call, JpolyRing r) {
    if (call.mesh->list_valid & JOT_LISTS_TRIANGLES)
        jotMeshClearLists(call.mesh, JOT_LISTS_TRIANGLES);
    for (int b = 0; b < r.size(); ++b) {
        for (int e = b + 2; e < r.size(); ++e) {
            if (!jpoly_same2d(r.at(b), r.at(e)))
                continue;
            if (!(call.flags & JOT_POLY_TOLERANT))
                return -1;
            if (e - b > 2 && ijotPolygonSplitLoops(call, r.slice(b, e - 1)) != 0)
                return -1;
            r.erase(b, e);
            e = b + 1;
        }
    }
    if (r.size() >= 3)
        return ijotPolygonTriangulate2D(call, r);
    return 0;
}

// Drops every entry equal (by `same`) to the one before it, and the last when it equals the
// first; false when one was found and the call is not tolerant.
template <class Same>
bool jpoly_drop_repeats(JpolyRing& r, bool tolerant, Same same) {
    JpolyRing kept;
    for (int i = 0; i < r.size(); ++i) {
        if (!kept.v.empty() && same(r, i, kept)) {
            if (!tolerant)
                return false;
            continue;
        }
        kept.v.push_back(r.v[(size_t)i]);
        kept.p.push_back(r.p[2 * (size_t)i]);
        kept.p.push_back(r.p[2 * (size_t)i + 1]);
    }
    while (kept.size() > 1) {
        int last = kept.size() - 1;
        JpolyRing first = kept.slice(0, 0);
        if (!same(kept, last, first))
            break;
        if (!tolerant)
            return false;
        kept.erase(last, last + 1);
    }
    r = kept;
    return true;
}

void jpoly_mark_pass(const JpolyCall& call, const JpolyRing& r) {
    int n = r.size();
    bool relaxed = (call.flags & JOT_POLY_RELAXED) != 0;
    bool first = r.v[0]->point->work == 1;
    bool last = r.v[(size_t)n - 1]->point->work == 1;
    if (!(relaxed ? first || last : first && last))
        return;
    const double* a = r.at(0);
    const double* b = r.at(n - 1);
    double chord[2] = {b[0] - a[0], b[1] - a[1]};
    double chord2 = chord[0] * chord[0] + chord[1] * chord[1];
    for (int k = n - 3; k >= 1; --k) {
        jotPoint* pt = r.v[(size_t)k]->point;
        if (pt->work != 2)
            continue;
        double d[2] = {r.at(k)[0] - a[0], r.at(k)[1] - a[1]};
        if (jpoly_cross(chord, d) < 0)
            continue;
        double t = chord2 > 0 ? (chord[0] * d[0] + chord[1] * d[1]) / chord2 : 0;
        bool inside = relaxed ? t > -0.707 && t < 1.707 : t >= 0 && t <= 1;
        if (!inside)
            continue;
        pt->work = g_poly_mark_value;
        g_poly_mark_count++;
    }
}

bool jpoly_finite(const double* x, int n) {
    for (int i = 0; i < n; ++i)
        if (!isfinite(x[i]))
            return false;
    return true;
}

} // namespace

extern "C" {

void jotPolygonSetMark(uint32_t value) {
    g_poly_mark_value = value;
}
uint32_t jotPolygonMark(void) {
    return g_poly_mark_value;
}
void jotPolygonSetMarkCount(int count) {
    g_poly_mark_count = count;
}
int jotPolygonMarkCount(void) {
    return g_poly_mark_count;
}

int ijotTurn(const double a[2], const double b[2], const double c[2]) {
    double u[2] = {a[0] - b[0], a[1] - b[1]};
    double w[2] = {c[0] - b[0], c[1] - b[1]};
    double first = jpoly_cross(u, w);
    // The same product taken about c: (b - c) x (a - c) equals it in exact arithmetic; the
    // larger of the two rounded values is the more trustworthy sign.
    double x[2] = {b[0] - c[0], b[1] - c[1]};
    double y[2] = {a[0] - c[0], a[1] - c[1]};
    double second = jpoly_cross(x, y);
    double v = fabs(second) > fabs(first) ? second : first;
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

int ijotSegmentsCross(const double a[2], const double b[2], const double c[2], const double d[2]) {
    double num, den;
    jpoly_param(a, c, b, d, &num, &den);
    if (den == 0)
        return 0;
    int s = jpoly_where(a, c, b, d);
    int t = jpoly_where(b, d, a, c);
    if (s < 0 || s > 2 || t < 0 || t > 2)
        return 0;
    if (t == 2)
        return 1;
    if (t == 0)
        return 2;
    if (s == 2)
        return 3;
    if (s == 0)
        return 4;
    return 5;
}

int jotPolygonTriangulate(jotOctree* octree, int flags, jotMesh* mesh, int count,
                          jotVertex* const* vertices, const double* points2D, const double* normal,
                          jotTriangle** created) {
    if (!octree || !mesh || !vertices || count < 3)
        return -1;
    if ((points2D && !jpoly_finite(points2D, 2 * count)) || (normal && !jpoly_finite(normal, 3)))
        return -1;
    for (int i = 0; i < count; ++i)
        if (!vertices[i] || !vertices[i]->point)
            return -1;
    if (!points2D)
        flags &= ~JOT_POLY_KEEP_REPEATS;
    JpolyCall call{octree, flags, mesh, false, {0, 0, 0}, created};
    bool tolerant = (flags & JOT_POLY_TOLERANT) != 0;
    bool keep = (flags & JOT_POLY_KEEP_REPEATS) != 0;

    JpolyRing r;
    r.v.assign(vertices, vertices + count);
    r.p.assign(2 * (size_t)count, 0.0);
    if (points2D)
        r.p.assign(points2D, points2D + 2 * count);
    if (!keep &&
        !jpoly_drop_repeats(r, tolerant, [](const JpolyRing& a, int i, const JpolyRing& b) {
            return a.v[(size_t)i]->point == b.v.back()->point;
        }))
        return -1;
    if (r.size() < 3)
        return -1;

    if (normal) {
        memcpy(call.normal, normal, sizeof call.normal);
        call.has_normal = true;
    }
    if (!points2D) {
        double n[3] = {0, 0, 0};
        if (call.has_normal) {
            memcpy(n, call.normal, sizeof n);
        } else {
            const float* p0 = r.v[0]->point->xyz;
            for (int i = 1; i < r.size(); ++i) {
                const float* pa = r.v[(size_t)i - 1]->point->xyz;
                const float* pb = r.v[(size_t)i]->point->xyz;
                double u[3], w[3];
                for (int k = 0; k < 3; ++k) {
                    u[k] = (double)pa[k] - p0[k];
                    w[k] = (double)pb[k] - p0[k];
                }
                n[0] += u[1] * w[2] - u[2] * w[1];
                n[1] += u[2] * w[0] - u[0] * w[2];
                n[2] += u[0] * w[1] - u[1] * w[0];
            }
        }
        double len = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(len > 0))
            return -1;
        for (double& x : n)
            x /= len;
        memcpy(call.normal, n, sizeof n);
        call.has_normal = true;
        // Axis a of the largest component (earlier axes win ties), b the one before it, c the
        // third: u takes n's components crosswise so that it leans away from n.
        int a = 0;
        if (fabs(n[1]) > fabs(n[a]))
            a = 1;
        if (fabs(n[2]) > fabs(n[a]))
            a = 2;
        int b = (a + 2) % 3, c = (a + 1) % 3;
        double u[3];
        u[a] = n[b];
        u[b] = -n[a];
        u[c] = n[c];
        double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2],
                       n[0] * u[1] - n[1] * u[0]};
        double vl = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (vl > 0)
            for (double& x : v)
                x /= vl;
        for (int i = 0; i < r.size(); ++i) {
            const float* p = r.v[(size_t)i]->point->xyz;
            r.p[2 * (size_t)i] = p[0] * u[0] + p[1] * u[1] + p[2] * u[2];
            r.p[2 * (size_t)i + 1] = p[0] * v[0] + p[1] * v[1] + p[2] * v[2];
        }
    } else if (call.has_normal) {
        double len = sqrt(call.normal[0] * call.normal[0] + call.normal[1] * call.normal[1] +
                          call.normal[2] * call.normal[2]);
        if (!(len > 0))
            return -1;
        for (double& x : call.normal)
            x /= len;
    }

    if (!keep &&
        !jpoly_drop_repeats(r, tolerant, [](const JpolyRing& a, int i, const JpolyRing& b) {
            return jpoly_same2d(a.at(i), b.at(b.size() - 1));
        }))
        return -1;
    if (r.size() < 3)
        return -1;

    if (flags & JOT_POLY_MARK)
        jpoly_mark_pass(call, r);
    return ijotPolygonSplitLoops(call, r);
}

} // extern "C"
