// A sum of many terms, with the rounding of each addition kept (Neumaier's
// variant of Kahan's summation), so that a chain's millions of visits add
// up to the last bits whatever their order.
#pragma once

#include <cmath>

namespace sorvane::chain {

struct Sum {
    double total = 0.0, lost = 0.0;
    void add(double x) noexcept {
        const double t = total + x;
        lost += std::fabs(total) >= std::fabs(x) ? (total - t) + x : (x - t) + total;
        total = t;
    }
    double value() const noexcept { return total + lost; }
};

}  // namespace sorvane::chain
