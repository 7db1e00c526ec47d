// The state and the drawing of one graph window without the window itself: the style copy, the
// point list, layout, mapping, axes, points and overlays, markers, limits and selection. The
// window, printing, image export and the tests all paint through this one path.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/minimum_record.h"
#include "graph/axis_map.h"
#include "graph/graph_style.h"
#include "platform/canvas.h"
#include "platform/ui_services.h"
#include "series/obs_series.h"

namespace qel {

struct GraphAxis {
    bool EscAuto = true;
    double dataMin = 0.0;
    double dataMax = 0.0;
    double min = 0.0;
    double max = 1.0;
    bool DPorNumero = true;
    float DisDiv = 0.1f;
    int NumDiv = 10;
    int TamDiv = 5;
    int NumDec = 3;
    bool Diferencias = true;
    std::string Titulo;
};

struct IntervalRecord {
    double min = 0.0;
    double max = 0.0;
};

// The selected observations, in the order they were chosen, each once.
class PointSelection {
  public:
    bool Add(const ObsPoint* point);  // false when already there
    bool Contains(const ObsPoint* point) const { return set_.contains(point); }
    bool Empty() const { return items_.empty(); }
    int Size() const { return static_cast<int>(items_.size()); }
    const std::vector<const ObsPoint*>& Items() const { return items_; }
    void Clear();
    // Hands the list over (for the document to delete) and leaves the selection empty.
    std::vector<const ObsPoint*> Take();

  private:
    std::vector<const ObsPoint*> items_;
    std::unordered_set<const ObsPoint*> set_;
};

struct PageSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PageSize&, const PageSize&) = default;
};

// Where a graph page lands on a printed sheet: page units to device pixels by num / den.
struct PrintPlacement {
    int originX = 0;
    int originY = 0;
    int num = 1;
    int den = 1;
    friend bool operator==(const PrintPlacement&, const PrintPlacement&) = default;
};

// The largest whole factor that fits the page on the sheet, centred; a sheet smaller than the
// page scales it down to fit instead.
PrintPlacement PlaceOnSheet(PageSize page, int deviceWidth, int deviceHeight);

inline constexpr Rgb kNightColours[10] = {
    {0, 0, 0},   {128, 128, 128}, {128, 64, 64}, {255, 0, 0}, {255, 128, 64},
    {0, 255, 0}, {0, 128, 0},     {0, 255, 255}, {0, 0, 255}, {0, 0, 160},
};

// One figure centred on (x, y), `size` wide, with the canvas's current pen and brush.
void DrawFigure(Canvas& canvas, int x, int y, int size, int figure);

class GraphCore {
  public:
    GraphCore();
    virtual ~GraphCore();
    GraphCore(const GraphCore&) = delete;
    GraphCore& operator=(const GraphCore&) = delete;

    // The series the base builds its points from and colours nights by; not owned.
    void SetSeries(ObsSeries* series) { series_ = series; }
    ObsSeries* Series() const { return series_; }
    // Where messages and the wait cursor go; not owned, may be null.
    void SetUi(UiServices* ui) { ui_ = ui; }
    UiServices* Ui() const { return ui_; }

    void StyleToView(const GraphStyle& style);
    void ViewToStyle(GraphStyle& style) const;

    // The operations a kind of window changes.
    virtual int BuildPoints();
    virtual void AfterBuildPoints() {}
    virtual double RepeatPeriod() const;
    virtual void Rebuild();
    virtual void AdjustLabelValue(double& /*value*/) const {}
    virtual void SaveStyle() {}
    virtual void ComputeExtents();
    virtual void ComputeMapping();
    virtual void AutoScaleY();
    virtual void DrawPoints(Canvas& canvas);
    virtual void ShowPointInfo(int index);

    // The first filling of a graph: points, layout, limits from the data where they are
    // automatic, mapping, caption.
    void InitialUpdate();

