// The "Busqueda de Periodos" dialog: the trial range, the number of trial periods, the method
// and its parameter text, and for the Lomb-Scargle methods their tolerance.
#pragma once

#include <span>

#include "analysis/period_search.h"
#include "documents/documents.h"
#include "platform/qt/data_exchange.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace qel {

class PeriodSearchDialog : public ExchangeDialog {
    Q_OBJECT

  public:
    // observations: the light curve the search is for, from which the automatic grid takes
    // its span and the coarse grid its warning (none: neither is shown).
    PeriodSearchDialog(UiServices& ui, const SearchValues& values, QWidget* parent = nullptr,
                       std::span<const ObsPoint> observations = {});
    const SearchValues& Values() const { return values_; }

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    void ShowParameterFor(int method);
    // The grid the fields ask for now: the count before the search, and the warning of a grid
    // too coarse for the series.
    void ShowGrid();
    SearchValues values_;
    std::span<const ObsPoint> observations_;
    QCheckBox* automatic_;
    QLineEdit* oversampling_;
    QLabel* gridCount_;
    QLabel* gridWarning_;
    std::span<const PeriodAlgorithm> methods_;
    QLineEdit* start_;
    QLineEdit* end_;
    QLineEdit* points_;
    QListWidget* methodList_;
    QLabel* parameterLabel_;
    QLineEdit* parameter_;
    QLabel* toleranceLabel_;
    QLineEdit* tolerance_;  // the Lomb-Scargle methods' tolerance, shown for them only
};

}  // namespace qel
