// `loomwork run` and `loomwork check`. Both first validate the whole scene
// folder (every scene file in it and every resource file), so nothing of a
// rejected file ever runs and nothing is written to the store.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "loomwork/modules.hpp"
#include "persistence/global_id.hpp"
#include "platform/base/clock.hpp"
#include "platform/base/culture.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/diagnostics/trace.hpp"
#include "platform/playback/input_file.hpp"
#include "platform/scene/resources.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_file.hpp"
#include "platform/store/key_value_store.hpp"
#include "tool/commands.hpp"

namespace Loomwork::Tool {

namespace fs = std::filesystem;
using namespace Platform;

namespace {

// With both defaults a run lasts 10 / 0.02 = 500 frames.
constexpr double DEFAULT_DT = 0.02;
constexpr double DEFAULT_SECONDS = 10;

// The optional fields tell a flag that was not given from any value the user could type. The seed
// stays text so that CheckedRuntimeOptions can reject a partly numeric one and quote it back.
struct RunFlags {
    std::string scene;
    std::optional<int64_t> frames;
    std::optional<double> seconds;
    double dt = DEFAULT_DT;
    std::optional<std::string> input;
    std::optional<std::string> store;
    std::optional<std::string> resources;
    std::string platform = "mobile";
    std::string culture;
    std::string seed = "0";
    std::optional<std::string> now;
    std::optional<std::string> trace;
};

// The scene files a run registers: the given one first, then the other scene
// files of its folder in file-name order.
struct SceneSet {
    struct Entry {
        std::string name;
        std::string label;  // the path as the user would write it
        std::shared_ptr<const JsonDocument> document;
    };
    // The first entry is the scene named on the command line, and Run loads that one.
    std::vector<Entry> scenes;
    std::string resourcesRoot;
    size_t resourceCount = 0;
};

// Stream formatting keeps messages short: 0.02 prints as "0.02", where std::to_string would give
// "0.020000".
std::string Number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// A JSON file beside the scene is a scene file when it has objects or
// templates; input files ("events") and other data are not.
bool IsSceneDocument(const JsonView& document) {
    return document.is_object() && !document.contains("events") &&
           (document.contains("objects") || document.contains("templates"));
}

// Reads and validates the given scene, then its siblings, then loads each listed resource once.
// Any failure leaves by exception, so a returned set has passed completely. Run and Check both
// rely on this before they do anything else.
SceneSet LoadSceneSet(const std::string& scenePath, const std::optional<std::string>& resourcesFlag) {
    std::error_code ec;
    if (!fs::exists(scenePath, ec)) throw CommandError(scenePath + ": no such file");
    if (!fs::is_regular_file(scenePath, ec)) throw CommandError(scenePath + ": not a file");
    const fs::path folder = fs::path(scenePath).parent_path();
    // Keeps paths in the form the user typed: "levels/a.json" gives "levels/resources", while a
    // bare "a.json" gives "resources" with no leading folder.
    const auto beside = [&](const fs::path& name) { return folder.empty() ? name.string() : (folder / name).string(); };

    SceneSet set;
    if (resourcesFlag) {
        // Only a folder given by flag has to exist at this point; the default one beside the scene
        // is not tested here.
        if (!fs::is_directory(*resourcesFlag, ec))
            throw CommandError("--resources: \"" + *resourcesFlag + "\" is not a folder");
        set.resourcesRoot = *resourcesFlag;
    } else {
        set.resourcesRoot = beside("resources");
    }

    auto main = std::make_shared<const JsonDocument>(SceneLoader::ReadFile(scenePath));
    SceneLoader::Validate(main->Root(), scenePath, set.resourcesRoot, Modules());
    // A braced list is evaluated from left to right, so SceneName has read the document before the
    // last element moves the pointer away.
    set.scenes.push_back({SceneLoader::SceneName(main->Root(), scenePath), scenePath, std::move(main)});

    std::vector<fs::path> siblings;
    for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") siblings.push_back(entry.path().filename());
    // Directory iteration has no specified order. Sorting makes the registration order, and which
    // of several bad files is reported first, the same on each run.
    std::sort(siblings.begin(), siblings.end());
    for (const fs::path& file : siblings) {
        const std::string label = beside(file);
        // Compares file identity rather than spelling, so the given scene is recognised even when
        // typed as "./a.json". Without this it would be added twice and clash with its own name.
        if (fs::equivalent(label, scenePath, ec)) continue;
        auto document = std::make_shared<const JsonDocument>(SceneLoader::ReadFile(label));
        // A file has to be read before it can be classified, but JSON that is not a scene is
        // dropped here and never validated as one.
        if (!IsSceneDocument(document->Root())) continue;
        SceneLoader::Validate(document->Root(), label, set.resourcesRoot, Modules());
        std::string name = SceneLoader::SceneName(document->Root(), label);
        // Scenes are loaded by name, so two files may not share one. The given scene is already in
        // the list and takes part in the comparison.
        for (const SceneSet::Entry& other : set.scenes)
            if (other.name == name)
                throw CommandError(other.label + " and " + label + " both name the scene \"" + name + "\"");
        set.scenes.push_back({std::move(name), label, std::move(document)});
    }

    // This runtime exists only to load the resources as a test and is gone when the function
    // returns; Run builds its own with the user's options.
    Runtime scratch(WithModules());
    scratch.resources().SetRoot(set.resourcesRoot);
    const std::vector<std::string> resources = scratch.resources().List();
    for (const std::string& path : resources) scratch.resources().Load(path);
    set.resourceCount = resources.size();
    return set;
}

// Every click must name an object or component of one of the scene files.
void CheckClicks(const InputTimeline& timeline, const SceneSet& set) {
    // The ids of all scene files go into one set, so a click may target an object of a scene that
    // is only loaded later in the run.
    std::set<std::string> ids;
    for (const SceneSet::Entry& s : set.scenes)
        for (std::string& id : SceneLoader::ObjectIds(s.document->Root())) ids.insert(std::move(id));
    for (const InputTimeline::ClickTarget& click : timeline.clickTargets())
        if (!ids.count(click.id))
            throw CommandError(click.where + ": no object or component has the id \"" + click.id +
                               "\" in the scene files");
}

// Picks the data folder and creates it if needed, so calling it changes the disk; Run waits until
// its other checks have passed. With HOME=/home/me and no XDG_DATA_HOME the result is
// /home/me/.local/share/loomwork/store.db.
std::string DefaultStorePath() {
    fs::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty or relative XDG_DATA_HOME counts as unset and falls through to HOME.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) throw CommandError("--store: no path given, and neither XDG_DATA_HOME nor HOME is set");
        base = fs::path(home) / ".local" / "share";
    }
    const fs::path folder = base / "loomwork";
    std::error_code ec;
    // A folder that already exists is not an error here, so later runs pass through unchanged.
    fs::create_directories(folder, ec);
    if (ec) throw CommandError(folder.string() + ": cannot create the store folder: " + ec.message());
    return (folder / "store.db").string();
}

