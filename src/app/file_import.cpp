// The windows' side of opening a light curve.
#include "app/file_import.h"

#include <QFileInfo>

#include "app/flux_column_dialog.h"
#include "app/import_dialogs.h"
#include "settings/import_choices.h"

namespace qel {
namespace {

QString FileNameOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName();
}

// A dialog is shown with the usual cursor even while the file is being read.
class WaitPaused {
  public:
    explicit WaitPaused(QtUi& ui) : ui_(ui) { ui_.EndWaitCursor(); }
    ~WaitPaused() { ui_.BeginWaitCursor(); }
    WaitPaused(const WaitPaused&) = delete;
    WaitPaused& operator=(const WaitPaused&) = delete;

  private:
    QtUi& ui_;
};

TableChoice ChoiceOf(const OpenOptions& o) {
    TableChoice c;
    c.delimiter = o.delimiter;
    c.headerLines = o.headerLines;
    c.timeColumn = o.timeColumn;
    c.valueColumn = o.valueColumn;
    c.flux = o.flux;
    c.bandColumn = o.bandColumn;
    c.flagColumn = o.flagColumn;
    c.errorColumn = o.errorColumn;
    return c;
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

DialogChooser::DialogChooser(QtUi& ui, const Profile& profile, const std::string& path)
    : ui_(ui), profile_(profile), extension_(LowerExtension(path)) {}

std::optional<std::string> DialogChooser::ChooseBand(const std::string& path,
                                                     const std::vector<BandCount>& bands) {
    askedBand = true;
    std::vector<std::pair<std::string, int>> choices;
    for (const BandCount& b : bands)
        choices.emplace_back(b.name, b.usable);
    BandDialog dialog(FileNameOf(path), choices, LoadBandChoice(profile_, extension_),
                      ui_.MainWindow());
    WaitPaused paused(ui_);
    if (ui_.ExecDialog(dialog) != QDialog::Accepted || dialog.Band().empty())
        return std::nullopt;
    return dialog.Band();
}

std::optional<OpenOptions> DialogChooser::ChooseTable(const std::string& path,
                                                      std::string_view head,
                                                      const OpenOptions& given) {
    askedTable = true;
    TableDialog dialog(FileNameOf(path), head, LoadTableChoice(profile_, extension_),
                       ui_.MainWindow());
    WaitPaused paused(ui_);
    if (ui_.ExecDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    const TableChoice c = dialog.Values();
    OpenOptions o = given;
    o.delimiter = c.delimiter;
    o.headerLines = c.headerLines;
    o.timeColumn = c.timeColumn;
    o.valueColumn = c.valueColumn;
    o.flux = c.flux;
    o.bandColumn = c.bandColumn;
    o.flagColumn = c.flagColumn;
    o.errorColumn = c.errorColumn;
    return o;
}

std::optional<std::string> DialogChooser::ChooseFluxColumn(
    const std::string& path, const std::vector<FitsFluxColumn>& columns) {
    FluxColumnDialog dialog(FileNameOf(path), columns, LoadFluxColumnChoice(profile_, extension_),
                            ui_.MainWindow());
    WaitPaused paused(ui_);
    if (ui_.ExecDialog(dialog) != QDialog::Accepted || dialog.Column().empty())
        return std::nullopt;
    return dialog.Column();
}

OpenedCurve OpenWithDialogs(const std::string& path, QtUi& ui, Profile& profile,
                            const std::function<bool(const ReadReport&)>& offerDecimalCommas) {
    DialogChooser chooser(ui, profile, path);
    OpenedCurve curve;
    {
        WaitCursor wait(ui);
        curve = OpenCurve(path, {}, &chooser);
    }
    if (curve.Ok() && curve.kind == FileKind::Observations && curve.report.DecimalCommas() &&
        offerDecimalCommas && offerDecimalCommas(curve.report)) {
        // Read again into a curve of its own: the file on disk stays as it is.
        OpenOptions commas;
        commas.decimalCommas = true;
        WaitCursor wait(ui);
        OpenedCurve again = OpenCurve(path, FileKind::Observations, commas);
        if (again.Ok())
            curve = std::move(again);
    }
    if (!curve.Ok())
        return curve;
    const std::string ext = LowerExtension(path);
    switch (curve.kind) {
        case FileKind::Observations:
            break;
        case FileKind::Aavso:
            if (chooser.askedBand)
                SaveBandChoice(profile, ext, curve.applied.band);
            break;
        case FileKind::Table:
            if (chooser.askedTable)
                SaveTableChoice(profile, ext, ChoiceOf(curve.applied));
            if (chooser.askedBand)
                SaveBandChoice(profile, ext, curve.applied.band);
            break;
        case FileKind::Fits:
            SaveFluxColumnChoice(profile, ext, curve.applied.fluxColumn);
            break;
    }
    return curve;
}

}  // namespace qel
