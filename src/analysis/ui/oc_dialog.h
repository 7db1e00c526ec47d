// The "Cálculo de O-C" dialog: the ephemeris the minima are compared with, and which eclipses
// the diagram shows.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "analysis/ephemeris_fit.h"
#include "analysis/minima_search.h"
#include "platform/qt/data_exchange.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace qel {

struct OcValues {
    double epoch = 0.0;
    double period = 0.0;  // at every digit typed: the O-C is computed in double precision
    EclipseChoice eclipses = EclipseChoice::Primary;
    bool quadratic = false;
    // The fit of "Ajustar Efemérides", when the dialog was closed by it: epoch and period then
    // hold the fitted ones.
    std::optional<EphemerisFit> fit;
};

class OcDialog : public ExchangeDialog {
    Q_OBJECT

  public:
    // minima: the list "Ajustar Efemérides" fits (it stays the caller's while the dialog is
    // open); without any the button is disabled.
    OcDialog(UiServices& ui, const OcValues& values, QWidget* parent = nullptr,
             std::span<const MinimumRecord> minima = {});
    // The values confirmed with OK.
    const OcValues& Values() const { return values_; }

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    // Fits the list from the fields' ephemeris; shows the result and closes the dialog with it,
    // or shows why there is none and stays open.
    void OnFit();

    OcValues values_;
    std::span<const MinimumRecord> minima_;
    QCheckBox* quadratic_;
    QLineEdit* epoch_;
    QLineEdit* period_;
    std::array<QRadioButton*, 3> eclipses_;  // in the order of EclipseChoice
};

}  // namespace qel
