// Undo and redo of a light-curve document of a million observations: deleting marked points
// and sorting, through the document's own history, with what the history keeps in memory
// against the series it belongs to.
#include <malloc.h>

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/frames.h"
#include "documents/documents.h"
#include "platform/cformat.h"
#include "platform/profile.h"
#include "platform/qt/scripted_qt_ui.h"
#include "settings/settings.h"
#include "views/tm_view.h"

namespace {

constexpr int kCount = 1'000'000;

// The application as far as a document needs it, with no window: the times are those of the
// history alone, not of the graphs that would be rebuilt after it.
class BenchHost : public qel::DocHost {
  public:
    qel::QtUi& Ui() override { return ui; }
    qel::Settings& AppSettings() override { return settings; }
    qel::PendingResult& Pending() override { return pending; }
    bool ChooseSaveFile(std::string&) override { return false; }
    void SaveSettingsNow() override {}
    qel::OpenedCurve OpenLightCurve(const std::string& path) override {
        return qel::OpenCurve(path);
    }
    qel::ScriptedQtUi ui;
    qel::Settings settings;
    qel::PendingResult pending;
};

QApplication& App() {
    static int argc = 1;
    static char name[] = "undo_bench";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// A night of 500 observations a day; unsorted, the nights come in a shuffled order, as when
// files of several observers are merged.
std::unique_ptr<qel::CQelDoc> MakeDocument(BenchHost& host, bool sorted) {
    std::vector<qel::GraphPoint> points(kCount);
    const int nights = kCount / 500;
    std::vector<int> order(static_cast<size_t>(nights));
    for (int n = 0; n < nights; ++n)
        order[static_cast<size_t>(n)] = sorted ? n : (n * 769) % nights;  // 769 is prime to 2000
    for (int i = 0; i < kCount; ++i) {
        const int night = order[static_cast<size_t>(i / 500)];
        const double t = 2450000.5 + night + (i % 500) * 0.0007;
        points[static_cast<size_t>(i)] = {nullptr, 0, t,
                                          11.0f + 0.001f * static_cast<float>(i % 97)};
    }
    host.pending.Fill(std::move(points));
    auto doc = std::make_unique<qel::CQelDoc>(host);
    if (!doc->OnNewDocument())
        std::abort();
    return doc;
}

// Every step-th observation, as the rectangle tool marks them.
std::vector<const qel::ObsPoint*> Marked(qel::CQelDoc& doc, int step) {
    std::vector<const qel::ObsPoint*> selection;
    const std::span<const qel::ObsPoint> points = doc.Series().Points();
    for (size_t i = 0; i < points.size(); i += static_cast<size_t>(step))
        selection.push_back(&points[i]);
    return selection;
}

void Report(benchmark::State& state, const qel::CQelDoc& doc, size_t historyBytes) {
    const double series =
        static_cast<double>(doc.Series().Capacity()) * static_cast<double>(sizeof(qel::ObsPoint));
    state.counters["history_MB"] = static_cast<double>(historyBytes) / 1e6;
    state.counters["series_MB"] = series / 1e6;
    state.counters["history_per_series"] = static_cast<double>(historyBytes) / series;
}

// One undo and one redo of the document's last change, only one of them timed: the series is
// back where it was for the next iteration.
void UndoThenRedo(benchmark::State& state, qel::CQelDoc& doc, bool timeRedo) {
    if (timeRedo)
        state.PauseTiming();
    doc.History().undo();
    if (timeRedo)
        state.ResumeTiming();
    else
        state.PauseTiming();
    doc.History().redo();
    if (!timeRedo)
        state.ResumeTiming();
}

// Undo (or redo) of deleting every step-th point; the other direction is not timed.
void DeleteMarked(benchmark::State& state, bool timeRedo) {
    App();
    BenchHost host;
    auto doc = MakeDocument(host, true);
    const int step = static_cast<int>(state.range(0));
    std::vector<const qel::ObsPoint*> selection = Marked(*doc, step);
    const size_t before = HeapInUse();
    doc->RemoveMarked(selection);
    const size_t history = HeapInUse() - before;
    for (auto _ : state) {
        UndoThenRedo(state, *doc, timeRedo);
        benchmark::DoNotOptimize(doc->Series().Count());
    }
    state.counters["deleted"] = static_cast<double>((kCount + step - 1) / step);
    Report(state, *doc, history);
}

void BM_UndoDeleteMarked(benchmark::State& state) {
    DeleteMarked(state, false);
}
void BM_RedoDeleteMarked(benchmark::State& state) {
    DeleteMarked(state, true);
}
// One point in 10, one in 2, every point.
BENCHMARK(BM_UndoDeleteMarked)->Arg(10)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoDeleteMarked)->Arg(10)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

void Sort(benchmark::State& state, bool timeRedo) {
    App();
    BenchHost host;
    auto doc = MakeDocument(host, false);
    const size_t before = HeapInUse();
    doc->OnSortSeries();
    const size_t history = HeapInUse() - before;
    if (!doc->History().canUndo())
        state.SkipWithError("the series was sorted already");
    for (auto _ : state) {
        UndoThenRedo(state, *doc, timeRedo);
        benchmark::DoNotOptimize(doc->Series().IsSorted());
    }
    Report(state, *doc, history);
}

void BM_UndoSort(benchmark::State& state) {
    Sort(state, false);
}
void BM_RedoSort(benchmark::State& state) {
    Sort(state, true);
}
BENCHMARK(BM_UndoSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoSort)->Unit(benchmark::kMillisecond);

// The most a history can hold: a sort, then every point deleted (each point can be deleted
// only once along one history, and only undo unsorts a series again). Times the two undos.
void BM_UndoSortAndDeleteAll(benchmark::State& state) {
    App();
    BenchHost host;
    auto doc = MakeDocument(host, false);
    const size_t before = HeapInUse();
    doc->OnSortSeries();
    std::vector<const qel::ObsPoint*> selection = Marked(*doc, 1);
    const size_t selectionBytes = selection.capacity() * sizeof(selection[0]);
    doc->RemoveMarked(selection);
    const size_t history = HeapInUse() - before - selectionBytes;
    for (auto _ : state) {
        doc->History().undo();
        doc->History().undo();
        state.PauseTiming();
        doc->History().redo();
        doc->History().redo();
        state.ResumeTiming();
    }
    Report(state, *doc, history);
}
BENCHMARK(BM_UndoSortAndDeleteAll)->Unit(benchmark::kMillisecond);

// What the user waits for: undo and redo of the same deletions in the application, the
// time-magnitude window of the curve rebuilt and painted after each.
void BM_UndoRedoDeleteMarkedInTheWindow(benchmark::State& state) {
    App();
    QTemporaryDir dir;
    std::string text;
    text.reserve(static_cast<size_t>(kCount) * 28);
    for (int i = 0; i < kCount; ++i)
        text += qel::Format("%.6f %.4f\n", 2450000.5 + i / 500 + (i % 500) * 0.0007,
                            11.0 + 0.001 * (i % 97));
    const std::string file = dir.filePath(QStringLiteral("million.djm")).toStdString();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    bool written = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f != nullptr && std::fclose(f) != 0)
        written = false;
    if (!written) {
        state.SkipWithError("the curve could not be written");
        return;
    }
    qel::ScriptedQtUi ui;
    qel::Profile profile(dir.filePath(QStringLiteral("QEL.INI")).toStdString());
    qel::CQelApp app(ui, profile);
    app.InitInstance({});
    if (qel::StartupPicture* p = app.MainWnd()->Picture())
        p->Dismiss();
    auto* doc = dynamic_cast<qel::CQelDoc*>(app.OpenDocumentFile(file));
    auto* view = dynamic_cast<qel::CTMView*>(app.MainWnd()->ActiveView());
    if (doc == nullptr || view == nullptr) {
        state.SkipWithError("the curve did not open");
        return;
    }
    view->viewport()->repaint();
    std::vector<const qel::ObsPoint*> selection = Marked(*doc, static_cast<int>(state.range(0)));
    doc->RemoveMarked(selection);
    view->viewport()->repaint();
    for (auto _ : state) {
        doc->History().undo();
        view->viewport()->repaint();
        doc->History().redo();
        view->viewport()->repaint();
        benchmark::DoNotOptimize(view->Graph().PointCount());
    }
    doc->SetModifiedFlag(false);
    app.MainWnd()->close();
    app.ExitInstance();
}
BENCHMARK(BM_UndoRedoDeleteMarkedInTheWindow)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
