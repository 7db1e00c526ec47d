// The observation series store.
#include "series/obs_series.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <new>

#include "series/parallel_sort.h"

namespace qel {

bool TimeLess(double a, double b) {
    return std::strong_order(a, b) < 0;
}

ObsSeries::ObsSeries(int maxCapacity)
    : maxCapacity_(std::clamp(maxCapacity, kGrowStep, kMaxCapacity) / kGrowStep * kGrowStep) {}

ObsSeries::SlotArray ObsSeries::NewSlots(int n) {
    // ObsPoint is an implicit-lifetime aggregate: the storage holds its objects as it is.
    return SlotArray(
        static_cast<ObsPoint*>(::operator new[](static_cast<size_t>(n) * sizeof(ObsPoint))));
}

ObsSeries::GrowResult ObsSeries::Grow() {
    if (capacity_ >= maxCapacity_)
        return GrowResult::TooMany;
    long long step = std::max<long long>(kGrowStep, capacity_ / 2);
    step = (step + kGrowStep - 1) / kGrowStep * kGrowStep;
    return MoveToCapacity(static_cast<int>(std::min<long long>(capacity_ + step, maxCapacity_)));
}

ObsSeries::GrowResult ObsSeries::MoveToCapacity(int newCapacity) {
    SlotArray grown;
    try {
        grown = NewSlots(newCapacity);
    } catch (const std::bad_alloc&) {
        return GrowResult::NoMemory;
    }
    std::copy_n(points_.get(), count_, grown.get());
    points_ = std::move(grown);
    capacity_ = newCapacity;
    return GrowResult::Ok;
}

ObsSeries::GrowResult ObsSeries::Reserve(int wanted) {
    while (capacity_ < wanted) {
        const GrowResult r = Grow();
        if (r != GrowResult::Ok)
            return r;
    }
    return GrowResult::Ok;
}

ObsSeries::GrowResult ObsSeries::ReserveOnce(long long wanted) {
    if (wanted <= capacity_)
        return GrowResult::Ok;
    if (wanted > maxCapacity_)
        return GrowResult::TooMany;
    return MoveToCapacity(static_cast<int>((wanted + kGrowStep - 1) / kGrowStep * kGrowStep));
}

int ObsSeries::AddCurveName(const std::string& name) {
    for (size_t i = 0; i < curveNames_.size(); ++i)
        if (curveNames_[i] == name)
            return static_cast<int>(i);
    curveNames_.push_back(name);
    return static_cast<int>(curveNames_.size()) - 1;
}

void ObsSeries::BeginFill() {
    sorted_ = true;
    previous_ = 0.0;
    smallest_ = 1.0e10;
}

void ObsSeries::AddPoint(double time, float magnitude, std::uint8_t curve, float error) {
    ObsPoint& p = points_[static_cast<size_t>(count_)];
    p.time = time;
    p.magnitude = magnitude;
    p.error = error;
    p.curve = curve;
    if (time < smallest_)
        smallest_ = time;
    if (OutOfOrder(time, previous_))
        sorted_ = false;
    previous_ = time;
    ++count_;
}

bool HasErrors(std::span<const ObsPoint> points) {
    return std::any_of(points.begin(), points.end(),
                       [](const ObsPoint& p) { return p.error > 0.0f; });
}

bool ObsSeries::OutOfOrder(double time, double previous) {
    // A NaN compares false with everything; in the total order of the sort it is not in place
    // unless it is at the end (or, with its sign set, at the start).
    return time < previous ||
           ((std::isnan(time) || std::isnan(previous)) && TimeLess(time, previous));
}

void ObsSeries::EndSlotFill(int count, bool sorted, double smallest) {
    count_ = count;
    sorted_ = sorted;
    smallest_ = smallest;
    if (count > 0)
        previous_ = points_[static_cast<size_t>(count - 1)].time;
}

std::vector<int> ObsSeries::TimeOrder(int threads) const {
    // Each time's key beside its slot, so that the sort compares neighbours in memory rather
    // than reaching into the series for every comparison; stable, so equal times keep their
    // order whatever the number of threads.
    struct Keyed {
        std::int64_t key;
        int slot;
    };
    std::vector<int> from(static_cast<size_t>(count_));
    std::vector<Keyed> keyed(static_cast<size_t>(count_));
    const ObsPoint* p = points_.get();
    ForSlices(keyed.size(), threads, kParallelMinimum, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            keyed[i] = {TimeKey(p[i].time), static_cast<int>(i)};
    });
    ParallelStableSort(
        std::span(keyed), [](const Keyed& a, const Keyed& b) { return a.key < b.key; }, threads);
    for (size_t i = 0; i < keyed.size(); ++i)
        from[i] = keyed[i].slot;
    return from;
}

bool ObsSeries::SortByTime(std::vector<int>* order, int threads) {
    if (sorted_)
        return false;
    std::vector<int> from = TimeOrder(threads);
    RedoSort(from);
    if (order)
        *order = std::move(from);
    return true;
}

void ObsSeries::RedoSort(std::span<const int> order) {
    const std::vector<ObsPoint> before(points_.get(), points_.get() + count_);
    for (size_t k = 0; k < order.size(); ++k)
        points_[k] = before[static_cast<size_t>(order[k])];
    sorted_ = true;
}