// Refuses a trace path that cannot be written, without creating or truncating it.
void CheckWritable(const std::string& path, const char* flag) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw CommandError(std::string(flag) + ": \"" + path + "\" is a folder");
    if (fs::exists(path, ec)) {
        if (access(path.c_str(), W_OK) != 0) throw CommandError(std::string(flag) + ": cannot write \"" + path + "\"");
        return;
    }
    // For a file yet to be created, the folder decides: adding an entry needs both write and
    // search permission on it. A bare file name has an empty parent, which stands for the current
    // folder.
    const fs::path parent = fs::path(path).parent_path();
    const std::string dir = parent.empty() ? "." : parent.string();
    if (!fs::is_directory(dir, ec) || access(dir.c_str(), W_OK | X_OK) != 0)
        throw CommandError(std::string(flag) + ": cannot create \"" + path + "\" (no writable folder \"" + dir + "\")");
}

// Divides by flags.dt, so CheckedRuntimeOptions must have accepted the flags first. --frames wins
// outright; otherwise the length in seconds is rounded up, so 0.05 s at 0.02 is 2.5 steps and runs
// 3 frames.
int64_t FrameCount(const RunFlags& flags) {
    if (flags.frames) {
        if (*flags.frames < 0)
            throw CommandError("--frames: expected a frame count, 0 or more, got " + std::to_string(*flags.frames));
        return *flags.frames;
    }
    const double seconds = flags.seconds.value_or(DEFAULT_SECONDS);
    if (!std::isfinite(seconds) || seconds < 0)
        throw CommandError("--seconds: expected seconds, 0 or more, got " + Number(seconds));
    // The small subtraction absorbs floating-point error in the quotient. 0.14 / 0.02 comes out
    // just above 7, and a plain ceil would turn that into 8 frames.
    const double frames = std::ceil(seconds / flags.dt - 1e-9);
    // This must precede the cast below, because converting a double outside the range of int64_t
    // is undefined. It also catches an infinite quotient from a tiny step.
    if (frames > 1e12)
        throw CommandError("--seconds: " + Number(seconds) + " s is too long a run at --dt " + Number(flags.dt));
    return static_cast<int64_t>(std::max(0.0, frames));
}

