// What the graph windows need of the application beyond what a light-curve document needs:
// the stored styles and their profile, the mouse tools, the status bar, the printer, and the
// style sheet and minima list, which live above the graph windows.
#pragma once

#include <span>
#include <string>

#include <QString>

#include "analysis/minimum_record.h"

#include "documents/documents.h"

class QPrinter;

namespace qel {

class GraphTools;
class Profile;
class StoredStyles;
struct GraphStyle;

class GraphHost : public DocHost {
  public:
    virtual StoredStyles& Styles() = 0;
    // The profile the styles are saved to.
    virtual Profile& GetProfile() const = 0;
    virtual GraphTools& Tools() = 0;
    // The second pane of the status bar, repainted at once.
    virtual void ShowStatusText(const QString& text) = 0;
    virtual QPrinter& Printer() = 0;
    // The style sheet on a style; true after OK, with the edited values in style.
    virtual bool EditStyle(GraphStyle& style) = 0;
    // The list of minima with the file name proposed for them, shown modally.
    virtual void ShowMinimaList(std::span<const MinimumRecord> minima,
                                const std::string& fileName) = 0;
    // A new light-curve document of the pending result, in a new time-magnitude window;
    // nothing stays when nothing is pending.
    virtual Document* OpenResultDocument() = 0;
};

}  // namespace qel
