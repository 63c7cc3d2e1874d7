// The `loomwork` command's subcommands. main() builds the CLI::App, each Add*
// function registers one subcommand whose callback sets `exitCode`; a
// CommandError thrown from a callback becomes one line on standard error and
// exit status 2.
#pragma once

#include <stdexcept>

namespace CLI {
class App;
}

namespace Loomwork::Tool {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;  // an unexpected internal failure
inline constexpr int EXIT_USAGE = 2;   // bad arguments, or a file that was rejected

// Something the user can fix: a bad flag, a missing or rejected file.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `run SCENE.json [flags]` and `check SCENE.json` (run_command.cpp).
void AddRunCommand(CLI::App& app, int& exitCode);
void AddCheckCommand(CLI::App& app, int& exitCode);
// `saves list|show|delete --store FILE [PROFILE]` (saves_command.cpp).
void AddSavesCommands(CLI::App& app, int& exitCode);

}  // namespace Loomwork::Tool