// Turns the text flags into runtime options and throws a CommandError naming the flag at the first
// bad value. It touches no files, so Run can call it first.
RuntimeOptions CheckedRuntimeOptions(const RunFlags& flags) {
    // The finiteness test is needed for NaN, which would pass the comparison with 0.
    if (!std::isfinite(flags.dt) || flags.dt <= 0)
        throw CommandError("--dt: expected a frame step in seconds, more than 0, got " + Number(flags.dt));
    RuntimeOptions options = WithModules();
    const char* end = flags.seed.data() + flags.seed.size();
    const auto [stop, error] = std::from_chars(flags.seed.data(), end, options.seed);
    // from_chars stops quietly at the first character it cannot use, so "12x" would read as 12;
    // comparing stop with end rejects it. A number too large for the seed's type is reported
    // through error.
    if (flags.seed.empty() || error != std::errc() || stop != end)
        throw CommandError("--seed: expected a whole number from 0 to 18446744073709551615, got \"" + flags.seed +
                           "\"");
    options.platform = flags.platform;
    if (!Culture::Find(flags.culture)) {
        std::string known;
        for (const Culture& c : Culture::All())
            if (!c.name().empty()) known += (known.empty() ? "" : ", ") + std::string(c.name());
        throw CommandError("--culture: unknown culture \"" + flags.culture + "\" (expected " + known +
                           ", or \"\" for the invariant culture)");
    }
    options.culture = flags.culture;
    if (flags.now) {
        // Called only for the exception it throws on a malformed time; the options carry the text
        // itself, not the parsed value.
        try {
            (void)Clock::ParseFixed(*flags.now);
        } catch (const std::invalid_argument& e) {
            throw CommandError(std::string("--now: ") + e.what());
        }
        options.now = flags.now;
    }
    return options;
}

// The order matters: flags, scene folder, input file and trace path are all checked before the
// store is opened, so a rejected run leaves no new store or trace file behind.
int Run(const RunFlags& flags) {
    const RuntimeOptions options = CheckedRuntimeOptions(flags);
    const int64_t frames = FrameCount(flags);
    SceneSet set = LoadSceneSet(flags.scene, flags.resources);
    std::optional<InputTimeline> timeline;
    if (flags.input) {
        std::error_code ec;
        if (!fs::exists(*flags.input, ec)) throw CommandError("--input: " + *flags.input + ": no such file");
        if (!fs::is_regular_file(*flags.input, ec)) throw CommandError("--input: " + *flags.input + ": not a file");
        timeline = InputTimeline::Load(*flags.input);
        CheckClicks(*timeline, set);
    }
    // Tests the path without opening it, since the trace file itself is opened only after the
    // store has been.
    if (flags.trace) CheckWritable(*flags.trace, "--trace");

    const std::string storePath = flags.store ? *flags.store : DefaultStorePath();
    // Declared before the runtime, which receives a bare pointer to it. Locals are destroyed in
    // reverse order, so the store outlives the runtime.
    std::unique_ptr<KeyValueStore> store;
    try {
        store = std::make_unique<KeyValueStore>(storePath);
    } catch (const StoreError& e) {
        throw CommandError(std::string("--store: ") + e.what());
    }
    std::shared_ptr<TraceWriter> trace;
    if (flags.trace) {
        try {
            trace = std::make_shared<FileTraceWriter>(*flags.trace);
        } catch (const std::runtime_error& e) {
            throw CommandError(std::string("--trace: ") + e.what());
        }
    }

    Runtime rt(options);
    rt.AddLogSink(std::make_shared<StreamLogSink>(std::cout));
    rt.resources().SetRoot(set.resourcesRoot);
    rt.SetStore(store.get());
    if (trace) rt.SetTrace(trace);
    // Registers all scenes before the first is loaded, since a scene can load others by name. Only
    // the documents are moved out of the set; the names stay, and LoadScene below still reads the
    // first one.
    for (SceneSet::Entry& s : set.scenes) rt.RegisterScene(s.name, std::move(s.document), s.label);
    if (timeline) InputTimeline::Install(rt, std::move(*timeline));
    rt.LoadScene(set.scenes.front().name);
    const float dt = static_cast<float>(flags.dt);
    // HasQuit is tested before each tick, so a scene that quits while loading runs no frames. With
    // --frames 0 the scene is still loaded, then ended.
    for (int64_t i = 0; i < frames && !rt.HasQuit(); ++i) rt.Tick(dt);
    // Reached both when the frames run out and when the scene has quit, while the store and trace
    // are still alive.
    rt.Quit();
    std::cout.flush();
    return EXIT_OK;
}

