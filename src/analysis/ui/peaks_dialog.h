// The "Picos" dialog: the best distinct peaks of a periodogram, each refined between its grid
// neighbours, as a table the user picks one from; how many it lists is a spin box.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include <QDialog>

#include "analysis/periodogram_peaks.h"

class QSpinBox;
class QTableWidget;

namespace qel {

class PeaksDialog : public QDialog {
    Q_OBJECT

  public:
    // The observations and the request are those the periodogram was computed from.
    PeaksDialog(std::span<const ObsPoint> observations, const SearchValues& request,
                std::span<const GraphPoint> periodogram, QWidget* parent = nullptr);

    const std::vector<PeriodogramPeak>& Peaks() const { return peaks_; }
    // The peak of the row chosen; none when the list is empty or no row is chosen.
    std::optional<PeriodogramPeak> Chosen() const;

  private:
    void Fill();

    std::span<const ObsPoint> observations_;
    SearchValues request_;
    std::span<const GraphPoint> periodogram_;
    std::vector<PeriodogramPeak> peaks_;
    QSpinBox* count_;
    QTableWidget* table_;
};

}  // namespace qel
