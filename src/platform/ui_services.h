// What the program asks of the person in front of it: message boxes, questions, the wait
// cursor and the status bar. The Qt implementation shows real widgets; the scripted double
// records and answers, so that whole commands run in tests without a person.
#pragma once

#include <string>

namespace qel {

class UiServices {
  public:
    enum class Icon { Information, Stop, Exclamation, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~UiServices() = default;

    // A modal message box; text is UTF-8.
    virtual Answer Message(const std::string& text, Icon icon, Buttons buttons = Buttons::Ok) = 0;
    // The same under a caption of its own instead of the program's name.
    virtual Answer CaptionedMessage(const std::string& text, const std::string& caption, Icon icon,
                                    Buttons buttons = Buttons::Ok) {
        (void)caption;
        return Message(text, icon, buttons);
    }
    // Nested calls count; the cursor is back when every Begin has its End.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // Dispatches waiting input events during a long computation.
    virtual void ProcessPendingEvents() {}

    void Inform(const std::string& text) { Message(text, Icon::Information); }
    void Stop(const std::string& text) { Message(text, Icon::Stop); }
};

// Shows the wait cursor for the lifetime of the object, so every way out removes it.
class WaitCursor {
  public:
    explicit WaitCursor(UiServices& ui) : ui_(ui) { ui_.BeginWaitCursor(); }
    ~WaitCursor() { ui_.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    UiServices& ui_;
};

}  // namespace qel
