// A test double of the Qt user-interface services: real dialogs and menus are built and shown,
// but a script answers them, so no test ever waits for a person.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QUrl>

#include "platform/qt/qt_ui.h"

namespace qel {

class ScriptedQtUi : public QtUi {
  public:
    struct Shown {
        std::string text;
        Icon icon;
        Buttons buttons;
        std::string caption;  // empty: the program's name
    };

    // One step of a dialog's script: it sets controls and presses buttons (accept(), reject()
    // or a button's click()). When the dialog is still open afterwards (a refused field, or a
    // step that only sets controls), the next step works on the same dialog.
    using DialogStep = std::function<void(QDialog&)>;
    // Chooses from a context menu: the action to take, or null to dismiss it.
    using MenuStep = std::function<QAction*(QMenu&)>;

    Answer Message(const std::string& text, Icon icon, Buttons buttons) override;
    Answer CaptionedMessage(const std::string& text, const std::string& caption, Icon icon,
                            Buttons buttons) override;
    void BeginWaitCursor() override {
        ++waitDepth;
        ++waitCursorShown;
    }
    void EndWaitCursor() override {
        if (waitDepth > 0)
            --waitDepth;
    }
    void SetStatusText(const std::string& text) override;
    int ExecDialog(QDialog& dialog) override;
    QAction* ExecMenu(QMenu& menu, const QPoint& globalPos) override;
    FileDialogResult RunFileDialog(const FileDialogRequest& request) override;
    // Records the address; the desktop is never asked.
    bool OpenUrl(const QUrl& url) override;
    // The choosers answer from their scripts below, without a dialog.
    std::optional<FontSpec> ChooseFont(const FontSpec& initial) override;
    std::optional<Rgb> ChooseColour(Rgb initial) override;
    void ProgressShown(QDialog& dialog) override;

    // Answers for the next message boxes; without one the safe answer (Cancel, else No, else
    // Ok). A hook may look at (and answer) each message as it is shown.
    std::deque<Answer> answers;
    std::function<void(const std::string&)> onMessage;
    std::deque<DialogStep> dialogSteps;
    std::deque<MenuStep> menuSteps;
    std::deque<FileDialogResult> fileAnswers;         // none left: the dialog is cancelled
    std::deque<std::optional<FontSpec>> fontAnswers;  // nothing, or none left: cancelled
    std::deque<std::optional<Rgb>> colourAnswers;
    // Works a progress dialog while its computation runs: the front step is called at every
    // repaint of the progress and leaves the queue once it returns true.
    using ProgressStep = std::function<bool(QDialog&)>;
    std::deque<ProgressStep> progressSteps;
    int progressRepaints = 0;  // how many times a progress dialog was repainted

    std::vector<Shown> messages;
    std::vector<QString> dialogsShown;  // window titles, in order
    std::vector<FileDialogRequest> fileRequests;
    std::vector<QStringList> menusShown;  // the item texts of each menu run
    std::vector<QUrl> urlsOpened;
    std::vector<FontSpec> fontRequests;  // the font each chooser started on
    std::vector<Rgb> colourRequests;
    std::string statusText;
    int waitDepth = 0;
    int waitCursorShown = 0;  // how many times it was shown

    // The action of a menu whose command is id (searching submenus), or null.
    static QAction* FindAction(QMenu& menu, int id);
};

}  // namespace qel
