// Opening AAVSO downloads and delimited tables from File > Open: the dialogs, the remembered
// choices, what the user is told, and what saving does with an imported curve.
#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "platform/cformat.h"
#include "resources/command_ids.h"
#include "views/period_view.h"

#include "shell_fixture.h"

namespace qel {
namespace {

using test::ShellTest;
using Answer = UiServices::Answer;

// Two bands: V has three observations and a "<" estimate, B two observations.
const std::string kTwoBands =
    "JD,Magnitude,Uncertainty,HQuncertainty,Band,Observer Code\n"
    "2459000.1,8.1,0.01,,V,ABC\n"
    "2459000.2,9.5,0.02,,B,ABC\n"
    "2459000.3,<10.0,,,V,DEF\n"
    "2459000.4,8.2,0.01,,V,ABC\n"
    "2459000.5,9.6,0.02,,B,DEF\n"
    "2459000.6,8.3,0.01,,V,ABC\n";

// A survey table: a header line, then time, flux and magnitude; one row's magnitude is missing.
const std::string kSurvey =
    "hjd;flux;mag\n"
    "2458000.25;100;12.5\n"
    "2458000.50;10;12.75\n"
    "2458000.75;1;n/a\n"
    "2458001.00;1000;12.25\n";

template <class T>
T* Child(QDialog& d, const char* name) {
    T* child = d.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Every field is named by its label and the window by its title.
void ExpectAccessible(QDialog& d) {
    EXPECT_FALSE(d.windowTitle().isEmpty());
    for (QLabel* label : d.findChildren<QLabel*>()) {
        const bool names = label->text().contains(QLatin1Char('&'));
        EXPECT_TRUE(!names || label->buddy() != nullptr) << label->text().toStdString();
    }
}

std::vector<ObsPoint> PointsOf(const CQelDoc& doc) {
    const auto p = doc.Series().Points();
    return {p.begin(), p.end()};
}

TEST_F(ShellTest, AnAavsoDownloadWithTwoBandsOpensTheChosenBand) {
    Start();
    const std::string path = Data("star.txt", kTwoBands);
    QStringList offered;
    QString preselected;
    ui.dialogSteps.push_back([&](QDialog& d) {
        ExpectAccessible(d);
        auto* list = Child<QListWidget>(d, "bands");
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        preselected = list->currentItem()->text();
        list->setCurrentRow(1);
        d.accept();
    });
    auto* doc = static_cast<CQelDoc*>(app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(ui.dialogsShown, std::vector<QString>{QStringLiteral("Elegir Banda")});
    // Each band with what it gives: the "<" estimate is not an observation.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("V (3 observaciones)"),
                                    QStringLiteral("B (2 observaciones)")}));
    EXPECT_EQ(preselected, QStringLiteral("V (3 observaciones)"));  // the most observations
    const std::vector<ObsPoint> b{{2459000.2, 9.5f, 0}, {2459000.5, 9.6f, 0}};
    ASSERT_EQ(doc->Series().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(PointsOf(*doc)[i].time, b[i].time);
        EXPECT_EQ(PointsOf(*doc)[i].magnitude, b[i].magnitude);
    }
    EXPECT_EQ(doc->Ephem().origin, 2459000.2);
    EXPECT_EQ(doc->Times(), TimeSystem::JdUtc);
    EXPECT_EQ(Frame().ActiveChild()->Caption(), QStringLiteral("star.txt, (2 puntos)"));
    EXPECT_FALSE(doc->IsModified());
    // The other band was the user's choice: told in the status bar, no box.
    EXPECT_EQ(ui.statusText,
              "star.txt: 6 filas leídas, 2 usadas, 4 descartadas (4 de otras bandas).");
    EXPECT_TRUE(ui.messages.empty());
    QApplication::processEvents();
    EXPECT_EQ(Frame().StatusText().toStdString(), ui.statusText);  // still there to be read

