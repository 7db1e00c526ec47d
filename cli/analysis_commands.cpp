// qel-batch commands that run the analyses.
#include "cli/batch.h"

namespace qel::batch {

std::vector<Command> AnalysisCommands() {
    return {};
}

}  // namespace qel::batch
