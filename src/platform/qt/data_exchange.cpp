// Dialog field exchange.
#include "platform/qt/data_exchange.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include "platform/cformat.h"

namespace qel {
namespace {

// Takes no more typed characters than the field holds, but, unlike the edit's own length limit,
// leaves a longer text that the program puts there whole: what is shown is what was stored,
// and reading it back refuses it instead of cutting it without a word.
class MaxCharsValidator : public QValidator {
  public:
    MaxCharsValidator(int maxChars, QObject* parent) : QValidator(parent), maxChars_(maxChars) {}
    State validate(QString& input, int&) const override {
        return input.size() <= maxChars_ ? Acceptable : Invalid;
    }

  private:
    int maxChars_;
};

const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

}  // namespace

bool ParseFieldDouble(const std::string& text, double& value) {
    CLocaleScope cLocale;  // "." whatever the user's locale
    const char* start = SkipBlanks(text.c_str());
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(start, &end);
    if (end == start || *SkipBlanks(end) != '\0')
        return false;
    // A value that is no finite number would poison every later computation.
    if (!std::isfinite(d))
        return false;
    value = d;
    return true;
}

bool ParseFieldFloat(const std::string& text, float& value) {
    double d = 0.0;
    if (!ParseFieldDouble(text, d))
        return false;
    const float f = static_cast<float>(d);
    if (!std::isfinite(f))
        return false;
    value = f;
    return true;
}

bool ParseFieldInt(const std::string& text, int& value) {
    const char* start = SkipBlanks(text.c_str());
    char* end = nullptr;
    errno = 0;
    const long l = std::strtol(start, &end, 10);
    if (end == start || *SkipBlanks(end) != '\0')
        return false;
    if (errno == ERANGE || l < INT_MIN || l > INT_MAX)
        return false;
    value = static_cast<int>(l);
    return true;
}

std::string ShowFieldDouble(double value) {
    return Format("%.15g", value);
}

std::string ShowFieldFloat(float value) {
    return Format("%.6g", static_cast<double>(value));
}

namespace {

// A value shown stands selected, so that the first keys typed into the field replace it, as
// they do in the dialogs of the platform the program was made for.
void ShowText(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->selectAll();
}

}  // namespace

void DataExchange::Fail(QWidget* control, const std::string& message) {
    failed_ = true;
    ui_.Message(message, UiServices::Icon::Exclamation, UiServices::Buttons::Ok);
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
    }
}

void DataExchange::Field(QLineEdit* edit, double& value) {
    if (failed_)
        return;
    if (!save_) {
        ShowText(edit, QString::fromStdString(ShowFieldDouble(value)));
        return;
    }
    if (!ParseFieldDouble(edit->text().toStdString(), value))
        Fail(edit, kEnterNumberMessage);
}

void DataExchange::Field(QLineEdit* edit, float& value) {
    if (failed_)
        return;
    if (!save_) {
        ShowText(edit, QString::fromStdString(ShowFieldFloat(value)));
        return;
    }
    if (!ParseFieldFloat(edit->text().toStdString(), value))
        Fail(edit, kEnterNumberMessage);
}

void DataExchange::Field(QLineEdit* edit, int& value) {
    if (failed_)
        return;
    if (!save_) {
        ShowText(edit, QString::number(value));
        return;
    }
    if (!ParseFieldInt(edit->text().toStdString(), value))
        Fail(edit, kEnterIntegerMessage);
}

void DataExchange::Field(QLineEdit* edit, std::string& text, int maxChars) {
    if (failed_)
        return;
    if (!save_) {
        if (maxChars > 0 && !edit->validator())
            edit->setValidator(new MaxCharsValidator(maxChars, edit));
        ShowText(edit, QString::fromStdString(text));
        return;
    }
    const QString shown = edit->text();
    if (maxChars > 0 && shown.size() > maxChars) {
        Fail(edit, QString::fromUtf8(kMaxCharsMessage).arg(maxChars).toStdString());
        return;
    }
    text = shown.toStdString();
}

void DataExchange::Field(QCheckBox* box, bool& value) {
    if (failed_)
        return;
    if (save_)
        value = box->isChecked();
    else
        box->setChecked(value);
}

bool ExchangeDialog::UpdateData(bool saveAndValidate) {
    DataExchange dx(ui_, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

void ExchangeDialog::accept() {
    if (!UpdateData(true))
        return;  // the field keeps the focus and the dialog stays open
    OnOk();
    QDialog::accept();
}

QString EscapeMnemonics(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QDialogButtonBox* MakeOkCancelButtons(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

}  // namespace qel
