// A runtime over an in-memory store, and a small saving component.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "persistence/save_load_manager.hpp"
#include "platform/store/key_value_store.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/scene/runtime.hpp"
#include "loomwork/modules.hpp"

namespace Loomwork::Testing {

using Core::SaveLoadManager;
using Persistence::SaveRecord;

struct CounterRecord : SaveRecord {
    int value = 0;
    static void Fields(Platform::FieldList<CounterRecord>& f) { LOOMWORK_FIELD(f, value); }
};

// Saves one number under `uniqueName`; registers when it starts and reports
// its destruction, like every saving component.
class SavedCounter : public Platform::Behaviour, public Persistence::IGameSave {
public:
    std::string uniqueName = "counter";
    int value = 0;
    bool saveNothing = false;
    int resets = 0;
    int loads = 0;

    void Start() override { SaveLoadManager::Instance()->Initialize(this); }
    void OnDestroy() override {
        if (SaveLoadManager* m = SaveLoadManager::instance.get()) m->OnDestroyIGameSave(this);
    }

    std::string GetUniqueName() override { return uniqueName; }
    const Persistence::SaveDataType& GetSaveDataType() override {
        return Persistence::SaveDataTypeOf<CounterRecord>();
    }
    std::shared_ptr<SaveRecord> GetSaveData() override {
        if (saveNothing) return nullptr;
        auto r = std::make_shared<CounterRecord>();
        r->value = value;
        return r;
    }
    void ResetData() override {
        value = 0;
        ++resets;
    }
    void OnLoad(std::shared_ptr<SaveRecord> generic) override {
        if (auto r = std::dynamic_pointer_cast<CounterRecord>(generic)) value = r->value;
        ++loads;
    }

    static void Fields(Platform::FieldList<SavedCounter>& f) {
        LOOMWORK_FIELD(f, uniqueName);
        LOOMWORK_FIELD(f, value);
    }
};

class SaveTest : public ::testing::Test {
protected:
    // Registered from start-up on, before any component: the global variables manager.
    static constexpr size_t AT_START_UP = 1;

    void SetUp() override { Start(); }
    void TearDown() override { rt.reset(); }

    static Platform::RuntimeOptions Options() {
        Platform::RuntimeOptions o;
        o.now = "2024-05-01T10:00:00";
        return o;
    }
    void Start(Platform::RuntimeOptions options = Options()) {
        rt = std::make_unique<Platform::Runtime>(WithModules(options));
        rt->AddLogSink(log);
        rt->SetStore(&store);
    }
    // A new run of the game on the same store.
    void Restart(Platform::RuntimeOptions options = Options()) {
        rt.reset();
        log->entries.clear();
        Start(options);
    }

    SaveLoadManager& Manager() { return *SaveLoadManager::Instance(); }

    // Runs frames until the load in progress ends (its scene step takes a frame).
    void FinishLoad() {
        for (int i = 0; i < 8 && SaveLoadManager::IsLoading; ++i) rt->Tick(0.02f);
        ASSERT_FALSE(SaveLoadManager::IsLoading);
    }

    SavedCounter& AddCounter(const std::string& name, int value) {
        auto& object = Platform::SceneObject::Create(name);
        auto& counter = object.AddComponent<SavedCounter>();
        counter.uniqueName = name;
        counter.value = value;
        rt->Tick(0.02f);
        return counter;
    }

    // The JSON text of the record memorised under `name`; "" when none.
    std::string MemorisedText(const std::string& name) {
        const Core::RecordMap::Entry* e = Manager().data.Find(name);
        return e && e->record ? Persistence::RecordText(*e->type, *e->record) : "";
    }

    std::map<std::string, std::string> StoreContents() const {
        std::map<std::string, std::string> out;
        for (const std::string& key : store.KeysWithPrefix("")) out[key] = *store.GetString(key);
        return out;
    }

    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& e : log->entries)
            if (e.level == Platform::LogLevel::Error) out.push_back(e.message);
        return out;
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> out;
        for (const auto& e : log->entries)
            if (e.level == Platform::LogLevel::Warning) out.push_back(e.message);
        return out;
    }

    Platform::KeyValueStore store{":memory:"};
    std::shared_ptr<Platform::CaptureLogSink> log = std::make_shared<Platform::CaptureLogSink>();
    std::unique_ptr<Platform::Runtime> rt;
};

}  // namespace Loomwork::Testing
