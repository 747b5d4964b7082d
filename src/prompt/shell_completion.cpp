// Completing shell commands: bash lists the command and alias names for a prefix.
#include "prompt/shell_completion.h"

#include <cstdio>
#include <cstring>

#include "core/command.h"
#include "core/globals.h"

std::string shell_quote(const std::string& text) {
    const std::string literal = text.substr(0, text.find('\0'));
    std::string quoted = "'";
    for (char c : literal) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string shell_completion_command(const std::string& prefix) {
    // The script is a fixed literal; bash gets the prefix as $1 and hands it
    // to compgen after "--", so even a prefix starting with '-' is a word.
    return "bash -c 'compgen -ac -- \"$1\" | sort' paneward " + shell_quote(prefix) +
           " 2>/dev/null";
}

std::vector<std::string> shell_candidates(const std::string& prefix) {
    std::vector<std::string> names;
    std::FILE* pipe = popen(shell_completion_command(prefix).c_str(), "r");
    if (!pipe) {
        report_error("popen failed\n");
        return names;
    }
    // Lines arrive in pieces of up to 255 characters, joined up to the newline.
    char piece[256];
    std::string line;
    bool open_line = false;
    while (std::fgets(piece, sizeof piece, pipe)) {
        const std::size_t n = std::strlen(piece);
        open_line = true;
        if (n > 0 && piece[n - 1] == '\n') {
            line.append(piece, n - 1);
            names.push_back(line + " ");
            line.clear();
            open_line = false;
        } else {
            line.append(piece, n);
        }
    }
    if (open_line && !line.empty())
        names.push_back(line + " ");
    pclose(pipe);
    return names;
}
