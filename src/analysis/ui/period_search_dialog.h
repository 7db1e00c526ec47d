// The "Busqueda de Periodos" dialog: the trial range, the number of trial periods, the method
// and its parameter text.
#pragma once

#include <span>

#include "analysis/period_search.h"
#include "documents/documents.h"
#include "platform/qt/data_exchange.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace qel {

class PeriodSearchDialog : public ExchangeDialog {
    Q_OBJECT

  public:
    PeriodSearchDialog(UiServices& ui, const SearchValues& values, QWidget* parent = nullptr);
    const SearchValues& Values() const { return values_; }

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    void ShowParameterFor(int method);
    SearchValues values_;
    std::span<const PeriodAlgorithm> methods_;
    QLineEdit* start_;
    QLineEdit* end_;
    QLineEdit* points_;
    QListWidget* methodList_;
    QLabel* parameterLabel_;
    QLineEdit* parameter_;
};

}  // namespace qel
