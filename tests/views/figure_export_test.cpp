// "Exportar Gráfica...": the figure files hold the window's own paint, at the scale and in the
// format chosen, and the dialog starts where the last export went.
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSpinBox>
#include <functional>

#include "app/shell_fixture.h"
#include "platform/cformat.h"
#include "resources/command_ids.h"
#include "views/mult_view.h"
#include "views/period_view.h"
#include "views/phase_view.h"
#include "views/tm_view.h"

namespace qel {
namespace {

class FigureExportTest : public test::ShellTest {
  protected:
    CGrafView* OpenCurve() {
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += Format("%.2f %.2f\n", 2450000.0 + 0.37 * i, 10.0 + 0.05 * (i % 7));
        app->OpenDocumentFile(Data("curve.djm", text));
        QApplication::processEvents();
        return dynamic_cast<CGrafView*>(Frame().ActiveView());
    }
    // Answers the file dialog with path and the type filter, and the scale dialog (PNG) with
    // scale; exports and reads the file back.
    bool Export(const std::string& path, int filter, int scale = 1) {
        ui.fileAnswers.push_back({true, {QString::fromStdString(path)}, filter});
        ui.dialogSteps.push_back([scale](QDialog& d) {
            d.findChild<QSpinBox*>()->setValue(scale);
            d.accept();
        });
        return Frame().RouteCommand(cmd::kFileExportFigure);
    }
    // The export at scale 1 shows, pixel for pixel, what the window shows of the page.
    static void ExpectSamePixels(CGrafView* v, const std::string& path) {
        const QImage window = v->RenderClient().convertToFormat(QImage::Format_RGB32);
        const QImage figure =
            QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
        const PageSize page = v->Graph().ComputePageSize();
        ASSERT_EQ(figure.size(), QSize(page.width, page.height));
        const PagePoint origin = v->ClientToPage({0, 0});
        const QRect shown =
            QRect(origin.x, origin.y, window.width(), window.height()).intersected(figure.rect());
        ASSERT_GT(shown.width() * shown.height(), 1000);
        EXPECT_EQ(window.copy(shown.translated(-origin.x, -origin.y)), figure.copy(shown));
    }
};

TEST_F(FigureExportTest, PngHoldsTheWindowsPaintAtTheChosenScale) {
    Start();
    CGrafView* v = OpenCurve();
    ASSERT_NE(v, nullptr);
    v->viewport()->repaint();
    const std::string one = dir.File("one.png");
    ASSERT_TRUE(Export(one, 0, 1));
    ExpectSamePixels(v, one);
    EXPECT_EQ(ui.dialogsShown.back(), QStringLiteral("Escala de la Imagen"));

    // Scrolled, the window shows another part of the same page.
    v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->maximum());
    v->verticalScrollBar()->setValue(v->verticalScrollBar()->maximum());
    ExpectSamePixels(v, one);

