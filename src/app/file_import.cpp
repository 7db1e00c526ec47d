// The importers behind File > Open.
#include "app/file_import.h"

#include <new>

#include <QFileInfo>

#include "analysis/imported_points.h"
#include "analysis/messages/messages.h"
#include "app/flux_column_dialog.h"
#include "app/import_dialogs.h"
#include "platform/atomic_file.h"
#include "series/fits_import.h"
#include "series/table_import.h"
#include "series/textfile.h"
#include "series/time_system.h"
#include "settings/import_choices.h"

namespace qel {
namespace {

std::string FileNameOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// Rows left out for a reason other than the band the user chose.
bool LeftOutUnasked(const ImportCounts& c) {
    return c.badQuality + c.fainterThan + c.notNumeric + c.notPositive > 0;
}

ImportedCurve CurveOf(const std::string& path, const ImportResult& result, bool flux) {
    ImportedCurve curve;
    curve.points = ImportedPoints(result, flux);
    curve.summary = ImportSummaryMessage(FileNameOf(path), result.counts);
    curve.rowsLeftOut = LeftOutUnasked(result.counts);
    return curve;
}

}  // namespace

std::vector<FileFilter> ImportFilters() {
    return {{QStringLiteral("Tablas y descargas AAVSO (*.csv *.tsv *.txt *.dat *.tab)"),
             {QStringLiteral("*.csv"), QStringLiteral("*.tsv"), QStringLiteral("*.txt"),
              QStringLiteral("*.dat"), QStringLiteral("*.tab")}},
            {QStringLiteral("Curvas de luz FITS (*.fits *.fit *.fts *.fits.gz)"),
             {QStringLiteral("*.fits"), QStringLiteral("*.fit"), QStringLiteral("*.fts"),
              QStringLiteral("*.fits.gz")}}};
}

std::optional<ImportedCurve> FileImporter::Import(const std::string& path, FileKind kind) {
    cancelled_ = false;
    switch (kind) {
        case FileKind::Aavso:
            return ImportAavsoFile(path);
        case FileKind::Table:
            return ImportTableFile(path);
        case FileKind::Fits:
            return ImportFitsCurve(path);
        case FileKind::Observations:
            break;
    }
    return std::nullopt;
}

bool FileImporter::ReadAll(const std::string& path, std::string& bytes) {
    bool read = false;
    {
        WaitCursor wait(ui_);
        try {
            read = ReadWholeFile(path, bytes);
        } catch (const std::bad_alloc&) {
            bytes = {};
            ui_.Stop(kNoMemoryMessage);
            return false;
        }
    }
    if (!read)
        ui_.Stop(ImportUnreadableMessage(FileNameOf(path)));
    return read;
}

std::optional<ImportedCurve> FileImporter::ImportAavsoFile(const std::string& path) {
    std::string bytes;
    if (!ReadAll(path, bytes))
        return std::nullopt;
    ImportResult result = ImportAavso(bytes, "");
    const std::string ext = LowerExtension(path);
    std::string band;
    if (result.failure == ImportFailure::SeveralBands) {
        // Rows without a band cannot be told from the others' once several bands are present.
        std::vector<std::pair<std::string, int>> choices;
        for (size_t i = 0; i < result.bands.size(); ++i)
            if (!result.bands[i].first.empty())
                choices.emplace_back(result.bands[i].first, result.usableInBand[i]);
        BandDialog dialog(QString::fromStdString(FileNameOf(path)), choices,
                          LoadBandChoice(profile_, ext), ui_.MainWindow());
        if (ui_.ExecDialog(dialog) != QDialog::Accepted || dialog.Band().empty()) {
            cancelled_ = true;
            return std::nullopt;
        }
        band = dialog.Band();
        WaitCursor wait(ui_);
        result = ImportAavso(bytes, band);
    }
    if (result.failure != ImportFailure::None) {
        ui_.Stop(ImportNoDataMessage(FileNameOf(path), result));
        return std::nullopt;
    }
    if (!band.empty())
        SaveBandChoice(profile_, ext, band);
    ImportedCurve curve = CurveOf(path, result, false);
    // AAVSO gives the observers' Julian dates in UTC, unreduced; saying so lets the barycentric
    // correction and the checks on mixed times know.
    curve.headerLines.push_back(TimeSystemLine(TimeSystem::JdUtc));
    return curve;
}

std::optional<ImportedCurve> FileImporter::ImportTableFile(const std::string& path) {
    std::string bytes;
    if (!ReadAll(path, bytes))
        return std::nullopt;
    std::string_view head(bytes);
    if (head.size() > kKindProbeBytes) {
        head = head.substr(0, kKindProbeBytes);
        const size_t end = head.find_last_of("\r\n");
        if (end != std::string_view::npos)
            head = head.substr(0, end + 1);
    }
    const std::string ext = LowerExtension(path);
    TableDialog dialog(QString::fromStdString(FileNameOf(path)), head,
                       LoadTableChoice(profile_, ext), ui_.MainWindow());
    if (ui_.ExecDialog(dialog) != QDialog::Accepted) {
        cancelled_ = true;
        return std::nullopt;
    }
    const TableChoice c = dialog.Values();
    ImportResult result;
    {
        WaitCursor wait(ui_);
        result =
            ImportTable(bytes, {c.delimiter, c.headerLines, c.timeColumn, c.valueColumn, c.flux});
    }
    if (result.failure != ImportFailure::None) {
        ui_.Stop(ImportNoDataMessage(FileNameOf(path), result));
        return std::nullopt;
    }
    ImportedCurve curve = CurveOf(path, result, c.flux);
    if (curve.points.empty()) {
        ui_.Stop(ImportNoDataMessage(FileNameOf(path),
                                     {ImportFailure::NoData, {}, result.counts, {}, {}}));
        return std::nullopt;
    }
    SaveTableChoice(profile_, ext, c);
    return curve;
}

std::optional<ImportedCurve> FileImporter::ImportFitsCurve(const std::string& path) {
    std::string bytes;
    if (!ReadAll(path, bytes))
        return std::nullopt;
    const std::string name = FileNameOf(path);
    FitsLightCurve curve;
    {
        WaitCursor wait(ui_);
        curve = ImportFits(bytes);
    }
    // A table without the usual column can still have others to choose from.
    const bool choosable = curve.failure == FitsFailure::None ||
                           curve.failure == FitsFailure::NoSuchColumn ||
                           curve.failure == FitsFailure::NoData;
    if (!choosable || curve.fluxColumns.empty()) {
        ui_.Stop(FitsFailureMessage(curve, name));
        return std::nullopt;
    }
    const std::string ext = LowerExtension(path);
    std::string column = curve.fluxColumns[0].name;
    if (curve.fluxColumns.size() > 1) {
        FluxColumnDialog dialog(QString::fromStdString(name), curve.fluxColumns,
                                LoadFluxColumnChoice(profile_, ext), ui_.MainWindow());
        if (ui_.ExecDialog(dialog) != QDialog::Accepted || dialog.Column().empty())
            return std::nullopt;
        column = dialog.Column();
    }
    if (column != curve.column) {
        WaitCursor wait(ui_);
        curve = ImportFits(bytes, column);
    }
    if (curve.failure != FitsFailure::None) {
        ui_.Stop(FitsFailureMessage(curve, name));
        return std::nullopt;
    }
    SaveFluxColumnChoice(profile_, ext, curve.column);
    ImportedCurve imported;
    imported.points.reserve(curve.import.rows.size());
    for (const ImportedRow& row : curve.import.rows)
        imported.points.push_back({row.time, static_cast<float>(row.value), 0});
    imported.headerLines = std::move(curve.header);
    imported.summary = ImportSummaryMessage(name, curve.import.counts);
    imported.rowsLeftOut = LeftOutUnasked(curve.import.counts);
    return imported;
}

}  // namespace qel
