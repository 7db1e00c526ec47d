// The wait cursor and the font and colour choosers of the Qt user-interface services.
#include "platform/qt/qt_ui.h"

#include <cmath>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QCursor>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/qt/scripted_qt_ui.h"
#include "support/test_support.h"

namespace qel {
namespace {

bool Waiting() {
    const QCursor* c = QApplication::overrideCursor();
    return c != nullptr && c->shape() == Qt::WaitCursor;
}

TEST(QtUi, WaitCursorNestsAndMessagesShowTheNormalCursor) {
    QtUi ui;
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    ui.BeginWaitCursor();
    ui.BeginWaitCursor();
    EXPECT_TRUE(Waiting());

    // The message box answers itself once it is up, noting the cursor it was shown with.
    bool shown = false;
    bool waitingDuringMessage = true;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        shown = true;
        waitingDuringMessage = QApplication::overrideCursor() != nullptr;
        box->button(QMessageBox::Ok)->click();
    });
    timer.start(10);
    EXPECT_EQ(ui.Message("Memoria Insuficiente", UiServices::Icon::Stop, UiServices::Buttons::Ok),
              UiServices::Answer::Ok);
    timer.stop();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(waitingDuringMessage);
    EXPECT_TRUE(Waiting());

    ui.EndWaitCursor();
    EXPECT_TRUE(Waiting());
    ui.EndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ui.EndWaitCursor();  // one End too many changes nothing
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        WaitCursor wait(ui);
        EXPECT_TRUE(Waiting());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The real choosers, answered by a step run on each dialog as it is shown.
class SteppedUi : public QtUi {
  public:
    std::function<void(QDialog&)> step;
    int ExecDialog(QDialog& dialog) override {
        dialog.show();
        QApplication::processEvents();
        step(dialog);
        dialog.hide();
        return dialog.result();
    }
};

TEST(QtUi, FontChooserOffersNoEffectsAndGivesTheChoiceAsAFontSpec) {
    SteppedUi ui;
    FontSpec initial;  // -12, Arial
    initial.escapement = 900;
    initial.charSet = 2;
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    bool effectsOffered = true;
    double shownPoints = 0.0;
    ui.step = [&](QDialog& d) {
        auto& dialog = static_cast<QFontDialog&>(d);
        effectsOffered = false;
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            effectsOffered = effectsOffered || box->isVisible();
        shownPoints = dialog.currentFont().pointSizeF();
        QFont serif(QStringLiteral("Liberation Serif"));
        serif.setPointSizeF(18.0);
        serif.setBold(true);
        serif.setItalic(true);
        serif.setUnderline(true);
        dialog.setCurrentFont(serif);
        dialog.accept();
    };
    const std::optional<FontSpec> chosen = ui.ChooseFont(initial);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_FALSE(effectsOffered);
    EXPECT_NEAR(shownPoints, 12.0 * 72.0 / dpi, 0.01);
    EXPECT_EQ(chosen->height, -static_cast<int>(std::lround(18.0 * dpi / 72.0)));
    EXPECT_EQ(chosen->weight, 700);
    EXPECT_EQ(chosen->italic, 1);
    EXPECT_EQ(chosen->underline, 0);  // not a choice the chooser offers
    EXPECT_EQ(chosen->faceName, "Liberation Serif");
    EXPECT_EQ(chosen->escapement, 900);  // what the chooser does not show stays
    EXPECT_EQ(chosen->charSet, 2);

    ui.step = [](QDialog& d) { d.reject(); };
    EXPECT_FALSE(ui.ChooseFont(initial).has_value());
}

TEST(QtUi, FontChoiceFaceNamesAreCutToTheRecord) {
    QFont font(QString(40, QLatin1Char('x')));
    font.setPixelSize(20);
    const FontSpec spec = FontSpecFromChoice(font, FontSpec{}, 96.0);
    EXPECT_EQ(spec.faceName, std::string(31, 'x'));
    EXPECT_EQ(spec.height, -20);
}

TEST(QtUi, ColourChooserGivesTheRgbTriple) {
    SteppedUi ui;
    QColor shown;
    ui.step = [&](QDialog& d) {
        auto& dialog = static_cast<QColorDialog&>(d);
        shown = dialog.currentColor();
        dialog.setCurrentColor(QColor(10, 200, 30));
        dialog.accept();
    };
    EXPECT_EQ(ui.ChooseColour(Rgb{255, 0, 128}), (Rgb{10, 200, 30}));
    EXPECT_EQ(shown, QColor(255, 0, 128));
    ui.step = [](QDialog& d) { d.reject(); };
    EXPECT_FALSE(ui.ChooseColour(Rgb{1, 2, 3}).has_value());
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// A window manager writes the caption in its title bar, between the window's icon and its
// buttons: a dialog narrower than that showed it cut ("Escal… magen"). Every dialog run through
// the services is made wide enough; a wider one keeps its width.
TEST(QtUi, ADialogIsWideEnoughForItsWholeCaption) {
    ScriptedQtUi ui;
    for (const char* title : {"Escala de la Imagen", "Cálculo de la Media Móvil", "O-C"}) {
        QDialog d;
        d.setWindowTitle(QString::fromUtf8(title));
        auto* layout = new QVBoxLayout(&d);
        layout->addWidget(new QSpinBox(&d));
        int shown = 0;
        ui.dialogSteps.push_back([&shown](QDialog& dialog) {
            shown = dialog.width();
            dialog.reject();
        });
        ui.ExecDialog(d);
        QFont bold = d.font();
        bold.setBold(true);
        EXPECT_GE(shown, QFontMetrics(bold).horizontalAdvance(d.windowTitle()) + 150) << title;
    }
    QDialog wide;
    wide.setWindowTitle(QStringLiteral("Escala"));
    wide.setMinimumWidth(600);
    FitDialogToTitle(wide);
    EXPECT_EQ(wide.minimumWidth(), 600);
}

}  // namespace
}  // namespace qel