    // The next download of the extension starts on the band chosen; the "<" estimate of V is
    // left out unasked, which a box tells.
    Frame().ActiveChild()->close();
    QApplication::processEvents();
    ui.dialogSteps.push_back([&](QDialog& d) {
        preselected = Child<QListWidget>(d, "bands")->currentItem()->text();
        Child<QListWidget>(d, "bands")->setCurrentRow(0);
        d.accept();
    });
    doc = static_cast<CQelDoc*>(app->OpenDocumentFile(Data("other.txt", kTwoBands)));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(preselected, QStringLiteral("B (2 observaciones)"));
    EXPECT_EQ(doc->Series().Count(), 3);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].icon, UiServices::Icon::Information);
    EXPECT_EQ(ui.messages[0].text,
              "other.txt: 6 filas leídas, 3 usadas, 3 descartadas (1 estimación \"<\" (más débil "
              "que), 2 de otras bandas).");
    Stop();
    EXPECT_NE(ProfileText().find("[Importar]\ntxt.Banda=V\n"), std::string::npos) << ProfileText();
}

TEST_F(ShellTest, AnAavsoDownloadWithOneBandOpensWithoutADialog) {
    Start();
    auto* doc = static_cast<CQelDoc*>(
        app->OpenDocumentFile(Data("v.csv", "JD\tMagnitude\tBand\n2459000.5\t8.5\tV\n")));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(ui.dialogsShown.empty());
    ASSERT_EQ(doc->Series().Count(), 1);
    EXPECT_EQ(PointsOf(*doc)[0].magnitude, 8.5f);
}

TEST_F(ShellTest, ATableOpensWithTheColumnsChosenAndOffersThemNextTime) {
    Start();
    const std::string path = Data("survey.csv", kSurvey);
    QString preview, check;
    ui.dialogSteps.push_back([&](QDialog& d) {
        ExpectAccessible(d);
        preview = Child<QPlainTextEdit>(d, "preview")->toPlainText();
        EXPECT_TRUE(Child<QPlainTextEdit>(d, "preview")->isReadOnly());
        // Nothing remembered yet: columns 1 and 2, magnitudes, found delimiter and header.
        EXPECT_EQ(Child<QSpinBox>(d, "timeColumn")->value(), 1);
        EXPECT_EQ(Child<QSpinBox>(d, "valueColumn")->value(), 2);
        EXPECT_TRUE(Child<QRadioButton>(d, "magnitude")->isChecked());
        EXPECT_EQ(Child<QComboBox>(d, "delimiter")->currentIndex(), 0);
        EXPECT_EQ(Child<QSpinBox>(d, "headerLines")->value(), -1);
        Child<QSpinBox>(d, "valueColumn")->setValue(3);
        Child<QComboBox>(d, "delimiter")->setCurrentIndex(3);  // "Punto y coma"
        Child<QSpinBox>(d, "headerLines")->setValue(1);
        check = Child<QLabel>(d, "check")->text();
        d.accept();
    });
    auto* doc = static_cast<CQelDoc*>(app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(ui.dialogsShown, std::vector<QString>{QStringLiteral("Importar Tabla")});
    EXPECT_EQ(preview, QString::fromStdString(kSurvey));
    EXPECT_EQ(check, QStringLiteral("Con esta elección, las primeras líneas dan 3 de 4 filas (1 "
                                    "línea de cabecera)."));
    ASSERT_EQ(doc->Series().Count(), 3);
    EXPECT_EQ(PointsOf(*doc)[0].time, 2458000.25);
    EXPECT_EQ(PointsOf(*doc)[0].magnitude, 12.5f);
    EXPECT_EQ(PointsOf(*doc)[1].magnitude, 12.75f);
    EXPECT_EQ(PointsOf(*doc)[2].time, 2458001.0);
    EXPECT_EQ(PointsOf(*doc)[2].magnitude, 12.25f);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "survey.csv: 4 filas leídas, 3 usadas, 1 descartada (1 sin número válido).");
    EXPECT_EQ(ui.statusText, ui.messages[0].text);

    // The next .csv starts from that choice; now read as fluxes, made magnitudes.
    Frame().ActiveChild()->close();
    QApplication::processEvents();
    ui.dialogSteps.push_back([&](QDialog& d) {
        EXPECT_EQ(Child<QSpinBox>(d, "valueColumn")->value(), 3);
        EXPECT_EQ(Child<QComboBox>(d, "delimiter")->currentIndex(), 3);
        EXPECT_EQ(Child<QSpinBox>(d, "headerLines")->value(), 1);
        Child<QSpinBox>(d, "valueColumn")->setValue(2);
        Child<QRadioButton>(d, "flux")->setChecked(true);
        d.accept();
    });
    doc = static_cast<CQelDoc*>(app->OpenDocumentFile(Data("again.csv", kSurvey)));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->Series().Count(), 4);
    EXPECT_EQ(PointsOf(*doc)[0].magnitude, -5.0f);
    EXPECT_EQ(PointsOf(*doc)[1].magnitude, -2.5f);
    EXPECT_EQ(PointsOf(*doc)[2].magnitude, 0.0f);
    EXPECT_EQ(PointsOf(*doc)[3].magnitude, -7.5f);
    Stop();
    const std::string text = ProfileText();
    for (const char* key : {"csv.ColumnaTiempo=1\n", "csv.ColumnaValor=2\n", "csv.Flujo=1\n",
                            "csv.Separador=puntoycoma\n", "csv.LineasCabecera=1\n"})
        EXPECT_NE(text.find(key), std::string::npos) << key << text;
}

