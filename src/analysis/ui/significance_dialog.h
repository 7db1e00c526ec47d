// The "Significancia" dialog: how many permutations test a search's best period and the seed
// that draws them; the values last confirmed are kept in the profile's section "Significancia".
#pragma once

#include <cstdint>
#include <optional>

#include "platform/profile.h"
#include "platform/qt/data_exchange.h"

class QLineEdit;

namespace qel {

class QtUi;

inline constexpr const char* kSignificanceSection = "Significancia";
// Fewer than ten shuffles cannot state a probability below 0.1; beyond a hundred thousand a
// survey search would keep every core busy for hours.
inline constexpr int kMinPermutations = 10;
inline constexpr int kMaxPermutations = 100000;

struct SignificanceValues {
    int permutations = 1000;
    std::uint64_t seed = 1;  // the same seed draws the same shuffles, as qel-batch's --seed
};

SignificanceValues LoadSignificanceValues(const Profile& profile);
void StoreSignificanceValues(Profile& profile, const SignificanceValues& values);

class SignificanceDialog : public ExchangeDialog {
    Q_OBJECT

  public:
    SignificanceDialog(UiServices& ui, const SignificanceValues& values, QWidget* parent = nullptr);
    // The values confirmed with OK.
    const SignificanceValues& Values() const { return values_; }

  protected:
    void DoDataExchange(DataExchange& dx) override;

  private:
    SignificanceValues values_;
    QLineEdit* permutations_;
    QLineEdit* seed_;
};

// The dialog on the profile's values; the values confirmed are written back to the profile and
// returned, nothing after Cancel.
std::optional<SignificanceValues> AskSignificance(QtUi& ui, Profile& profile, QWidget* parent);

}  // namespace qel
