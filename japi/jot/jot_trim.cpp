// Untangling of trimming loops: a planar arrangement of all loop segments, cut at every contact
// and crossing, traced again into simple loops.
#include "jot/jot_trim.h"
#include "jpg/jpg_output.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

const double kTrimSnap = 1e-10;
const int kTrimSurfaceRounds = 5;
const uint8_t kTrimKindExtra = 10;

struct TrimSeg {
    double p[2][2];   // end 0 and end 1 (u, v), in loop direction
    int pt[2];        // the point each end stands on
    int loop;         // input loop index
    uint8_t status;   // bit 0: out of the arrangement; bit 1: at the start of the traced loop
    bool has_surface; // s[] holds the surface points of the ends
    double s[2][3];
};

struct TrimPoint {
    double uv[2];
    std::vector<int> members; // seg * 2 + end
};

struct TrimLoop {
    std::vector<int> segs; // in walking order
    double box[4];
    int origin; // input loop, or -1 from several
    int bit;    // orientation bit: which end of the first segment starts the written loop
};

struct TrimArrangement {
    std::vector<TrimSeg> segs;
    std::vector<TrimPoint> pts;

    int new_point(const double uv[2]) {
        TrimPoint p;
        p.uv[0] = uv[0];
        p.uv[1] = uv[1];
        pts.push_back(p);
        return (int)pts.size() - 1;
    }
    void attach(int seg, int end, int point) {
        segs[seg].pt[end] = point;
        pts[point].members.push_back(seg * 2 + end);
    }
    void detach(int seg, int end) {
        std::vector<int>& m = pts[segs[seg].pt[end]].members;
        for (size_t i = 0; i < m.size(); ++i)
            if (m[i] == seg * 2 + end) {
                m.erase(m.begin() + (long)i);
                break;
            }
    }
    // Moves every member of point `from` onto point `to`.
    void join(int to, int from) {
        if (to == from)
            return;
        for (int m : pts[from].members) {
            segs[m / 2].pt[m % 2] = to;
            pts[to].members.push_back(m);
        }
        pts[from].members.clear();
    }
    bool share_point(int a, int b) const {
        const TrimSeg& x = segs[a];
        const TrimSeg& y = segs[b];
        return x.pt[0] == y.pt[0] || x.pt[0] == y.pt[1] || x.pt[1] == y.pt[0] || x.pt[1] == y.pt[1];
    }
};

void trim_box(const TrimSeg& s, double box[4]) {
    box[0] = fmin(s.p[0][0], s.p[1][0]);
    box[1] = fmin(s.p[0][1], s.p[1][1]);
    box[2] = fmax(s.p[0][0], s.p[1][0]);
    box[3] = fmax(s.p[0][1], s.p[1][1]);
}

bool trim_boxes_overlap(const TrimSeg& a, const TrimSeg& b) {
    double x[4], y[4];
    trim_box(a, x);
    trim_box(b, y);
    return x[0] <= y[2] && y[0] <= x[2] && x[1] <= y[3] && y[1] <= x[3];
}

// Parameter along p1 -> p0 of the meeting of the lines of (p0, p1) and (q0, q1), from p1.
bool trim_line_param(const double p0[2], const double p1[2], const double q0[2], const double q1[2],
                     double* s) {
    double dx = p0[0] - p1[0], dy = p0[1] - p1[1];
    double ex = q0[0] - q1[0], ey = q0[1] - q1[1];
    double den = dx * ey - dy * ex;
    if (den == 0.0)
        return false;
    double wx = q1[0] - p1[0], wy = q1[1] - p1[1];
    *s = (wx * ey - wy * ex) / den;
    return true;
}

// Parameter of a segment (from its end `from` to `to`) with snapping at both ends: 0 at
// `from`, 1 at `to`; false when outside.
bool trim_snapped(const double from[2], const double to[2], const double q0[2], const double q1[2],
                  double* s, int* at) {
    double t;
    if (!trim_line_param(to, from, q0, q1, &t))
        return false;
    if (t < -kTrimSnap || t > 1.01)
        return false;
    *at = 0;
    if (fabs(t) <= kTrimSnap) {
        *s = 0.0;
        *at = 1; // at `from`
        return true;
    }
    if (t > 0.99) {
        // Recomputed from the other end for precision.
        double r;
        if (!trim_line_param(from, to, q0, q1, &r))
            return false;
        if (r < -kTrimSnap)
            return false;
        if (fabs(r) <= kTrimSnap) {
            *s = 1.0;
            *at = 2; // at `to`
            return true;
        }
        t = 1.0 - r;
    }
    *s = t;
    return true;
}

