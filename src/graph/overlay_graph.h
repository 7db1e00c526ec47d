// The overlay graph: the points of several other graphs on common axes, each as a curve with
// its own colour, figure, size, joining and vertical offset.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "graph/graph_core.h"

namespace qel {

// The colours the curves of a new overlay take, in order: the palette of Okabe and Ito, told
// apart also with the common colour-vision deficiencies; yellow, the faintest on white, last.
// The colours chosen in the aspect dialog replace them.
inline constexpr Rgb kOverlayPalette[] = {{0, 0, 0},       {230, 159, 0}, {86, 180, 233},
                                          {0, 158, 115},   {0, 114, 178}, {213, 94, 0},
                                          {204, 121, 167}, {240, 228, 66}};

struct OverlayCurve {
    std::string name;                // the caption of the overlaid window
    std::vector<GraphPoint> points;  // a copy of its points: x and y only
    Rgb colour{0, 0, 0};
    int figure = 0;
    bool join = false;
    bool sorted = false;  // the points are in increasing x
    int size = 2;         // point size, and the width of the joining line
    float offset = 0.0f;  // added to every vertical value
    bool phase = false;   // copied from a phase graph
};

// What the aspect dialog edits of one curve.
struct CurveAspect {
    std::string name;
    bool join = false;
    Rgb colour{0, 0, 0};
    int size = 2;
    int figure = 0;
    float offset = 0.0f;
    friend bool operator==(const CurveAspect&, const CurveAspect&) = default;
};

class OverlayGraph : public GraphCore {
  public:
    // A curve the next build makes, copied now from an overlaid graph's points and style.
    void AddSource(const std::string& name, std::span<const GraphPoint> points,
                   const ViewStyle& style, bool phase);

    // The curves from the sources added since the last build; the graph's own point list
    // then holds every curve's points with their offsets, which is what the extents, the
    // vertical fit and the repetitions of the base are taken over.
    int BuildPoints() override;
    double RepeatPeriod() const override;
    bool RepeatsAreData() const override { return phaseMode_; }
    void AdjustLabelValue(double& value) const override;
    void ComputeExtents() override;
    void DrawPoints(Canvas& canvas) override;

    const std::vector<OverlayCurve>& Curves() const { return curves_; }
    bool PhaseMode() const { return phaseMode_; }
    std::vector<CurveAspect> Aspects() const;
    // Every curve takes its aspect from aspects, in order; the vertical range is refitted.
    void ApplyAspects(const std::vector<CurveAspect>& aspects);
    // Drops a curve (its window has gone) and refits what is shown.
    void RemoveCurve(int index);

  private:
    // The combined point list, the phase mode and the largest point size from the curves.
    void Combine();

    std::vector<OverlayCurve> pending_;
    std::vector<OverlayCurve> curves_;
    bool phaseMode_ = false;
};

}  // namespace qel
