// The uniform 100-pole cubic B-spline the curve benchmarks measure: poles (i, a sin 0.3i, 0.01 i²)
// over the knots 0..97 with clamped ends. The amplitude a is the benchmark's own.
#pragma once

#include <cmath>
#include <vector>

namespace bench_cubic {

constexpr int kPoles = 100;
constexpr int kDegree = 3;

struct cubic_data {
    std::vector<double> knots, poles, distinct;
    std::vector<int> mults;
};

inline cubic_data make_cubic(double amplitude) {
    cubic_data c;
    const int spans = kPoles - kDegree;
    c.knots.assign(kDegree, 0.0);
    for (int i = 0; i <= spans; ++i) {
        c.knots.push_back(i);
        c.distinct.push_back(i);
        c.mults.push_back(i == 0 || i == spans ? kDegree + 1 : 1);
    }
    c.knots.insert(c.knots.end(), kDegree, double(spans));
    for (int i = 0; i < kPoles; ++i)
        c.poles.insert(c.poles.end(), {double(i), amplitude * std::sin(0.3 * i), 0.01 * i * i});
    return c;
}

} // namespace bench_cubic
