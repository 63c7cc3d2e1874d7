/*
 * Saves and restores an object's transform or its active state through the save manager. A
 * component registers once, while the game is playing; its state then leaves through GetSaveData
 * and comes back through OnLoad. In between, Memory::Stored notes which members the text held, so
 * that OnLoad leaves alone whatever a save lacks. RememberActive saves a running state value, not
 * the object's flag at that moment, so Follow and OnDestroy have to keep it current.
 */
#include "persistence/remember.hpp"

#include <cmath>
#include <initializer_list>

#include "persistence/save_load_manager.hpp"
#include "platform/base/culture.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Core {

using Platform::Application;
using Platform::Log;
using Platform::Vec3;

namespace {
// "(x, y, z)" with two decimals, the engine's text form for vectors in logs.
std::string VectorText(Vec3 v) {
    const Platform::Culture& c = Platform::Culture::Invariant();
    std::string out = "(";
    out += c.FormatFixed(v.x, 2);
    out += ", ";
    out += c.FormatFixed(v.y, 2);
    out += ", ";
    out += c.FormatFixed(v.z, 2);
    out += ')';
    return out;
}
}  // namespace

// --- RememberBase --------------------------------------------------------------------------

bool RememberBase::Playing() const {
    // False during shutdown as well, so that objects torn down by quitting are neither registered
    // nor reported as destroyed.
    return Application::isPlaying() && !Application::isQuitting() && !exitingApplication;
}

bool RememberBase::DestroyedByGameplay() const {
    const Platform::Scene* scene = sceneObject().scene();
    // Unloading a scene destroys its objects too, and that must not be saved as a destruction. An
    // object without a scene counts as destroyed by gameplay.
    return Playing() && !(scene && scene->isUnloading());
}

void RememberBase::Start() { Register(); }

void RememberBase::Register() {
    // A component registered while inactive got its record then; its start
    // on activation must not apply it again.
    if (registered || !Playing()) return;
    // Set before the manager is called, so a nested Register returns at once. It stays set when
    // there is no manager, so registration is not tried again.
    registered = true;
    if (SaveLoadManager* manager = SaveLoadManager::Instance())
        manager->Initialize(this, static_cast<int>(SaveLoadManager::Priority::Normal), false);
}

void RememberBase::OnDestroy() {
    GlobalID::OnDestroy();
    if (!Playing()) return;
    // Set before the manager is told, so that an OnLoad arriving during that call leaves the dying
    // object alone.
    isDestroyed = true;
    // Only an existing manager can hold anything of this component.
    if (SaveLoadManager* manager = SaveLoadManager::instance.get()) manager->OnDestroyIGameSave(this);
}

// --- RememberTransform -----------------------------------------------------------------------

void RememberTransform::Memory::Fields(Platform::FieldList<Memory>& f) {
    LOOMWORK_FIELD(f, position);
    LOOMWORK_FIELD(f, rotation);
    LOOMWORK_FIELD(f, scale);
}

void RememberTransform::Memory::Stored(const Platform::JsonView& stored, Platform::LoadContext& ctx) {
    // A missing member leaves its field at the default, which OnLoad could not tell from a saved
    // value without these flags.
    hasPosition = stored.contains("position");
    hasRotation = stored.contains("rotation");
    hasScale = stored.contains("scale");
    // A NaN or infinite placement would carry on into physics and every
    // position derived from it.
    const auto check = [&](const char* member, bool present, std::initializer_list<float> values) {
        if (!present) return;
        for (float v : values)
            if (!std::isfinite(v)) {
                auto scope = ctx.Member(member);
                ctx.Expected("finite numbers", stored[member]);
            }
    };
    check("position", hasPosition, {position.x, position.y, position.z});
    check("rotation", hasRotation, {rotation.x, rotation.y, rotation.z, rotation.w});
    check("scale", hasScale, {scale.x, scale.y, scale.z});
}

const Persistence::SaveDataType& RememberTransform::GetSaveDataType() { return Persistence::SaveDataTypeOf<Memory>(); }

