// Axis scales: round steps of 1, 2 or 5 times a power of ten, and tick labels without noise digits.
#include "plot_scales.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

tick_scale round_ticks(double lo, double hi, int wanted) {
    tick_scale scale;
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0.0;
    if (hi < lo) std::swap(lo, hi);
    if (hi - lo < 1e-12) {
        // one value: an interval of one round unit around it
        const double unit = (lo == 0.0) ? 1.0 : std::pow(10.0, std::floor(std::log10(std::fabs(lo))));
        lo = (lo >= 0.0 && lo - unit < 0.0) ? 0.0 : lo - unit;
        hi = hi + unit;
    }
    const double rough = (hi - lo) / std::max(wanted, 1);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / power;
    scale.step = (fraction <= 1.0 ? 1.0 : fraction <= 2.0 ? 2.0 : fraction <= 5.0 ? 5.0 : 10.0) * power;
    // the small allowance keeps a value a rounding error above a tick from adding a whole step
    const long long first = static_cast<long long>(std::floor(lo / scale.step + 1e-9));
    const long long last = static_cast<long long>(std::ceil(hi / scale.step - 1e-9));
    for (long long k = first; k <= last; ++k) scale.ticks.push_back(static_cast<double>(k) * scale.step);
    return scale;
}

std::string tick_label(double value, double step) {
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text.find_first_of("123456789") == std::string::npos && text.front() == '-') text.erase(0, 1);
    return text;
}
