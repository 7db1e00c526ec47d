// The application as a user starts it, for the benchmarks that time its windows.
#pragma once

#include <QTemporaryDir>

#include <memory>

#include "app/application.h"
#include "platform/profile.h"
#include "platform/qt/scripted_qt_ui.h"

namespace qel::bench {

// The program started with its profile in a directory of its own, which also holds whatever
// files a benchmark writes, and the start-up picture dismissed. Its documents are closed
// unmodified, so closing asks nothing.
class BenchApp {
  public:
    // ui, when given, must outlive the application; without it the program has its own.
    explicit BenchApp(ScriptedQtUi* ui = nullptr);
    ~BenchApp();
    BenchApp(const BenchApp&) = delete;
    BenchApp& operator=(const BenchApp&) = delete;

    QTemporaryDir dir;

  private:
    std::unique_ptr<ScriptedQtUi> ownUi_;

  public:
    ScriptedQtUi& ui;
    Profile profile;
    CQelApp app;
};

}  // namespace qel::bench