// A "&" in the file's name is shown as itself and leaves the label's own shortcut letter alone.
TEST_F(ShellTest, AnAmpersandInTheFileNameKeepsTheLabelsShortcut) {
    Start();
    const struct {
        const char* name;
        const std::string& text;
        int key;
    } cases[] = {{"R&D.csv", kTwoBands, Qt::Key_B}, {"R&D.txt", kSurvey, Qt::Key_P}};
    for (const auto& c : cases) {
        ui.dialogSteps.push_back([&](QDialog& d) {
            const QList<QLabel*> labels = d.findChildren<QLabel*>();
            const auto named = std::find_if(labels.begin(), labels.end(), [](QLabel* l) {
                return l->text().contains(QStringLiteral("R&&D"));
            });
            ASSERT_NE(named, labels.end()) << c.name;
            EXPECT_NE((*named)->buddy(), nullptr);
            EXPECT_EQ(QKeySequence::mnemonic((*named)->text()), QKeySequence(Qt::ALT | c.key))
                << c.name;
            d.reject();
        });
        EXPECT_EQ(app->OpenDocumentFile(Data(c.name, c.text)), nullptr);
    }
    EXPECT_EQ(ui.dialogsShown.size(), 2u);
}

TEST_F(ShellTest, CancelOrAFileWithoutObservationsOpensNothing) {
    Start();
    const struct {
        const char* name;
        std::string text;
        bool cancel;
        int valueColumn;
        std::string message;  // empty: none
    } cases[] = {
        {"bands.csv", kTwoBands, true, 0, ""},
        {"table.csv", kSurvey, true, 2, ""},
        {"words.csv", "a,b\nc,d\n", false, 2,
         "words.csv no contiene ninguna observación que leer: no se ha abierto ningún "
         "documento.\n\nwords.csv: 0 filas leídas, 0 usadas, 0 descartadas."},
        {"narrow.tsv", "1\t2\n3\t4\n", false, 5,
         "Ninguna línea de narrow.tsv llega a las columnas elegidas: no se ha abierto ningún "
         "documento."},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        ui.dialogSteps.push_back([&c](QDialog& d) {
            if (auto* value = d.findChild<QSpinBox*>(QStringLiteral("valueColumn")))
                value->setValue(c.valueColumn);
            c.cancel ? d.reject() : d.accept();
        });
        EXPECT_EQ(app->OpenDocumentFile(Data(c.name, c.text)), nullptr) << c.name;
        EXPECT_TRUE(ui.dialogSteps.empty()) << c.name;
        std::vector<std::string> shown;
        for (const auto& m : ui.messages)
            shown.push_back(m.text);
        EXPECT_EQ(shown, c.message.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{c.message});
        EXPECT_TRUE(app->Documents().empty()) << c.name;
        EXPECT_EQ(Frame().ChildCount(), 0);
    }
    // A table that cannot be read is said so.
    ui.messages.clear();
    std::filesystem::create_directory(dir.File("folder.csv"));
    EXPECT_EQ(app->OpenDocumentFile(dir.File("folder.csv")), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].icon, UiServices::Icon::Stop);
    EXPECT_EQ(ui.messages[0].text, "No se pudo leer folder.csv.");
    EXPECT_TRUE(app->Documents().empty());
    // Cancelled from the recent-file list, the file stays in the list.
    const std::string recent = Data("recent.csv", kSurvey);
    ui.dialogSteps.push_back([](QDialog& d) { d.accept(); });
    ASSERT_NE(app->OpenDocumentFile(recent), nullptr);
    Frame().ActiveChild()->close();
    QApplication::processEvents();
    ui.dialogSteps.push_back([](QDialog& d) { d.reject(); });
    EXPECT_TRUE(Frame().RouteCommand(cmd::kFileMruFirst));
    EXPECT_EQ(app->RecentFiles().Files(), std::vector<std::string>{recent});
    EXPECT_TRUE(app->Documents().empty());
}

