// The graph engine: layout, mapping, fitting, axes, points, overlays, markers and limits.
#include "graph/graph_core.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "analysis/point_order.h"
#include "platform/cformat.h"
#include "series/parallel_sort.h"

namespace qel {
namespace {

// Work bounds for what only the data would otherwise bound.
constexpr long long kMaxVisibleCopies = 50'000'000;  // copies times points in one walk
constexpr int kMaxDivisions = 10000;
constexpr long long kMaxShiftSteps = 1'000'000;

int AbsHeight(const FontSpec& font) {
    return std::abs(font.height);
}

int Trunc(double v) {
    return ClampToPage(std::trunc(v));
}

// The number of divisions an axis draws, or 0 when the step and count make no sense. A step
// fixed by the count is negative when the limits run the other way, which the mapping turns
// round as it does for the points; an interval must be positive.
int DivisionCount(double count, float step, bool byNumber) {
    const bool usable = byNumber ? step != 0.0f : step > 0.0f;
    if (!(std::isfinite(step) && usable) || !(count >= 1.0 && count <= kMaxDivisions))
        return 0;
    return static_cast<int>(count);
}

}  // namespace

namespace {

// Revisions of selections come from one count, so that no two states of any selection share
// one (a selection assigned from another still differs from what it was).
std::uint64_t NextSelectionRevision() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

}  // namespace

bool PointSelection::Add(const ObsPoint* point) {
    if (const std::size_t slot = Slot(point); slot < range_.size()) {
        if (marks_.empty())
            marks_.assign((range_.size() + 63) / 64, 0);
        std::uint64_t& word = marks_[slot / 64];
        const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
        if ((word & bit) != 0)
            return false;
        word |= bit;
    } else if (!others_.insert(point).second) {
        return false;
    }
    items_.push_back(point);
    revision_ = NextSelectionRevision();
    return true;
}

void PointSelection::Clear() {
    items_.clear();
    // The marks stay allocated for the next selection.
    std::fill(marks_.begin(), marks_.end(), 0);
    others_.clear();
    revision_ = NextSelectionRevision();
}

std::vector<const ObsPoint*> PointSelection::Take() {
    std::vector<const ObsPoint*> taken = std::exchange(items_, {});
    std::fill(marks_.begin(), marks_.end(), 0);
    others_.clear();
    revision_ = NextSelectionRevision();
    return taken;
}

void PointSelection::SetRange(std::span<const ObsPoint> range) {
    if (range.data() == range_.data() && range.size() == range_.size())
        return;
    std::vector<const ObsPoint*> kept = std::exchange(items_, {});
    range_ = range;
    marks_.clear();
    marks_.shrink_to_fit();
    others_.clear();
    for (const ObsPoint* p : kept)
        Add(p);
}

PrintPlacement PlaceOnSheet(PageSize page, int deviceWidth, int deviceHeight) {
    PrintPlacement p;
    if (page.width <= 0 || page.height <= 0 || deviceWidth <= 0 || deviceHeight <= 0)
        return p;
    const int k = std::min(deviceWidth / page.width, deviceHeight / page.height);
    if (k >= 1) {
        p.num = k;
    } else if (static_cast<long long>(deviceWidth) * page.height <=
               static_cast<long long>(deviceHeight) * page.width) {
        p.num = deviceWidth;
        p.den = page.width;
    } else {
        p.num = deviceHeight;
        p.den = page.height;
    }
    const long long w = static_cast<long long>(page.width) * p.num / p.den;
    const long long h = static_cast<long long>(page.height) * p.num / p.den;
    p.originX = static_cast<int>((deviceWidth - w) / 2);
    p.originY = static_cast<int>((deviceHeight - h) / 2);
    return p;
}

void DrawFigure(Canvas& c, int x, int y, int size, int figure) {
    const int h = std::max(size / 2, 1);
    const int r = size - h;
    switch (figure) {
        case 0:
            c.FillRect({x - h, y - h, x - h + size, y - h + size}, c.CurrentBrush());
            break;
        case 1:
            c.Rectangle({x - h, y - h, x + r, y + r});
            break;
        case 2:
            c.Ellipse({x - h, y - h, x + r, y + r});
            break;
        case 3:
            c.MoveTo(x, y - h);
            c.LineTo(x + h, y);
            c.LineTo(x, y + h);
            c.LineTo(x - h, y);
            c.LineTo(x, y - h);
            break;
        case 4:
            c.MoveTo(x, y - h);
            c.LineTo(x, y + r + 1);
            c.MoveTo(x - h, y);
            c.LineTo(x + r + 1, y);
            break;
        case 5:
            c.MoveTo(x - h, y - h);
            c.LineTo(x + r + 1, y + r + 1);
            c.MoveTo(x + r + 1, y - h);
            c.LineTo(x - h, y + r + 1);
            break;
        default:
            c.TextOut(x, y, "*");
            break;
    }
}

GraphCore::GraphCore() = default;
GraphCore::~GraphCore() = default;

void GraphCore::SetStyle(const GraphStyle& s) {
    style = s;
    static_cast<AxisStyle&>(X) = s.x;
    static_cast<AxisStyle&>(Y) = s.y;
}

void GraphCore::GetStyle(GraphStyle& s) const {
    static_cast<ViewStyle&>(s) = style;
    s.x = X;
    s.y = Y;
}

bool GraphCore::ReservePoints() {
    if (!series_)
        return true;
    try {
        points.reserve(static_cast<size_t>(series_->Count()));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

int GraphCore::BuildPoints() {
    const int n = series_ ? series_->FillGraphPoints(points) : 0;
    selection.SetRange(series_ ? std::as_const(*series_).Points() : std::span<const ObsPoint>());
    // An emptied series leaves the old array behind; its sources would no longer exist.
    if (n == 0)
        points.clear();
    pointCount = n;
    // The points come in the series' order again, whatever a joined curve sorted before.
    sorted = series_ && series_->IsSorted();
    return n;
}

double GraphCore::RepeatPeriod() const {
    return X.dataMax - X.dataMin;
}

void GraphCore::Rebuild() {
    PointsChanged();
    BuildPoints();
    AfterBuildPoints();
    ComputeExtents();
    if (style.ColoreaNoches)
        ColourNights();
}

DataExtents FindExtents(std::span<const GraphPoint> points, int threads) {
    // Each slice keeps the first of equal bounds, and joining the slices in order keeps the
    // earlier slice's: so a -0 seen before a +0 stays the bound, as in one walk.
    std::vector<std::pair<size_t, DataExtents>> parts;
    std::mutex guard;
    ForSlices(points.size(), threads, kParallelMinimum, [&](size_t begin, size_t end) {
        DataExtents e;
        for (size_t i = begin; i < end; ++i) {
            const GraphPoint& p = points[i];
            // Values a file may hold as "inf" or "nan" take no part in the extent.
            if (std::isfinite(p.x)) {
                e.xMin = std::min(e.xMin, p.x);
                e.xMax = std::max(e.xMax, p.x);
            }
            if (std::isfinite(p.y)) {
                e.yMin = std::min(e.yMin, static_cast<double>(p.y));
                e.yMax = std::max(e.yMax, static_cast<double>(p.y));
            }
        }
        const std::lock_guard lock(guard);
        parts.emplace_back(begin, e);
    });
    std::sort(parts.begin(), parts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    DataExtents all;
    for (const auto& [begin, e] : parts) {
        all.xMin = std::min(all.xMin, e.xMin);
        all.xMax = std::max(all.xMax, e.xMax);
        all.yMin = std::min(all.yMin, e.yMin);
        all.yMax = std::max(all.yMax, e.yMax);
    }
    return all;
}

void GraphCore::ComputeExtents() {
    if (pointCount == 0)
        return;
    const DataExtents e = FindExtents(PointList());
    X.dataMin = e.xMin;
    X.dataMax = e.xMax;
    Y.dataMin = e.yMin;
    Y.dataMax = e.yMax;
}

void GraphCore::SeriesChanged() {
    // References to the observations mean nothing once they were deleted or moved.
    selection.Clear();
    PointsChanged();
    BuildPoints();
    AfterBuildPoints();
    AutoScaleY();
}

void GraphCore::SeriesSorted() {
    selection.Clear();
    InitialUpdate();
}

void GraphCore::InitialUpdate() {
    Rebuild();
    UpdateLayout();
    FitLimitsToData();
    ComputeMapping();
    UpdateCaption();
}

PageSize GraphCore::ComputePageSize() const {
    const double titles =
        1.5 * (AbsHeight(style.FontTitulo) + AbsHeight(style.FontX) + AbsHeight(style.FontNumeros));
    return {ClampToPage(static_cast<double>(style.TamX) + 3.0 * AbsHeight(style.FontY)),
            ClampToPage(static_cast<double>(style.TamY) + std::trunc(titles))};
}

void GraphCore::ComputeLayout() {
    layout.leftMargin = Trunc(1.5 * AbsHeight(style.FontY));
    layout.topMargin = Trunc(1.5 * AbsHeight(style.FontTitulo));
}

void GraphCore::UpdateLayout() {
    ComputeLayout();
    if (window_)
        window_->LayoutChanged();
}

void GraphCore::UpdateCaption() {
    if (window_)
        window_->UpdateCaption();
}

void GraphCore::FitLimitsToData() {
    if (X.EscAuto) {
        X.min = X.dataMin;
        X.max = X.dataMax;
    }
    if (Y.EscAuto) {
        Y.min = Y.dataMin;
        Y.max = Y.dataMax;
    }
}

namespace {

double Scale(int units, double min, double max) {
    if (min == max)
        return 0.0;
    const double s = units / (max - min);
    return std::isfinite(s) ? s : 0.0;
}

}  // namespace

void GraphCore::ComputeMapping() {
    layout.xOrigin = layout.leftMargin + style.TamPunto / 2;
    const int pad = Y.NumDiv > 2 ? style.TamY / (Y.NumDiv + 1) : 0;
    layout.yOrigin = layout.topMargin + pad;
    layout.scaleX = Scale(style.TamX - style.TamPunto, X.min, X.max);
    layout.scaleY = Scale(style.TamY - 2 * pad - 1, Y.min, Y.max);
    // A window without points has nothing to map.
    if (pointCount == 0)
        layout.scaleX = layout.scaleY = 0.0;
    ClearMarkers();
}

void GraphCore::AutoScaleY() {
    if (pointCount == 0 || !Y.EscAuto) {
        ComputeMapping();
        return;
    }
    const double period = RepeatPeriod();
    double lo = X.min;
    double hi = X.max;
    // The window is brought back over the data by whole periods. A period of 0 (or one that
    // is not a number) cannot move it, so it stays where it is.
    if (period > 0.0 && std::isfinite(period) && std::isfinite(lo) && std::isfinite(hi)) {
        // A tiny period would take more steps than anyone can wait for: jump close to where
        // the steps end and take the last few one by one.
        const double steps = std::min(std::floor((hi - X.dataMax) / period),
                                      std::floor((lo - X.dataMin) / period) - 1.0) -
                             2.0;
        if (steps > kMaxShiftSteps) {
            lo -= steps * period;
            hi -= steps * period;
        }
        for (long long guard = 0; X.dataMax < hi && guard < 2 * kMaxShiftSteps; ++guard) {
            if (lo - period <= X.dataMin)
                break;
            lo -= period;
            hi -= period;
        }
    }
    Y.max = -1e100;
    Y.min = 1e100;
    for (int i = 0; i < pointCount; ++i) {
        const GraphPoint& p = points[i];
        if (lo <= p.x && p.x <= hi && std::isfinite(p.y)) {
            Y.min = std::min(Y.min, static_cast<double>(p.y));
            Y.max = std::max(Y.max, static_cast<double>(p.y));
        }
    }
    if (Y.max == -1e100 && Y.min == 1e100) {
        layout.scaleX = layout.scaleY = 0.0;
        return;
    }
    ComputeMapping();
}

int GraphCore::CopyCount() const {
    if (X.dataMax >= X.max)
        return 1;
    const double period = RepeatPeriod();
    if (!(period > 0.0) || !std::isfinite(period))
        return 1;
    const double copies = 1.0 + std::ceil((X.max - X.dataMax) / period);
    // Copies that start right of the window hold nothing to show either; beyond them the
    // work is capped.
    const double lastUseful = std::floor((X.max - X.dataMin) / period) + 2.0;
    const double work =
        std::max(static_cast<double>(kMaxVisibleCopies / std::max(pointCount, 1)), 1.0);
    const double cap = std::min(lastUseful, FirstUsefulCopy(period) + work);
    return static_cast<int>(std::clamp(copies, 1.0, std::clamp(cap, 1.0, 2.0e9)));
}

int GraphCore::FirstUsefulCopy(double period) const {
    // Copies that end left of the window hold nothing to show; one spare copy absorbs the
    // rounding of x + r * P.
    if (!(period > 0.0))
        return 0;
    const double first = std::floor((X.min - X.dataMax) / period) - 1.0;
    return static_cast<int>(std::clamp(first, 0.0, 1.0e9));
}

void GraphCore::SortPoints() {
    if (sorted)
        return;
    SortPointsByX(std::span(points.data(), static_cast<size_t>(pointCount)));
    sorted = true;
    PointsChanged();
}

void GraphCore::ColourNights() {
    PointsChanged();
    if (series_)
        series_->AssignNightColours(std::span(points.data(), static_cast<size_t>(pointCount)), 10);
}

void GraphCore::Paint(Canvas& c, PagePoint clientCentre) {
    if (!Representable()) {
        const TextAlign old = c.SetTextAlign(TextAlign::CentreTop());
        c.TextOut(clientCentre.x, clientCentre.y, "La serie de puntos no es representable");
        c.SetTextAlign(old);
        return;
    }
    if (style.Curva && !sorted)
        SortPoints();
    DrawAxes(c);
    if (!c.IsPrinter())
        c.SetClipRect(PlotRect());
    DrawPoints(c);
    {
        const Pen pen = c.CurrentPen();
        const Brush brush = c.CurrentBrush();
        overlays.Draw(c, ItemMapping(), ItemLayer::Curves);
        c.SelectBrush(brush);
        c.SelectPen(pen);
    }
    DrawOverlays(c);
    if (!c.IsPrinter())
        c.ClearClip();
}

void GraphCore::Print(Canvas& c) {
    const PageSize page = ComputePageSize();
    const PrintPlacement p = PlaceOnSheet(page, c.DeviceWidth(), c.DeviceHeight());
    c.SetPageMapping(p.originX, p.originY, p.num, p.den);
    Paint(c, {page.width / 2, page.height / 2});
}

void GraphCore::DrawAxes(Canvas& c) {
    const Pen oldPen = c.CurrentPen();
    const FontSpec oldFont = c.CurrentFont();
    if (style.TamEjes != 0)
        c.SelectPen(Pen::Solid(style.TamEjes, kBlack));
    const int L = layout.leftMargin;
    const int T = layout.topMargin;
    c.Rectangle({L, T, L + style.TamX, T + style.TamY});

    c.SetTextAlign(TextAlign::CentreTop());
    c.SelectFont(style.FontTitulo);
    c.TextOut((2 * L + style.TamX) / 2, 0, style.Titulo);

    const int titleLine =
        Trunc(1.5 * (AbsHeight(style.FontTitulo) + AbsHeight(style.FontNumeros))) + style.TamY;
    c.SelectFont(style.FontX);
    c.TextOut((2 * L + style.TamX) / 2, titleLine, X.Titulo);

    style.FontY.escapement = 900;
    c.SelectFont(style.FontY);
    c.SetTextAlign(TextAlign::CentreBaseline());
    c.TextOut(AbsHeight(style.FontY), (2 * T + style.TamY) / 2, Y.Titulo);

    c.SelectFont(style.FontNumeros);
    DrawHorizontalDivisions(c);
    DrawVerticalDivisions(c);

    c.SelectFont(oldFont);
    c.SelectPen(oldPen);
}

void GraphCore::DrawHorizontalDivisions(Canvas& c) {
    const int T = layout.topMargin;
    float step;
    double count;
    if (X.DPorNumero) {
        step = static_cast<float>((X.max - X.min) / X.NumDiv);
        count = X.NumDiv;
    } else {
        step = X.DisDiv;
        count = std::trunc(std::floor((X.max - X.min) / step)) + 1.0;
    }
    const int n = DivisionCount(count, step, X.DPorNumero);
    c.SetTextAlign(TextAlign::CentreTop());
    const int longTick = Trunc(std::floor(1.5 * X.TamDiv));
    for (int i = 1; i < n; ++i) {
        const double offset = static_cast<double>(i) * static_cast<double>(step);
        const int tx = XMap().OffsetToPage(offset);
        int length = X.TamDiv;
        if (i % 2 == 1) {
            length = longTick;
            double value = X.Diferencias ? offset : offset + X.min;
            AdjustLabelValue(value);
            c.TextOut(tx + 2, T + style.TamY + 1, FormatDecimals(value, X.NumDec));
        }
        c.MoveTo(tx, T);
        c.LineTo(tx, T + length);
        c.MoveTo(tx, T + style.TamY - 1);
        c.LineTo(tx, T + style.TamY - length - 1);
    }
    if (X.Diferencias) {
        c.SetTextAlign(TextAlign::LeftTop());
        const int y =
            Trunc(1.5 * (AbsHeight(style.FontTitulo) + AbsHeight(style.FontNumeros))) + style.TamY;
        c.TextOut(layout.leftMargin, y, FormatDecimals(X.min, X.NumDec) + '+');
    }
}

void GraphCore::DrawVerticalDivisions(Canvas& c) {
    const int L = layout.leftMargin;
    float step;
    double count;
    if (Y.DPorNumero) {
        step = static_cast<float>((Y.max - Y.min) / (Y.NumDiv - 2));
        count = Y.NumDiv;
    } else {
        step = Y.DisDiv;
        count = std::trunc(std::floor((Y.max - Y.min) / step)) + 2.0;
    }
    // In number mode fewer than three divisions leave no interval between the two ends.
    const int n = Y.DPorNumero && Y.NumDiv <= 2 ? 0 : DivisionCount(count, step, Y.DPorNumero);
    const int longTick = Trunc(std::floor(1.5 * Y.TamDiv));
    const double low = Y.Diferencias ? 0.0 : Y.min;
    const double high = Y.Diferencias ? Y.max - Y.min : Y.max;
    auto number = [&](TextAlign align, double value, int y) {
        c.SetTextAlign(align);
        c.TextOut(L + 2, y, FormatDecimals(value, Y.NumDec));
    };
    for (int i = 1; i < n; ++i) {
        const double offset = static_cast<double>(i - 1) * static_cast<double>(step);
        const int ty = YMap().OffsetToPage(offset);
        const int length = i % 2 == 1 ? longTick : Y.TamDiv;
        // The top number sits above the first tick, the bottom one hangs below the last.
        if (style.Invertida) {
            if (i == 1)
                number(TextAlign::LeftBottom(), low, ty + 1);
            if (i == n - 1)
                number(TextAlign::LeftTop(), high, ty - 1);
        } else {
            if (i == n - 1)
                number(TextAlign::LeftTop(), low, ty - 1);
            if (i == 1)
                number(TextAlign::LeftBottom(), high, ty + 1);
        }
        c.MoveTo(L, ty);
        c.LineTo(L + length, ty);
        c.MoveTo(L + style.TamX - 1, ty);
        c.LineTo(L + style.TamX - length - 1, ty);
    }
}

namespace {

// Which page positions already have a figure of each kind (0 the points', 1 the selected
// points'), in the box around the plot; outside it nothing is known and every point is drawn.
class DrawnPositions {
  public:
    DrawnPositions(int left, int top, int width, int height) : left_(left), top_(top) {
        if (width > 0 && height > 0 && static_cast<long long>(width) * height <= kMaxCells) {
            width_ = width;
            height_ = height;
            cells_.assign(kKinds * static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        }
    }

    // Whether figure kind at (x, y) is the first one seen there (and marks it seen).
    bool First(int x, int y, int kind) {
        const unsigned dx = static_cast<unsigned>(x - left_);
        const unsigned dy = static_cast<unsigned>(y - top_);
        if (dx >= static_cast<unsigned>(width_) || dy >= static_cast<unsigned>(height_))
            return true;
        const size_t cell = (static_cast<size_t>(dy) * static_cast<size_t>(width_) + dx) * kKinds +
                            static_cast<size_t>(kind);
        if (cells_[cell] != 0)
            return false;
        cells_[cell] = 1;
        return true;
    }

    // Plain and selected figures, each of data or of a copy.
    static constexpr size_t kKinds = 4;

  private:
    static constexpr long long kMaxCells = 1 << 24;
    int left_;
    int top_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> cells_;  // per position, one byte per kind
};

std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// Selects the pen and brush of a night colour, only when they change.
struct NightPens {
    int colour = -1;  // the night colour of the brush and pen selected, -1 before any
    int filled = -1;  // whether that brush fills

    void Select(Canvas& c, int colourIndex, bool fill) {
        if (colourIndex != colour) {
            colour = colourIndex;
            filled = -1;
            c.SelectPen(Pen::Solid(1, kNightColours[colourIndex]));
        }
        if (static_cast<int>(fill) != filled) {
            filled = fill ? 1 : 0;
            c.SelectBrush(fill ? Brush::Solid(kNightColours[colourIndex]) : Brush::Hollow());
        }
    }
};

// The pen and brush of each figure: the graph's own (set before the figures), a night colour,
// or the faded colour of a copy; selected only when they change.
struct FigurePens {
    FigurePens(Canvas& canvas, const ViewStyle& style)
        : c(canvas),
          nights(style.ColoreaNoches),
          own(canvas.CurrentPen()),
          ownBrush(canvas.CurrentBrush()) {}

    void Select(int colourIndex, bool fill, bool copy) {
        if (copy) {
            if (!inCopy || static_cast<int>(fill) != copyFilled) {
                inCopy = true;
                copyFilled = fill ? 1 : 0;
                night = {};
                c.SelectPen(Pen::Solid(1, kCopyColour));
                c.SelectBrush(fill ? Brush::Solid(kCopyColour) : Brush::Hollow());
            }
            return;
        }
        if (inCopy) {
            inCopy = false;
            if (!nights) {
                c.SelectPen(own);
                c.SelectBrush(ownBrush);
            }
        }
        if (nights)
            night.Select(c, colourIndex, fill);
    }

    Canvas& c;
    bool nights;
    Pen own;
    Brush ownBrush;
    NightPens night;
    bool inCopy = false;
    int copyFilled = -1;
};

}  // namespace

GraphCore::FigureKey GraphCore::CurrentFigureKey() const {
    FigureKey key;
    key.data = points.data();
    key.size = points.size();
    key.count = pointCount;
    key.pointsRevision = pointsRevision_;
    key.selectionRevision = selection.Revision();
    key.TamPunto = style.TamPunto;
    key.Figura = style.Figura;
    key.ColoreaNoches = style.ColoreaNoches;
    key.Invertida = style.Invertida;
    key.plot[0] = layout.leftMargin;
    key.plot[1] = layout.topMargin;
    key.plot[2] = style.TamX;
    key.plot[3] = style.TamY;
    const double mapping[6] = {X.min, X.max, Y.min, Y.max, layout.scaleX, layout.scaleY};
    for (int i = 0; i < 6; ++i)
        key.mapping[i] = Bits(mapping[i]);
    key.origins[0] = layout.xOrigin;
    key.origins[1] = layout.yOrigin;
    const double period = RepeatPeriod();
    key.period = Bits(period);
    const int copies = CopyCount();
    key.copies[0] = copies > 1 ? FirstUsefulCopy(period) : 0;
    key.copies[1] = copies;
    return key;
}

// Figures 0-5 are drawn without blending in opaque colours, and where a figure of one kind
// lands depends on its position only, never on its colour: a later figure of the same kind at
// the same position sets every pixel the earlier one set. So only the last figure of each kind
// at each position can be seen, and drawing just those, in their order, leaves the same pixels
// whatever the colours in between. With night colours the list is made walking the points
// backwards, keeping the first of each kind and position met; in one colour the page is the
// union of the figures, whatever their order, and the walk goes forwards.
void GraphCore::BuildFigureList() {
    figures_.clear();
    const bool testSelection = !selection.Empty();
    const bool backwards = style.ColoreaNoches;
    const int margin = style.TamPunto + 2;
    DrawnPositions drawn(layout.leftMargin - margin, layout.topMargin - margin,
                         style.TamX + 2 * margin, style.TamY + 2 * margin);
    const double period = RepeatPeriod();
    const int copies = CopyCount();
    const int firstCopy = copies > 1 ? FirstUsefulCopy(period) : 0;
    const std::unique_ptr<VisibleBlock> mapped = std::make_unique<VisibleBlock>();
    VisibleBlock& block = *mapped;
    BlockMapping m{XMap(), YMap(), X.min, X.max, 0.0, false};
    const GraphPoint* p = points.data();
    const bool fadeCopies = !RepeatsAreData();
    const auto sift = [&](int k) {
        const GraphPoint& q = p[block.index[k]];
        const bool selected = testSelection && selection.Contains(q.source);
        const bool copy = fadeCopies && m.shifted;
        if (drawn.First(block.px[k], block.py[k], (selected ? 1 : 0) + (copy ? 2 : 0)))
            figures_.push_back({block.px[k], block.py[k], static_cast<std::uint8_t>(q.colour % 10),
                                selected, copy});
    };
    const int blocks = (std::max(pointCount, 0) + VisibleBlock::kSize - 1) / VisibleBlock::kSize;
    constexpr int kLines = VisibleBlock::kSize * static_cast<int>(sizeof(GraphPoint)) / 64;
    for (int c = 0; c < copies - firstCopy; ++c) {
        const int r = backwards ? copies - 1 - c : firstCopy + c;
        m.shift = r * period;
        m.shifted = r != 0;
        for (int j = 0; j < blocks; ++j) {
            const int b = backwards ? blocks - 1 - j : j;
            const int first = b * VisibleBlock::kSize;
            const int n = std::min(VisibleBlock::kSize, pointCount - first);
            const int visible = MapBlock(p + first, n, first, m, block, mappingPath);
            // The next block to map is fetched while this one is sifted: the sifting leaves
            // the memory idle, and a backward walk is one the processor does not foresee.
            const int next = backwards ? b - 1 : b + 1;
            const char* ahead = next >= 0 && next < blocks
                                    ? reinterpret_cast<const char*>(p + next * VisibleBlock::kSize)
                                    : nullptr;
            const int lines = ahead
                                  ? std::min(kLines, (pointCount - next * VisibleBlock::kSize) *
                                                         static_cast<int>(sizeof(GraphPoint)) / 64)
                                  : 0;
            int fetched = 0;
            for (int i = 0; i < visible; ++i) {
                if (fetched < lines)
                    __builtin_prefetch(ahead + 64 * fetched++);
                sift(backwards ? visible - 1 - i : i);
            }
        }
    }
    if (backwards)
        std::reverse(figures_.begin(), figures_.end());
}

void GraphCore::DrawEveryFigure(Canvas& c, int selectedFigure) {
    const bool testSelection = !selection.Empty();
    const AxisMap xm = XMap();
    const AxisMap ym = YMap();
    const bool fadeCopies = !RepeatsAreData();
    FigurePens pens(c, style);
    ForEachShown([&](int i, double x, bool shifted) {
        const GraphPoint& p = points[static_cast<size_t>(i)];
        const bool selected = testSelection && selection.Contains(p.source);
        const int figure = selected ? selectedFigure : style.Figura;
        pens.Select(p.colour % 10, figure == 0, fadeCopies && shifted);
        DrawFigure(c, xm.ToPage(x), ym.ToPage(p.y), style.TamPunto, figure);
    });
}

void GraphCore::DrawErrorBars(Canvas& c) const {
    const AxisMap xm = XMap();
    const AxisMap ym = YMap();
    const Pen oldPen = c.CurrentPen();
    c.SelectPen(Pen::StockBlack());
    ForEachShown([&](int i, double x, bool) {
        const GraphPoint& p = points[static_cast<size_t>(i)];
        if (p.source == nullptr || !(p.source->error > 0.0f))
            return;
        const double e = p.source->error;
        const int px = xm.ToPage(x);
        c.MoveTo(px, ym.ToPage(p.y - e));
        c.LineTo(px, ym.ToPage(p.y + e));
    });
    c.SelectPen(oldPen);
}

void GraphCore::DrawPoints(Canvas& c) {
    if (style.BarrasError)
        DrawErrorBars(c);
    const int selectedFigure = style.Figura == 5 ? 2 : 5;
    const Pen oldPen = c.CurrentPen();
    const Brush oldBrush = c.CurrentBrush();
    // With night colours each figure selects its own brush and pen.
    if (!style.ColoreaNoches) {
        c.SelectBrush(style.Figura == 0 ? Brush::StockBlack() : Brush::Hollow());
        c.SelectPen(style.Curva ? Pen::Solid(style.TamPunto, kBlack) : Pen::StockBlack());
    }
    // The text figure is drawn with the font's smoothing, which a second draw darkens: only
    // the drawn figures can be left out.
    const auto opaque = [](int figure) { return figure >= 0 && figure <= 5; };
    if (style.Curva) {
        const AxisMap xm = XMap();
        const AxisMap ym = YMap();
        const bool fadeCopies = !RepeatsAreData();
        bool first = true;
        bool inCopies = false;
        const Pen line = c.CurrentPen();
        ForEachShown([&](int i, double x, bool shifted) {
            const int px = xm.ToPage(x);
            const int py = ym.ToPage(points[i].y);
            // The line goes on into the copies in their faded colour.
            if (fadeCopies && shifted && !inCopies) {
                inCopies = true;
                c.SelectPen(Pen::Solid(style.TamPunto, kCopyColour));
            }
            if (first)
                c.MoveTo(px, py);
            else
                c.LineTo(px, py);
            first = false;
        });
        if (inCopies)
            c.SelectPen(line);
    } else if (!skipRepeatedFigures || !opaque(style.Figura) || !opaque(selectedFigure)) {
        DrawEveryFigure(c, selectedFigure);
    } else {
        // The list of figures outlives the paint: a paint of the same points, mapping and
        // style (an expose, a scroll, new markers or statistics lines) only draws it again.
        const FigureKey key = CurrentFigureKey();
        if (!figuresKey_ || !(*figuresKey_ == key)) {
            figuresKey_.reset();
            BuildFigureList();
            figuresKey_ = key;
        }
        FigurePens pens(c, style);
        for (const FigureDraw& f : figures_) {
            const int figure = f.selected ? selectedFigure : style.Figura;
            pens.Select(f.colour, figure == 0, f.copy);
            DrawFigure(c, f.x, f.y, style.TamPunto, figure);
        }
    }
    // Each point's brush and pen stay its own: the canvas gets back what it had.
    c.SelectBrush(oldBrush);
    c.SelectPen(oldPen);
}

void GraphCore::DrawLevelLine(Canvas& c, float value) const {
    ItemMapping().LevelLine(c, value);
}

void GraphCore::DrawOverlays(Canvas& c) {
    const Pen oldPen = c.CurrentPen();
    const int T = layout.topMargin;
    const int mid = T + style.TamY / 2;
    const Pen redDotted = Pen::Dotted({255, 0, 0});
    const Pen redSolid = Pen::Solid(1, {255, 0, 0});

    auto markerLine = [&](int m, const Pen& pen) {
        c.SelectPen(pen);
        c.MoveTo(m, T);
        c.LineTo(m, T + style.TamY);
    };
    // The arrowheads point at the line from the side of the range they bound.
    if (markers.initial) {
        const int m = markers.initial->x;
        markerLine(m, redDotted);
        c.SelectPen(redSolid);
        c.MoveTo(m + 4, mid + 4);
        c.LineTo(m, mid);
        c.LineTo(m + 5, mid - 5);
    }
    if (markers.final) {
        const int m = markers.final->x;
        markerLine(m, redDotted);
        c.SelectPen(redSolid);
        c.MoveTo(m - 4, mid + 4);
        c.LineTo(m, mid);
        c.LineTo(m - 5, mid - 5);
    }
    if (markers.mark)
        markerLine(markers.mark->x, Pen::Dotted({0, 255, 0}));
    for (ItemLayer layer : {ItemLayer::Statistics, ItemLayer::Minima, ItemLayer::Thresholds})
        overlays.Draw(c, ItemMapping(), layer);
    c.SelectPen(oldPen);
}

void GraphCore::ClearMarkers() {
    for (std::optional<PagePoint>* marker : {&markers.initial, &markers.final, &markers.mark}) {
        if (*marker) {
            marker->reset();
            InvalidateGraph(true);
        }
    }
    RepaintNow();
}

double GraphCore::MarkerX(const std::optional<PagePoint>& marker) const {
    if (!marker)
        return 0.0;
    return XMap().ToWorld(marker->x);
}

void GraphCore::PushInterval(double min, double max) {
    intervalHistory.push_back({min, max});
}

void GraphCore::PopInterval() {
    if (!intervalHistory.empty()) {
        X.min = intervalHistory.back().min;
        X.max = intervalHistory.back().max;
        intervalHistory.pop_back();
    }
    InvalidateGraph(true);
    AutoScaleY();
}

void GraphCore::ResetInterval() {
    if (!intervalHistory.empty()) {
        X.min = X.dataMin;
        X.max = X.dataMax;
        intervalHistory.clear();
    }
    InvalidateGraph(true);
    AutoScaleY();
}

bool GraphCore::AdjustLimitsFromMarkers() {
    if (!markers.initial && !markers.final)
        return false;
    PushInterval(X.min, X.max);
    // Both limits come from the mapping in force before the command.
    const double newMax = markers.final ? MarkerX(markers.final) : X.max;
    const double newMin = markers.initial ? MarkerX(markers.initial) : X.min;
    X.max = newMax;
    X.min = newMin;
    InvalidateGraph(true);
    AutoScaleY();
    return true;
}

void GraphCore::SetLimits(double min, double max, bool record) {
    if (record)
        PushInterval(X.min, X.max);
    X.min = min;
    X.max = max;
    InvalidateGraph(true);
    AutoScaleY();
}

std::vector<PointMessage> GraphCore::IdentifyPoints(PagePoint page, float distance) const {
    std::vector<PointMessage> said;
    if (!Representable())
        return said;
    const AxisMap xm = XMap();
    const AxisMap ym = YMap();
    const bool copies = !RepeatsAreData();
    ForEachShown([&](int i, double x, bool shifted) {
        const double dx = xm.ToPage(x) - page.x;
        const double dy = ym.ToPage(points[i].y) - page.y;
        if (distance > std::sqrt(dx * dx + dy * dy)) {
            std::optional<PointMessage> m = copies && shifted ? CopyInfo(i, x) : PointInfo(i);
            if (m)
                said.push_back(std::move(*m));
        }
    });
    return said;
}

std::optional<PointMessage> GraphCore::CopyInfo(int index, double x) const {
    if (index < 0 || index >= pointCount)
        return std::nullopt;
    const GraphPoint& p = points[index];
    return PointMessage{
        Format("Copia repetida de la serie, no una observación.\nDibujada en X:\t%lf\n", x) +
            Format("Es la observación de X:\t%lf\n", p.x) +
            Format("Coordenada Y:\t%lf\n", static_cast<double>(p.y)),
        "Datos Punto"};
}

std::optional<PointMessage> GraphCore::PointInfo(int index) const {
    if (index < 0 || index >= pointCount)
        return std::nullopt;
    const GraphPoint& p = points[index];
    return PointMessage{Format("Coordenada X:\t%lf\n", p.x) +
                            Format("Coordenada Y:\t%lf\n", static_cast<double>(p.y)),
                        "Datos Punto"};
}

void GraphCore::SelectPointsInRect(const PageRect& rect) {
    if (!Representable())
        return;
    const AxisMap xm = XMap();
    const AxisMap ym = YMap();
    if (selection.Empty())
        markedThroughCopies_.clear();
    const bool copies = !RepeatsAreData();
    ForEachShown([&](int i, double x, bool shifted) {
        const int px = xm.ToPage(x);
        if (px < rect.left || px >= rect.right)
            return;
        const int py = ym.ToPage(points[i].y);
        if (py < rect.top || py >= rect.bottom)
            return;
        const ObsPoint* source = points[i].source;
        // A point marked where it is data stays so, whatever copies of it are marked too.
        if (copies && shifted) {
            if (selection.Add(source))
                markedThroughCopies_.insert(source);
        } else {
            selection.Add(source);
            markedThroughCopies_.erase(source);
        }
    });
    if (!selection.Empty()) {
        InvalidateGraph(false);
        RepaintNow();
    }
}

bool GraphCore::MarkedOnlyThroughCopies() const {
    if (selection.Empty())
        return false;
    for (const ObsPoint* p : selection.Items())
        if (!markedThroughCopies_.contains(p))
            return false;
    return true;
}

void GraphCore::ClearSelection() {
    selection.Clear();
    InvalidateGraph(false);
    RepaintNow();
}

std::string GraphCore::PositionText(PagePoint page) const {
    const double x = WorldX(page.x);
    const float y = WorldY(page.y);
    return "[ " + FormatDecimals(x, X.NumDec) + " , " + FormatDecimals(y, Y.NumDec) + " ]";
}

}  // namespace qel