void trim_surface_points(TrimSeg& s, const jglSurface* surface) {
    if (s.has_surface || !surface)
        return;
    if (jglSurfaceGetPoint(surface, s.p[0], s.s[0]) == -1 ||
        jglSurfaceGetPoint(surface, s.p[1], s.s[1]) == -1)
        return;
    s.has_surface = true;
}

// Distance of uv from the segment, in units of the tolerances; and its parameter from end 0.
double trim_seg_distance(const TrimSeg& s, const double uv[2], double tu, double tv, double* t) {
    double dx = s.p[1][0] - s.p[0][0], dy = s.p[1][1] - s.p[0][1];
    double len2 = dx * dx + dy * dy;
    double k = len2 > 0 ? ((uv[0] - s.p[0][0]) * dx + (uv[1] - s.p[0][1]) * dy) / len2 : 0.0;
    *t = k;
    if (k < 0)
        k = 0;
    if (k > 1)
        k = 1;
    double ex = (s.p[0][0] + k * dx - uv[0]) / (tu > 0 ? tu : 1e-12);
    double ey = (s.p[0][1] + k * dy - uv[1]) / (tv > 0 ? tv : 1e-12);
    return sqrt(ex * ex + ey * ey);
}

// Moves a crossing inside segment `a` onto the surface: the 3-D point at the crossing's
// parameter along the chord of a's surface points is projected back into the parameter plane,
// for at most five rounds, as long as the projection still lies on both segments.
void trim_place_on_surface(TrimArrangement& ar, int a, int b, const jglTrimLoops* loops,
                           double x[2]) {
    TrimSeg& sa = ar.segs[a];
    trim_surface_points(sa, loops->surface);
    if (!sa.has_surface)
        return;
    for (int round = 0; round < kTrimSurfaceRounds; ++round) {
        double t;
        trim_seg_distance(sa, x, loops->tol_u, loops->tol_v, &t);
        double p3[3];
        for (int k = 0; k < 3; ++k)
            p3[k] = sa.s[0][k] + t * (sa.s[1][k] - sa.s[0][k]);
        double uv[2], on[3];
        if ((jglSurfaceFindPoint(loops->surface, x, p3, uv, on, nullptr, nullptr) & 0xF) != 1)
            return;
        double ta, tb;
        double da = trim_seg_distance(sa, uv, loops->tol_u, loops->tol_v, &ta);
        double db = trim_seg_distance(ar.segs[b], uv, loops->tol_u, loops->tol_v, &tb);
        if (da > 1.0 || db > 1.0 || ta <= 0 || ta >= 1 || tb <= 0 || tb >= 1)
            return; // no longer on both: the crossing stays where it is
        if (uv[0] == x[0] && uv[1] == x[1])
            return;
        x[0] = uv[0];
        x[1] = uv[1];
    }
}

// Splits segment `a` at point `point` (inside it): a keeps end 0 up to the point, a new segment
// of the same loop takes the rest.
void trim_split(TrimArrangement& ar, int a, int point) {
    TrimSeg n = ar.segs[a];
    n.status = 0;
    const double* x = ar.pts[point].uv;
    n.p[0][0] = x[0];
    n.p[0][1] = x[1];
    n.has_surface = false;
    ar.segs.push_back(n);
    int ni = (int)ar.segs.size() - 1;
    // The old end 1 now belongs to the new segment.
    ar.detach(a, 1);
    ar.attach(ni, 1, ar.segs[a].pt[1]);
    ar.attach(ni, 0, point);
    TrimSeg& s = ar.segs[a];
    s.p[1][0] = x[0];
    s.p[1][1] = x[1];
    s.has_surface = false;
    ar.attach(a, 1, point);
}