// Takes no resources flag, so the "resources" folder beside the scene is the one checked.
// Missing-id warnings are printed but leave the exit status at 0.
int Check(const std::string& scene) {
    const SceneSet set = LoadSceneSet(scene, std::nullopt);
    for (const SceneSet::Entry& s : set.scenes)
        for (const std::string& warning : Persistence::MissingIdWarnings(s.document->Root(), s.label))
            std::cout << "warning: " << warning << '\n';
    // Gives, for example, "ok: a.json: 1 scene, 3 resource files".
    std::cout << "ok: " << scene << ": " << set.scenes.size() << (set.scenes.size() == 1 ? " scene, " : " scenes, ")
              << set.resourceCount << (set.resourceCount == 1 ? " resource file" : " resource files") << '\n';
    return EXIT_OK;
}

// Scene and resource files are rejected as SceneFileError; the user fixes them.
template <class F>
int Rejecting(F&& body) {
    // main maps CommandError to exit status 2 but does not know SceneFileError, so the exception
    // is translated here, with its message kept.
    try {
        return body();
    } catch (const SceneFileError& e) {
        throw CommandError(e.what());
    }
}

}  // namespace

void AddRunCommand(CLI::App& app, int& exitCode) {
    // The options write into these fields during the parse, after this function has returned. The
    // callback's copy of the pointer keeps them alive until then.
    auto flags = std::make_shared<RunFlags>();
    CLI::App* run = app.add_subcommand("run", "Run a scene headless");
    run->footer(
        "The scene folder is checked whole first (as by check); a rejected file runs nothing. The run\n"
        "lasts --frames frames, --seconds seconds of frames, or 10 seconds of frames, and ends early\n"
        "when the scene quits. Log lines go to standard output: plain, \"warning: ...\", \"error: ...\".\n"
        "A scene loads scenes by name: the \"name\" of a scene file of the folder, else its file stem.");
    run->add_option("SCENE", flags->scene, "The scene file; the other scene files of its folder are registered too")
        ->required();
    CLI::Option* frames = run->add_option("--frames", flags->frames, "Number of frames to run");
    CLI::Option* seconds = run->add_option("--seconds", flags->seconds,
                                           "Seconds of frames to run (default 10; rounded up to whole frames)");
    // Giving both is a parse error, so FrameCount never has to choose between two lengths set by
    // the user.
    frames->excludes(seconds);
    run->add_option("--dt", flags->dt, "Frame step in seconds (default 0.02)");
    run->add_option("--input", flags->input, "Input file: a timeline of input events (docs/input-format.md)");
    run->add_option("--store", flags->store,
                    "Key/value store file (default $XDG_DATA_HOME/loomwork/store.db or "
                    "~/.local/share/loomwork/store.db; \":memory:\" keeps nothing)");
    run->add_option("--resources", flags->resources,
                    "Resources folder for stored assets (default: the \"resources\" folder beside the scene)");
    run->add_option("--platform", flags->platform, "Platform kind: mobile (default) or desktop")
        ->check(CLI::IsMember({"mobile", "desktop"}));
    run->add_option("--culture", flags->culture, "Culture for number and date text, e.g. en-US (default: invariant)");
    run->add_option("--seed", flags->seed, "Seed of the game's random source, 0 to 2^64-1 (default 0)");
    run->add_option("--now", flags->now, "Fixed local start time yyyy-MM-ddTHH:mm:ss (default: the system clock)");
    run->add_option("--trace", flags->trace, "Write the run's trace, one JSON object a line");
    // exitCode is captured by reference and belongs to the caller, which must keep it alive
    // through the parse. If Run throws, it keeps its earlier value.
    run->callback([flags, &exitCode] { exitCode = Rejecting([&] { return Run(*flags); }); });
}

void AddCheckCommand(CLI::App& app, int& exitCode) {
    // Shared for the same reason as the run flags: the option and the callback both use the string
    // after this function returns.
    auto scene = std::make_shared<std::string>();
    CLI::App* check = app.add_subcommand("check", "Validate a scene folder without running it");
    check->footer(
        "Checks the scene file, the other scene files of its folder and every resource file under\n"
        "the \"resources\" folder beside it. Prints one \"ok: ...\" line when all pass.");
    check->add_option("SCENE", *scene, "The scene file")->required();
    check->callback([scene, &exitCode] { exitCode = Rejecting([&] { return Check(*scene); }); });
}

}  // namespace Loomwork::Tool
