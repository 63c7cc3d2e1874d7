// Components that make an object's placement or existence survive scene
// changes and save/load.
#pragma once

#include <memory>
#include <string>

#include "persistence/game_save.hpp"
#include "persistence/global_id.hpp"
#include "platform/base/math.hpp"

namespace Loomwork::Core {

using Persistence::GlobalID;

// Registers with the save system when it starts and reports its destruction,
// both only while the game plays and the application is not quitting. Its
// unique name is its global id.
class RememberBase : public GlobalID, public Persistence::IGameSave {
public:
    std::string GetUniqueName() override { return GetID(); }
    void Start() override;
    void OnDestroy() override;

protected:
    bool Playing() const;
    // Whether the object is going because gameplay destroyed it, not because
    // its scene is unloaded or the application quits.
    bool DestroyedByGameplay() const;
    // Registers with the manager, once.
    void Register();

    bool isDestroyed = false;
    bool registered = false;
};

class RememberTransform : public RememberBase {
public:
    struct Memory : Persistence::SaveRecord {
        Platform::Vec3 position;  // world
        Platform::Quat rotation;  // world
        Platform::Vec3 scale;     // local
        // Which members a stored record held: the others keep the object's
        // current values.
        bool hasPosition = true;
        bool hasRotation = true;
        bool hasScale = true;

        static void Fields(Platform::FieldList<Memory>& f);
        // Notes the members present; refuses numbers that are not finite.
        void Stored(const Platform::JsonView& stored, Platform::LoadContext& ctx);
    };

    bool rememberPosition = true;
    bool rememberRotation = true;
    bool rememberScale = true;

    const Persistence::SaveDataType& GetSaveDataType() override;
    std::shared_ptr<Persistence::SaveRecord> GetSaveData() override;
    // Leaves the object where it is.
    void ResetData() override {}
    void OnLoad(std::shared_ptr<Persistence::SaveRecord> generic) override;

    static void Fields(Platform::FieldList<RememberTransform>& f);
};

class RememberActive : public RememberBase {
public:
    enum class State { Active = 0, Inactive = 1, Destroyed = 2 };

    struct Memory : Persistence::SaveRecord {
        State state = State::Active;  // stored as its number
        // False when a stored record held no state: the object stays as it is.
        bool hasState = true;

        static void Fields(Platform::FieldList<Memory>& f);
        void Stored(const Platform::JsonView& stored, Platform::LoadContext& ctx);
    };

    const Persistence::SaveDataType& GetSaveDataType() override;
    std::shared_ptr<Persistence::SaveRecord> GetSaveData() override;
    void ResetData() override;
    void OnLoad(std::shared_ptr<Persistence::SaveRecord> generic) override;

    void Awake() override;
    // Registers the component while its object is inactive, as it is when its
    // scene loads (the manager calls this then): such an object never awakes
    // or starts until activated, yet once activated in play and saved it must
    // be found by the next load. Its default state is inactive.
    void RegisterInactive();
    void OnEnable() override { Follow(); }
    void OnDisable() override { Follow(); }
    // A gameplay destroy records Destroyed before the state is handed over;
    // an unload or quit keeps the last state.
    void OnDestroy() override;

    State CurrentState() const { return state; }

private:
    void Follow();

    bool defaultState = false;
    State state = State::Active;
};

// A plain text id record.
struct UniqueInstanceID {
    std::string value;
    static void Fields(Platform::FieldList<UniqueInstanceID>& f);
};

}  // namespace Loomwork::Core

namespace Loomwork::Platform {

// Saved as its number, as the stored record form requires.
template <>
struct FieldCodec<Core::RememberActive::State> : CopyByValue<Core::RememberActive::State> {
    static void Read(Core::RememberActive::State& out, const JsonView& j, LoadContext& ctx) {
        int value = 0;
        ReadValue(value, j, ctx);
        out = static_cast<Core::RememberActive::State>(value);
    }
    static void Write(Core::RememberActive::State v, SaveContext&, JsonWriter& out) { out.Int(static_cast<int>(v)); }
};

}  // namespace Loomwork::Platform
