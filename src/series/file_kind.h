// What kind of light-curve file a file is, from its name and its first bytes, so that opening
// it reads it the right way or asks the user how.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "series/obs_series.h"

namespace qel {

enum class FileKind {
    Observations,  // the program's own "time magnitude" lines
    Aavso,         // an AAVSO download: its first line names JD, Magnitude and Band
    Table,         // another delimited table: the user picks its columns
    Fits,          // a FITS file
};

// How many bytes of a file DetectFileKind looks at.
inline constexpr std::size_t kKindProbeBytes = 64 * 1024;

// The kind of the file called fileName (a path or a bare name) whose first bytes are head:
// - a FITS file by its first card ("SIMPLE  =");
// - an AAVSO download by its header line, whatever its extension;
// - a .csv or .tsv file is a table;
// - a .txt, .dat or .tab file is a table when some of its first data lines are not read as
//   "time magnitude", they are not numbers in decimal commas (which opening offers to read),
//   and the table reader finds observations in them;
// - everything else is the program's own format, read as always.
FileKind DetectFileKind(std::string_view fileName, std::string_view head);

// The same for the file at path, from its first bytes; a pipe or a device is always the own
// format (the own reader streams it), and a file that cannot be read is known by its name.
FileKind DetectFileKindOf(const std::string& path);

// The first kKindProbeBytes of a regular file; empty for anything else (a pipe, a folder) and
// when it cannot be read: the own reader then reads it or says why.
std::string ReadFileHead(const std::string& path);

// The extension of a file name in lower case, without its dot; empty when it has none.
std::string LowerExtension(std::string_view fileName);

}  // namespace qel
