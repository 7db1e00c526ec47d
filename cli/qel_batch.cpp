// qel-batch: the program's analyses from the command line.
#include <cstring>

#include "cli/batch.h"

namespace qel::batch {

int UsageError(const std::string& message) {
    std::fprintf(stderr, "qel-batch: %s (qel-batch --help lists the commands)\n", message.c_str());
    return 2;
}

namespace {

std::vector<Command> AllCommands() {
    std::vector<Command> all = FileCommands();
    for (Command& c : AnalysisCommands())
        all.push_back(c);
    for (Command& c : MinimumCommands())
        all.push_back(c);
    for (Command& c : SearchCommands())
        all.push_back(c);
    for (Command& c : OperationsCommands())
        all.push_back(c);
    for (Command& c : PlotCommands())
        all.push_back(c);
    return all;
}

void PrintHelp(const std::vector<Command>& commands) {
    std::printf(
        "qel-batch: the analyses of Qel from the command line.\n"
        "Observation files are read and written as Qel does; defaults come from the profile\n"
        "(QEL.INI in the configuration folder, or the file named by QEL_PROFILE).\n\n"
        "Commands:\n");
    for (const Command& c : commands)
        std::printf("%s\n", c.usage);
}

}  // namespace
}  // namespace qel::batch

int main(int argc, char* argv[]) {
    using namespace qel::batch;
    const std::vector<Command> commands = AllCommands();
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintHelp(commands);
        return argc < 2 ? 2 : 0;
    }
    for (const Command& c : commands) {
        if (std::strcmp(argv[1], c.name) != 0)
            continue;
        qel::Profile profile(qel::ProfilePath(qel::DefaultConfigDir()));
        const qel::Settings settings = qel::LoadSettings(profile);
        ConsoleUi ui;
        Context context{profile, settings, ui};
        const Args args(argv + 2, argv + argc);
        if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
            std::printf("%s\n", c.usage);
            return 0;
        }
        return c.run(args, context);
    }
    return UsageError(std::string("unknown command ") + argv[1]);
}