    // Layout and mapping.
    PageSize ComputePageSize() const;
    // Margins from the fonts.
    void ComputeLayout();
    // The margins; a window also sets its scroll range and fits its frame.
    virtual void UpdateLayout() { ComputeLayout(); }
    virtual void UpdateCaption() {}
    // The limits of an axis with automatic scale take the data extent.
    void FitLimitsToData();
    bool Representable() const { return scaleX != 0.0 && scaleY != 0.0; }
    AxisMap XMap() const { return {X.min, X.max, scaleX, xOrigin, false}; }
    AxisMap YMap() const { return {Y.min, Y.max, scaleY, yOrigin, !Invertida}; }
    int PageX(double x) const { return XMap().ToPage(x); }
    int PageY(double y) const { return YMap().ToPage(y); }
    double WorldX(int px) const { return XMap().ToWorld(px); }
    float WorldY(int py) const { return static_cast<float>(YMap().ToWorld(py)); }
    PageRect PlotRect() const {
        return {leftMargin, topMargin, leftMargin + TamX, topMargin + TamY};
    }
    // Calls f(index, x) for every copy of every point inside the horizontal limits, copies in
    // order and points in list order.
    template <class F>
    void ForEachVisible(F&& f) const;
    int CopyCount() const;

    void SortPoints();
    void ColourNights();

    // The whole graph, in its fixed order; `clientCentre` is where the message of a graph that
    // cannot be drawn goes.
    void Paint(Canvas& canvas, PagePoint clientCentre);
    // Printing: the page scaled and centred on the device, then painted.
    void Print(Canvas& canvas);
    void DrawAxes(Canvas& canvas);
    void DrawOverlays(Canvas& canvas);
    void DrawLevelLine(Canvas& canvas, float value) const;

    // Markers, limits and selection.
    void ClearMarkers();
    bool HasMarker() const { return initialMarker || finalMarker || markMarker; }
    double MarkerX(const std::optional<PagePoint>& marker) const;
    void PushInterval(double min, double max);
    void PopInterval();
    void ResetInterval();
    // Limits from the initial and final markers; false (nothing done) when neither exists.
    bool AdjustLimitsFromMarkers();
    // New horizontal limits, with the old ones recorded in the history when `record`.
    void SetLimits(double min, double max, bool record);
    void IdentifyPoints(PagePoint page, float distance);
    void SelectPointsInRect(const PageRect& rect);
    void ClearSelection();
    // The world position of a page point in the form the status bar shows.
    std::string PositionText(PagePoint page) const;

    // What the window does on these; nothing without one.
    virtual void InvalidateGraph(bool /*erase*/) {}
    virtual void RepaintNow() {}

    // The state, in its order.
    std::vector<GraphPoint> points;
    int pointCount = 0;
    int TamPunto = 2;
    int Figura = 0;
    bool Curva = false;
    bool initialised = false;
    int toolId = 0;
    bool reapplyTool = false;
    std::string captionSuffix;
    bool Invertida = true;
    bool ColoreaNoches = false;
    int TamX = 400;
    int TamY = 250;
    std::string Titulo;
    int TamEjes = 0;
    bool sorted = false;
    GraphAxis X;
    GraphAxis Y;
    std::vector<IntervalRecord> intervalHistory;
    int leftMargin = 5;
    int topMargin = 20;
    int xOrigin = 0;
    int yOrigin = 0;
    double scaleX = 0.0;
    double scaleY = 0.0;
    FontSpec FontTitulo;
    FontSpec FontX;
    FontSpec FontY;
    FontSpec FontNumeros;
    std::optional<PagePoint> initialMarker;
    std::optional<PagePoint> finalMarker;
    std::optional<PagePoint> markMarker;
    bool statsShown = false;
    float statsMean = 0.0f;
    float statsSd = 0.0f;
    float statsSigmas = 0.0f;
    int statsExcluded = 0;
    PointSelection selection;
    std::vector<MinimumRecord> minima;
    std::vector<MinimumRecord> thresholds;

  protected:
    ObsSeries* series_ = nullptr;
    UiServices* ui_ = nullptr;

  private:
    void DrawHorizontalDivisions(Canvas& canvas);
    void DrawVerticalDivisions(Canvas& canvas);
    int FirstUsefulCopy(double period) const;
};

template <class F>
void GraphCore::ForEachVisible(F&& f) const {
    const double period = RepeatPeriod();
    const int copies = CopyCount();
    const double lo = X.min;
    const double hi = X.max;
    const GraphPoint* p = points.data();
    for (int r = copies > 1 ? FirstUsefulCopy(period) : 0; r < copies; ++r) {
        const double shift = r * period;
        for (int i = 0; i < pointCount; ++i) {
            const double x = r == 0 ? p[i].x : p[i].x + shift;
            if (lo <= x && x <= hi)
                f(i, x);
        }
    }
}

}  // namespace qel
