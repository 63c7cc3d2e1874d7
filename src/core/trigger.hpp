// The Trigger: when an igniter fires it, it runs its items (Conditions and
// Actions) in order, all within the call.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/actions.hpp"
#include "core/conditions.hpp"
#include "core/igniter.hpp"
#include "core/serializable_dictionary.hpp"
#include "platform/reflection/enum_table.hpp"

namespace Loomwork::Core {

class Trigger : public Behaviour {
public:
    // The key of the igniter used on every platform without an entry of its own.
    static constexpr int ALL_PLATFORMS_KEY = -1;
    // The registered igniter a Trigger adds for that key when it has none.
    static constexpr const char* DEFAULT_IGNITER = "IgniterStart";

    LOOMWORK_NESTED_ENUM(Platforms, int32_t, Editor = 0, Mobile = 1, tvOS = 2, Desktop = 3, PS4 = 4, XBoxOne = 5,
                         WiiU = 6, Switch = 7)
    LOOMWORK_NESTED_ENUM(ItemOpts, int32_t, Conditions = 0, Actions = 1)

    // Platform keys in files: -1, a platform's number, or its name ("Mobile").
    struct PlatformKey {
        static std::string Write(int key);
        static std::optional<int> Read(const std::string& text);
        static std::string Description();
    };
    using PlatformIgniters = SerializableDictionaryBase<int, Ref<Igniter>, PlatformKey>;
    using TriggerEvent = Platform::EventHook<Ref<SceneObject>>;

    // What to run: a Conditions or an Actions, by `option`.
    struct Item {
        ItemOpts option = ItemOpts::Actions;
        Ref<Core::Conditions> conditions;
        Ref<Core::Actions> actions;

        Item() = default;
        explicit Item(Core::Actions& a) : option(ItemOpts::Actions), actions(&a) {}
        explicit Item(Core::Conditions& c) : option(ItemOpts::Conditions), conditions(&c) {}

        static void Fields(FieldList<Item>& f);
    };

    // One igniter per platform key; only the running platform's (else the
    // -1 entry's) is enabled.
    PlatformIgniters igniters;
    std::vector<Item> items;
    // Only execute when the player is within minDistanceToPlayer.
    bool minDistance = false;
    float minDistanceToPlayer = 5;
    TriggerEvent onExecute;

    // Runs every item for `target` unless a gate holds it back: a Trigger that
    // is not active and enabled executes only in the frame it was disabled
    // in (so a disable igniter can fire it); with minDistance, a player
    // farther than minDistanceToPlayer holds it back.
    virtual void Execute(Ref<SceneObject> target, Parameters parameters);
    virtual void Execute() { Execute(Ref<SceneObject>(&sceneObject()), Parameters()); }

    // Enables the running platform's igniter, else the -1 one (creating an
    // IgniterStart for -1 when there is none); the others are disabled.
    void SetupPlatformIgniter();
    // Enables the igniter stored for `platform`; false when there is none.
    bool CheckPlatformIgniter(Platforms platform);
    // The platform the runtime runs as (its --platform).
    static Platforms RunningPlatform();

    // Called by disable igniters before they fire: when this Trigger is being
    // switched off in the same change but has not been told yet, its disable
    // frame is recorded now so the execution passes the state gate.
    void NoteDisabling();

    void Awake() override;
    void OnEnable() override { enabledNow = true; }
    void OnDisable() override;

    static void Fields(FieldList<Trigger>& f);
    static void Methods(MethodList<Trigger>& m);

private:
    int disableFrame = -1;
    bool enabledNow = false;
};

}  // namespace Loomwork::Core
