// Placeholder for the save-store subcommands; the persistence subsystem
// replaces this file with `saves list|show|delete --store FILE [PROFILE]`.
#include <CLI/CLI.hpp>

#include "tool/commands.hpp"

namespace Loomwork::Tool {

void AddSavesCommands(CLI::App& app, int& exitCode) {
    CLI::App* saves = app.add_subcommand("saves", "List, show or delete saved profiles (not in this build)");
    saves->allow_extras();
    saves->callback([&exitCode] {
        exitCode = EXIT_USAGE;
        throw CommandError("saves: not available in this build");
    });
}

}  // namespace Loomwork::Tool
