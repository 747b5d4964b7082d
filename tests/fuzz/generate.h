// Hostile input for the fuzzer: command lines built from the manager's own
// command and settings tables, words and numbers chosen to break parsers,
// and the bytes of client properties and remote requests.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fuzz {

class generator {
  public:
    explicit generator(std::uint64_t seed) : rng_(seed) {}

    // A uniform integer in [low, high].
    long between(long low, long high);
    // True with probability `percent` in a hundred.
    bool chance(int percent) { return between(0, 99) < percent; }
    template <class T> T pick(const std::vector<T>& items) {
        if (items.empty())
            return T{};
        return items[static_cast<std::size_t>(between(0, static_cast<long>(items.size()) - 1))];
    }

    // One command line of a command from the table (never one that ends the
    // manager or starts programs), with arguments of the kinds it reads.
    std::string command_line(int depth = 0);
    // A command line that reads keys or shows a modal page.
    std::string modal_command_line();

    // Words of every sort a user, a script or an attacker may type.
    std::string hostile_word();
    std::string hostile_number();
    std::string hostile_text();
    std::string key_description();
    // Random bytes, any value, of this length.
    std::string bytes(std::size_t length);
    // The text `fdump` gave, changed a little (or a lot).
    std::string mutate(const std::string& text);

    // Files `source` is given: odd ones among ordinary ones (paths set by the caller).
    std::vector<std::string> source_paths;
    // Directories `chdir` is given.
    std::vector<std::string> directories;
    // The last `fdump` text seen, to be mutated for `frestore`.
    std::string frame_dump = "0 0 0 1024 768 1";

  private:
    std::string argument(int kind, const std::string& command, int index, int depth);
    std::string setting_line(int depth);
    std::mt19937_64 rng_;
};

// Commands the fuzzer never sends: they end the manager or run programs
// (the shell would be handed hostile text).
bool excluded_command(const std::string& name);

} // namespace fuzz
