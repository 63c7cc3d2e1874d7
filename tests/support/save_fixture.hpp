// The saving tests' fixture: the runtime fixture at a fixed date with frames
// of 0.02 s, and helpers around the save manager and the store.
#pragma once

#include <map>
#include <string>

#include "persistence/save_load_manager.hpp"
#include "support/runtime_fixture.hpp"
#include "support/test_classes.hpp"

namespace Loomwork::Testing {

class SaveTest : public RuntimeTest {
protected:
    // Registered from start-up on, before any component: the global variables manager.
    static constexpr size_t AT_START_UP = 1;

    SaveTest() { frameStep = 0.02f; }

    Platform::RuntimeOptions Options() const override {
        Platform::RuntimeOptions o;
        o.now = "2024-05-01T10:00:00";
        return o;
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
};

}  // namespace Loomwork::Testing
