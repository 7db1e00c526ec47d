// qel-batch commands on observation files: info and convert.
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/imported_points.h"
#include "analysis/messages/messages.h"
#include "cli/batch.h"
#include "cli/command_line.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "platform/atomic_file.h"
#include "platform/cformat.h"
#include "series/file_kind.h"
#include "series/fits_import.h"
#include "series/table_import.h"
#include "series/textfile.h"

namespace qel::batch {
namespace {

int Info(const Args& args, Context& context) {
    Options options(args, {"format"}, {});
    TableFormat format = TableFormat::Text;
    if (!options.ReadFormat(format) || !options.Error().empty())
        return UsageError("info: " + options.Error());
    if (options.Files().size() != 1)
        return UsageError("info takes one observation file");
    ObsSeries series;
    double origin = 0.0;
    const bool complete = ReadObservationFile(options.Files()[0], series, origin, context.ui);
    if (series.Count() == 0 && !complete)
        return 1;
    CommandProgress::Compute();
    const std::span<const ObsPoint> points = series.Points();
    // Extents leave out what is not a number or infinite, as the graphs do.
    bool any = false;
    float smallest = 0.0f, largest = 0.0f;
    for (const ObsPoint& p : points) {
        if (!std::isfinite(p.magnitude))
            continue;
        if (!any || p.magnitude < smallest)
            smallest = p.magnitude;
        if (!any || p.magnitude > largest)
            largest = p.magnitude;
        any = true;
    }
    const std::vector<std::string>& header = series.HeaderLines();
    if (format == TableFormat::Text) {
        const std::string none = "none";
        std::string text = "Observations: " + std::to_string(series.Count()) + "\n";
        text += std::string("Sorted: ") + (series.IsSorted() ? "yes" : "no") + "\n";
        text += "Ephemeris origin: " + Number(origin) + "\n";
        text += "First time: " + (points.empty() ? none : Number(points.front().time)) + "\n";
        text += "Last time: " + (points.empty() ? none : Number(points.back().time)) + "\n";
        text += "Smallest magnitude: " + (any ? Number(smallest) : none) + "\n";
        text += "Largest magnitude: " + (any ? Number(largest) : none) + "\n";
        text += "Header lines: " + std::to_string(header.size()) + "\n";
        for (const std::string& line : header)
            text += line + "\n";
        Print(text);
        return complete ? 0 : 1;
    }
    // What is not there is JSON's null and an empty CSV field; the header lines are a list of
    // texts in JSON and one field of lines in CSV.
    const bool json = format == TableFormat::Json;
    const std::string none = json ? "null" : "";
    std::string lines;
    for (const std::string& line : header)
        lines += json ? (lines.empty() ? "" : ", ") + JsonString(line)
                      : (lines.empty() ? "" : "\n") + line;
    if (json)
        lines = "[" + lines + "]";
    Table table(format,
                {"observations", "sorted", "origin", "first_time", "last_time",
                 "smallest_magnitude", "largest_magnitude", "header_lines", "header"},
                "");
    table.Row({std::to_string(series.Count()), series.IsSorted() ? "true" : "false", Number(origin),
               points.empty() ? none : Number(points.front().time),
               points.empty() ? none : Number(points.back().time), any ? Number(smallest) : none,
               any ? Number(largest) : none, std::to_string(header.size()), lines});
    table.End();
    return complete ? 0 : 1;
}

// A FITS light curve: the chosen flux column as magnitudes, after the header lines that name
// the star and the times' system.
int ConvertFits(const std::string& input, const std::string& output, const std::string& column,
                Context& context) {
    const FitsLightCurve curve = ImportFitsFile(input, column);
    if (curve.failure == FitsFailure::None || curve.failure == FitsFailure::NoData)
        std::fprintf(stderr, "%s: FITS light curve, column %s, %s\n", input.c_str(),
                     curve.column.c_str(), ImportSummary(curve.import.counts).c_str());
    if (curve.failure != FitsFailure::None) {
        context.ui.Stop(FitsFailureMessage(curve, input));
        return curve.failure == FitsFailure::NoSuchColumn ? 2 : 1;
    }
    std::vector<ObsPoint> points;
    points.reserve(curve.import.rows.size());
    for (const ImportedRow& row : curve.import.rows)
        points.push_back({row.time, static_cast<float>(row.value), 0});
    CommandProgress::Read(points.size());
    CommandProgress::Write();
    return WriteObservations(output, curve.header, points, context.ui, CommandProgress::Lines) ? 0
                                                                                               : 1;
}

int Convert(const Args& args, Context& context) {
    Options options(args, {"band", "time-col", "mag-col", "flux-col", "flux-column"}, {});
    int timeColumn = 0, magColumn = 0, fluxColumn = 0;
    if (!options.Read("time-col", timeColumn) || !options.Read("mag-col", magColumn) ||
        !options.Read("flux-col", fluxColumn) || !options.Error().empty())
        return UsageError(options.Error());
    if (options.Files().size() != 2)
        return UsageError("convert takes an input and an output file");
    const std::string& input = options.Files()[0];
    const std::string& output = options.Files()[1];
    const bool columns = timeColumn != 0 || magColumn != 0 || fluxColumn != 0;
    if (columns && (timeColumn < 1 || (magColumn < 1) == (fluxColumn < 1)))
        return UsageError(
            "a table needs --time-col and one of --mag-col or --flux-col, "
            "counted from 1");
    const std::string* band = options.Value("band");
    const std::string* fluxName = options.Value("flux-column");

    // The kind by the file's name and first bytes, as opening it in the program finds it (a
    // pipe is never looked into: the own reader streams it).
    const FileKind kind = DetectFileKindOf(input);
    if (kind == FileKind::Fits) {
        if (band || columns)
            return UsageError(input +
                              " is a FITS light curve: it takes --flux-column, not --band or "
                              "table columns");
        return ConvertFits(input, output, fluxName ? *fluxName : kDefaultFluxColumn, context);
    }
    if (fluxName)
        return UsageError(input + " is not a FITS file: --flux-column names a column of one");

    std::string bytes;
    const bool aavso = !columns && (band != nullptr || kind == FileKind::Aavso);
    const bool table = columns || (!aavso && kind == FileKind::Table);
    if (aavso || table) {
        if (!ReadWholeFile(input, bytes)) {
            context.ui.Stop("No se pudo leer " + input);
            return 1;
        }
    }
    if (aavso && !LooksLikeAavso(bytes))
        return UsageError(input +
                          " is not an AAVSO download (no JD, Magnitude and Band columns in its "
                          "first line)");
    if (table && !columns)
        return UsageError(input + " is a table: give --time-col and --mag-col or --flux-col");
    if (!aavso && !table) {
        // Qel's own format, read as the program opens it.
        ObsSeries series;
        double origin = 0.0;
        // A file that could not be read completely is not written half.
        if (!ReadObservationFile(input, series, origin, context.ui))
            return 1;
        CommandProgress::Write();
        return WriteObservations(output, series.Points(), context.ui, CommandProgress::Lines) ? 0
                                                                                              : 1;
    }

    ImportResult result;
    const bool flux = fluxColumn > 0;
    if (columns) {
        TableOptions t;
        t.timeColumn = timeColumn;
        t.valueColumn = flux ? fluxColumn : magColumn;
        t.flux = flux;
        result = ImportTable(bytes, t);
        std::fprintf(stderr, "%s: delimited table, ", input.c_str());
    } else {
        result = ImportAavso(bytes, band ? *band : std::string());
        std::fprintf(stderr, "%s: AAVSO download, ", input.c_str());
    }
    std::fprintf(stderr, "%s\n", ImportSummary(result.counts).c_str());
    switch (result.failure) {
        case ImportFailure::None:
            break;
        case ImportFailure::SeveralBands:
        case ImportFailure::NoSuchBand: {
            std::string list;
            for (const auto& [name, count] : result.bands)
                list += (list.empty() ? "" : ", ") + (name.empty() ? "(none)" : name) + " " +
                        std::to_string(count);
            return UsageError(std::string(result.failure == ImportFailure::SeveralBands
                                              ? "several bands; choose one with --band: "
                                              : "no such band; the file has: ") +
                              list);
        }
        case ImportFailure::NoSuchColumn:
            context.ui.Stop("No row of " + input + " has the columns asked for");
            return 1;
        case ImportFailure::NoData:
        case ImportFailure::NotAavso:
            context.ui.Stop("No observations in " + input);
            return 1;
    }
    const std::vector<ObsPoint> points = ImportedPoints(result, flux);
    if (points.empty()) {
        context.ui.Stop("No observations in " + input);
        return 1;
    }
    CommandProgress::Read(points.size());
    CommandProgress::Write();
    return WriteObservations(output, points, context.ui, CommandProgress::Lines) ? 0 : 1;
}

}  // namespace

std::vector<Command> FileCommands() {
    return {
        {"info",
         "  info FILE [--format text|csv|json]\n"
         "      Reads FILE as Qel opens an observation file and prints what it found: the\n"
         "      number of observations, whether they are in time order, the ephemeris origin\n"
         "      (the smallest time; 1e+10 when there is none), the first and last\n"
         "      time in file order, the smallest and largest magnitude, and the header lines.",
         Info},
        {"convert",
         "  convert IN OUT [--band B] [--time-col N (--mag-col N | --flux-col N)]\n"
         "                 [--flux-column NAME]\n"
         "      Reads IN as Qel opens an observation file and writes its observations to OUT\n"
         "      in Qel's format: one \"time magnitude\" line each, six decimals, CR LF line\n"
         "      ends, no header lines. OUT is replaced only when it is written completely.\n"
         "      An AAVSO download (its first line names JD, Magnitude and Band) is read with\n"
         "      --band, or as a .csv/.tsv file, choosing the band B when there are several;\n"
         "      any delimited table (commas, tabs, semicolons, blanks) with --time-col and\n"
         "      --mag-col or --flux-col, columns counted from 1, fluxes turned into\n"
         "      magnitudes. A FITS light curve of TESS or Kepler/K2 (known by its first\n"
         "      bytes) gives its flux column NAME (default PDCSAP_FLUX) as magnitudes at the\n"
         "      Julian days TIME + BJDREFI + BJDREFF, leaving out rows flagged in QUALITY;\n"
         "      OUT then starts with the header lines of its OBJECT, TICID and time system.\n"
         "      Rows read, used and left out, and why, go to standard error.",
         Convert},
    };
}

}  // namespace qel::batch
