// `loomwork saves list|show|check|delete --store FILE [PROFILE]`: the saved
// profiles of a store file, and a full check of the file. A missing, foreign or damaged store and an unknown profile
// are one line on standard error and exit status 2, with the file untouched.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "loomwork/modules.hpp"
#include "persistence/save_store.hpp"
#include "platform/base/culture.hpp"
#include "platform/base/json_text.hpp"
#include "tool/commands.hpp"

namespace Loomwork::Tool {

namespace {

using Persistence::SaveStore;
using Persistence::SaveStoreError;

// The options of the subcommands write into one instance while the command line is parsed, and the
// callbacks read it afterwards, so it has to live on the heap until the parse is over.
struct SavesFlags {
    std::string store;
    // The zero is never acted on: show and delete are the callbacks that read this field, and both
    // declare PROFILE as required.
    int profile = 0;
};

std::string ProfileName(int profile) { return Platform::Culture::Invariant().FormatInteger(profile, 2); }

// Runs `work` on the opened store; its refusals become CommandErrors.
template <class F>
int OnStore(const std::string& path, F&& work) {
    // The records are read with the classes' field lists.
    Platform::RegisterTypes(Modules());
    // The block covers `work` as well as the opening, so a store failure halfway through a listing
    // is converted too. Other exception types pass through unchanged.
    try {
        // `saves` is built on `*store`, so the store is declared first and destroyed last.
        std::unique_ptr<Platform::KeyValueStore> store = SaveStore::Open(path);
        SaveStore saves(*store);
        return work(saves);
    } catch (const SaveStoreError& e) {
        throw CommandError(e.what());
    } catch (const Platform::StoreError& e) {
        throw CommandError(e.what());
    }
}

int List(SaveStore& saves) {
    const std::vector<SaveStore::Profile> profiles = saves.List();
    if (profiles.empty()) {
        std::cout << "no saved profiles\n";
        return EXIT_OK;
    }
    for (const SaveStore::Profile& p : profiles)
        std::cout << "profile " << ProfileName(p.profile) << "  saved " << p.date << "  " << p.records
                  << (p.records == 1 ? " record\n" : " records\n");
    return EXIT_OK;
}

// A damaged record doesn't end the listing. Its raw text still goes to standard output, its
// problem goes to standard error, and `status` stays at EXIT_USAGE even if later records are good.
// With no records, nothing is printed and the result is EXIT_OK.
int Show(SaveStore& saves, int profile) {
    int status = EXIT_OK;
    for (const SaveStore::Record& record : saves.Records(profile)) {
        std::cout << record.key << '\n';
        if (record.problem.empty()) {
            // Only a record without a reported problem is parsed; the text of a damaged one is
            // printed as it stands in the other branch.
            Platform::JsonTape tape;
            tape.Parse(record.text);
            Platform::JsonWriter out(2);
            out.Value(tape.Root());
            std::cout << out.Take() << '\n';
        } else {
            std::cout << record.text << '\n';
            std::cerr << "loomwork: " << record.problem << '\n';
            status = EXIT_USAGE;
        }
    }
    return status;
}

// Reads every page of the file: a cost that grows with it, so only on demand.
int Check(SaveStore& saves, const std::string& path) {
    // Damage that already makes Open throw never gets here; OnStore reports it as a CommandError
    // instead. Here each problem gets its own line, and any problem at all makes the status
    // EXIT_USAGE.
    const std::vector<std::string> problems = saves.Problems();
    if (problems.empty()) {
        std::cout << "ok: " << path << '\n';
        return EXIT_OK;
    }
    for (const std::string& problem : problems) std::cerr << "loomwork: " << path << ": damaged: " << problem << '\n';
    return EXIT_USAGE;
}

int Delete(SaveStore& saves, int profile) {
    // The message needs the returned count, so nothing claims success if Delete throws. A count of
    // 1 prints "(1 record)", 0 prints "(0 records)".
    const size_t deleted = saves.Delete(profile);
    std::cout << "deleted profile " << ProfileName(profile) << " (" << deleted
              << (deleted == 1 ? " record)\n" : " records)\n");
    return EXIT_OK;
}

}  // namespace

// Only registers the commands; the callbacks run later, during the parse. They hold `exitCode` by
// reference, so the caller's variable must outlive that parse.
void AddSavesCommands(CLI::App& app, int& exitCode) {
    auto flags = std::make_shared<SavesFlags>();
    CLI::App* saves =
        app.add_subcommand("saves", "List, show or delete the saved profiles of a store file, or check the file");
    // Exactly one subcommand: a bare `saves` is refused by CLI11 before any callback runs. This
    // also lets the subcommands share the fields of `flags`.
    saves->require_subcommand(1);

    CLI::App* list = saves->add_subcommand("list", "The profiles with the date of their last save");
    list->add_option("--store", flags->store, "The store file")->required();
    // List already has the signature OnStore calls, while the other actions need a lambda to carry
    // the profile or the path. If OnStore throws, `exitCode` keeps its earlier value.
    list->callback([flags, &exitCode] { exitCode = OnStore(flags->store, List); });

    CLI::App* show = saves->add_subcommand("show", "Every record of a profile, pretty-printed");
    show->add_option("--store", flags->store, "The store file")->required();
    show->add_option("PROFILE", flags->profile, "The profile number")->required();
    show->callback([flags, &exitCode] {
        exitCode = OnStore(flags->store, [&](SaveStore& s) { return Show(s, flags->profile); });
    });

    CLI::App* check = saves->add_subcommand("check", "Read every page of the store file and report any damage");
    check->add_option("--store", flags->store, "The store file")->required();
    check->callback(
        [flags, &exitCode] { exitCode = OnStore(flags->store, [&](SaveStore& s) { return Check(s, flags->store); }); });

    CLI::App* remove = saves->add_subcommand("delete", "Delete a profile: its records, key list and table entry");
    remove->add_option("--store", flags->store, "The store file")->required();
    remove->add_option("PROFILE", flags->profile, "The profile number")->required();
    remove->callback([flags, &exitCode] {
        exitCode = OnStore(flags->store, [&](SaveStore& s) { return Delete(s, flags->profile); });
    });
}

}  // namespace Loomwork::Tool
