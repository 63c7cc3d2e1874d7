#include "core/trigger.hpp"

#include <nlohmann/json.hpp>

#include "core/event_system_manager.hpp"
#include "core/hooks.hpp"
#include "platform/diagnostics/trace.hpp"
#include "platform/input/device.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Core {

namespace {

using Platform::EnumTableOf;

// The component to run for an item: itself when it lives in a loaded scene;
// for a stored template, the matching component of a fresh copy of the
// template placed at `at`'s pose.
template <class T>
T* LiveInstance(T& component, const Platform::Transform& at) {
    const Platform::Scene* scene = component.sceneObject().scene();
    if (scene && scene->isLoaded()) return &component;

    // Where the component sits: child indices from the template's root, and
    // its rank among the object's components of its type.
    std::vector<int> path;
    for (const Platform::Transform* t = &component.transform(); t->parent(); t = t->parent())
        path.push_back(t->GetSiblingIndex());
    const auto mine = component.sceneObject().template GetComponents<T>();
    const size_t rank = static_cast<size_t>(std::find(mine.begin(), mine.end(), &component) - mine.begin());

    SceneObject* copy = Platform::Instantiate(component.transform().root().sceneObject(), at.position(), at.rotation());
    if (!copy) return nullptr;
    Platform::Transform* t = &copy->transform();
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (*it >= t->childCount()) return nullptr;
        t = &t->GetChild(*it);
    }
    const auto theirs = t->sceneObject().template GetComponents<T>();
    return rank < theirs.size() ? theirs[rank] : nullptr;
}

std::string TargetName(const Ref<SceneObject>& target) { return target ? target->name : std::string(); }

}  // namespace

// --- platform keys -------------------------------------------------------------

std::string Trigger::PlatformKey::Write(int key) { return std::to_string(key); }

std::optional<int> Trigger::PlatformKey::Read(const std::string& text) {
    const Platform::EnumTable& table = EnumTableOf<Platforms>();
    if (auto byName = table.Value(text)) return static_cast<int>(*byName);
    std::optional<int> number = DictionaryKeyText<int>::Read(text);
    if (number && (*number == ALL_PLATFORMS_KEY || table.Name(*number))) return number;
    return std::nullopt;
}

std::string Trigger::PlatformKey::Description() {
    std::string names;
    for (const auto& [name, value] : EnumTableOf<Platforms>().Members()) names += name + ", ";
    return "-1 (every platform) or a platform (" + names + "or its number 0.." +
           std::to_string(EnumTableOf<Platforms>().Members().size() - 1) + ")";
}

Trigger::Platforms Trigger::RunningPlatform() {
    Platform::Runtime* rt = Platform::Runtime::Current();
    const Platform::DeviceInfo* device = rt ? rt->services().Find<Platform::DeviceInfo>() : nullptr;
    if (device && device->platform() == Platform::PlatformKind::Desktop) return Platforms::Desktop;
    // The game is a phone game: a run is a phone unless told otherwise.
    return Platforms::Mobile;
}

// --- lifecycle -------------------------------------------------------------------

void Trigger::Awake() {
    if (EventSystemManager* events = EventSystemManager::Instance()) events->Wakeup();
    // Authored igniters are bound to the Trigger whose map holds them.
    for (const auto& [key, igniter] : igniters)
        if (Igniter* i = igniter.get()) i->Setup(this);
    SetupPlatformIgniter();
}

void Trigger::SetupPlatformIgniter() {
    const Platforms running = RunningPlatform();
    Igniter* chosen = nullptr;
    if (CheckPlatformIgniter(running)) {
        chosen = igniters.Find(static_cast<int>(running))->get();
    } else {
        // A key holding an absent igniter counts as no entry.
        const Ref<Igniter>* all = igniters.Find(ALL_PLATFORMS_KEY);
        if (!all || !*all) {
            // The default is looked up by name: the igniters are a catalogue
            // above this layer.
            auto* start = dynamic_cast<Igniter*>(sceneObject().AddComponent(DEFAULT_IGNITER));
            if (!start)
                throw std::logic_error(std::string("the default igniter ") + DEFAULT_IGNITER + " is not registered");
            start->Setup(this);
            igniters.Set(ALL_PLATFORMS_KEY, Ref<Igniter>(start));
        }
        chosen = igniters.Find(ALL_PLATFORMS_KEY)->get();
        chosen->SetEnabled(true);
    }
    // Only the chosen igniter listens: the notifications that make igniters
    // fire reach enabled components only.
    for (const auto& [key, igniter] : igniters)
        if (igniter && igniter.get() != chosen) igniter->SetEnabled(false);
}

bool Trigger::CheckPlatformIgniter(Platforms platform) {
    const Ref<Igniter>* entry = igniters.Find(static_cast<int>(platform));
    if (!entry || !*entry) return false;
    (*entry)->SetEnabled(true);
    return true;
}

void Trigger::OnDisable() {
    enabledNow = false;
    disableFrame = Platform::Time::frameCount();
}

void Trigger::NoteDisabling() {
    if (enabledNow && !isActiveAndEnabled()) disableFrame = Platform::Time::frameCount();
}

// --- execution -------------------------------------------------------------------

void Trigger::Execute(Ref<SceneObject> target, Parameters parameters) {
    if (!isActiveAndEnabled() && disableFrame < Platform::Time::frameCount()) return;
    if (minDistance) {
        if (const HookPlayer* player = HookPlayer::Instance.get()) {
            const float distance = Platform::Vec3::Distance(player->transform().position(), transform().position());
            if (distance > minDistanceToPlayer) return;
        }
    }
    if (Platform::Trace::Enabled())
        Platform::Trace::Emit("trigger", {{"object", sceneObject().name}, {"target", TargetName(target)}});
    onExecute.Invoke(target);

    // Items are all started within this call; none waits for another.
    for (size_t i = 0; i < items.size(); ++i) {
        const Item item = items[i];
        if (item.option == ItemOpts::Conditions) {
            if (Core::Conditions* c = item.conditions.get())
                if (Core::Conditions* live = LiveInstance(*c, transform())) live->Interact(target, parameters);
        } else if (item.option == ItemOpts::Actions) {
            if (Core::Actions* a = item.actions.get())
                if (Core::Actions* live = LiveInstance(*a, transform())) live->Execute(target, parameters);
        }
    }
}

void Trigger::Item::Fields(FieldList<Item>& f) {
    LOOMWORK_FIELD(f, option);
    LOOMWORK_FIELD(f, conditions);
    LOOMWORK_FIELD(f, actions);
}

void Trigger::Fields(FieldList<Trigger>& f) {
    LOOMWORK_FIELD(f, igniters);
    LOOMWORK_FIELD(f, items);
    LOOMWORK_FIELD(f, minDistance);
    LOOMWORK_FIELD(f, minDistanceToPlayer);
    LOOMWORK_FIELD(f, onExecute);
}

void Trigger::Methods(MethodList<Trigger>& m) {
    m("Execute", [](Trigger& t) { t.Execute(); });
}

}  // namespace Loomwork::Core
