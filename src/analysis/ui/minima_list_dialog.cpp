// The "Minimos Encontrados" dialog.
#include "analysis/ui/minima_list_dialog.h"

#include <algorithm>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/messages/messages.h"
#include "analysis/minima_file.h"
#include "platform/qt/qt_ui.h"

namespace qel {

MinimaListDialog::MinimaListDialog(QtUi& ui, std::span<const MinimumRecord> minima,
                                   const std::string& fileName, QWidget* parent)
    : QDialog(parent),
      ui_(ui),
      minima_(minima),
      list_(new QListWidget(this)),
      file_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Minimos Encontrados"));
    list_->setObjectName(QStringLiteral("1056"));
    file_->setObjectName(QStringLiteral("1119"));
    // The list keeps its lines in text order; the file keeps the order they were found in.
    list_->setSortingEnabled(true);
    // A time of maximum, and a timing that is not the chosen method's own, say so on its line.
    for (const MinimumRecord& m : minima_) {
        std::string line = MinimaListLine(m);
        if (m.maximum)
            line += "  (máximo)";
        if (const std::string note = TimingNote(m); !note.empty())
            line += "  (" + note + ")";
        list_->addItem(QString::fromStdString(line));
    }
    file_->setText(QString::fromStdString(fileName));

    auto* listLabel = new QLabel(QStringLiteral("Mínimos:"), this);
    listLabel->setBuddy(list_);
    auto* fileLabel = new QLabel(QStringLiteral("Fichero:"), this);
    fileLabel->setBuddy(file_);
    auto* save = new QPushButton(QStringLiteral("&Guardar"), this);
    save->setObjectName(QStringLiteral("1118"));
    save->setAutoDefault(false);
    auto* browse = new QPushButton(QStringLiteral("&Buscar..."), this);
    browse->setObjectName(QStringLiteral("1120"));
    browse->setAutoDefault(false);
    auto* quit = new QPushButton(QStringLiteral("&Salir"), this);
    quit->setObjectName(QStringLiteral("1"));
    quit->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(browse, &QPushButton::clicked, this, &MinimaListDialog::OnBrowse);
    connect(quit, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listLabel);
    layout->addWidget(list_);
    layout->addWidget(fileLabel);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(quit);
    layout->addLayout(buttons);
}

QString MinimaListDialog::FileName() const {
    return file_->text();
}

bool MinimaListDialog::OnSave() {
    return SaveMinimaFile(file_->text().toStdString(), minima_, ui_);
}

void MinimaListDialog::OnBrowse() {
    const QString current = file_->text();
    // A name typed with backslashes between its folders is cut at the last one as well.
    const qsizetype cut =
        std::max(current.lastIndexOf(QLatin1Char('/')), current.lastIndexOf(QLatin1Char('\\')));
    FileDialogRequest request;
    request.save = true;
    request.caption = QStringLiteral("Guardar Como");
    request.fileName = current.mid(cut + 1);
    if (cut >= 0 && QFileInfo(current.left(cut)).isDir())
        request.directory = current.left(cut);
    request.defaultSuffix = QStringLiteral("MIN");
    const FileDialogResult result = ui_.ChooseFiles(request);
    if (result.accepted && !result.files.isEmpty())
        file_->setText(result.files.front());
}

}  // namespace qel
