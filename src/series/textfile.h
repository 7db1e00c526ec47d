// The observation text files: one "time magnitude" line per observation, "#" header lines.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui_services.h"
#include "series/obs_series.h"

namespace qel {

inline constexpr const char* kOpenFailedMessage = "Failed to open document.";
inline constexpr const char* kSaveFailedMessage = "Failed to save document.";
inline constexpr const char* kNoMemoryMessage = "Memoria Insuficiente";
inline constexpr const char* kTooManyMessage = "Demasiados Puntos";

// Fills a new, empty series from a file, streaming it in chunks. origin receives the smallest
// time read (1.0e10 when none). A file that cannot be opened or read is reported and gives
// false. When memory or the 32-bit count runs out the reader says so, stops and keeps what it
// has read.
bool ReadObservations(const std::string& path, ObsSeries& series, double& origin, UiServices& ui);
// The same reading rules over bytes already in memory.
void ReadObservationBytes(std::string_view bytes, ObsSeries& series, double& origin,
                          UiServices& ui);

// Writes "%lf %lf" lines ended by a carriage return and a line feed, through a temporary file
// renamed over the old one; a failure is reported and leaves the old file intact.
bool WriteObservations(const std::string& path, std::span<const ObsPoint> points, UiServices& ui);
bool WriteGraphPoints(const std::string& path, std::span<const GraphPoint> points, UiServices& ui);

// The conversion of a data line: "%lf %f" exactly as the C library's formatted input does it
// in the C locale. text ends where the line's C string would (no NUL inside); a field that
// cannot be converted keeps the value it had, and the magnitude is rounded once, straight to
// single precision.
void ScanTimeMagnitude(std::string_view text, double& time, float& magnitude);

// Room for the longest line FormatObservationLine writes ("%lf" of the largest doubles).
inline constexpr std::size_t kMaxObservationLine = 720;
// Writes the bytes of "%lf %lf\r\n" in the C locale into out (kMaxObservationLine bytes of
// room); returns how many.
std::size_t FormatObservationLine(char* out, double x, double y);

}  // namespace qel
