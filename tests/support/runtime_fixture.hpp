// The runtime fixture of every test folder: a runtime per test made of every
// layer of Loomwork and the test classes (support/test_classes.hpp), its log
// captured, a store in memory, and a journal the recording steps write to.
// Nothing of one test outlives it: the journal is a service of its runtime.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/diagnostics/log.hpp"
#include "platform/scene/module.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/store/key_value_store.hpp"

namespace Loomwork::Testing {

// What recording steps and checks wrote, in order.
struct Journal {
    std::vector<std::string> lines;
};
// The current runtime's journal; an error when the runtime has none.
std::vector<std::string>& JournalLines();

// Installs a Journal, for tests that build runtimes of a few modules.
extern const Platform::Module JOURNAL_MODULE;
// Registers the test classes and installs a Journal.
extern const Platform::Module TEST_MODULE;
// `options` with every layer's module and TEST_MODULE, then the modules it held.
Platform::RuntimeOptions TestOptions(Platform::RuntimeOptions options = {});

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { rt.reset(); }

    // The options this fixture's runtimes start with.
    virtual Platform::RuntimeOptions Options() const { return {}; }
    // A fresh runtime (the store is kept): with the fixture's options, or these.
    void Start() { Start(Options()); }
    void Start(Platform::RuntimeOptions options);
    // A new run of the game on the same store.
    void Restart() { Start(); }
    void Restart(Platform::RuntimeOptions options) { Start(std::move(options)); }

    // Frames of `frameStep` seconds, or of `dt`.
    void Frames(int n) { Frames(n, frameStep); }
    void Frames(int n, float dt);
    // Registers a scene document under "Level", loads it and runs one frame.
    void LoadLevel(const Platform::Json& document) { LoadLevel(document, frameStep); }
    void LoadLevel(const Platform::Json& document, float dt);

    // An object by name in the loaded scenes; an error when missing.
    Platform::SceneObject& Object(const std::string& name);
    template <class T>
    T& On(const std::string& name) {
        T* c = Object(name).GetComponent<T>();
        if (!c) throw std::runtime_error("no component on " + name);
        return *c;
    }

    // What the recording steps and checks wrote since the last take.
    std::vector<std::string> TakeSeen() { return std::exchange(JournalLines(), {}); }
    std::vector<std::string> Errors() const { return Messages(Platform::LogLevel::Error); }
    std::vector<std::string> Warnings() const { return Messages(Platform::LogLevel::Warning); }

    float frameStep = 0.1f;
    Platform::KeyValueStore store{":memory:"};
    std::shared_ptr<Platform::CaptureLogSink> capture;
    std::unique_ptr<Platform::Runtime> rt;

private:
    std::vector<std::string> Messages(Platform::LogLevel level) const;
};

// `Fixture` whose runtimes also have these modules (a test file's classes):
//   using DictionaryTest = Testing::WithOwnModules<CoreTest, &TYPES>;
template <class Fixture, const Platform::Module*... Extra>
class WithOwnModules : public Fixture {
protected:
    Platform::RuntimeOptions Options() const override {
        Platform::RuntimeOptions options = Fixture::Options();
        options.modules.insert(options.modules.end(), {Extra...});
        return options;
    }
};

}  // namespace Loomwork::Testing
