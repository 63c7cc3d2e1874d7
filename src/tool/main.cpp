// The `loomwork` command: runs scene files headless and checks them.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>

#include "tool/commands.hpp"

// The subcommand callbacks run inside app.parse(), so the handlers below see both bad arguments
// and whatever a running command throws.
int main(int argc, char** argv) {
    using namespace Loomwork::Tool;
    CLI::App app("Loomwork: runs game scenes headless, from a scene file and a scripted input file.", "loomwork");
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 for a finished run or a file that passed, 2 for bad arguments or a rejected file\n"
        "(one line on standard error names what is wrong). See docs/scene-format.md and docs/input-format.md.");
    int exitCode = EXIT_OK;
    // The callbacks keep a reference to exitCode and set it during the parse, so it has to stay
    // alive until parse() returns.
    AddRunCommand(app, exitCode);
    AddCheckCommand(app, exitCode);
    AddSavesCommands(app, exitCode);
    // An unknown first word would otherwise read as a missing subcommand.
    if (argc > 1 && argv[1][0] != '-') {
        const std::string command = argv[1];
        // The filter accepts each subcommand because the overload without one lists those already
        // parsed, and nothing has been parsed yet.
        const auto& subcommands = app.get_subcommands([](CLI::App*) { return true; });
        if (std::none_of(subcommands.begin(), subcommands.end(),
                         [&](CLI::App* s) { return s->get_name() == command; })) {
            std::cerr << "loomwork: unknown command \"" << command
                      << "\" (expected run, check or saves; see loomwork --help)\n";
            return EXIT_USAGE;
        }
    }
    try {
        // ParseError and CommandError both derive from std::exception, so their handlers must come
        // before the general one, or a user's mistake would exit with 1 instead of 2.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help arrives as a ParseError with a success code; exit() prints the help.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
        std::cerr << "loomwork: " << e.what() << " (see loomwork --help)\n";
        return EXIT_USAGE;
    } catch (const CommandError& e) {
        std::cerr << "loomwork: " << e.what() << '\n';
        return EXIT_USAGE;
    } catch (const std::exception& e) {
        std::cerr << "loomwork: internal error: " << e.what() << '\n';
        return EXIT_FAILED;
    }
    return exitCode;
}
