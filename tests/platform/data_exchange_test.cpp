// Dialog field exchange: the reading and showing rules and the refusal that keeps the dialog.
#include "platform/qt/data_exchange.h"

#include <clocale>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "platform/qt/scripted_qt_ui.h"
#include "support/test_support.h"

namespace qel {
namespace {

TEST(FieldExchange, ReadsNumbersAsTheDialogsDo) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    for (const Case& c : {Case{"2.5", true, 2.5}, Case{"  -1e3\t", true, -1000.0},
                          Case{"0", true, 0.0}, Case{".0", true, 0.0}, Case{"", false, 0},
                          Case{"abc", false, 0}, Case{"1,5", false, 0}, Case{"2.5x", false, 0},
                          Case{"nan", false, 0}, Case{"inf", false, 0}, Case{"1e400", false, 0}}) {
        double d = 7.0;
        EXPECT_EQ(ParseFieldDouble(c.text, d), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(d, c.value) << c.text;
        else
            EXPECT_EQ(d, 7.0) << c.text;
    }
    float f = 0.0f;
    EXPECT_FALSE(ParseFieldFloat("1e39", f));  // beyond single precision
    EXPECT_TRUE(ParseFieldFloat("0.1", f));
    EXPECT_EQ(f, 0.1f);

    struct IntCase {
        const char* text;
        bool ok;
        int value;
    };
    for (const IntCase& c :
         {IntCase{"300", true, 300}, IntCase{" -12 ", true, -12}, IntCase{"1.5", false, 0},
          IntCase{"", false, 0}, IntCase{"99999999999", false, 0}, IntCase{"12a", false, 0}}) {
        int n = 5;
        EXPECT_EQ(ParseFieldInt(c.text, n), c.ok) << c.text;
        EXPECT_EQ(n, c.ok ? c.value : 5) << c.text;
    }
}

TEST(FieldExchange, ShowsSixAndFifteenSignificantDigitsWhateverTheLocale) {
    const char* old = std::setlocale(LC_ALL, "es_ES.UTF-8");
    EXPECT_EQ(ShowFieldFloat(0.1f), "0.1");
    EXPECT_EQ(ShowFieldFloat(1234567.0f), "1.23457e+06");
    EXPECT_EQ(ShowFieldDouble(2450000.123456789), "2450000.12345679");
    double d = 0.0;
    EXPECT_TRUE(ParseFieldDouble("2450000.5", d));
    EXPECT_EQ(d, 2450000.5);
    std::setlocale(LC_ALL, old ? old : "C");
}

class TwoFields : public ExchangeDialog {
  public:
    explicit TwoFields(UiServices& ui)
        : ExchangeDialog(ui), real(new QLineEdit), whole(new QLineEdit) {
        auto* l = new QVBoxLayout(this);
        l->addWidget(real);
        l->addWidget(whole);
        UpdateData(false);
    }
    void DoDataExchange(DataExchange& dx) override {
        dx.Field(real, period);
        dx.Field(whole, points);
    }
    QLineEdit* real;
    QLineEdit* whole;
    float period = 0.5f;
    int points = 300;
};

TEST(FieldExchange, ARefusedFieldKeepsTheDialogOpenWithTheFocusOnIt) {
    ScriptedQtUi ui;
    TwoFields dialog(ui);
    EXPECT_EQ(dialog.real->text(), QStringLiteral("0.5"));
    EXPECT_EQ(dialog.whole->text(), QStringLiteral("300"));
    bool stillOpen = false;
    QWidget* focused = nullptr;
    ui.dialogSteps.push_back([&](QDialog& d) {
        dialog.whole->setText(QStringLiteral("3.5"));
        d.accept();
        stillOpen = d.isVisible();
        focused = d.focusWidget();
    });
    ui.dialogSteps.push_back([&](QDialog& d) {
        dialog.whole->setText(QStringLiteral("350"));
        dialog.real->setText(QStringLiteral("0.25"));
        d.accept();
    });
    EXPECT_EQ(ui.ExecDialog(dialog), QDialog::Accepted);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(focused, dialog.whole);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Please enter an integer.");
    EXPECT_EQ(dialog.points, 350);
    EXPECT_EQ(dialog.period, 0.25f);

    // One message for one bad field, even when the next one is bad too.
    ui.messages.clear();
    dialog.real->setText(QStringLiteral("x"));
    dialog.whole->setText(QStringLiteral("y"));
    EXPECT_FALSE(dialog.UpdateData(true));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Please enter a number.");
}

TEST(FieldExchange, TypingIntoAFieldJustShownReplacesItsValue) {
    // As in the dialogs of the desktop the program comes from: a shown value stands selected,
    // so the first keys typed replace it instead of being added to it.
    ScriptedQtUi ui;
    TwoFields dialog(ui);
    EXPECT_EQ(dialog.whole->selectedText(), QStringLiteral("300"));
    QTest::keyClicks(dialog.real, QStringLiteral("0.75"));
    EXPECT_EQ(dialog.real->text(), QStringLiteral("0.75"));
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.period, 0.75f);
}

TEST(FieldExchange, ALimitedTextShowsALongerValueWholeAndRefusesItWhenRead) {
    ScriptedQtUi ui;
    QLineEdit edit;
    std::string extension = "jpeg";  // longer than the field, as a profile may hold it
    DataExchange show(ui, false);
    show.Field(&edit, extension, 3);
    EXPECT_EQ(edit.text(), QStringLiteral("jpeg"));

    DataExchange read(ui, true);
    read.Field(&edit, extension, 3);
    EXPECT_TRUE(read.Failed());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Please enter no more than 3 characters.");
    EXPECT_EQ(extension, "jpeg");

    // Typing stops at the limit.
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("tiff"));
    EXPECT_EQ(edit.text(), QStringLiteral("tif"));
    DataExchange again(ui, true);
    again.Field(&edit, extension, 3);
    EXPECT_FALSE(again.Failed());
    EXPECT_EQ(extension, "tif");
}

}  // namespace
}  // namespace qel
