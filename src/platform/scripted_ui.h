// A test double of the user-interface services: records every message and cursor change and
// answers questions from a script.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/ui_services.h"

namespace qel {

// The next scripted answer, or, when the script has none left, the safe one: Cancel where it
// is offered, else No, else Ok.
UiServices::Answer NextScriptedAnswer(std::deque<UiServices::Answer>& answers,
                                      UiServices::Buttons buttons);

class ScriptedUi : public UiServices {
  public:
    struct Shown {
        std::string text;
        Icon icon;
        Buttons buttons;
        std::string caption;  // empty for the program's name
    };

    Answer Message(const std::string& text, Icon icon, Buttons buttons) override;
    Answer CaptionedMessage(const std::string& text, const std::string& caption, Icon icon,
                            Buttons buttons) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void SetStatusText(const std::string& text) override { statusText = text; }

    // Answers for the next questions, in order; a question without one gets the safe answer
    // (Cancel where offered, else No, else Ok).
    std::deque<Answer> answers;

    std::vector<Shown> messages;
    std::string statusText;
    int waitDepth = 0;            // current nesting of the wait cursor
    int waitCursorShown = 0;      // how many times it was shown
    bool waitUnbalanced = false;  // an End without a Begin
};

}  // namespace qel
