// The observation text files: one "time magnitude" line per observation, "#" header lines.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/ui_services.h"
#include "series/obs_series.h"

namespace qel {

inline constexpr const char* kOpenFailedMessage = "Failed to open document.";
inline constexpr const char* kNoMemoryMessage = "Memoria Insuficiente";
inline constexpr const char* kTooManyMessage = "Demasiados Puntos";

// Fills a new, empty series from a file. origin receives the smallest time read (1.0e10 when
// none). A file that cannot be opened is reported and gives false. When memory runs out the
// reader stops and keeps what it has read.
bool ReadObservations(const std::string& path, ObsSeries& series, double& origin, UiServices& ui);
// The same reading rules over bytes already in memory.
void ReadObservationBytes(std::string_view bytes, ObsSeries& series, double& origin,
                          UiServices& ui);

// Writes "%lf %lf" lines ended by a carriage return and a line feed, through a temporary file
// renamed over the old one; a failure is reported and leaves the old file intact.
bool WriteObservations(const std::string& path, std::span<const ObsPoint> points, UiServices& ui);
bool WriteGraphPoints(const std::string& path, std::span<const GraphPoint> points, UiServices& ui);

}  // namespace qel
