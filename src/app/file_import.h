// Opening a light curve of another format: the file's kind decides which importer reads it,
// the dialogs ask what to read of it, and each choice is remembered per extension.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/qt/qt_ui.h"
#include "series/file_kind.h"

namespace qel {

// The filters the open dialog adds after its own for the files the importers read.
std::vector<FileFilter> ImportFilters();

class FileImporter {
  public:
    FileImporter(QtUi& ui, Profile& profile) : ui_(ui), profile_(profile) {}

    // The light curve of path as kind reads it. Nothing when the user cancelled a dialog or
    // the file gave no observations, which has then been said. A confirmed choice is written
    // to the profile (in memory) when the import gave observations.
    std::optional<ImportedCurve> Import(const std::string& path, FileKind kind);
    // The last Import gave nothing because the user cancelled a dialog.
    bool Cancelled() const { return cancelled_; }

  private:
    std::optional<ImportedCurve> ImportAavsoFile(const std::string& path);
    std::optional<ImportedCurve> ImportTableFile(const std::string& path);
    std::optional<ImportedCurve> ImportFitsCurve(const std::string& path);
    bool ReadAll(const std::string& path, std::string& bytes);

    QtUi& ui_;
    Profile& profile_;
    bool cancelled_ = false;
};

}  // namespace qel
