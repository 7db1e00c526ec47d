// The time of minimum of one branch of an eclipse after Kwee & van Woerden, and the
// interpolation and bisection it shares with the graph windows.
#pragma once

#include <span>

#include "platform/ui_services.h"

namespace qel {

inline constexpr const char* kNoMinimumMessage = "La serie seleccionada no contiene un minimo";
inline constexpr const char* kNullDeterminantMessage =
    "Determinante nulo.El sistema no tiene solución";
inline constexpr const char* kNoPositionMessage = "No es posible determinar la posicion del mínimo";

// The index of the interval of an ascending array that holds x: -1 below the first or above
// the last value; the start of the last interval for the last value itself.
int LocateTime(std::span<const double> times, double x);

// The magnitude at x by linear interpolation between the neighbouring observations. Outside
// [t0, tn-1] the end value of that side is given, so a fitted time that falls beyond the
// branch still gets a magnitude of the curve.
float InterpolateSeries(std::span<const double> times, std::span<const float> magnitudes, double x);

// Sum over i = 0 .. k-1 of (m(T - i*delta) - m(T + i*delta))^2: how far the curve is from
// being symmetric about T.
double SymmetryStatistic(std::span<const double> times, std::span<const float> magnitudes, double t,
                         double delta, int k);

enum class MinimumFailure { None, NoMinimum, NullDeterminant, NoPosition };

struct MinimumResult {
    MinimumFailure failure = MinimumFailure::None;
    double time = 0.0;  // absolute time of minimum
    float error = 0.0f;
    bool Ok() const { return failure == MinimumFailure::None; }
};

// The message that tells the user why a timing failed; empty for success.
const char* MinimumFailureMessage(MinimumFailure failure);

// The computation alone: times relative to the first observation (times[0] = 0), origin the
// absolute time of that first observation. Never shows anything.
MinimumResult KweeVanWoerdenResult(std::span<const double> times, std::span<const float> magnitudes,
                                   double origin);

// The routine of the method table: time holds the origin on entry and the absolute time of
// minimum on success; a failure is shown to the user with the stop icon and gives false, and
// then time and error are not to be used.
bool KweeVanWoerden(std::span<const double> times, std::span<const float> magnitudes, double& time,
                    float& error, UiServices& ui);

using MinimumRoutine = bool (*)(std::span<const double> times, std::span<const float> magnitudes,
                                double& time, float& error, UiServices& ui);

struct MinimumAlgorithm {
    const char* name;
    MinimumRoutine routine;
};

// The methods in the order the options dialog lists them; "MinAlgoritmo" indexes it.
std::span<const MinimumAlgorithm> MinimumAlgorithms();
// The entry for a stored index; an index the table does not hold (a hand-edited profile)
// falls back to the first method rather than reading past the table.
const MinimumAlgorithm& MinimumAlgorithmAt(int index);

}  // namespace qel
