// Commands by numeric identifier: a target runs the commands it has handlers for and may have an
// enabling rule for a command it runs or another target runs. The frame asks a chain of targets.
#pragma once

#include <functional>
#include <unordered_map>

namespace qel {

// What an enabling rule decides for one command.
struct CmdUi {
    bool enabled = true;
    bool checked = false;
    void Enable(bool on = true) { enabled = on; }
    void SetCheck(bool on = true) { checked = on; }
};

class CommandTarget {
  public:
    using Handler = std::function<void()>;
    using Rule = std::function<void(CmdUi&)>;

    virtual ~CommandTarget() = default;

    // Registers the handler that runs the command here.
    void OnCommand(int id, Handler handler) { handlers_[id] = std::move(handler); }
    // Registers the enabling rule of a command; the rule starts from enabled and unchecked.
    void OnCommandUi(int id, Rule rule) { rules_[id] = std::move(rule); }
    // Both at once, for the common case.
    void OnCommand(int id, Handler handler, Rule rule) {
        OnCommand(id, std::move(handler));
        OnCommandUi(id, std::move(rule));
    }

    // Runs the command when this target handles it; true when it did.
    virtual bool RunCommand(int id) {
        const auto it = handlers_.find(id);
        if (it == handlers_.end())
            return false;
        // A copy: the handler may replace itself or destroy this target's other entries.
        const Handler handler = it->second;
        handler();
        return true;
    }
    virtual bool HandlesCommand(int id) const { return handlers_.count(id) != 0; }
    // Applies this target's rule; false when it has none, so the next target is asked.
    virtual bool UpdateCommand(int id, CmdUi& ui) const {
        const auto it = rules_.find(id);
        if (it == rules_.end())
            return false;
        it->second(ui);
        return true;
    }

  private:
    std::unordered_map<int, Handler> handlers_;
    std::unordered_map<int, Rule> rules_;
};

}  // namespace qel