// Finds every contact and crossing; answers how many were found.
int trim_contacts(TrimArrangement& ar, const jglTrimLoops* loops) {
    int contacts = 0;
    for (size_t i = 0; i < ar.segs.size(); ++i) {
        if (ar.segs[i].status & 1)
            continue;
        for (size_t j = i + 1; j < ar.segs.size(); ++j) {
            if (ar.segs[j].status & 1 || ar.segs[i].status & 1)
                continue;
            if (!trim_boxes_overlap(ar.segs[i], ar.segs[j]) || ar.share_point((int)i, (int)j))
                continue;
            double x[2];
            int r = ijotTrimSegmentsCross(x, ar.segs[i].p[0], ar.segs[i].p[1], ar.segs[j].p[0],
                                          ar.segs[j].p[1]);
            if (r == -1)
                continue;
            ++contacts;
            int a_end = r & 0x10 ? 1 : r & 0x20 ? 0 : -1;
            int b_end = r & 0x1 ? 1 : r & 0x2 ? 0 : -1;
            if (a_end >= 0 && b_end >= 0) {
                ar.join(ar.segs[i].pt[a_end], ar.segs[j].pt[b_end]);
                continue;
            }
            int point;
            if (a_end >= 0) {
                point = ar.segs[i].pt[a_end];
            } else if (b_end >= 0) {
                point = ar.segs[j].pt[b_end];
            } else {
                trim_place_on_surface(ar, (int)i, (int)j, loops, x);
                point = ar.new_point(x);
            }
            if (a_end < 0)
                trim_split(ar, (int)i, point);
            if (b_end < 0)
                trim_split(ar, (int)j, point);
        }
    }
    return contacts;
}

void trim_box_grow(double box[4], const double p[2]) {
    box[0] = fmin(box[0], p[0]);
    box[1] = fmin(box[1], p[1]);
    box[2] = fmax(box[2], p[0]);
    box[3] = fmax(box[3], p[1]);
}

// Traces the loop that starts with segment `s0`; false when the walk finds no way on.
bool trim_trace(TrimArrangement& ar, int s0, std::vector<char>& taken, TrimLoop& out) {
    int start = ar.segs[s0].pt[0];
    for (int m : ar.pts[start].members)
        ar.segs[m / 2].status |= 2;
    out.segs.clear();
    out.origin = ar.segs[s0].loop;
    out.box[0] = out.box[1] = HUGE_VAL;
    out.box[2] = out.box[3] = -HUGE_VAL;
    int cur = s0;
    bool closed = false;
    for (size_t guard = 0; guard <= ar.segs.size(); ++guard) {
        taken[cur] = 1;
        out.segs.push_back(cur);
        const TrimSeg& c = ar.segs[cur];
        trim_box_grow(out.box, c.p[0]);
        trim_box_grow(out.box, c.p[1]);
        if (c.loop != out.origin)
            out.origin = -1;
        int q = c.pt[1];
        if (q == start) {
            closed = true;
            break;
        }
        double rx = c.p[0][0] - c.p[1][0], ry = c.p[0][1] - c.p[1][1];
        double rl = sqrt(rx * rx + ry * ry);
        double best = -HUGE_VAL;
        int next = -1;
        for (int m : ar.pts[q].members) {
            int seg = m / 2;
            if (m % 2 != 0 || seg == cur || taken[seg] || ar.segs[seg].status & 1)
                continue;
            const TrimSeg& d = ar.segs[seg];
            double vx = d.p[1][0] - d.p[0][0], vy = d.p[1][1] - d.p[0][1];
            double vl = sqrt(vx * vx + vy * vy);
            double cosine = rl > 0 && vl > 0 ? (vx * rx + vy * ry) / (rl * vl) : 1.0;
            double cross = vx * ry - vy * rx;
            double measure = cross <= 0 ? cosine : -2.0 - cosine;
            if (measure > best) {
                best = measure;
                next = seg;
            }
        }
        if (next < 0)
            break;
        cur = next;
    }
    for (int m : ar.pts[start].members)
        ar.segs[m / 2].status &= (uint8_t)~2u;
    return closed;
}

// Orientation bit of a traced loop (see the header of the file).
int trim_orientation(const TrimArrangement& ar, const TrimLoop& loop) {
    const TrimSeg& f = ar.segs[loop.segs[0]];
    double mid[2] = {(f.p[0][0] + f.p[1][0]) / 2, (f.p[0][1] + f.p[1][1]) / 2};
    double du = f.p[1][0] - f.p[0][0], dv = f.p[1][1] - f.p[0][1];
    // The ray runs along the axis of least extent; `along` is that axis, `other` the other.
    int along = fabs(du) < fabs(dv) ? 0 : 1;
    int other = 1 - along;
    int count = 0;
    for (size_t k = 1; k < loop.segs.size(); ++k) {
        const TrimSeg& s = ar.segs[loop.segs[k]];
        double a = s.p[0][other], b = s.p[1][other];
        if ((a <= mid[other]) == (b <= mid[other]))
            continue; // does not straddle
        double t = (mid[other] - a) / (b - a);
        double c = s.p[0][along] + t * (s.p[1][along] - s.p[0][along]);
        if (c < mid[along])
            ++count;
    }
    int bit = count & 1;
    int longer = other; // the segment's longer axis
    double d_longer = longer == 0 ? du : dv;
    if (d_longer < 0)
        bit ^= 1;
    if (longer == 1)
        bit ^= 1;
    return bit;
}

