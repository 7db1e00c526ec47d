// The flux-column dialog of FITS light curves.
#include "app/flux_column_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "platform/qt/data_exchange.h"

namespace qel {

// Lists the flux columns of a FITS file with their observation counts and lets the user pick one.
// The constructor fills the list and finds the row to preselect in a single pass, and Column()
// reads the selection back from the list widget, which holds the only copy of the state.
// Double-clicking a row accepts the dialog just as OK does.
FluxColumnDialog::FluxColumnDialog(const QString& fileName,
                                   const std::vector<FitsFluxColumn>& columns,
                                   const std::string& preferred, QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("Columna de Flujo"));
    list_->setObjectName(QStringLiteral("columns"));
    int chosen = -1, standard = -1, most = -1;
    for (size_t i = 0; i < columns.size(); ++i) {
        const FitsFluxColumn& c = columns[i];
        auto* item = new QListWidgetItem(QStringLiteral("%1 (%2 %3)")
                                             .arg(QString::fromStdString(c.name))
                                             .arg(c.usable)
                                             .arg(c.usable == 1 ? QStringLiteral("observación")
                                                                : QStringLiteral("observaciones")),
                                         list_);
        // The plain name is stored beside the visible text, which also carries the count, so
        // Column() need not take the label apart.
        item->setData(Qt::UserRole, QString::fromStdString(c.name));
        const int row = static_cast<int>(i);
        // The test for a negative index keeps the first match if a name occurs twice.
        if (chosen < 0 && !preferred.empty() && c.name == preferred)
            chosen = row;
        if (standard < 0 && c.name == kDefaultFluxColumn)
            standard = row;
        // The strict comparison leaves ties with the earlier column: counts 10, 25, 25 select row
        // 1.
        if (most < 0 || c.usable > columns[static_cast<size_t>(most)].usable)
            most = row;
    }
    // With no columns all three are -1, which leaves the list without a current row, and Column()
    // then returns an empty string.
    list_->setCurrentRow(chosen >= 0 ? chosen : standard >= 0 ? standard : most);
    auto* label =
        new QLabel(QStringLiteral("%1 tiene varias columnas de flujo; se convierten en magnitudes. "
                                  "&Columna:")
                       .arg(EscapeMnemonics(fileName)),
                   this);
    label->setWordWrap(true);
    label->setBuddy(list_);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_);
    layout->addWidget(MakeOkCancelButtons(*this));
}

std::string FluxColumnDialog::Column() const {
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toString().toStdString() : std::string();
}

}  // namespace qel
