// The drawing rules of the canvas, checked on the pixels of an image and on recorded calls.
#include <QImage>
#include <QPainter>
#include <functional>

#include <gtest/gtest.h>

#include "platform/qt/qt_canvas.h"
#include "platform/recording_canvas.h"

namespace qel {
namespace {

constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kBlackPixel = 0xFF000000u;
constexpr QRgb kWhitePixel = 0xFFFFFFFFu;

QImage Blank(int w, int h, QRgb fill = kRed) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// Runs the drawing on a canvas writing straight into the image and on one drawing through a
// painter, so both ways of reaching the pixels obey the same rules.
void OnBothCanvases(QImage& direct, QImage& painted, const std::function<void(Canvas&)>& draw) {
    {
        QtCanvas canvas(direct);
        draw(canvas);
    }
    {
        QPainter painter(&painted);
        QtCanvas canvas(painter, false);
        draw(canvas);
    }
}

// The pixels of a row (or column) that differ from the background, as a string of # and .
std::string Row(const QImage& image, int y, QRgb background = kRed) {
    std::string s;
    for (int x = 0; x < image.width(); ++x)
        s += image.pixel(x, y) == background ? '.' : '#';
    return s;
}

std::string Column(const QImage& image, int x, QRgb background = kRed) {
    std::string s;
    for (int y = 0; y < image.height(); ++y)
        s += image.pixel(x, y) == background ? '.' : '#';
    return s;
}

TEST(QtCanvas, LinesLeaveOutTheirEndPoint) {
    QImage a = Blank(12, 12), b = Blank(12, 12);
    OnBothCanvases(a, b, [](Canvas& c) {
        c.MoveTo(2, 5);
        c.LineTo(8, 5);
        c.MoveTo(10, 1);
        c.LineTo(10, 4);
        c.MoveTo(1, 7);
        c.LineTo(5, 11);
    });
    for (const QImage* image : {&a, &b}) {
        EXPECT_EQ(Row(*image, 5), "..######....");
        EXPECT_EQ(Column(*image, 10), ".###........");
        EXPECT_EQ(image->pixel(1, 7), kBlackPixel);
        EXPECT_EQ(image->pixel(4, 10), kBlackPixel);
        EXPECT_EQ(image->pixel(5, 11), kRed);
    }
}

TEST(QtCanvas, RectangleAndEllipseLeaveOutRightColumnAndBottomRow) {
    QImage a = Blank(10, 10), b = Blank(10, 10);
    OnBothCanvases(a, b, [](Canvas& c) { c.Rectangle({2, 2, 7, 7}); });
    for (const QImage* image : {&a, &b}) {
        EXPECT_EQ(Row(*image, 2), "..#####...");
        EXPECT_EQ(Row(*image, 6), "..#####...");
        EXPECT_EQ(Row(*image, 7), "..........");
        EXPECT_EQ(image->pixel(2, 4), kBlackPixel);
        EXPECT_EQ(image->pixel(6, 4), kBlackPixel);
        EXPECT_EQ(image->pixel(4, 4), kWhitePixel);  // the stock white brush inside
    }

    QImage c = Blank(10, 10), d = Blank(10, 10);
    OnBothCanvases(c, d, [](Canvas& canvas) {
        canvas.SelectBrush(Brush::Hollow());
        canvas.Ellipse({2, 2, 7, 7});
    });
    for (const QImage* image : {&c, &d}) {
        EXPECT_EQ(image->pixel(4, 2), kBlackPixel);
        EXPECT_EQ(image->pixel(4, 6), kBlackPixel);
        EXPECT_EQ(image->pixel(2, 4), kBlackPixel);
        EXPECT_EQ(image->pixel(6, 4), kBlackPixel);
        EXPECT_EQ(image->pixel(4, 4), kRed);  // hollow
        EXPECT_EQ(Row(*image, 7), "..........");
        EXPECT_EQ(Column(*image, 7), "..........");
    }
}

TEST(QtCanvas, SmallEllipsesAreThePaintersOwnPixels) {
    for (int w = 1; w <= 20; ++w) {
        QImage a = Blank(30, 30), b = Blank(30, 30);
        OnBothCanvases(a, b, [w](Canvas& c) {
            c.SelectBrush(Brush::Solid({0, 0, 255}));
            c.Ellipse({3, 4, 3 + w, 4 + w / 2 + 1});
            c.SelectBrush(Brush::Hollow());
            c.Ellipse({5, 8, 5 + w, 8 + w});
        });
        EXPECT_EQ(a, b) << w;
    }
}

TEST(QtCanvas, FillsDrawNoOutlineAndHonourTheClip) {
    QImage a = Blank(8, 8), b = Blank(8, 8);
    OnBothCanvases(a, b, [](Canvas& c) {
        c.FillRect({1, 1, 3, 3}, Brush::StockBlack());
        c.FillRect({5, 5, 7, 7}, Brush::Hollow());
        c.SetClipRect({0, 4, 8, 8});
        c.FillRect({4, 2, 6, 6}, Brush::Solid({0, 0, 255}));
    });
    for (const QImage* image : {&a, &b}) {
        EXPECT_EQ(Row(*image, 1), ".##.....");
        EXPECT_EQ(Row(*image, 2), ".##.....");
        EXPECT_EQ(Row(*image, 3), "........");  // clipped away
        EXPECT_EQ(Row(*image, 4), "....##..");
        EXPECT_EQ(image->pixel(4, 4), 0xFF0000FFu);
        EXPECT_EQ(Row(*image, 6), "........");  // the hollow fill painted nothing
    }
}

TEST(QtCanvas, FocusRectangleInvertsAndIsUndoneByDrawingItAgain) {
    const QImage original = Blank(20, 20, kWhitePixel);
    QImage a = original, b = original;
    OnBothCanvases(a, b, [](Canvas& c) { c.DrawFocusRect({12, 3, 2, 10}); });  // not normalised
    for (const QImage* image : {&a, &b}) {
        EXPECT_EQ(Row(*image, 3, kWhitePixel), "...#.#.#.#.#........");
        EXPECT_EQ(image->pixel(3, 3), kBlackPixel);
        EXPECT_EQ(Column(*image, 2, kWhitePixel), "....#.#.#...........");
        EXPECT_EQ(Row(*image, 13, kWhitePixel), "....................");
    }
    OnBothCanvases(a, b, [](Canvas& c) { c.DrawFocusRect({2, 3, 12, 10}); });
    EXPECT_EQ(a, original);
    EXPECT_EQ(b, original);
}

TEST(QtCanvas, PenStylesAndWidths) {
    QImage a = Blank(12, 12, kWhitePixel), b = Blank(12, 12, kWhitePixel);
    OnBothCanvases(a, b, [](Canvas& c) {
        c.SelectPen(Pen::Dotted({255, 0, 0}));
        c.MoveTo(0, 2);
        c.LineTo(10, 2);
        c.SelectPen(Pen::Solid(3, kBlack));
        c.MoveTo(2, 8);
        c.LineTo(9, 8);
    });
    for (const QImage* image : {&a, &b}) {
        EXPECT_EQ(Row(*image, 2, kWhitePixel), "#.#.#.#.#...");
        EXPECT_EQ(image->pixel(0, 2), kRed);
        EXPECT_EQ(Column(*image, 5, kWhitePixel), ".......###..");
    }
}

TEST(QtCanvas, WideLinesOnAnImageAreRoundPensAlongTheLine) {
    QImage image = Blank(16, 16, kWhitePixel);
    {
        QtCanvas c(image);
        c.SelectPen(Pen::Solid(3, kBlack));
        c.MoveTo(3, 3);
        c.LineTo(9, 3);
        c.SelectPen(Pen::Solid(5, kBlack));
        c.MoveTo(5, 11);
        c.LineTo(5, 11 + 0);  // nothing: a line of no length
        c.LineTo(9, 11);
    }
    EXPECT_EQ(Row(image, 1, kWhitePixel), "................");
    EXPECT_EQ(Row(image, 2, kWhitePixel), "..#########.....");  // both ends capped
    EXPECT_EQ(Row(image, 4, kWhitePixel), "..#########.....");
    EXPECT_EQ(Row(image, 5, kWhitePixel), "................");
    // Five pixels wide with round ends: the corners of the end squares stay white.
    EXPECT_EQ(Row(image, 9, kWhitePixel), "....#######.....");
    EXPECT_EQ(Row(image, 11, kWhitePixel), "...#########....");
    EXPECT_EQ(Row(image, 13, kWhitePixel), "....#######.....");
    EXPECT_EQ(Row(image, 14, kWhitePixel), "................");
}

TEST(QtCanvas, PageMappingScalesEverythingOnTheDevice) {
    QImage a = Blank(40, 40), b = Blank(40, 40);
    OnBothCanvases(a, b, [](Canvas& c) {
        c.SetPageMapping(10, 20, 5);
        c.FillRect({0, 0, 1, 1}, Brush::StockBlack());
        c.MoveTo(2, 0);
        c.LineTo(4, 0);  // thinnest pen: one device pixel high
    });
    for (const QImage* image : {&a, &b}) {
        EXPECT_EQ(Row(*image, 20), "..........#####.....##########..........");
        EXPECT_EQ(Row(*image, 24), "..........#####.........................");
        EXPECT_EQ(Row(*image, 25), "........................................");
    }
}

// The ink of an image: the rows and columns holding pixels other than the background.
QRect Ink(const QImage& image, QRgb background) {
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                r = r.united(QRect(x, y, 1, 1));
    return r;
}

TEST(QtCanvas, NegativeFontHeightIsTheCharacterHeight) {
    QImage image = Blank(300, 300, kWhitePixel);
    {
        QtCanvas c(image);
        FontSpec font;
        font.height = -100;
        c.SelectFont(font);
        c.SetBackgroundMode(BackgroundMode::Transparent);
        c.TextOut(10, 10, "H");
    }
    // The capital of Arial's metric twin is 0.688 of the character height.
    const QRect ink = Ink(image, kWhitePixel);
    EXPECT_NEAR(ink.height(), 69, 2);
    EXPECT_EQ(FontFromSpec(FontSpec{}).family(), QStringLiteral("Arial"));
    EXPECT_EQ(FontFromSpec(FontSpec{}).pixelSize(), 12);
    EXPECT_EQ(FontFromSpec(FontSpec{}, 5).pixelSize(), 60);
    EXPECT_EQ(FontFromSpec(FontSpec{}, 0.5).pixelSize(), 6);
}

TEST(QtCanvas, TextAlignmentsAndEscapement) {
    FontSpec font;
    font.height = -40;
    auto draw = [&](TextAlign align, int escapement, BackgroundMode mode) {
        QImage image = Blank(300, 300, kRed);
        QtCanvas c(image);
        FontSpec f = font;
        f.escapement = escapement;
        c.SelectFont(f);
        c.SetTextAlign(align);
        c.SetBackgroundMode(mode);
        c.TextOut(150, 150, "HHHH");
        return Ink(image, kRed);
    };
    // Opaque: a white box around the text; centre-top hangs below the point, centred on it.
    const QRect top = draw(TextAlign::CentreTop(), 0, BackgroundMode::Opaque);
    EXPECT_EQ(top.top(), 150);
    EXPECT_NEAR(top.center().x(), 150, 1);
    const QRect bottom = draw(TextAlign::LeftBottom(), 0, BackgroundMode::Opaque);
    EXPECT_EQ(bottom.bottom(), 149);
    EXPECT_EQ(bottom.left(), 150);
    // Escapement 900 runs the text upwards: the ink is taller than wide, centred on y, and a
    // baseline alignment puts the glyphs to the left of the point.
    const QRect up = draw(TextAlign::CentreBaseline(), 900, BackgroundMode::Transparent);
    EXPECT_GT(up.height(), up.width());
    EXPECT_NEAR(up.center().y(), 150, 2);
    EXPECT_LE(up.right(), 151);
}

TEST(RecordingCanvas, RecordsCallsAndKeepsSelections) {
    RecordingCanvas c(true, 2400, 3300, 300);
    EXPECT_TRUE(c.IsPrinter());
    const Pen old = c.SelectPen(Pen::Dotted({255, 0, 0}));
    EXPECT_EQ(old, Pen::StockBlack());
    c.MoveTo(1, 2);
    c.LineTo(3, 4);
    c.FillRect({0, 0, 2, 2}, Brush::StockBlack());
    c.SetTextAlign(TextAlign::CentreTop());
    c.TextOut(5, 6, "abc");
    EXPECT_EQ(c.calls, (std::vector<std::string>{"Pen dotted 1 255,0,0", "MoveTo 1,2", "LineTo 3,4",
                                                 "FillRect 0,0,2,2 solid 0,0,0", "Align centre-top",
                                                 "Text 5,6 centre-top \"abc\""}));
    EXPECT_EQ(c.CurrentPosition(), (PagePoint{3, 4}));
    EXPECT_EQ(c.Count("LineTo"), 1);
}

}  // namespace
}  // namespace qel
