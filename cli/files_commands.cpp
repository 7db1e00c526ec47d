// qel-batch commands on observation files: info and convert.
#include "cli/batch.h"

namespace qel::batch {

std::vector<Command> FileCommands() {
    return {};
}

}  // namespace qel::batch
