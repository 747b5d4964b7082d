// Completing shell commands: the names bash lists for a typed prefix.
#pragma once

#include <string>
#include <vector>

// The text as one single-quoted shell word that the shell takes literally
// (each ' becomes '\''). A zero byte cannot travel in a shell word, so the
// text is cut there.
std::string shell_quote(const std::string& text);

// The pipeline run for a prefix. The prefix reaches bash only as a positional
// parameter, quoted as one word for the outer shell, so no character of it is
// ever read as shell syntax.
std::string shell_completion_command(const std::string& prefix);

// The command and alias names that begin with the prefix, sorted, each
// followed by one space (declared for the argument readers in actions.h).
std::vector<std::string> shell_candidates(const std::string& prefix);