void ObsSeries::UndoSort(std::span<const int> order, bool wasSorted) {
    const std::vector<ObsPoint> after(points_.get(), points_.get() + count_);
    for (size_t k = 0; k < order.size(); ++k)
        points_[static_cast<size_t>(order[k])] = after[k];
    sorted_ = wasSorted;
}

void ObsSeries::RemoveMarked(std::vector<const ObsPoint*>& selection, Removed* removed) {
    // One pass with a mark per slot instead of searching the selection for every point.
    std::vector<bool> marked(static_cast<size_t>(count_), false);
    const ObsPoint* begin = points_.get();
    const ObsPoint* end = begin + count_;
    for (const ObsPoint* p : selection)
        if (p >= begin && p < end)
            marked[static_cast<size_t>(p - begin)] = true;
    selection.clear();
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        ObsPoint& p = points_[static_cast<size_t>(i)];
        const bool gone =
            marked[static_cast<size_t>(i)] || (p.time == -1.0 && p.magnitude == -1.0f);
        if (gone) {
            if (removed) {
                removed->indices.push_back(i);
                removed->points.push_back(p);
            }
            continue;
        }
        points_[static_cast<size_t>(kept++)] = p;
    }
    count_ = kept;
}

void ObsSeries::RemoveAt(std::span<const int> indices) {
    int kept = 0;
    size_t next = 0;
    for (int i = 0; i < count_; ++i) {
        if (next < indices.size() && indices[next] == i) {
            ++next;
            continue;
        }
        points_[static_cast<size_t>(kept++)] = points_[static_cast<size_t>(i)];
    }
    count_ = kept;
}

ObsSeries::GrowResult ObsSeries::Restore(const Removed& removed) {
    const int n = static_cast<int>(removed.indices.size());
    if (const GrowResult r = Reserve(count_ + n); r != GrowResult::Ok)
        return r;
    // From the end, so every kept point moves at most once and never over one not yet moved.
    int from = count_ - 1;
    int back = n - 1;
    for (int i = count_ + n - 1; i >= 0; --i) {
        if (back >= 0 && removed.indices[static_cast<size_t>(back)] == i)
            points_[static_cast<size_t>(i)] = removed.points[static_cast<size_t>(back--)];
        else
            points_[static_cast<size_t>(i)] = points_[static_cast<size_t>(from--)];
    }
    count_ += n;
    return GrowResult::Ok;
}

int ObsSeries::FillGraphPoints(std::vector<GraphPoint>& points, int threads) const {
    if (count_ == 0)
        return 0;
    const auto n = static_cast<size_t>(count_);
    if (points.capacity() < n) {
        std::vector<GraphPoint> fresh;
        fresh.reserve(n);
        points = std::move(fresh);
    }
    // Memory never written yet comes from the system on several cores before it is.
    if (points.size() < n)
        PrefaultPages(points.data() + points.size(), (n - points.size()) * sizeof(GraphPoint),
                      threads);
    points.resize(n);
    const ObsPoint* from = points_.get();
    GraphPoint* to = points.data();
    ForSlices(n, threads, kParallelMinimum, [from, to](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            to[i] = GraphPoint{&from[i], 0, from[i].time, from[i].magnitude};
    });
    return count_;
}

namespace {

// Nights built from time-ordered points follow each other without overlap; then a binary
// search finds the same night as a walk from the first.
bool Ordered(const std::vector<Night>& nights) {
    for (size_t i = 0; i < nights.size(); ++i) {
        if (!(nights[i].start <= nights[i].end))
            return false;
        if (i > 0 && !(nights[i - 1].end < nights[i].start))
            return false;
    }
    return true;
}

int WalkNights(const std::vector<Night>& nights, double time) {
    for (size_t i = 0; i < nights.size(); ++i)
        if (nights[i].start <= time && nights[i].end >= time)
            return static_cast<int>(i);
    return static_cast<int>(nights.size());
}

int SearchNights(const std::vector<Night>& nights, double time) {
    const auto it = std::upper_bound(nights.begin(), nights.end(), time,
                                     [](double t, const Night& n) { return t < n.start; });
    if (it == nights.begin())
        return static_cast<int>(nights.size());
    const Night& n = *(it - 1);
    if (n.start <= time && n.end >= time)
        return static_cast<int>(it - 1 - nights.begin());
    return static_cast<int>(nights.size());
}

}  // namespace

void ObsSeries::SetNightList(const std::shared_ptr<const std::vector<Night>>& nights) {
    nightList_ = nights;
    nightsOrdered_ = nights && Ordered(*nights);
}

int ObsSeries::NightIndexOf(double time) const {
    const auto nights = nightList_.lock();
    if (!nights)
        return 0;
    return nightsOrdered_ ? SearchNights(*nights, time) : WalkNights(*nights, time);
}

void ObsSeries::AssignNightColours(std::span<GraphPoint> points, int colours) const {
    if (colours <= 0)
        colours = 1;
    const auto nights = nightList_.lock();
    for (GraphPoint& g : points) {
        if (g.source == nullptr) {
            g.colour = 0;
            continue;
        }
        int night = 0;
        if (nights)
            night = nightsOrdered_ ? SearchNights(*nights, g.source->time)
                                   : WalkNights(*nights, g.source->time);
        g.colour = static_cast<std::uint8_t>(night % colours);
    }
}

}  // namespace qel
