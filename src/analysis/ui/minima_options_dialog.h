// The "Opciones Cálculo Mínimos" dialog: the method that times a minimum, whether a single
// timing reports its result, and how many points a branch needs in the search of all minima.
#pragma once

#include "platform/qt/data_exchange.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace qel {

struct MinimaOptions {
    int algorithm = 0;       // index into the table of methods
    bool show = false;       // "Mostrar Resultado"
    int minPoints = 0;       // "Minimo Puntos por Rama:"
    int mergePoints = 0;     // runs fewer points apart are joined
    float mergeTime = 0.0f;  // runs less than this many days apart are joined
    bool maxima = false;     // "Máximos": times of maximum on the inverted curve
};

class MinimaOptionsDialog : public ExchangeDialog {
    Q_OBJECT

  public:
    MinimaOptionsDialog(UiServices& ui, const MinimaOptions& values, QWidget* parent = nullptr);
    // The values confirmed with OK.
    const MinimaOptions& Values() const { return values_; }

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    MinimaOptions values_;
    QComboBox* method_;
    QCheckBox* show_;
    QLineEdit* minPoints_;
    QLineEdit* mergePoints_;
    QLineEdit* mergeTime_;
    QCheckBox* maxima_;
};

}  // namespace qel
