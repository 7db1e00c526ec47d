// The real file dialog: filter descriptions shown exactly as given, the preselected filter, the
// chosen files and filter reported back.
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>

#include "platform/qt/qt_ui.h"
#include "support/test_support.h"

namespace qel {
namespace {

// Looks at the dialog the way a person would, picks a filter and files, and confirms.
class LookingUi : public QtUi {
  public:
    int ExecDialog(QDialog& dialog) override {
        auto& fd = static_cast<QFileDialog&>(dialog);
        auto* combo = fd.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (!combo)
            return QDialog::Rejected;
        for (int i = 0; i < combo->count(); ++i)
            shownFilters << combo->itemText(i);
        preselected = combo->currentIndex();
        if (auto* model = fd.findChild<QFileSystemModel*>())
            patternsInForce = model->nameFilters().join(QLatin1Char(' '));
        directory = fd.directory().absolutePath();
        combo->setCurrentIndex(pick);
        emit combo->activated(pick);
        fd.selectFile(choose);
        static_cast<QDialog&>(fd).accept();  // as the Open button does
        return fd.result();
    }
    QStringList shownFilters;
    int preselected = -1;
    QString patternsInForce;
    QString directory;
    int pick = 0;
    QString choose;
};

TEST(FileDialog, ShowsTheDescriptionsAsGivenAndReportsTheChoice) {
    test::TempDir dir;
    test::WriteFile(dir.File("no extension"), "1 1\n");
    LookingUi ui;
    ui.pick = 1;  // the filter left as it was
    ui.choose = QStringLiteral("no extension");
    FileDialogRequest request;
    request.directory = QString::fromStdString(dir.Path().string());
    request.filters = {{QStringLiteral("Tiempo / Mag (*.djm)"), {QStringLiteral("*.djm")}},
                       {QStringLiteral("Todos los Archivos (*.*)"), {QStringLiteral("*")}}};
    request.selectedFilter = 1;
    const FileDialogResult r = ui.ChooseFiles(request);
    EXPECT_EQ(ui.shownFilters, (QStringList{QStringLiteral("Tiempo / Mag (*.djm)"),
                                            QStringLiteral("Todos los Archivos (*.*)")}));
    EXPECT_EQ(ui.preselected, 1);
    EXPECT_EQ(ui.patternsInForce, QStringLiteral("*"));
    EXPECT_EQ(ui.directory, request.directory);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.selectedFilter, 1);
    EXPECT_EQ(r.files, QStringList{QString::fromStdString(dir.File("no extension"))});
}

}  // namespace
}  // namespace qel
