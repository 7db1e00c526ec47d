// The "Significancia" dialog.
#include "analysis/ui/significance_dialog.h"

#include <charconv>
#include <string>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/cformat.h"
#include "platform/qt/qt_ui.h"

namespace qel {
namespace {

// The whole text as an unsigned 64-bit number, spaces around it allowed.
std::optional<std::uint64_t> ParseSeed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    const auto [ptr, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

}  // namespace

SignificanceValues LoadSignificanceValues(const Profile& profile) {
    SignificanceValues v;
    const int permutations = profile.GetInt(kSignificanceSection, "Permutaciones", v.permutations);
    if (permutations >= kMinPermutations && permutations <= kMaxPermutations)
        v.permutations = permutations;
    if (const std::optional<std::uint64_t> seed =
            ParseSeed(profile.GetString(kSignificanceSection, "Semilla", "")))
        v.seed = *seed;
    return v;
}

void StoreSignificanceValues(Profile& profile, const SignificanceValues& v) {
    profile.WriteInt(kSignificanceSection, "Permutaciones", v.permutations);
    profile.WriteString(kSignificanceSection, "Semilla", std::to_string(v.seed));
}

SignificanceDialog::SignificanceDialog(UiServices& ui, const SignificanceValues& values,
                                       QWidget* parent)
    : ExchangeDialog(ui, parent),
      values_(values),
      permutations_(new QLineEdit(this)),
      seed_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Significancia"));
    permutations_->setObjectName(QStringLiteral("1240"));
    seed_->setObjectName(QStringLiteral("1241"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Permutaciones:"), permutations_);
    form->addRow(QStringLiteral("&Semilla:"), seed_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancelButtons(*this));
    UpdateData(false);
}

void SignificanceDialog::DoDataExchange(DataExchange& dx) {
    dx.Field(permutations_, values_.permutations);
    if (dx.Failed())
        return;
    if (dx.Saving() &&
        (values_.permutations < kMinPermutations || values_.permutations > kMaxPermutations))
        return dx.Fail(permutations_, Format("El número de permutaciones debe estar entre %d y %d.",
                                             kMinPermutations, kMaxPermutations));
    std::string seed = std::to_string(values_.seed);
    dx.Field(seed_, seed);
    if (!dx.Saving() || dx.Failed())
        return;
    if (const std::optional<std::uint64_t> parsed = ParseSeed(seed))
        values_.seed = *parsed;
    else
        dx.Fail(seed_, "La semilla debe ser un número entero entre 0 y 18446744073709551615.");
}

std::optional<SignificanceValues> AskSignificance(QtUi& ui, Profile& profile, QWidget* parent) {
    SignificanceDialog dialog(ui, LoadSignificanceValues(profile), parent);
    if (ui.ExecDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    StoreSignificanceValues(profile, dialog.Values());
    return dialog.Values();
}

}  // namespace qel