// A survey export as ZTF's: both bands in one file and a flag column. The band column is chosen
// in "Importar Tabla", the band in "Elegir Banda" with the rows each would give, and the flagged
// rows and the one without a magnitude are left out and told.
TEST_F(ShellTest, ATableWithABandAndAFlagColumnOpensTheChosenBand) {
    Start();
    const std::string path = Data("ztf.csv",
                                  "oid,hjd,mag,catflags,filtercode\n"
                                  "1,2458000.1,,0,zg\n"
                                  "1,2458001.1,15.3,32768,zg\n"
                                  "1,2458002.1,15.2,0,zg\n"
                                  "1,2458003.1,15.0,0,zr\n"
                                  "1,2458004.1,15.1,0,zr\n");
    QString check;
    QStringList bands;
    ui.dialogSteps.push_back([&](QDialog& d) {
        ExpectAccessible(d);
        EXPECT_EQ(Child<QSpinBox>(d, "bandColumn")->value(), 0);  // none by default
        EXPECT_EQ(Child<QSpinBox>(d, "flagColumn")->value(), 0);
        Child<QSpinBox>(d, "timeColumn")->setValue(2);
        Child<QSpinBox>(d, "valueColumn")->setValue(3);
        Child<QSpinBox>(d, "bandColumn")->setValue(5);
        Child<QSpinBox>(d, "flagColumn")->setValue(4);
        check = Child<QLabel>(d, "check")->text();
        d.accept();
    });
    ui.dialogSteps.push_back([&](QDialog& d) {
        auto* list = d.findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            bands << list->item(i)->text();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(QStringLiteral("zg")))
                list->setCurrentRow(i);
        d.accept();
    });
    auto* doc = static_cast<CQelDoc*>(app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(ui.dialogsShown, (std::vector<QString>{QStringLiteral("Importar Tabla"),
                                                     QStringLiteral("Elegir Banda")}));
    EXPECT_EQ(check, QStringLiteral("Con esta elección, las primeras líneas dan 3 de 5 filas (1 "
                                    "línea de cabecera). Tienen 2 bandas: se elige una después."));
    ASSERT_EQ(bands.size(), 2);
    EXPECT_TRUE(bands[0].startsWith(QStringLiteral("zg")) && bands[0].contains(QLatin1Char('1')))
        << bands[0].toStdString();
    ASSERT_EQ(doc->Series().Count(), 1);
    EXPECT_EQ(PointsOf(*doc)[0].time, 2458002.1);
    EXPECT_EQ(PointsOf(*doc)[0].magnitude, 15.2f);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "ztf.csv: 5 filas leídas, 1 usada, 4 descartadas (1 marcada por su calidad, 2 de "
              "otras bandas, 1 sin número válido).");
    Stop();
    const std::string text = ProfileText();
    for (const char* key : {"csv.ColumnaBanda=5\n", "csv.ColumnaIndicador=4\n", "csv.Banda=zg\n"})
        EXPECT_NE(text.find(key), std::string::npos) << key << text;
}

