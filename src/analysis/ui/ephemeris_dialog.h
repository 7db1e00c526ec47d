// The "Efemerides" dialog: origin, period and increment of a linear ephemeris, with "x2" and
// "/2" to double and halve the period shown.
#pragma once

#include "documents/documents.h"
#include "platform/qt/data_exchange.h"

class QLineEdit;

namespace qel {

class EphemerisDialog : public ExchangeDialog {
    Q_OBJECT

  public:
    EphemerisDialog(UiServices& ui, const Ephemeris& values, QWidget* parent = nullptr);
    // The values confirmed with OK.
    const Ephemeris& Values() const { return values_; }

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    void ScalePeriod(float factor);
    Ephemeris values_;
    QLineEdit* origin_;
    QLineEdit* period_;
    QLineEdit* increment_;
};

}  // namespace qel
