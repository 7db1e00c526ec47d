// The dialogs that ask how to read a file of another format: the band of an AAVSO download,
// and the columns, delimiter and header lines of a delimited table.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QDialog>

#include "settings/import_choices.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace qel {

// "Elegir Banda": one line per band with the observations it gives.
class BandDialog : public QDialog {
    Q_OBJECT

  public:
    // bands: each band's name and usable rows; preferred is selected when listed, else the
    // band with the most observations.
    BandDialog(const QString& fileName, const std::vector<std::pair<std::string, int>>& bands,
               const std::string& preferred, QWidget* parent = nullptr);
    // The band selected; empty when none is.
    std::string Band() const;

  private:
    QListWidget* list_;
};

// "Importar Tabla": a preview of the file's first lines and the fields that say how to read it.
class TableDialog : public QDialog {
    Q_OBJECT

  public:
    // head: the first bytes of the file, shown and tried with the fields' choice.
    TableDialog(const QString& fileName, std::string_view head, const TableChoice& initial,
                QWidget* parent = nullptr);
    TableChoice Values() const;

  private:
    void UpdateCheck();

    std::string head_;
    QPlainTextEdit* preview_;
    QSpinBox* timeColumn_;
    QSpinBox* valueColumn_;
    QSpinBox* bandColumn_;
    QSpinBox* flagColumn_;
    QSpinBox* errorColumn_;
    QRadioButton* magnitude_;
    QRadioButton* flux_;
    QComboBox* delimiter_;
    QSpinBox* headerLines_;
    QLabel* check_;
};

// The first lines of a text as a preview shows them: control characters as "?", long lines cut.
QString PreviewLines(std::string_view head, int lines);

}  // namespace qel
