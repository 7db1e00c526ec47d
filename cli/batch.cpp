// The qel-batch command table and the running of one command line.
#include <cstring>
#include <new>
#include <stdexcept>

#include "cli/batch.h"
#include "cli/output.h"
#include "cli/progress.h"
#include "series/textfile.h"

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
    for (Command& c : TimeCommands())
        all.push_back(c);
    for (Command& c : FrequencyCommands())
        all.push_back(c);
    for (Command& c : PlotCommands())
        all.push_back(c);
    return all;
}

void PrintHelp(const std::vector<Command>& commands) {
    Print(
        "qel-batch: the analyses of Qel from the command line.\n"
        "Observation files are read and written as Qel does; defaults come from the profile\n"
        "(QEL.INI in the configuration folder, or the file named by QEL_PROFILE).\n"
        "--format F (text, the default; csv, with a header line; json, one object) chooses\n"
        "how a command prints its table on standard output. Every number keeps all its\n"
        "digits in csv and json, and in the text of the summaries, searches and minima; a\n"
        "light curve printed as text (fold, average, scale, magnitude, luminosity,\n"
        "difference, merge, cmean, barycentric) is in Qel's own format, six decimals, as a\n"
        "-o file always is. Texts are UTF-8 in csv and json (a header line that is not is\n"
        "read as Latin-1); the text output keeps a file's bytes.\n\n"
        "Commands:\n");
    for (const Command& c : commands) {
        Print(c.usage);
        Print("\n");
    }
}

// The commands that read observations, maybe compute, and write them or a summary: one bar
// over those phases. The searches, minima and barycentric times show their own.
bool WorksOnObservations(std::string_view name) {
    for (const std::string_view command :
         {"info", "convert", "stats", "fold", "average", "scale", "magnitude", "luminosity",
          "difference", "merge", "cmean", "minimum"})
        if (name == command)
            return true;
    return false;
}

int RunCommand(const Command& c, const Args& args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        Print(c.usage);
        Print("\n");
        return 0;
    }
    ConsoleUi ui;
    // Running out of memory anywhere in a command is the program's own message, never an abort.
    try {
        Profile profile(ProfilePath(DefaultConfigDir()));
        const Settings settings = LoadSettings(profile);
        Context context{profile, settings, ui};
        if (!WorksOnObservations(c.name))
            return c.run(args, context);
        CommandProgress progress;
        const int status = c.run(args, context);
        return progress.Interrupted() ? Interruption() : status;
    } catch (const CommandProgress::Stopped&) {
        return Interruption();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    ui.Stop(kNoMemoryMessage);
    return 1;
}

}  // namespace

int RunBatch(const Args& words) {
    const std::vector<Command> commands = AllCommands();
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        PrintHelp(commands);
        return FinishOutput(words.empty() ? 2 : 0);
    }
    for (const Command& c : commands)
        if (words[0] == c.name)
            return FinishOutput(RunCommand(c, Args(words.begin() + 1, words.end())));
    return UsageError("unknown command " + words[0]);
}

}  // namespace qel::batch
