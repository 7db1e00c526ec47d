// The four periodogram statistics, one trial period at a time over the series in stored order.
#include "analysis/periodograms.h"

#include <cmath>
#include <vector>

#include "analysis/periodogram_parts.h"

namespace qel {

using namespace periodogram;

// Sorts the observations into three equal parts of the phase and keeps a running mean magnitude
// for each; FinishJurkevich then adds the squared means weighted by their counts. An empty series
// leaves all of them at zero, and infinity times zero gives NaN, which is returned as 0.
float JurkevichStatistic(double period, std::span<const ObsPoint> observations,
                         std::string_view /*parameter*/) {
    float count[3] = {0.0f, 0.0f, 0.0f};
    float mean[3] = {0.0f, 0.0f, 0.0f};
    for (const ObsPoint& o : observations) {
        const double phase = FoldPhase(o.time, period);
        int group;
        if (phase <= kThird)
            group = 0;
        else if (phase <= kTwoThirds)
            group = 1;
        else if (phase > kTwoThirds)
            group = 2;
        else
            continue;  // NaN: a phase that belongs to no group
        // The count goes up before it is used as divisor, so the first member of a group divides
        // by 1 and sets the mean to its own magnitude. Magnitudes 10 and 12 in one group give 10,
        // then 11.
        count[group] = count[group] + 1.0f;
        mean[group] = mean[group] - (mean[group] - o.magnitude) / count[group];
    }
    return FinishJurkevich(count, mean, observations.size());
}

// Fits a cosine and a sine to the centred magnitudes by least squares and returns the squared
// amplitude over n. The first loop must end before the second starts, because every angle needs
// the final phaseMin. One observation gives angle 0, so cc = 1 and ss = sc = 0; the determinant is
// 0 and so is the result.
float BloomfieldStatistic(double period, std::span<const ObsPoint> observations,
                          std::string_view /*parameter*/) {
    const size_t n = observations.size();
    std::vector<double> phase(n);
    std::vector<double> magnitude(n);
    double phaseMin = kPhaseMinStart;
    for (size_t i = 0; i < n; ++i) {
        phase[i] = FoldPhase(observations[i].time, period);
        magnitude[i] = observations[i].magnitude;
        if (phase[i] < phaseMin)
            phaseMin = phase[i];
    }
    const double mean = RunningMean(magnitude);
    BloomfieldSums sums;
    for (size_t i = 0; i < n; ++i) {
        const double m = magnitude[i] - mean;
        const double x = kTwoPi * (phase[i] - phaseMin);
        const double c = std::cos(x);
        const double s = std::sin(x);
        sums.a += m * c;
        sums.b += m * s;
        sums.cc += c * c;
        sums.ss += s * s;
        sums.sc += s * c;
    }
    return FinishBloomfield(sums, n);
}

// Shifts times to start at the smallest one and centres the magnitudes, then runs two sums over
// the series: one at twice the frequency to find the offset tau, one at the frequency itself with
// tau removed.
float ScargleStatistic(double period, std::span<const ObsPoint> observations,
                       std::string_view /*parameter*/) {
    const size_t n = observations.size();
    std::vector<double> time(n);
    std::vector<double> magnitude(n);
    double timeMin = kTimeMinStart;
    for (size_t i = 0; i < n; ++i) {
        time[i] = observations[i].time;
        magnitude[i] = observations[i].magnitude;
        if (time[i] < timeMin)
            timeMin = time[i];
    }
    const double mean = RunningMean(magnitude);
    // Both corrections need the whole series first, so they cannot move into the loop above. Times
    // 100, 103, 107 become 0, 3, 7.
    for (size_t i = 0; i < n; ++i) {
        magnitude[i] -= mean;
        time[i] -= timeMin;
    }
    const double omega = kTwoPi / period;
    const double twoOmega = 2.0 * omega;
    double s2 = 0.0;
    double c2 = 0.0;
    for (size_t i = 0; i < n; ++i) {
        s2 += std::sin(twoOmega * time[i]);
        c2 += std::cos(twoOmega * time[i]);
    }
    // tau makes the summed products of sine and cosine vanish, which is why ScargleSums, unlike
    // BloomfieldSums, carries no mixed term.
    const double tau = ScargleOffset(s2, c2, twoOmega);
    ScargleSums sums;
    for (size_t i = 0; i < n; ++i) {
        const double x = (time[i] - tau) * omega;
        const double c = std::cos(x);
        const double s = std::sin(x);
        sums.yc += magnitude[i] * c;
        sums.ys += magnitude[i] * s;
        sums.cc += c * c;
        sums.ss += s * s;
    }
    return FinishScargle(sums, n);
}

// Folds all times first, because each phase is used relative to the smallest one. The second loop
// then averages two terms per observation, and FinishHartley returns half the sum of their squared
// means over n.
float HartleyStatistic(double period, std::span<const ObsPoint> observations,
                       std::string_view /*parameter*/) {
    const size_t n = observations.size();
    std::vector<double> phase(n);
    std::vector<double> magnitude(n);
    double phaseMin = kPhaseMinStart;
    for (size_t i = 0; i < n; ++i) {
        phase[i] = FoldPhase(observations[i].time, period);
        magnitude[i] = observations[i].magnitude;
        if (phase[i] < phaseMin)
            phaseMin = phase[i];
    }
    const double mean = RunningMean(magnitude);
    double a = 0.0;
    double b = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double m = magnitude[i] - mean;
        const double p = phase[i] - phaseMin;
        const double y = m * p;
        // The two terms differ only in the sign before kPi. At p = 0 both vanish through y, yet
        // the observation still counts in k and so pulls the running means towards zero.
        const double zb = kTwoPi * y * (1.0 - kPi * (p - 1.0));
        const double za = kTwoPi * y * (1.0 + kPi * (p - 1.0));
        const double k = static_cast<double>(i + 1);
        b = b - (b - zb) / k;
        a = a - (a - za) / k;
    }
    return FinishHartley(a, b, n);
}

// Has the signature of PeriodKernelFactory. The qualified call selects the factory that takes a
// KernelPath, and Best leaves the choice of instructions to the processor check. The parameter
// text is ignored, here and in the three functions below.
std::unique_ptr<PeriodKernel> MakeJurkevichKernel(std::span<const ObsPoint> observations,
                                                  std::string_view /*parameter*/) {
    return periodogram::MakeJurkevichKernel(observations, KernelPath::Best);
}

std::unique_ptr<PeriodKernel> MakeBloomfieldKernel(std::span<const ObsPoint> observations,
                                                   std::string_view /*parameter*/) {
    return periodogram::MakeBloomfieldKernel(observations, KernelPath::Best);
}

std::unique_ptr<PeriodKernel> MakeScargleKernel(std::span<const ObsPoint> observations,
                                                std::string_view /*parameter*/) {
    return periodogram::MakeScargleKernel(observations, KernelPath::Best);
}

std::unique_ptr<PeriodKernel> MakeHartleyKernel(std::span<const ObsPoint> observations,
                                                std::string_view /*parameter*/) {
    return periodogram::MakeHartleyKernel(observations, KernelPath::Best);
}

}  // namespace qel
