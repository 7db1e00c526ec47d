// The Lomb-Scargle periodograms as statistics of the period search: the generalised one weighted
// by the magnitudes' errors, the classical one with equal weights.
#include <memory>
#include <vector>

#include "analysis/lomb_scargle.h"
#include "analysis/lomb_scargle_parts.h"

namespace qel {
namespace {

using namespace lomb;

std::vector<double> Times(std::span<const ObsPoint> observations) {
    std::vector<double> t(observations.size());
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = observations[i].time;
    return t;
}

std::vector<double> Magnitudes(std::span<const ObsPoint> observations) {
    std::vector<double> y(observations.size());
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = observations[i].magnitude;
    return y;
}

// The generalised form weights by the errors when every observation has one; a series with
// errors on only some of its observations is weighted equally rather than lose the others.
std::vector<double> Errors(LombScargleForm form, std::span<const ObsPoint> observations) {
    std::vector<double> e;
    if (form != LombScargleForm::Generalised || observations.empty())
        return e;
    for (const ObsPoint& o : observations)
        if (!(o.error > 0.0f))
            return e;
    e.resize(observations.size());
    for (size_t i = 0; i < e.size(); ++i)
        e[i] = observations[i].error;
    return e;
}

class LombScargleKernel : public PeriodKernel {
  public:
    LombScargleKernel(LombScargleForm form, std::span<const ObsPoint> observations) : form_(form) {
        ok_ =
            Prepare(SearchSeries(form, observations).Data(), prepared_) == LombScargleFailure::None;
    }

    void Evaluate(std::span<const double> periods, std::span<float> out) const override {
        for (size_t i = 0; i < periods.size(); ++i)
            out[i] = ok_ ? static_cast<float>(
                               Power(form_, ExactSums(prepared_, 1.0 / periods[i]), prepared_))
                         : 0.0f;
    }

  private:
    LombScargleForm form_;
    Prepared prepared_;
    bool ok_ = false;
};

}  // namespace

LombScargleSeries SearchSeries(LombScargleForm form, std::span<const ObsPoint> observations) {
    return {Times(observations), Magnitudes(observations), Errors(form, observations)};
}

namespace {

float Statistic(LombScargleForm form, double period, std::span<const ObsPoint> observations) {
    float value = 0.0f;
    LombScargleKernel(form, observations).Evaluate({&period, 1}, {&value, 1});
    return value;
}

}  // namespace

float GeneralisedLombScargleStatistic(double period, std::span<const ObsPoint> observations,
                                      std::string_view /*parameter*/) {
    return Statistic(LombScargleForm::Generalised, period, observations);
}

float ClassicalLombScargleStatistic(double period, std::span<const ObsPoint> observations,
                                    std::string_view /*parameter*/) {
    return Statistic(LombScargleForm::Classical, period, observations);
}

std::unique_ptr<PeriodKernel> MakeGeneralisedLombScargleKernel(
    std::span<const ObsPoint> observations, std::string_view /*parameter*/) {
    return std::make_unique<LombScargleKernel>(LombScargleForm::Generalised, observations);
}

std::unique_ptr<PeriodKernel> MakeClassicalLombScargleKernel(std::span<const ObsPoint> observations,
                                                             std::string_view /*parameter*/) {
    return std::make_unique<LombScargleKernel>(LombScargleForm::Classical, observations);
}

}  // namespace qel
