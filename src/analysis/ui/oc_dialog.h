// The "Cálculo de O-C" dialog: the ephemeris the minima are compared with, and which eclipses
// the diagram shows.
#pragma once

#include <array>

#include "analysis/minima_search.h"
#include "platform/qt/data_exchange.h"

class QLineEdit;
class QRadioButton;

namespace qel {

struct OcValues {
    double epoch = 0.0;
    double period = 0.0;  // at every digit typed: the O-C is computed in double precision
    EclipseChoice eclipses = EclipseChoice::Primary;
};

class OcDialog : public ExchangeDialog {
    Q_OBJECT

  public:
    OcDialog(UiServices& ui, const OcValues& values, QWidget* parent = nullptr);
    // The values confirmed with OK.
    const OcValues& Values() const { return values_; }

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    OcValues values_;
    QLineEdit* epoch_;
    QLineEdit* period_;
    std::array<QRadioButton*, 3> eclipses_;  // in the order of EclipseChoice
};

}  // namespace qel