// Writes the traced loop into slot `slot` of the loop set.
void trim_write(const TrimArrangement& ar, const TrimLoop& loop, jglTrimLoops* loops, int slot) {
    size_t n = loop.segs.size();
    double* pts = (double*)jpgMalloc((n + 1) * 2 * sizeof(double));
    // Walking order from the chosen end of the first segment, closed by repeating the start.
    const TrimSeg& f = ar.segs[loop.segs[0]];
    size_t w = 0;
    if (loop.bit == 0) {
        for (size_t k = 0; k < n; ++k) {
            const TrimSeg& s = ar.segs[loop.segs[k]];
            pts[2 * w] = s.p[0][0];
            pts[2 * w + 1] = s.p[0][1];
            ++w;
        }
    } else {
        for (size_t k = 1; k < n; ++k) {
            const TrimSeg& s = ar.segs[loop.segs[k]];
            pts[2 * w] = s.p[0][0];
            pts[2 * w + 1] = s.p[0][1];
            ++w;
        }
        pts[2 * w] = f.p[0][0];
        pts[2 * w + 1] = f.p[0][1];
        ++w;
    }
    pts[2 * w] = pts[0];
    pts[2 * w + 1] = pts[1];
    free(loops->points[slot]);
    loops->points[slot] = pts;
    loops->point_counts[slot] = (int32_t)(n + 1);
    memcpy(loops->boxes[slot], loop.box, sizeof loop.box);
}

void trim_grow(jglTrimLoops* loops, int count) {
    if (count <= loops->count)
        return;
    loops->points = (double**)jpgRealloc(loops->points, (size_t)count * sizeof(double*));
    loops->point_counts =
        (int32_t*)jpgRealloc(loops->point_counts, (size_t)count * sizeof(int32_t));
    loops->boxes = (double(*)[4])jpgRealloc(loops->boxes, (size_t)count * sizeof(double[4]));
    if (loops->kinds)
        loops->kinds = (uint8_t*)jpgRealloc(loops->kinds, (size_t)count);
    for (int i = loops->count; i < count; ++i) {
        loops->points[i] = nullptr;
        loops->point_counts[i] = 0;
        if (loops->kinds)
            loops->kinds[i] = kTrimKindExtra;
    }
}

// The face's loop record number `index`, in loop order.
jglLoop* trim_face_loop(jglFace* face, int index) {
    jglLoop* l = face ? face->loops : nullptr;
    for (int i = 0; l && i < index; ++i)
        l = l->next;
    return l;
}

} // namespace

