// CGrafView, the base of every graph window: the graph engine in a scrolling window of a fixed
// page size, with the mouse, the keyboard, the tools, the limits and selection commands,
// printing and print preview.
#pragma once

#include <optional>
#include <string>

#include <QImage>

#include "graph/graph_core.h"
#include "graph/ui/graph_host.h"
#include "platform/qt/doc_view.h"
#include "series/documents.h"

class QPaintDevice;

namespace qel {

class CGrafView : public View, public GraphCore, public SeriesWriter {
    Q_OBJECT

  public:
    CGrafView(CQelDoc& document, GraphHost& host);
    ~CGrafView() override;

    CQelDoc& Doc() const { return static_cast<CQelDoc&>(GetDocument()); }
    GraphHost& Host() const { return host_; }

    // The document's save asks these (SeriesWriter).
    bool WritesViewSeries() const override { return true; }
    bool WriteSeries(const std::string& path, UiServices& ui) override;

    void UpdateLayout() override;
    void UpdateCaption() override;
    void InvalidateGraph(bool erase) override;
    void RepaintNow() override;

    void OnInitialUpdate() override;
    void OnUpdate(View* sender, int hint) override;
    void OnActivateView(bool active) override;

    // The tool becomes the program's current tool and this window's own.
    void SetTool(int tool);
    // A window point as a page point, by the scroll offset.
    PagePoint ClientToPage(QPoint point) const;
    QPoint PageToClient(PagePoint point) const;
    // The mouse capture of a drag.
    void SetCapture(bool on) { capture_ = on; }
    bool HasCapture() const { return capture_; }
    // The dotted rectangle of the selection tool, shown over the graph; none to remove it.
    void SetRubberBand(std::optional<PageRect> band);
    const std::optional<PageRect>& RubberBand() const { return rubberBand_; }
    // The identify tool's release.
    void IdentifyAt(QPoint windowPoint);

    // The commands that depend on a marker or the menu point.
    void SetMarker(std::optional<PagePoint>& marker);
    void OnAdjustLimits();
    void OnDeleteMarked();
    void OnFilePrint();
    void OnFilePrintPreview();
    // Paints the graph on a printer's page (or any device standing for one), scaled, centred
    // and not clipped.
    void PrintOn(QPaintDevice& page);

    // The graph as the window shows it, page from the scroll offset: for tests and export.
    QImage RenderClient();
    // The page with the view's border: what the frame is fitted to.
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void RegisterGraphCommands();
    void UpdateScrollRange();
    // Fits the child frame to the page (only ever smaller when asked) and keeps it inside
    // the document area.
    void FitFrame(bool shrinkOnly);
    // The same, shrinking only when the document area cannot hold the whole page.
    void FitFrameToPage();
    bool FrameMaximised() const;
    void RenderCache();

    GraphHost& host_;
    QImage cache_;
    bool cacheValid_ = false;
    bool pendingPaint_ = false;
    bool fitting_ = false;
    bool fitOnShow_ = false;
    bool capture_ = false;
    std::optional<PageRect> rubberBand_;
};

// The program's crosshair: a dotted cross 32 by 32 with its hot spot at (15, 15).
QCursor CrosshairCursor();

}  // namespace qel
