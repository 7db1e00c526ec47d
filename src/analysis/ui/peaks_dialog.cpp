// The "Picos" dialog.
#include "analysis/ui/peaks_dialog.h"

#include <cmath>

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/cformat.h"
#include "platform/qt/data_exchange.h"

namespace qel {
namespace {

constexpr int kDefaultCount = 5;
constexpr int kMaxCount = 100;

QTableWidgetItem* Cell(double value) {
    // A failed fit leaves NaN, which says nothing to a reader.
    auto* item = new QTableWidgetItem(
        std::isfinite(value) ? QString::fromStdString(Format("%.9g", value)) : QStringLiteral("—"));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

PeaksDialog::PeaksDialog(std::span<const ObsPoint> observations, const SearchValues& request,
                         std::span<const GraphPoint> periodogram, QWidget* parent)
    : QDialog(parent),
      observations_(observations),
      request_(request),
      periodogram_(periodogram),
      count_(new QSpinBox(this)),
      table_(new QTableWidget(this)) {
    setWindowTitle(QStringLiteral("Picos"));
    count_->setObjectName(QStringLiteral("1250"));
    count_->setRange(1, kMaxCount);
    count_->setValue(kDefaultCount);
    count_->setAccessibleName(QStringLiteral("Número de picos"));
    table_->setObjectName(QStringLiteral("1251"));
    table_->setAccessibleName(QStringLiteral("Picos del periodograma"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    QStringList headers = {QStringLiteral("Periodo"), QStringLiteral("Frecuencia (c/d)"),
                           QStringLiteral("Estadístico"), QStringLiteral("Error del periodo")};
    if (HasAmplitude(request_.method))
        headers << QStringLiteral("Amplitud");
    table_->setColumnCount(static_cast<int>(headers.size()));
    table_->setHorizontalHeaderLabels(headers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Número de picos:"), count_);
    auto* listLabel = new QLabel(QStringLiteral("&Picos, el mejor primero:"), this);
    listLabel->setBuddy(table_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(listLabel);
    layout->addWidget(table_);
    QDialogButtonBox* buttons = MakeOkCancelButtons(*this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Marcar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    layout->addWidget(buttons);
    connect(count_, &QSpinBox::valueChanged, this, [this] { Fill(); });
    // Marking needs a chosen peak.
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    connect(table_, &QTableWidget::itemSelectionChanged, this,
            [this, ok] { ok->setEnabled(Chosen().has_value()); });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    Fill();
    ok->setEnabled(Chosen().has_value());
}

void PeaksDialog::Fill() {
    peaks_ = BestPeaks(observations_, request_, periodogram_, count_->value());
    const bool amplitude = HasAmplitude(request_.method);
    table_->setRowCount(static_cast<int>(peaks_.size()));
    for (int row = 0; row < static_cast<int>(peaks_.size()); ++row) {
        const PeriodogramPeak& p = peaks_[static_cast<size_t>(row)];
        table_->setItem(row, 0, Cell(p.period));
        table_->setItem(row, 1, Cell(p.frequency));
        table_->setItem(row, 2, Cell(static_cast<double>(p.statistic)));
        table_->setItem(row, 3, Cell(p.periodError));
        if (amplitude)
            table_->setItem(row, 4, Cell(p.amplitude));
    }
    if (!peaks_.empty())
        table_->selectRow(0);
}

std::optional<PeriodogramPeak> PeaksDialog::Chosen() const {
    const int row = table_->currentRow();
    if (row < 0 || row >= static_cast<int>(peaks_.size()) ||
        !table_->selectionModel()->isRowSelected(row, {}))
        return std::nullopt;
    return peaks_[static_cast<size_t>(row)];
}

}  // namespace qel
