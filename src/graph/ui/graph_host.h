// What the graph windows need of the application beyond what a light-curve document needs:
// the stored styles and their profile, the mouse tools, the status bar and the printer.
#pragma once

#include <QString>

#include "series/documents.h"

class QPrinter;

namespace qel {

class GraphTools;
class Profile;
class StoredStyles;

class GraphHost : public DocHost {
  public:
    virtual StoredStyles& Styles() = 0;
    // The profile the styles are saved to.
    virtual Profile& GetProfile() const = 0;
    virtual GraphTools& Tools() = 0;
    // The second pane of the status bar, repainted at once.
    virtual void ShowStatusText(const QString& text) = 0;
    virtual QPrinter& Printer() = 0;
};

}  // namespace qel
