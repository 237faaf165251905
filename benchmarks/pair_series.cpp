/*
 * Reduces each side's figures, and the ratios within the pairs, to medians, working on copies so
 * that the recorded pairs keep their order.
 */
#include "pair_series.h"

#include <algorithm>

namespace footprint {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double PairSeries::program_median() const
{
    std::vector<double> v;
    for (const auto& p : pairs_)
        v.push_back(p.program);
    return median(v);
}

double PairSeries::floor_median() const
{
    std::vector<double> v;
    for (const auto& p : pairs_)
        v.push_back(p.floor);
    return median(v);
}

double PairSeries::ratio_median() const
{
    std::vector<double> v;
    // A pair with a floor of 0 has no ratio and is left out; 6 against 4 counts as 1.5.
    for (const auto& p : pairs_)
        if (p.floor > 0)
            v.push_back(p.program / p.floor);
    return median(v);
}

}  // namespace footprint
