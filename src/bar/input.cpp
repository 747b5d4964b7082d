// Asking the user for a missing command argument.
#include "commands/actions.h"

// The input line editor is not built yet: an interactive command that lacks an
// argument fails here, naming what it would have asked for.
std::optional<cmd_result> prompt_for_argument(const arg_spec& spec, completion_source,
                                              std::string&) {
    return make_result(false, "cannot prompt for '%s': the input line is not available",
                       spec.prompt);
}
