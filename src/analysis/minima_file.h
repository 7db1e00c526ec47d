// The minima file: one "time error" line per time of minimum, in the order they were found.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/minimum_record.h"
#include "platform/ui_services.h"

namespace qel {

inline constexpr const char* kCreateFileFailedMessage = "Error al crear fichero ";

// "%lf %f" and a carriage return and line feed per minimum; nothing else.
std::string FormatMinimaFile(std::span<const MinimumRecord> minima);

// Writes the file through a temporary file renamed over the old one; a failure shows
// "Error al crear fichero " with the file name and leaves any old file intact.
bool WriteMinimaFile(const std::string& path, std::span<const MinimumRecord> minima,
                     UiServices& ui);

// Each line read with "%lf %f" (leading blanks skipped, whatever follows ignored); a line
// whose time cannot be read (a blank or "#" line, text) is skipped, a missing error reads 0.
std::vector<MinimumRecord> ParseMinimaFile(std::string_view bytes);
// False, with the message shown, when the file cannot be read.
bool ReadMinimaFile(const std::string& path, std::vector<MinimumRecord>& minima, UiServices& ui);

// The line of the list of minima: "%f ± %f".
std::string MinimaListLine(const MinimumRecord& minimum);

// The proposed file name for a document's minima: its path up to the first full stop of the
// file's own name, followed by ".MIN"; a name without a full stop gets ".MIN" appended.
// An empty path (a document never saved) proposes nothing.
std::string MinimaFileName(const std::string& documentPath);

}  // namespace qel
