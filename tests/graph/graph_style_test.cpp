// Graph styles in the profile: defaults, key order and text forms, fonts, round trips.
#include "graph/graph_style.h"

#include "graph/graph_fixture.h"
#include "platform/recording_canvas.h"
#include "support/test_support.h"

namespace qel {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(GraphStyle, MissingSectionGivesTheDefaults) {
    TempDir dir;
    Profile p(dir.File("QEL.INI"));
    GraphStyle s("TM");
    s.TamX = 7;  // whatever was there before is replaced
    s.Load(p);
    EXPECT_EQ(s.name, "TM");
    EXPECT_EQ(s.TamX, 400);
    EXPECT_EQ(s.TamY, 250);
    EXPECT_EQ(s.TamPunto, 2);
    EXPECT_EQ(s.Figura, 0);
    EXPECT_TRUE(s.Invertida);
    EXPECT_TRUE(s.x.EscAuto);
    EXPECT_TRUE(s.y.EscAuto);
    EXPECT_EQ(s.x.NumDiv, 10);
    EXPECT_EQ(s.y.NumDiv, 6);
    EXPECT_EQ(s.x.NumDec, 3);
    EXPECT_EQ(s.y.NumDec, 3);
    EXPECT_EQ(s.x.DisDiv, 0.1f);
    for (const FontSpec* f : {&s.FontNumeros, &s.FontTitulo, &s.FontX, &s.FontY}) {
        EXPECT_EQ(f->height, -12);
        EXPECT_EQ(f->faceName, "Arial");
        EXPECT_EQ(f->weight, 0);
    }
    EXPECT_EQ(s, GraphStyle("TM"));
}

TEST(GraphStyle, SaveWritesEveryKeyInOrderAndForm) {
    TempDir dir;
    const std::string path = dir.File("QEL.INI");
    {
        Profile p(path);
        GraphStyle s("Fases");
        s.x.max = 2450000.2;
        s.Titulo = "Curva";
        s.Save(p);
        p.Flush();
    }
    const std::string font = "-12,0,0,0,0,0,0,0,0,0,0,0,0,Arial";
    EXPECT_EQ(ReadFile(path),
              "[Fases]\nTamX=400\nTamY=250\nTamPunto=2\nFigura=0\nTamEjes=0\nColoreaNoches=0\n"
              "Curva=0\nInvertida=1\nFontTitulo=" +
                  font + "\nFontNumeros=" + font +
                  "\nTitulo=Curva\nDPorNumeroX=1\nDisDivX=0.100000\nNumDivX=10\nTamDivX=5\n"
                  "NumDecX=3\nDiferenciasX=1\nEscAutoX=1\nMinX=0.000000\n"
                  "MaxX=2450000.250000\nFontX=" +
                  font +
                  "\nTituloX=\nDPorNumeroY=1\nDisDivY=0.100000\nNumDivY=6\nTamDivY=5\n"
                  "NumDecY=3\nDiferenciasY=1\nEscAutoY=1\nMinY=0.000000\nMaxY=1.000000\n"
                  "FontY=" +
                  font + "\nTituloY=\nAjustarVentana=0\nBarrasError=0\n");
}

TEST(GraphStyle, RoundTripKeepsEverythingButNarrowsTheLimits) {
    TempDir dir;
    const std::string path = dir.File("QEL.INI");
    GraphStyle s("Calculo");
    s.TamX = 512;
    s.TamY = 300;
    s.TamPunto = 5;
    s.Figura = 3;
    s.Curva = true;
    s.Invertida = false;
    s.ColoreaNoches = true;
    s.TamEjes = 2;
    s.Titulo = "Título ñ";
    s.x.Titulo = "JD";
    s.y.Titulo = "V";
    s.FontY.escapement = 900;
    s.FontTitulo = {-20, 3, 0, 0, 700, 1, 1, 0, 0, 3, 2, 1, 34, "Times New Roman"};
    s.x.min = 2450123.4567;
    s.x.max = 2450199.1;
    s.y.min = 10.25;
    s.y.max = 12.5;
    s.x.DisDiv = 0.25f;
    s.y.DisDiv = 0.3f;
    s.y.DPorNumero = false;
    s.x.NumDiv = 7;
    s.y.TamDiv = 9;
    s.y.NumDec = 1;
    s.x.Diferencias = false;
    s.y.EscAuto = false;
    {
        Profile p(path);
        s.Save(p);
        p.Flush();
    }
    Profile p(path);
    GraphStyle back("Calculo");
    back.Load(p);
    GraphStyle expected = s;
    expected.x.min = static_cast<float>(s.x.min);
    expected.x.max = static_cast<float>(s.x.max);
    EXPECT_NE(expected.x.min, s.x.min);
    EXPECT_EQ(back, expected);
}

TEST(GraphStyle, FlagsAndFontsAsTheProfileMayHoldThem) {
    TempDir dir;
    const std::string path = dir.File("QEL.INI");
    WriteFile(path,
              "[TM]\nCurva=5\nFontX=-14,0,0,0,700,0,0,0,0,0,0,0,0,Courier, New\n"
              "FontY=-14,0,0,0,0,0,0,0,0,0,0,0,0,O'Brien Sans\nFontTitulo=VACIA\n"
              "FontNumeros=-16,1,2,3,400,257,1,0,0,0,0,0,0,"
              "A face name much longer than thirty-one characters\n"
              "DisDivX=abc\n");
    {
        Profile p(path);
        GraphStyle s("TM");
        s.Load(p);
        EXPECT_TRUE(s.Curva);
        EXPECT_EQ(s.FontX.faceName, "Courier");
        EXPECT_EQ(s.FontX.weight, 700);
        EXPECT_EQ(s.FontY.faceName, "O");
        EXPECT_EQ(s.FontTitulo, FontSpec{});
        EXPECT_EQ(s.FontNumeros.italic, 1);  // the low 8 bits of 257
        EXPECT_EQ(s.FontNumeros.faceName, "A face name much longer than th");
        EXPECT_EQ(s.x.DisDiv, 0.1f);
        s.Save(p);
    }
    Profile p(path);
    EXPECT_EQ(p.GetString("TM", "Curva", ""), "1");
    EXPECT_EQ(p.GetString("TM", "FontTitulo", ""), "-12,0,0,0,0,0,0,0,0,0,0,0,0,Arial");
}

TEST(GraphStyle, FontTextWithTooFewNumbersKeepsTheDefaultForTheRest) {
    const FontSpec f = ParseFont("-20,5");
    EXPECT_EQ(f.height, -20);
    EXPECT_EQ(f.width, 5);
    EXPECT_EQ(f.escapement, 0);
    EXPECT_EQ(f.faceName, "Arial");
    EXPECT_EQ(ParseFont("garbage"), FontSpec{});
    EXPECT_EQ(FormatFont(ParseFont("1,2,3,4,5,6,7,8,9,10,11,12,13,Verdana")),
              "1,2,3,4,5,6,7,8,9,10,11,12,13,Verdana");
}

TEST(GraphStyle, SizesFromTheProfileAreHeldToWhatAPageCanShow) {
    TempDir dir;
    const std::string path = dir.File("QEL.INI");
    WriteFile(path,
              "[TM]\nTamX=2147483647\nTamY=-2147483648\nNumDivY=-5\nNumDivX=99999999\n"
              "TamPunto=-3\nTamEjes=2000000000\nTamDivX=-2147483648\nTamDivY=2147483647\n"
              "NumDecX=-1\nNumDecY=400\nMinX=inf\nMaxY=nan\nDisDivY=-inf\n"
              "FontX=2147483647,-2147483648,99999,-99999,5000,0,0,0,0,0,0,0,0,Arial\n");
    Profile p(path);
    GraphStyle s("TM");
    s.Load(p);
    EXPECT_EQ(s.TamX, 20000);
    EXPECT_EQ(s.TamY, 1);
    EXPECT_EQ(s.y.NumDiv, 0);
    EXPECT_EQ(s.x.NumDiv, 1000);
    EXPECT_EQ(s.TamPunto, 0);
    EXPECT_EQ(s.TamEjes, 500);
    EXPECT_EQ(s.x.TamDiv, -500);
    EXPECT_EQ(s.y.TamDiv, 500);
    EXPECT_EQ(s.x.NumDec, 0);
    EXPECT_EQ(s.y.NumDec, 20);
    EXPECT_EQ(s.x.min, 0.0);
    EXPECT_EQ(s.y.max, 1.0);
    EXPECT_EQ(s.y.DisDiv, 0.1f);
    EXPECT_EQ(s.FontX.height, 1000);
    EXPECT_EQ(s.FontX.width, -1000);
    EXPECT_EQ(s.FontX.escapement, 3600);
    EXPECT_EQ(s.FontX.orientation, -3600);
    EXPECT_EQ(s.FontX.weight, 1000);
    // The graph draws with such styles; the sanitizer build finds any overflow on the way.
    for (const char* section :
         {"[TM]\nTamX=2147483647\nTamDivX=2147483647\n", "[TM]\nTamY=-2147483648\nNumDivY=-5\n",
          "[TM]\nTamY=2147483647\nNumDivY=2147483647\nTamPunto=2147483647\n"}) {
        SCOPED_TRACE(section);
        WriteFile(path, section);
        GraphStyle style("TM");
        style.Load(Profile(path));
        test::GraphFixture g({{1.0, 10.0f}, {2.0, 11.0f}, {3.0, 10.5f}}, style);
        RecordingCanvas canvas;
        g.graph.Paint(canvas, {200, 150});
        EXPECT_FALSE(canvas.calls.empty());
    }
}

TEST(StoredStyles, FiveStylesLoadAndSaveInOrder) {
    TempDir dir;
    const std::string path = dir.File("QEL.INI");
    WriteFile(path, "[Fases]\nTamX=300\n");
    StoredStyles styles;
    {
        Profile p(path);
        styles.LoadAll(p);
        EXPECT_EQ(styles.Get(StyleKind::Fases).TamX, 300);
        EXPECT_EQ(styles.Get(StyleKind::TM).TamX, 400);
        EXPECT_EQ(styles.Get(StyleKind::Multiple).name, "Multiple");
        styles.SaveAll(p);
    }
    const std::string text = ReadFile(path);
    const std::vector<std::string> order = {"[Fases]", "[TM]", "[Periodos]", "[Calculo]",
                                            "[Multiple]"};
    size_t last = 0;
    for (const std::string& section : order) {
        const size_t at = text.find(section);
        ASSERT_NE(at, std::string::npos) << section;
        EXPECT_GE(at, last) << section;
        last = at;
    }
}

}  // namespace
}  // namespace qel