extern "C" {

int ijotTrimSegmentsCross(double out[2], const double a0[2], const double a1[2], const double b0[2],
                          const double b1[2]) {
    double s, t;
    int at_a, at_b;
    if (!trim_snapped(a1, a0, b0, b1, &s, &at_a) || !trim_snapped(b1, b0, a0, a1, &t, &at_b))
        return -1;
    double x[2] = {a1[0] + s * (a0[0] - a1[0]), a1[1] + s * (a0[1] - a1[1])};
    // A computed point exactly on an end counts as that end.
    if (at_a == 0 && x[0] == a1[0] && x[1] == a1[1])
        at_a = 1;
    if (at_a == 0 && x[0] == a0[0] && x[1] == a0[1])
        at_a = 2;
    if (at_b == 0 && x[0] == b1[0] && x[1] == b1[1])
        at_b = 1;
    if (at_b == 0 && x[0] == b0[0] && x[1] == b0[1])
        at_b = 2;
    int bits = 0;
    const double* point = x;
    if (at_a == 1) {
        bits |= 0x10;
        point = a1;
    } else if (at_a == 2) {
        bits |= 0x20;
        point = a0;
    }
    if (at_b == 1) {
        bits |= 0x1;
        if (!at_a)
            point = b1;
    } else if (at_b == 2) {
        bits |= 0x2;
        if (!at_a)
            point = b0;
    }
    if (out) {
        out[0] = point[0];
        out[1] = point[1];
    }
    return bits;
}

int jotTrimLoopsUntangle(jglTrimLoops* loops) {
    if (!loops || loops->count <= 0 || !loops->points || !loops->point_counts)
        return 0;
    TrimArrangement ar;
    // 1. One segment per pair of consecutive points, consecutive segments joined.
    for (int i = 0; i < loops->count; ++i) {
        const double* p = loops->points[i];
        int n = loops->point_counts[i];
        if (!p || n < 2)
            continue;
        int first = -1, prev = -1;
        for (int k = 0; k + 1 < n; ++k) {
            const double* a = p + 2 * k;
            const double* b = p + 2 * k + 2;
            if (a[0] == b[0] && a[1] == b[1])
                continue; // a repeated point makes no segment
            TrimSeg s{};
            memcpy(s.p[0], a, 2 * sizeof(double));
            memcpy(s.p[1], b, 2 * sizeof(double));
            s.loop = i;
            ar.segs.push_back(s);
            int si = (int)ar.segs.size() - 1;
            if (prev >= 0) {
                ar.attach(si, 0, ar.segs[prev].pt[1]);
            } else {
                ar.attach(si, 0, ar.new_point(a));
                first = si;
            }
            ar.attach(si, 1, ar.new_point(b));
            prev = si;
        }
        if (first >= 0 && prev != first)
            ar.join(ar.segs[first].pt[0], ar.segs[prev].pt[1]); // the loop closes
    }
    // 2. and 3.
    if (trim_contacts(ar, loops) == 0)
        return 0;
    // 4. to 6. Trace, orient and filter.
    std::vector<char> taken(ar.segs.size(), 0);
    std::vector<TrimLoop> traced;
    for (size_t i = 0; i < ar.segs.size(); ++i) {
        if (taken[i] || ar.segs[i].status & 1)
            continue;
        TrimLoop loop;
        if (!trim_trace(ar, (int)i, taken, loop))
            continue;
        if (loop.segs.size() < 3)
            continue;
        if (loop.box[2] - loop.box[0] < 10000.0 * loops->tol_u ||
            loop.box[3] - loop.box[1] < 10000.0 * loops->tol_v)
            continue;
        loop.bit = trim_orientation(ar, loop);
        traced.push_back(loop);
    }
    // 8. Nothing left: the set stays as it was.
    if (traced.empty())
        return 0;
    // 7. Slots of the remaining loops.
    int old_count = loops->count;
    bool single_origin = loops->kinds != nullptr;
    for (const TrimLoop& l : traced)
        if (l.origin < 0)
            single_origin = false;
    std::vector<int> order; // traced loops in slot order
    std::vector<uint8_t> kinds;
    if (single_origin) {
        std::vector<char> kept(traced.size(), 0);
        std::vector<jglLoop*> records;
        for (int i = 0; i < old_count; ++i)
            records.push_back(trim_face_loop(loops->face, i));
        for (int i = 0; i < old_count; ++i) {
            int best = -1;
            for (size_t k = 0; k < traced.size(); ++k)
                if (traced[k].origin == i &&
                    (best < 0 || traced[k].segs.size() > traced[(size_t)best].segs.size()))
                    best = (int)k;
            if (best >= 0) {
                kept[(size_t)best] = 1;
                order.push_back(best);
                kinds.push_back(loops->kinds[i]);
            } else if (records[(size_t)i]) {
                // Keep the face's records in step with the kept loops.
                jglFaceRemoveLoop(records[(size_t)i]);
                jglFaceAddLoop(loops->face, records[(size_t)i]);
            }
        }
        for (size_t k = traced.size(); k-- > 0;)
            if (!kept[k]) {
                order.push_back((int)k);
                kinds.push_back(kTrimKindExtra);
            }
    } else {
        for (size_t k = traced.size(); k-- > 0;)
            order.push_back((int)k);
        free(loops->kinds);
        loops->kinds = nullptr;
    }
    int written = (int)order.size();
    trim_grow(loops, written);
    for (int slot = 0; slot < written; ++slot)
        trim_write(ar, traced[(size_t)order[(size_t)slot]], loops, slot);
    if (loops->kinds) {
        int slots = written > old_count ? written : old_count;
        for (int slot = 0; slot < slots; ++slot)
            loops->kinds[slot] = slot < written ? kinds[(size_t)slot] : kTrimKindExtra;
    }
    // Arrays of slots no longer used are given back.
    for (int slot = written; slot < old_count; ++slot) {
        free(loops->points[slot]);
        loops->points[slot] = nullptr;
        loops->point_counts[slot] = 0;
    }
    loops->count = written;
    return 0;
}

} // extern "C"
