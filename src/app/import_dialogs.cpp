// The import dialogs.
#include "app/import_dialogs.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/qt/data_exchange.h"
#include "series/table_import.h"

namespace qel {
namespace {

constexpr int kPreviewLines = 20;
constexpr int kMaxColumn = 9999;

// The delimiters in the order of the list, "automático" first.
constexpr char kDelimiters[] = {0, ',', '\t', ';', ' '};

}  // namespace

QString PreviewLines(std::string_view head, int lines) {
    QString out;
    int shown = 0;
    size_t start = 0;
    while (start < head.size() && shown < lines) {
        size_t end = head.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = head.size();
        QString line = QString::fromUtf8(head.data() + start, static_cast<qsizetype>(end - start));
        for (QChar& c : line)
            if (c.category() == QChar::Other_Control && c != QLatin1Char('\t'))
                c = QLatin1Char('?');
        constexpr qsizetype kShown = 200;
        if (line.size() > kShown)
            line = line.left(kShown) + QStringLiteral("...");
        out += line + QLatin1Char('\n');
        ++shown;
        start = end;
        if (start < head.size() && head[start] == '\r')
            ++start;
        if (start < head.size() && head[start] == '\n')
            ++start;
    }
    return out;
}

BandDialog::BandDialog(const QString& fileName,
                       const std::vector<std::pair<std::string, int>>& bands,
                       const std::string& preferred, QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("Elegir Banda"));
    list_->setObjectName(QStringLiteral("bands"));
    int selected = -1, most = -1;
    for (size_t i = 0; i < bands.size(); ++i) {
        const auto& [name, count] = bands[i];
        auto* item = new QListWidgetItem(
            QStringLiteral("%1 (%2 %3)")
                .arg(QString::fromStdString(name))
                .arg(count)
                .arg(count == 1 ? QStringLiteral("observación") : QStringLiteral("observaciones")),
            list_);
        item->setData(Qt::UserRole, QString::fromStdString(name));
        if (name == preferred)
            selected = static_cast<int>(i);
        if (most < 0 || count > bands[static_cast<size_t>(most)].second)
            most = static_cast<int>(i);
    }
    list_->setCurrentRow(selected >= 0 ? selected : most);
    auto* label = new QLabel(QStringLiteral("%1 tiene observaciones en varias bandas. &Banda:")
                                 .arg(EscapeMnemonics(fileName)),
                             this);
    label->setWordWrap(true);
    label->setBuddy(list_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_);
    layout->addWidget(MakeOkCancelButtons(*this));
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

std::string BandDialog::Band() const {
    const QListWidgetItem* item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toString().toStdString() : std::string();
}

TableDialog::TableDialog(const QString& fileName, std::string_view head, const TableChoice& initial,
                         QWidget* parent)
    : QDialog(parent),
      head_(head),
      preview_(new QPlainTextEdit(this)),
      timeColumn_(new QSpinBox(this)),
      valueColumn_(new QSpinBox(this)),
      bandColumn_(new QSpinBox(this)),
      flagColumn_(new QSpinBox(this)),
      errorColumn_(new QSpinBox(this)),
      magnitude_(new QRadioButton(QStringLiteral("&Magnitud"), this)),
      flux_(new QRadioButton(QStringLiteral("&Flujo (se convierte en magnitud)"), this)),
      delimiter_(new QComboBox(this)),
      headerLines_(new QSpinBox(this)),
      check_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Importar Tabla"));
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setReadOnly(true);
    preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
    preview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    preview_->setPlainText(PreviewLines(head, kPreviewLines));
    auto* previewLabel =
        new QLabel(QStringLiteral("&Primeras líneas de %1:").arg(EscapeMnemonics(fileName)), this);
    previewLabel->setBuddy(preview_);

    timeColumn_->setObjectName(QStringLiteral("timeColumn"));
    valueColumn_->setObjectName(QStringLiteral("valueColumn"));
    for (QSpinBox* box : {timeColumn_, valueColumn_})
        box->setRange(1, kMaxColumn);
    timeColumn_->setValue(initial.timeColumn);
    valueColumn_->setValue(initial.valueColumn);
    // Survey exports mix bands and flag bad rows; 0 is a table without either.
    bandColumn_->setObjectName(QStringLiteral("bandColumn"));
    flagColumn_->setObjectName(QStringLiteral("flagColumn"));
    errorColumn_->setObjectName(QStringLiteral("errorColumn"));
    for (QSpinBox* box : {bandColumn_, flagColumn_, errorColumn_}) {
        box->setRange(0, kMaxColumn);
        box->setSpecialValueText(QStringLiteral("Ninguna"));
    }
    bandColumn_->setValue(initial.bandColumn);
    flagColumn_->setValue(initial.flagColumn);
    errorColumn_->setValue(initial.errorColumn);
    magnitude_->setObjectName(QStringLiteral("magnitude"));
    flux_->setObjectName(QStringLiteral("flux"));
    (initial.flux ? flux_ : magnitude_)->setChecked(true);

