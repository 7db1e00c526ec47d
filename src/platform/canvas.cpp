// The state every canvas keeps: selected objects, text settings, clipping and position.
#include "platform/canvas.h"

#include <algorithm>
#include <utility>

namespace qel {

PageRect PageRect::Normalised() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right),
            std::max(top, bottom)};
}

void Canvas::SetPageMapping(int originX, int originY, int num, int den) {
    mappingOrigin_ = {originX, originY};
    scaleNum_ = std::max(num, 1);
    scaleDen_ = std::max(den, 1);
}

Pen Canvas::SelectPen(const Pen& pen) {
    return std::exchange(pen_, pen);
}

Brush Canvas::SelectBrush(const Brush& brush) {
    return std::exchange(brush_, brush);
}

FontSpec Canvas::SelectFont(const FontSpec& font) {
    return std::exchange(font_, font);
}

TextAlign Canvas::SetTextAlign(TextAlign align) {
    return std::exchange(align_, align);
}

BackgroundMode Canvas::SetBackgroundMode(BackgroundMode mode) {
    return std::exchange(backgroundMode_, mode);
}

Rgb Canvas::SetTextColour(Rgb colour) {
    return std::exchange(textColour_, colour);
}

Rgb Canvas::SetBackgroundColour(Rgb colour) {
    return std::exchange(backgroundColour_, colour);
}

void Canvas::SetClipRect(const PageRect& rect) {
    clipped_ = true;
    clip_ = rect;
}

void Canvas::ClearClip() {
    clipped_ = false;
    clip_ = {};
}

void Canvas::MoveTo(int x, int y) {
    position_ = {x, y};
}

void Canvas::LineTo(int x, int y) {
    const PagePoint from = position_;
    position_ = {x, y};
    DrawLine(from, position_);
}

}  // namespace qel