    const std::string two = dir.File("two.png");
    ASSERT_TRUE(Export(two, 0, 3));
    const QImage big(QString::fromStdString(two));
    const QImage small(QString::fromStdString(one));
    EXPECT_EQ(big.size(), small.size() * 3);
    // The scale is the next dialog's first value.
    ui.fileAnswers.push_back({true, {QString::fromStdString(dir.File("three.png"))}, 0});
    int offered = 0;
    ui.dialogSteps.push_back([&offered](QDialog& d) {
        offered = d.findChild<QSpinBox*>()->value();
        d.reject();
    });
    Frame().RouteCommand(cmd::kFileExportFigure);
    EXPECT_EQ(offered, 3);
    EXPECT_FALSE(std::filesystem::exists(dir.File("three.png")));
}

TEST_F(FigureExportTest, SvgAndPdfByTypeAndTheFolderIsRemembered) {
    Start();
    CGrafView* v = OpenCurve();
    ASSERT_NE(v, nullptr);
    const PageSize page = v->Graph().ComputePageSize();
    struct Case {
        const char* typed;  // the name as typed in the dialog
        int filter;
        const char* written;
        const char* starts;
    } cases[] = {
        {"fig.svg", 1, "fig.svg", "<?xml"},
        {"fig.pdf", 2, "fig.pdf", "%PDF"},
        // Without an extension the chosen type gives it; a typed extension wins over the filter.
        {"bare", 2, "bare.pdf", "%PDF"},
        {"named.svg", 2, "named.svg", "<?xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ui.fileAnswers.push_back({true, {QString::fromStdString(dir.File(c.typed))}, c.filter});
        ASSERT_TRUE(Frame().RouteCommand(cmd::kFileExportFigure));
        const std::string bytes = test::ReadFile(dir.File(c.written));
        EXPECT_EQ(bytes.rfind(c.starts, 0), 0u);
    }
    const std::string svg = test::ReadFile(dir.File("fig.svg"));
    EXPECT_NE(svg.find(Format("viewBox=\"0 0 %d %d\"", page.width, page.height)),
              std::string::npos);
    EXPECT_NE(svg.find("<text"), std::string::npos);

    ui.fileAnswers.push_back({});  // cancelled
    Frame().RouteCommand(cmd::kFileExportFigure);
    const FileDialogRequest& last = ui.fileRequests.back();
    EXPECT_EQ(last.directory, QFileInfo(QString::fromStdString(dir.File("x"))).absolutePath());
    EXPECT_EQ(last.selectedFilter, 2);
    EXPECT_EQ(last.fileName, QStringLiteral("curve.pdf"));
}

TEST_F(FigureExportTest, ThePhaseWindowExportsItsOwnPaint) {
    Start();
    app->OpenDocumentFile(test::DataFile("deltacep_visual.djm"));
    QApplication::processEvents();
    ui.dialogSteps.push_back([](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("1026"))->setText(QStringLiteral("5.366"));
        d.accept();
    });
    ASSERT_TRUE(Frame().RouteCommand(cmd::kPhaseDiagram));
    QApplication::processEvents();
    auto* v = dynamic_cast<CFaseView*>(Frame().ActiveView());
    ASSERT_NE(v, nullptr);
    v->viewport()->repaint();
    const std::string path = dir.File("phases.png");
    ASSERT_TRUE(Export(path, 0, 1));
    ExpectSamePixels(v, path);
}

// A pixel a reader would see as drawn: anything clearly darker than the white ground in some
// colour, so coloured points count as well as black lines and text.
bool Ink(QRgb c) {
    return qRed(c) < 160 || qGreen(c) < 160 || qBlue(c) < 160;
}

// The share of a's drawn pixels that have no drawn pixel of b within one pixel. Another
// renderer's anti-aliasing and glyph shapes move edges by a pixel; a line, a point or a label in
// another place has nothing of b beside it.
double StrayInk(const QImage& a, const QImage& b) {
    long drawn = 0, stray = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!Ink(a.pixel(x, y)))
                continue;
            ++drawn;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = b.valid(x + dx, y + dy) && Ink(b.pixel(x + dx, y + dy));
            stray += !near;
        }
    return drawn ? static_cast<double>(stray) / drawn : 1.0;
}

double Mismatch(const QImage& a, const QImage& b) {
    return std::max(StrayInk(a, b), StrayInk(b, a));
}

QImage Moved(const QImage& image, int dx, int dy) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter(&out).drawImage(dx, dy, image);
    return out;
}

// Runs an outside program the way a user's viewer would open the file; its output image.
QImage Viewer(const QString& program, const QStringList& arguments, const QString& output) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.errorString().toStdString()
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QImage(output).convertToFormat(QImage::Format_RGB32);
}