    delimiter_->setObjectName(QStringLiteral("delimiter"));
    for (const QString& name :
         {QStringLiteral("Automático"), QStringLiteral("Coma"), QStringLiteral("Tabulador"),
          QStringLiteral("Punto y coma"), QStringLiteral("Blancos")})
        delimiter_->addItem(name);
    const auto* found =
        std::find(std::begin(kDelimiters), std::end(kDelimiters), initial.delimiter);
    delimiter_->setCurrentIndex(
        found == std::end(kDelimiters) ? 0 : static_cast<int>(found - std::begin(kDelimiters)));

    headerLines_->setObjectName(QStringLiteral("headerLines"));
    headerLines_->setRange(-1, 99999);
    // -1: the leading lines whose columns are not numbers.
    headerLines_->setSpecialValueText(QStringLiteral("Automáticas"));
    headerLines_->setValue(initial.headerLines);
    check_->setObjectName(QStringLiteral("check"));
    check_->setWordWrap(true);

    auto* form = new QFormLayout;
    const auto row = [&](const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row(QStringLiteral("Columna del &tiempo (desde 1):"), timeColumn_);
    row(QStringLiteral("Columna del &valor (desde 1):"), valueColumn_);
    auto* kind = new QGroupBox(QStringLiteral("El valor es"), this);
    auto* kindLayout = new QHBoxLayout(kind);
    kindLayout->addWidget(magnitude_);
    kindLayout->addWidget(flux_);
    form->addRow(kind);
    row(QStringLiteral("Columna del &error del valor:"), errorColumn_);
    row(QStringLiteral("Columna de la &banda (filtro):"), bandColumn_);
    row(QStringLiteral("Columna de &indicadores (se descartan las filas que no son 0):"),
        flagColumn_);
    row(QStringLiteral("&Separador:"), delimiter_);
    row(QStringLiteral("&Líneas de cabecera:"), headerLines_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(previewLabel);
    layout->addWidget(preview_, 1);
    layout->addLayout(form);
    layout->addWidget(check_);
    layout->addWidget(MakeOkCancelButtons(*this));
    resize(560, 480);

    for (QSpinBox* box :
         {timeColumn_, valueColumn_, bandColumn_, flagColumn_, errorColumn_, headerLines_})
        connect(box, &QSpinBox::valueChanged, this, &TableDialog::UpdateCheck);
    connect(delimiter_, &QComboBox::currentIndexChanged, this, &TableDialog::UpdateCheck);
    connect(flux_, &QRadioButton::toggled, this, &TableDialog::UpdateCheck);
    UpdateCheck();
}

TableChoice TableDialog::Values() const {
    TableChoice c;
    c.timeColumn = timeColumn_->value();
    c.valueColumn = valueColumn_->value();
    c.flux = flux_->isChecked();
    c.bandColumn = bandColumn_->value();
    c.flagColumn = flagColumn_->value();
    c.errorColumn = errorColumn_->value();
    const int d = delimiter_->currentIndex();
    c.delimiter = d >= 0 && d < static_cast<int>(std::size(kDelimiters)) ? kDelimiters[d] : 0;
    c.headerLines = headerLines_->value();
    return c;
}

void TableDialog::UpdateCheck() {
    // Tried on the first lines only, so the dialog answers at once whatever the file's size.
    const TableChoice c = Values();
    const ImportResult r =
        ImportTable(head_, {c.delimiter, c.headerLines, c.timeColumn, c.valueColumn, c.flux,
                            c.bandColumn, c.flagColumn, "", c.errorColumn});
    // Before a band is chosen, the rows any band would give.
    int used = r.counts.used;
    if (r.failure == ImportFailure::SeveralBands) {
        used = 0;
        for (const int n : r.usableInBand)
            used += n;
    }
    QString text =
        QStringLiteral(
            "Con esta elección, las primeras líneas dan %1 de %2 filas "
            "(%3 %4 de cabecera).")
            .arg(used)
            .arg(r.counts.read)
            .arg(r.counts.headerLines)
            .arg(r.counts.headerLines == 1 ? QStringLiteral("línea") : QStringLiteral("líneas"));
    if (r.failure == ImportFailure::SeveralBands)
        text += QStringLiteral(" Tienen %1 bandas: se elige una después.").arg(r.bands.size());
    check_->setText(text);
}

}  // namespace qel
