// Reading and writing observation text files.
#include "series/textfile.h"

#include <cstring>

#include "platform/atomic_file.h"
#include "platform/cformat.h"

namespace qel {
namespace {

constexpr size_t kPiece = 99;  // the reading unit: at most 99 characters, or up to a line feed

// Handles one piece: text up to and including its line feed, if any, as a C string would see it.
bool HandlePiece(std::string_view piece, ObsSeries& series, int curve, UiServices& ui) {
    // The reader treated the piece as a C string: a NUL ends it.
    if (const size_t nul = piece.find('\0'); nul != std::string_view::npos)
        piece = piece.substr(0, nul);
    size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t'))
        ++i;
    if (i < piece.size() && piece[i] == '\n')
        return true;
    if (i < piece.size() && piece[i] == '#') {
        std::string header;
        for (size_t j = i; j < piece.size(); ++j)
            if (piece[j] != '\r' && piece[j] != '\n')
                header += piece[j];
        series.HeaderLines().push_back(std::move(header));
        return true;
    }
    if (series.Count() >= series.Capacity() - 1) {
        const ObsSeries::GrowResult r = series.Grow();
        if (r != ObsSeries::GrowResult::Ok) {
            ui.Stop(r == ObsSeries::GrowResult::NoMemory ? kNoMemoryMessage : kTooManyMessage);
            return false;
        }
    }
    const std::string text(piece.substr(i));
    double time = 0.0;
    float magnitude = 0.0f;
    Scan(text.c_str(), "%lf %f", &time, &magnitude);
    series.AddPoint(time, magnitude, static_cast<std::uint8_t>(curve));
    return true;
}

template <typename Line>
bool WriteLines(const std::string& path, size_t n, Line line, UiServices& ui) {
    WaitCursor wait(ui);
    AtomicFile file;
    if (!file.Open(path)) {
        ui.Stop(kOpenFailedMessage);
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!file.Write(line(i)))
            break;
    }
    if (!file.Commit()) {
        ui.Stop(kOpenFailedMessage);
        return false;
    }
    return true;
}

}  // namespace

void ReadObservationBytes(std::string_view bytes, ObsSeries& series, double& origin,
                          UiServices& ui) {
    const int curve = series.AddCurveName("DESCONOCIDO");
    series.BeginFill();
    std::string piece;
    size_t i = 0;
    while (i < bytes.size()) {
        piece.clear();
        // Text mode: a carriage return before a line feed is part of the line end.
        while (i < bytes.size() && piece.size() < kPiece) {
            char c = bytes[i++];
            if (c == '\r' && i < bytes.size() && bytes[i] == '\n')
                c = bytes[i++];
            piece += c;
            if (c == '\n')
                break;
        }
        if (!HandlePiece(piece, series, curve, ui))
            break;
    }
    origin = series.EndFill();
}

bool ReadObservations(const std::string& path, ObsSeries& series, double& origin, UiServices& ui) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        ui.Stop(kOpenFailedMessage);
        return false;
    }
    ReadObservationBytes(bytes, series, origin, ui);
    return true;
}

bool WriteObservations(const std::string& path, std::span<const ObsPoint> points, UiServices& ui) {
    return WriteLines(
        path, points.size(),
        [&](size_t i) {
            return Format("%lf %lf\r\n", points[i].time, static_cast<double>(points[i].magnitude));
        },
        ui);
}

bool WriteGraphPoints(const std::string& path, std::span<const GraphPoint> points, UiServices& ui) {
    return WriteLines(
        path, points.size(),
        [&](size_t i) {
            return Format("%lf %lf\r\n", points[i].x, static_cast<double>(points[i].y));
        },
        ui);
}

}  // namespace qel
