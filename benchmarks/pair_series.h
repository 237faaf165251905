// Figures of a program and of its floor, taken in interleaved pairs, and
// what the benchmark reports of them: the median of each side and the
// median of the pairs' ratios (a slow moment of a shared machine falls on
// both runs of a pair alike, so the ratio of a pair is steadier than the
// ratio of two medians).
#pragma once

#include <vector>

namespace footprint {

class PairSeries {
public:
    void add(double program, double floor) { pairs_.push_back({program, floor}); }
    bool empty() const { return pairs_.empty(); }
    double program_median() const;
    double floor_median() const;
    double ratio_median() const;

private:
    struct Pair {
        double program;
        double floor;
    };
    std::vector<Pair> pairs_;
};

// The median of `values` (the mean of the middle two for an even count);
// 0 for none.
double median(std::vector<double> values);

}  // namespace footprint