TEST_F(ShellTest, NothingIsRememberedWhenNothingWasImported) {
    Start();
    ui.dialogSteps.push_back([](QDialog& d) { d.reject(); });
    EXPECT_EQ(app->OpenDocumentFile(Data("t.csv", kSurvey)), nullptr);
    ui.dialogSteps.push_back([](QDialog& d) { d.reject(); });
    EXPECT_EQ(app->OpenDocumentFile(Data("b.csv", kTwoBands)), nullptr);
    // A choice that gave no observation is not offered again.
    ui.dialogSteps.push_back([](QDialog& d) {
        d.findChild<QSpinBox*>(QStringLiteral("valueColumn"))->setValue(9);
        d.accept();
    });
    EXPECT_EQ(app->OpenDocumentFile(Data("n.csv", "1,2\n")), nullptr);
    Stop();
    EXPECT_EQ(ProfileText().find("[Importar]"), std::string::npos);
}

TEST_F(ShellTest, SavingAnImportedCurveAsksForANameAndLeavesTheSourceAlone) {
    Start();
    const std::string path = Data("v.csv", "JD,Magnitude,Band\n2459000.5,8.5,V\n2459001.5,8.7,V\n");
    auto* doc = static_cast<CQelDoc*>(app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->Imported());
    // "Guardar" asks where, as for a new document.
    const std::string saved = dir.File("v.djm");
    ui.fileAnswers.push_back({true, {QString::fromStdString(saved)}, 0});
    EXPECT_TRUE(Frame().RouteCommand(cmd::kFileSave));
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_TRUE(ui.fileRequests[0].save);
    // Only the program's own kinds are offered to save in.
    for (const FileFilter& f : ui.fileRequests[0].filters)
        EXPECT_FALSE(f.patterns.contains(QStringLiteral("*.csv"))) << f.description.toStdString();
    EXPECT_EQ(test::ReadFile(saved),
              "# TIME: JD_UTC\r\n2459000.500000 8.500000\r\n2459001.500000 8.700000\r\n");
    // Modified and closed: Yes to the question asks for a name too; a cancelled name keeps the
    // window and the source file.
    doc->SetModifiedFlag(true);
    ui.answers = {Answer::Yes};
    Frame().ActiveChild()->close();
    QApplication::processEvents();
    EXPECT_EQ(ui.fileRequests.size(), 2u);
    EXPECT_EQ(Frame().ChildCount(), 1);
    EXPECT_EQ(test::ReadFile(path), "JD,Magnitude,Band\n2459000.5,8.5,V\n2459001.5,8.7,V\n");
}

TEST_F(ShellTest, AnImportedCurveGetsAPeriodSearch) {
    Start();
    // A sinusoid of period 0.5 d in a table of blanks with a header line, as a .dat.
    std::string table = "time mag\n";
    for (int i = 0; i < 200; ++i) {
        const double t = 2459000.0 + 0.0537 * i;
        table += Format("%.6f %.6f\n", t, 10.0 + 0.3 * std::sin(6.2831852 * (t - 2459000.0) / 0.5));
    }
    ui.dialogSteps.push_back([](QDialog& d) { d.accept(); });
    auto* doc = static_cast<CQelDoc*>(app->OpenDocumentFile(Data("sine.dat", table)));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->Series().Count(), 200);
    ui.dialogSteps.push_back([](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("1017"))->setText(QStringLiteral("0.3"));
        d.findChild<QLineEdit*>(QStringLiteral("1018"))->setText(QStringLiteral("0.8"));
        d.findChild<QLineEdit*>(QStringLiteral("1019"))->setText(QStringLiteral("501"));
        d.findChild<QListWidget*>(QStringLiteral("1020"))->setCurrentRow(4);  // Scargle
        d.accept();
    });
    EXPECT_TRUE(Frame().RouteCommand(cmd::kPeriodSearch));
    EXPECT_EQ(Frame().ChildCount(), 2);
    auto* periodogram = dynamic_cast<CPerdView*>(Frame().ActiveView());
    ASSERT_NE(periodogram, nullptr);
    EXPECT_EQ(&periodogram->GetDocument(), doc);
    const GraphCore& g = periodogram->Graph();
    ASSERT_EQ(g.PointCount(), 501);
    const auto best =
        std::max_element(g.Points().begin(), g.Points().begin() + g.PointCount(),
                         [](const GraphPoint& a, const GraphPoint& b) { return a.y < b.y; });
    EXPECT_NEAR(best->x, 0.5, 0.002);
}

}  // namespace
}  // namespace qel
