/*
 * Describes the scripting core to the runtime as one Module with two callbacks. The first
 * registers the core, feedback and playables types in that order, each group through its own
 * file-local function; the second clears the blocking-action flag. Shared bases are registered
 * ahead of the types that name them, both within a group and across groups.
 */
#include "core/module.hpp"

#include "core/action.hpp"
#include "core/actions.hpp"
#include "core/button_actions.hpp"
#include "core/canvas_render_mode.hpp"
#include "core/conditions.hpp"
#include "core/coroutines_manager.hpp"
#include "core/data_provider.hpp"
#include "core/databases.hpp"
#include "core/event_dispatch_manager.hpp"
#include "core/event_system_manager.hpp"
#include "core/general_conditions.hpp"
#include "core/hooks.hpp"
#include "core/igniter.hpp"
#include "core/time_manager.hpp"
#include "core/timeline.hpp"
#include "core/trigger.hpp"
#include "platform/scene/register.hpp"

namespace Loomwork::Core {

namespace {

// Behaviour and Platform::Behaviour are one type here, since singleton.hpp brings the name into
// Core with a using declaration. Keep a base above its derived types, as ICondition stands above
// ConditionSimple.
void RegisterCoreTypes(Platform::TypeRegistry& registry) {
    LOOMWORK_ABSTRACT(registry, IAction, Platform::Behaviour);
    LOOMWORK_COMPONENT(registry, IActionsList, Behaviour);
    LOOMWORK_COMPONENT(registry, Actions, Behaviour);
    LOOMWORK_COMPONENT(registry, ButtonActions, Platform::Selectable);
    LOOMWORK_COMPONENT(registry, CanvasRenderMode, Platform::Behaviour);
    LOOMWORK_ABSTRACT(registry, ICondition, Behaviour);
    LOOMWORK_COMPONENT(registry, IConditionsList, Behaviour);
    LOOMWORK_COMPONENT(registry, Clause, Behaviour);
    LOOMWORK_COMPONENT(registry, Conditions, Behaviour);
    LOOMWORK_COMPONENT(registry, CoroutinesManager, Platform::Behaviour);
    LOOMWORK_ABSTRACT(registry, IDataProvider, Platform::DataAsset);
    LOOMWORK_ASSET(registry, DataProviderDefault, IDataProvider);
    LOOMWORK_ABSTRACT(registry, IDatabase, Platform::DataAsset);
    LOOMWORK_ASSET(registry, DatabaseGeneral, IDatabase);
    LOOMWORK_ASSET(registry, DatabaseQuickstart, IDatabase);
    LOOMWORK_COMPONENT(registry, EventDispatchManager, Platform::Behaviour);
    LOOMWORK_COMPONENT(registry, LoomworkStandaloneInputModule, Platform::StandaloneInputModule);
    LOOMWORK_COMPONENT(registry, EventSystemManager, Platform::Behaviour);
    LOOMWORK_COMPONENT(registry, ConditionSimple, ICondition);
    LOOMWORK_COMPONENT(registry, ConditionPattern, ICondition);
    LOOMWORK_COMPONENT(registry, HookPlayer, Behaviour);
    LOOMWORK_COMPONENT(registry, HookCamera, Behaviour);
    // The concrete igniters are registered in igniters.cpp, where they name this type as their
    // base.
    LOOMWORK_ABSTRACT(registry, Igniter, Platform::Behaviour);
    LOOMWORK_COMPONENT(registry, TimeManager, Platform::Behaviour);
    LOOMWORK_RECORD(registry, Trigger::Item);
    LOOMWORK_COMPONENT(registry, Trigger, Behaviour);
}

}  // namespace

}  // namespace Loomwork::Core

namespace Loomwork::Feedback {

namespace {

// DatabaseFeedback builds on Core::IDatabase, which RegisterCoreTypes has already registered when
// MODULE calls this.
void RegisterFeedbackTypes(Platform::TypeRegistry& registry) {
    LOOMWORK_ASSET(registry, DatabaseFeedback, Core::IDatabase);
}

}  // namespace

}  // namespace Loomwork::Feedback

namespace Loomwork::Playables {

namespace {

void RegisterPlayablesTypes(Platform::TypeRegistry& registry) {
    LOOMWORK_ABSTRACT(registry, PlayableAsset, Platform::DataAsset);
    // The asset and track names are aliases of the BehaviourAsset and BehaviourTrack templates,
    // one instance for each bound kind. A further kind also needs a BehaviorStart specialization,
    // because GenericBehavior and ClipName read from it.
    LOOMWORK_ASSET(registry, ActionsAsset, PlayableAsset);
    LOOMWORK_ASSET(registry, ConditionsAsset, PlayableAsset);
    LOOMWORK_ASSET(registry, TriggerAsset, PlayableAsset);
    LOOMWORK_RECORD(registry, TimelineClip);
    LOOMWORK_ABSTRACT(registry, TrackAsset, Platform::Component);
    LOOMWORK_COMPONENT(registry, ActionsTrack, TrackAsset);
    LOOMWORK_COMPONENT(registry, ConditionsTrack, TrackAsset);
    LOOMWORK_COMPONENT(registry, TriggerTrack, TrackAsset);
    LOOMWORK_COMPONENT(registry, TimelinePlayer, Platform::Behaviour);
}

}  // namespace

}  // namespace Loomwork::Playables

namespace Loomwork::Core {

const Platform::Module MODULE{
    .name = "core",
    .registerTypes =
        [](Platform::TypeRegistry& registry) {
            ::Loomwork::Core::RegisterCoreTypes(registry);
            ::Loomwork::Feedback::RegisterFeedbackTypes(registry);
            ::Loomwork::Playables::RegisterPlayablesTypes(registry);
        },
    .resetStatics = [] { Actions::IS_BLOCKING_ACTION_RUNNING = false; },
};

}  // namespace Loomwork::Core
