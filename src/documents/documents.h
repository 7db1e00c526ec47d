// The light-curve document CQelDoc: the observations of one file or one computed result, its
// ephemeris and the parameters of its last period search, and the commands on the whole curve.
//
// For the windows: after points were deleted the document calls UpdateAllViews with
// kHintSeriesChanged, and a graph window rebuilds its points; after the series was sorted it
// calls it with kHintSeriesSorted, and a graph window starts over as when it was first shown.
// Periodogram windows ignore both. A window that saves its own points implements SeriesWriter.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QUndoStack>

#include "documents/document_values.h"
#include "platform/qt/doc_view.h"
#include "series/file_kind.h"
#include "series/obs_series.h"
#include "series/open_curve.h"
#include "series/textfile.h"
#include "series/time_system.h"
#include "settings/settings.h"

namespace qel {

class CQelDoc;

// A window that can write its own points instead of the document's observations.
class SeriesWriter {
  public:
    virtual ~SeriesWriter() = default;
    // False only for the time-magnitude window, which saves the observations.
    virtual bool WritesViewSeries() const { return true; }
    virtual bool WriteSeries(const std::string& path, UiServices& ui) = 0;
};

// What a light-curve document needs of the application.
class DocHost {
  public:
    virtual ~DocHost() = default;
    virtual QtUi& Ui() = 0;
    virtual Settings& AppSettings() = 0;
    virtual PendingResult& Pending() = 0;
    // The program's file dialog in save mode.
    virtual bool ChooseSaveFile(std::string& path) = 0;
    // Writes the settings, the extension table and the stored styles to the profile file now,
    // as shutdown does; every command that stores settings calls it.
    virtual void SaveSettingsNow() = 0;
    // The light curve at path, whatever its format, the user asked what the file leaves open.
    // A failure has been told the user (a cancelled choice needs no word).
    virtual OpenedCurve OpenLightCurve(const std::string& path) = 0;
    // Runs work that only reads the document and may take long (work calls nothing of the
    // interface), behind the progress dialog with caption and text where the program has one;
    // false when the user stopped it, and then its result must be thrown away.
    virtual bool RunLongWork(const std::string& caption, const std::string& text,
                             const std::function<void()>& work) {
        (void)caption;
        (void)text;
        work();
        return true;
    }
};

class CQelDoc : public Document {
    Q_OBJECT

  public:
    static constexpr int kHintSeriesChanged = 1;
    static constexpr int kHintSeriesSorted = 2;

    explicit CQelDoc(DocHost& host);

    DocHost& Host() const { return host_; }
    ObsSeries& Series() { return series_; }
    // The system of the times, from the file's "# TIME:" line ("desconocido" without one);
    // saving the observations keeps the line.
    TimeSystem Times() const { return TimeSystemOfHeader(series_.HeaderLines()); }
    const ObsSeries& Series() const { return series_; }
    Ephemeris& Ephem() { return ephemeris_; }
    const Ephemeris& Ephem() const { return ephemeris_; }
    SearchValues& Search() { return search_; }
    const SearchValues& Search() const { return search_; }
    bool WriteOwnPoints() const { return writeOwnPoints_; }
    // Read from another format (an AAVSO download, a table...): saving never writes over that
    // file but asks for a name, as for a new document.
    bool Imported() const { return imported_; }

    // Hands over the series meant for a calculation-results window: points gets a copy of
    // each point's x and y and the count is returned; 0 (and nothing changed) when none.
    int TakeCalcSeries(std::vector<GraphPoint>& points);
    // The series and title the next calculation-results window of the document shows.
    void SetCalcSeries(std::vector<GraphPoint> points, std::string title) {
        calcSeries_ = std::move(points);
        calcTitle_ = std::move(title);
    }
    bool HasCalcSeries() const { return !calcSeries_.empty(); }
    // The caption of the calculation-results windows; kept after the series was taken.
    const std::string& CalcTitle() const { return calcTitle_; }

    // Deletes the selected observations, marks the document modified and rebuilds its
    // windows; the deletion can be undone.
    void RemoveMarked(std::vector<const ObsPoint*>& selection);
    // The user's new ephemeris, undoable; what changes nothing is not kept. text names the
    // change in the history.
    void SetEphemeris(const Ephemeris& ephemeris, const QString& text);

    // The history of the changes to the curve. The document is modified exactly when the
    // observations differ from those last saved (or read): undoing back to them clears the
    // mark, and a change that the file does not hold, such as the ephemeris, never sets it.
    // A computed curve (a new document) is on no disk: it stays modified until it is saved.
    QUndoStack& History() { return history_; }

    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;
    bool SaveModified() override;

    // The commands.
    void OnFileSave();
    void OnFileSaveAs();
    // "Ordenar Serie": true when the observations are in time order afterwards, false when the
    // user stopped the sort (the series is then as it was).
    bool OnSortSeries();
    void OnHeaderInfo();

  private:
    void UpdateModifiedFromHistory();
    void RequestCommandUpdate();

    DocHost& host_;
    ObsSeries series_;
    Ephemeris ephemeris_;
    SearchValues search_;
    std::vector<GraphPoint> calcSeries_;
    std::string calcTitle_;
    bool writeOwnPoints_ = true;
    bool imported_ = false;
    bool onDisk_ = true;  // false for a computed curve never saved
    QUndoStack history_;
};

// The header lines of a document: dialog "Informacion Cabecera".
void ShowHeaderInfo(QtUi& ui, const std::vector<std::string>& lines);

}  // namespace qel
