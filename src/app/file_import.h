// Opening a light curve in the windows: the opener reads the file, the import dialogs answer
// what it leaves open, and each choice is remembered per extension.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"
#include "platform/qt/qt_ui.h"
#include "series/open_curve.h"

namespace qel {

// The filters the open dialog adds after its own for the files the importers read.
std::vector<FileFilter> ImportFilters();

// The import dialogs as the opener's chooser ("Elegir Banda", "Importar Tabla", "Columna de
// Flujo"), each starting from the choice last made for a file of the same extension.
class DialogChooser : public ImportChooser {
  public:
    DialogChooser(QtUi& ui, const Profile& profile, const std::string& path);

    std::optional<std::string> ChooseBand(const std::string& path,
                                          const std::vector<BandCount>& bands) override;
    std::optional<OpenOptions> ChooseTable(const std::string& path, std::string_view head,
                                           const OpenOptions& given) override;
    std::optional<std::string> ChooseFluxColumn(
        const std::string& path, const std::vector<FitsFluxColumn>& columns) override;

    // What was asked, for remembering once the file gave observations.
    bool askedBand = false;
    bool askedTable = false;

  private:
    QtUi& ui_;
    const Profile& profile_;
    std::string extension_;
};

// The light curve at path as the opener reads it, the dialogs asking what it leaves open, under
// the wait cursor while the file is read. A file of the own format mostly in decimal commas is
// offered to be read with them (ask gives the question's answer). The choices made are written
// to the profile (in memory) when the file gave observations. Nothing is shown: failures come
// back as values.
OpenedCurve OpenWithDialogs(const std::string& path, QtUi& ui, Profile& profile,
                            const std::function<bool(const ReadReport&)>& offerDecimalCommas);

}  // namespace qel
