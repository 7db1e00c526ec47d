#include "bench_app.h"

#include <QApplication>

#include "app/frames.h"
#include "documents/documents.h"

namespace qel::bench {

BenchApp::BenchApp(ScriptedQtUi* given)
    : ownUi_(given ? nullptr : std::make_unique<ScriptedQtUi>()),
      ui(given ? *given : *ownUi_),
      profile(dir.filePath(QStringLiteral("QEL.INI")).toStdString()),
      app(ui, profile) {
    app.InitInstance({});
    if (StartupPicture* p = app.MainWnd()->Picture())
        p->Dismiss();
    QApplication::processEvents();
}

BenchApp::~BenchApp() {
    for (Document* d : app.Documents())
        d->SetModifiedFlag(false);
    app.MainWnd()->close();
    QApplication::processEvents();
    app.ExitInstance();
}

}  // namespace qel::bench
