// A canvas that records every call as a line of text, for tests of what a graph draws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"

namespace qel {

// Lines look like "LineTo 10,20", "Pen dotted 1 255,0,0", "FillRect 1,2,3,4 solid 0,0,0",
// "Text 5,6 centre-top \"abc\"", "Font -12,0,900 Arial".
class RecordingCanvas : public Canvas {
  public:
    RecordingCanvas() = default;
    RecordingCanvas(bool printer, int width, int height, int dpi = 96)
        : printer_(printer), width_(width), height_(height), dpi_(dpi) {}

    bool IsPrinter() const override { return printer_; }
    int DeviceWidth() const override { return width_; }
    int DeviceHeight() const override { return height_; }
    int DpiX() const override { return dpi_; }
    int DpiY() const override { return dpi_; }

    void SetPageMapping(int originX, int originY, int num, int den) override;
    Pen SelectPen(const Pen& pen) override;
    Brush SelectBrush(const Brush& brush) override;
    FontSpec SelectFont(const FontSpec& font) override;
    TextAlign SetTextAlign(TextAlign align) override;
    BackgroundMode SetBackgroundMode(BackgroundMode mode) override;
    void SetClipRect(const PageRect& rect) override;
    void ClearClip() override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(const PageRect& rect) override;
    void Ellipse(const PageRect& rect) override;
    void FillRect(const PageRect& rect, const Brush& brush) override;
    void TextOut(int x, int y, std::string_view text) override;
    void DrawFocusRect(const PageRect& rect) override;

    // The recorded lines that start with prefix, in order.
    std::vector<std::string> Matching(std::string_view prefix) const;
    int Count(std::string_view prefix) const;
    // How many recorded lines are exactly this one.
    int Occurrences(std::string_view line) const;

    std::vector<std::string> calls;

    static std::string Describe(const Pen& pen);
    static std::string Describe(const Brush& brush);
    static std::string Describe(const PageRect& rect);
    static std::string Describe(TextAlign align);

  protected:
    void DrawLine(PagePoint, PagePoint) override {}

  private:
    bool printer_ = false;
    int width_ = 1000;
    int height_ = 1000;
    int dpi_ = 96;
};

}  // namespace qel
