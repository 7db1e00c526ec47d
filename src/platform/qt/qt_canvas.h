// The canvas on QPainter: windows, printers, images, PDF and SVG files.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/canvas.h"

namespace qel {

// A QFont for a FontSpec at `scale` device pixels per drawing unit.
QFont FontFromSpec(const FontSpec& spec, double scale = 1.0, const QPaintDevice* device = nullptr);
QColor ToQColor(Rgb colour);

class QtCanvas : public Canvas {
  public:
    // Draws with a painter that is already active on its device; the painter's transform at
    // this moment is the device's (a widget's scroll offset, for example). Joined lines are
    // drawn as they end or when the canvas goes, so it must go before the painter ends.
    QtCanvas(QPainter& painter, bool printer);
    // Draws into an image with a painter of its own, writing fills straight into the pixels.
    explicit QtCanvas(QImage& image);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;

    bool IsPrinter() const override { return printer_; }
    int DeviceWidth() const override;
    int DeviceHeight() const override;
    int DpiX() const override;
    int DpiY() const override;

    void SetPageMapping(int originX, int originY, int num, int den = 1) override;
    void SetClipRect(const PageRect& rect) override;
    void ClearClip() override;
    void Rectangle(const PageRect& rect) override;
    void Ellipse(const PageRect& rect) override;
    void FillRect(const PageRect& rect, const Brush& brush) override;
    void TextOut(int x, int y, std::string_view text) override;
    void DrawFocusRect(const PageRect& rect) override;

    QPainter& Painter() { return *painter_; }

  protected:
    void DrawLine(PagePoint from, PagePoint to) override;

  private:
    int DevX(int x) const;
    int DevY(int y) const;
    QRect DeviceRect(const PageRect& rect) const;  // right and bottom exclusive
    // Device pixels of a pen; 0 for the thinnest line.
    int PenPixels(const Pen& pen) const;
    QPen MakePen(const Pen& pen) const;
    void FillDevice(const QRect& area, Rgb colour);
    void StrokeOutline(const QRect& box, bool ellipse);
    void FlushPolyline();
    void StampLine(QPoint a, QPoint b, int width, Rgb colour);

    std::optional<QPainter> ownPainter_;
    QPainter* painter_ = nullptr;
    QImage* image_ = nullptr;  // set when fills may write the pixels directly
    uchar* bits_ = nullptr;
    qsizetype bytesPerLine_ = 0;
    bool printer_ = false;
    bool raster_ = false;  // drawing on pixels rather than paper or a vector file
    std::vector<QPoint> linePixels_;
    // Joined lines waiting to be drawn in one call.
    std::vector<QPoint> polyline_;
    QPen polylinePen_;
    struct StampRow {
        int dy;
        int left;
        int right;
    };
    std::vector<StampRow> stamp_;  // the rows of the round pen of stampWidth_ pixels
    int stampWidth_ = 0;
    static constexpr int kStampedEllipse = 64;
    struct EllipseMask {
        std::vector<QPoint> inside;   // what the brush covers
        std::vector<QPoint> outline;  // what the thin pen covers
    };
    const EllipseMask& MaskFor(QSize size);
    std::unordered_map<int, EllipseMask> ellipseMasks_;
    bool fontCached_ = false;
    FontSpec fontSpec_;
    double fontScale_ = 1.0;
    QFont font_;
    QRect deviceClip_;  // for the direct writes: the image, within the clip
};

}  // namespace qel
