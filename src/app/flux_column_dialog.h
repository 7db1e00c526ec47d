// "Columna de Flujo": which flux column of a FITS light curve to open.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

#include "series/fits_import.h"

class QListWidget;

namespace qel {

class FluxColumnDialog : public QDialog {
    Q_OBJECT

  public:
    // columns: each flux column with the observations it gives. Selected is preferred when
    // listed, else PDCSAP_FLUX, else the column with the most observations.
    FluxColumnDialog(const QString& fileName, const std::vector<FitsFluxColumn>& columns,
                     const std::string& preferred, QWidget* parent = nullptr);
    // The column selected; empty when none is.
    std::string Column() const;

  private:
    QListWidget* list_;
};

}  // namespace qel