std::shared_ptr<Persistence::SaveRecord> RememberTransform::GetSaveData() {
    auto memory = std::make_shared<Memory>();
    // Position and rotation are read with position() and rotation() but scale with localScale();
    // OnLoad uses the matching setters, and the pairs must stay matched.
    memory->position = transform().position();
    memory->rotation = transform().rotation();
    memory->scale = transform().localScale();
    Log::Info("Saving data: " + VectorText(memory->scale), this);
    return memory;
}

void RememberTransform::OnLoad(std::shared_ptr<Persistence::SaveRecord> generic) {
    auto memory = std::dynamic_pointer_cast<Memory>(generic);
    // The cast gives null both for an absent record and for one of another type.
    if (!memory || isDestroyed) return;
    Log::Info("On Load Memory Transform: " + VectorText(memory->hasScale ? memory->scale : transform().localScale()),
              this);
    // The remember switches filter loading only. GetSaveData records all three parts, so a switch
    // turned on later can still apply values from an earlier save.
    if (rememberPosition && memory->hasPosition) transform().SetPosition(memory->position);
    if (rememberRotation && memory->hasRotation) transform().SetRotation(memory->rotation);
    if (rememberScale && memory->hasScale) transform().SetLocalScale(memory->scale);
}

void RememberTransform::Fields(Platform::FieldList<RememberTransform>& f) {
    LOOMWORK_FIELD(f, rememberPosition);
    LOOMWORK_FIELD(f, rememberRotation);
    LOOMWORK_FIELD(f, rememberScale);
}

// --- RememberActive ----------------------------------------------------------------------------

void RememberActive::Memory::Fields(Platform::FieldList<Memory>& f) { LOOMWORK_FIELD(f, state); }

void RememberActive::Memory::Stored(const Platform::JsonView& stored, Platform::LoadContext&) {
    hasState = stored.contains("state");
}

const Persistence::SaveDataType& RememberActive::GetSaveDataType() { return Persistence::SaveDataTypeOf<Memory>(); }

std::shared_ptr<Persistence::SaveRecord> RememberActive::GetSaveData() {
    auto memory = std::make_shared<Memory>();
    memory->state = state;
    return memory;
}

void RememberActive::Awake() {
    GlobalID::Awake();
    // When RegisterInactive ran first, its default is kept: the object has been activated since,
    // and reading the flag now would make ResetData switch it on.
    if (Playing() && !registered) defaultState = sceneObject().activeSelf();
}

void RememberActive::RegisterInactive() {
    if (registered || IsAwake() || !Playing()) return;
    // Awake has not run yet, so its work is done here: the id is created and the default taken.
    // Both default and state are set before Register, because a stored record may be applied
    // during registration and change the active flag.
    CreateGuid();
    defaultState = sceneObject().activeSelf();
    state = defaultState ? State::Active : State::Inactive;
    Register();
}

void RememberActive::Follow() {
    // Without the isDestroyed test, a late call would overwrite State::Destroyed with Active or
    // Inactive.
    if (Playing() && !isDestroyed) state = sceneObject().activeSelf() ? State::Active : State::Inactive;
}

void RememberActive::OnDestroy() {
    // Must precede the base call, which notifies the manager, so that a record taken then already
    // says Destroyed. On a scene unload the last followed state is kept.
    if (DestroyedByGameplay()) state = State::Destroyed;
    RememberBase::OnDestroy();
}

void RememberActive::ResetData() {
    if (isDestroyed) return;
    sceneObject().SetActive(defaultState);
}

void RememberActive::OnLoad(std::shared_ptr<Persistence::SaveRecord> generic) {
    auto memory = std::dynamic_pointer_cast<Memory>(generic);
    if (!memory || isDestroyed || !memory->hasState) return;
    switch (memory->state) {
        case State::Active: sceneObject().SetActive(true); break;
        case State::Inactive: sceneObject().SetActive(false); break;
        // When this destruction reaches OnDestroy during play, state becomes Destroyed again, so
        // the next save repeats it.
        case State::Destroyed: Platform::Destroy(sceneObject()); break;
        // A stored number outside the three known states leaves the object as it is.
        default: break;
    }
}

void UniqueInstanceID::Fields(Platform::FieldList<UniqueInstanceID>& f) { LOOMWORK_FIELD(f, value); }

}  // namespace Loomwork::Core