// Every kind of graph window, exported in each format and opened by the programs people read
// such files with, shows what the window paints. The PNG is the window's own pixels; the SVG
// and PDF go through another renderer (at its own reading of the file's size, 96 dots per inch,
// which must give the page's pixels), so they are held to drawing the same marks in the same
// places.
TEST_F(FigureExportTest, EveryWindowKindOpensInOutsideViewersAsTheWindowPaintsIt) {
    Start();
    const auto open = [this](const std::string& path) {
        app->OpenDocumentFile(path);
        QApplication::processEvents();
    };
    const auto active = [this] { return dynamic_cast<CGrafView*>(Frame().ActiveView()); };
    struct Kind {
        const char* name;
        std::function<CGrafView*()> show;
    } kinds[] = {
        {"time-magnitude",
         [&] {
             open(test::DataFile("deltacep_visual.djm"));
             return dynamic_cast<CTMView*>(active());
         }},
        {"phase",
         [&] {
             ui.dialogSteps.push_back([](QDialog& d) {
                 d.findChild<QLineEdit*>(QStringLiteral("1026"))->setText(QStringLiteral("5.366"));
                 d.accept();
             });
             EXPECT_TRUE(Frame().RouteCommand(cmd::kPhaseDiagram));
             QApplication::processEvents();
             return dynamic_cast<CFaseView*>(active());
         }},
        {"periodogram",
         [&] {
             open(test::DataFile("etaaql_visual.djm"));
             ui.dialogSteps.push_back([](QDialog& d) { d.accept(); });
             EXPECT_TRUE(Frame().RouteCommand(cmd::kPeriodSearch));
             QApplication::processEvents();
             return dynamic_cast<CPerdView*>(active());
         }},
        {"calculated",
         [&] {
             std::vector<GraphPoint> points;
             for (int i = 0; i < 25; ++i)
                 points.push_back(
                     {nullptr, 0, 100.0 + 3.0 * i, static_cast<float>(0.01 * (i % 5) - 0.02)});
             app->Pending().Fill(std::move(points));
             app->OpenResultDocument();
             QApplication::processEvents();
             return active();
         }},
        {"overlay",
         [&] {
             ui.dialogSteps.push_back([](QDialog& d) {
                 auto* list = d.findChild<QListWidget*>(QStringLiteral("1056"));
                 for (int r = 0; r < list->count(); ++r)
                     list->item(r)->setSelected(true);
                 d.accept();
             });
             EXPECT_TRUE(Frame().RouteCommand(cmd::kOverlayCurves));
             QApplication::processEvents();
             return dynamic_cast<CMultView*>(active());
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        CGrafView* v = kind.show();
        ASSERT_NE(v, nullptr);
        v->viewport()->repaint();
        const QImage window = v->RenderClient().convertToFormat(QImage::Format_RGB32);
        const PageSize page = v->Graph().ComputePageSize();
        const PagePoint origin = v->ClientToPage({0, 0});
        const QRect shown = QRect(origin.x, origin.y, window.width(), window.height())
                                .intersected(QRect(0, 0, page.width, page.height));
        ASSERT_GT(shown.width() * shown.height(), 20000);
        const QImage seen = window.copy(shown.translated(-origin.x, -origin.y));
        const std::string base = dir.File(kind.name);

        // The PNG through the window's own "&Archivo" menu, as a user asks for it.
        QApplication::processEvents();
        QMenu* file = Frame().MenuBarPopup(0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->title(), QStringLiteral("&Archivo"));
        QAction* item = nullptr;
        for (QAction* a : file->actions())
            if (a->text() == QStringLiteral("Exportar Gráfica..."))
                item = a;
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        ui.fileAnswers.push_back({true, {QString::fromStdString(base + ".png")}, 0});
        ui.dialogSteps.push_back([](QDialog& d) {
            d.findChild<QSpinBox*>()->setValue(1);
            d.accept();
        });
        item->trigger();
        EXPECT_TRUE(ui.dialogSteps.empty());
        const QImage png =
            QImage(QString::fromStdString(base + ".png")).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(png.size(), QSize(page.width, page.height));
        EXPECT_EQ(png.copy(shown), seen);

        ui.fileAnswers.push_back({true, {QString::fromStdString(base + ".svg")}, 1});
        ASSERT_TRUE(Frame().RouteCommand(cmd::kFileExportFigure));
        const QImage svg = Viewer(
            QStringLiteral("rsvg-convert"),
            {QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-o"),
             QString::fromStdString(base + "-svg.png"), QString::fromStdString(base + ".svg")},
            QString::fromStdString(base + "-svg.png"));
        ASSERT_EQ(svg.size(), QSize(page.width, page.height));

        ui.fileAnswers.push_back({true, {QString::fromStdString(base + ".pdf")}, 2});
        ASSERT_TRUE(Frame().RouteCommand(cmd::kFileExportFigure));
        const QImage pdf =
            Viewer(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"),
                    QStringLiteral("96"), QString::fromStdString(base + ".pdf"),
                    QString::fromStdString(base + "-pdf")},
                   QString::fromStdString(base + "-pdf.png"));
        ASSERT_EQ(pdf.size(), QSize(page.width, page.height));

        // Pixel for pixel the viewers differ from the window in up to 40 % of the drawn pixels
        // (the anti-aliased edges fall half a pixel elsewhere); within one pixel they agree
        // entirely here. The 2 % left is for another machine's font hinting. The same paint two
        // pixels away is far outside it: that is what a fault of geometry looks like.
        EXPECT_LT(Mismatch(svg.copy(shown), seen), 0.02);
        EXPECT_LT(Mismatch(pdf.copy(shown), seen), 0.02);
        EXPECT_GT(Mismatch(Moved(seen, 2, 2), seen), 0.2);
    }
}

}  // namespace
}  // namespace qel
