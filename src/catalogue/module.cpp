/*
 * Tells a type registry about the catalogue's steps, checks, igniters and widgets. MODULE holds a
 * callback that runs two registration functions, one for the Core types and then one for the
 * Variables types. Each entry pairs a type with its base, and an abstract base defined by the
 * catalogue is listed ahead of the types that name it. A new catalogue type needs its header
 * included above and an entry in the function of its namespace.
 */
#include "catalogue/module.hpp"

#include "catalogue/core/debug_actions.hpp"
#include "catalogue/core/flow_actions.hpp"
#include "catalogue/core/igniters.hpp"
#include "catalogue/core/object_actions.hpp"
#include "catalogue/persistence/game_profile_ui.hpp"
#include "catalogue/persistence/save_actions.hpp"
#include "catalogue/variables/assign_actions.hpp"
#include "catalogue/variables/igniter_variable.hpp"
#include "catalogue/variables/list_actions.hpp"
#include "catalogue/variables/ui_bindings.hpp"
#include "catalogue/variables/variable_actions.hpp"
#include "catalogue/variables/variable_conditions.hpp"
#include "platform/scene/register.hpp"
namespace Loomwork::Core {

namespace {

// Sits in an unnamed namespace inside Core, so the entries can use Core's type names unqualified,
// and MODULE can still reach it as Core::RegisterCoreTypes from this source file.
void RegisterCoreTypes(Platform::TypeRegistry& registry) {
    LOOMWORK_COMPONENT(registry, ActionDebugMessage, IAction);
    LOOMWORK_COMPONENT(registry, ActionDebugName, IAction);
    LOOMWORK_COMPONENT(registry, ActionDebugBreak, IAction);
    LOOMWORK_COMPONENT(registry, ActionDebugPause, IAction);
    LOOMWORK_COMPONENT(registry, ActionDebugBeep, IAction);
    LOOMWORK_COMPONENT(registry, ActionWait, IAction);
    LOOMWORK_COMPONENT(registry, ActionRestartActions, IAction);
    LOOMWORK_COMPONENT(registry, ActionActions, IAction);
    LOOMWORK_COMPONENT(registry, ActionCancelActions, IAction);
    LOOMWORK_COMPONENT(registry, ActionConditions, IAction);
    LOOMWORK_COMPONENT(registry, ActionTrigger, IAction);
    LOOMWORK_COMPONENT(registry, ActionDispatchEvent, IAction);
    LOOMWORK_COMPONENT(registry, ActionMethods, IAction);
    LOOMWORK_COMPONENT(registry, ActionComment, IAction);
    LOOMWORK_COMPONENT(registry, IgniterStart, Igniter);
    LOOMWORK_COMPONENT(registry, IgniterOnEnable, Igniter);
    LOOMWORK_COMPONENT(registry, IgniterOnDisable, Igniter);
    // Both visibility igniters are entered directly under Igniter, although the template
    // IgniterVisibility lies between. That template has no settings to list: its one member is the
    // runtime flag `visible`.
    LOOMWORK_COMPONENT(registry, IgniterVisible, Igniter);
    LOOMWORK_COMPONENT(registry, IgniterInvisible, Igniter);
    LOOMWORK_COMPONENT(registry, IgniterEventReceive, Igniter);
    // Abstract because Apply is pure virtual, so no object of this type can be created. It is
    // entered for its `target` setting, which the subclasses' own Fields leave out:
    // ActionSetActive lists only `active`. Keep the base named in the entries below equal to the
    // C++ base.
    LOOMWORK_ABSTRACT(registry, ActionObjectBase, IAction);
    LOOMWORK_COMPONENT(registry, ActionSetActive, ActionObjectBase);
    // This step and ActionDestroy declare no Fields of their own; their one setting is the
    // inherited `target`.
    LOOMWORK_COMPONENT(registry, ActionToggleActive, ActionObjectBase);
    LOOMWORK_COMPONENT(registry, ActionDestroy, ActionObjectBase);
    LOOMWORK_COMPONENT(registry, ActionChangeTag, ActionObjectBase);
    // Goes under IAction, not ActionObjectBase: it overrides OnInstantExecute, which is final in
    // that base, and lists a `target` of its own that defaults to the player.
    LOOMWORK_COMPONENT(registry, ActionTransform, IAction);
    LOOMWORK_COMPONENT(registry, GameProfileUI, Platform::Behaviour);
    // Holds the profile choice that saving and loading share. ActionLoadLastGame stays outside it
    // because it passes no profile to the manager, and the delete and current-profile steps each
    // list a plain `profile` instead.
    LOOMWORK_ABSTRACT(registry, ActionProfileBase, IAction);
    LOOMWORK_COMPONENT(registry, ActionSaveGame, ActionProfileBase);
    LOOMWORK_COMPONENT(registry, ActionLoadGame, ActionProfileBase);
    LOOMWORK_COMPONENT(registry, ActionLoadLastGame, IAction);
    LOOMWORK_COMPONENT(registry, ActionDeleteProfile, IAction);
    LOOMWORK_COMPONENT(registry, ActionCurrentProfile, IAction);
    LOOMWORK_COMPONENT(registry, ActionLoadScene, IAction);
    LOOMWORK_COMPONENT(registry, ActionLoadScenePlayer, IAction);
    LOOMWORK_COMPONENT(registry, ActionUnloadSceneAsync, IAction);
    LOOMWORK_COMPONENT(registry, ConditionHasSaveGame, ICondition);
    LOOMWORK_COMPONENT(registry, IgniterOnSave, Igniter);
    LOOMWORK_COMPONENT(registry, IgniterOnLoad, Igniter);
}

}  // namespace

}  // namespace Loomwork::Core

namespace Loomwork::Variables {

namespace {

// The same arrangement for the Variables namespace. Bases that live in Core need the Core:: prefix
// here, while the assign, operation and condition bases of this namespace do not.
void RegisterVariablesTypes(Platform::TypeRegistry& registry) {
    LOOMWORK_ABSTRACT(registry, IActionVariablesAssign, Core::IAction);
    LOOMWORK_COMPONENT(registry, ActionVariablesAssignBool, IActionVariablesAssign);
    LOOMWORK_COMPONENT(registry, ActionVariablesAssignColor, IActionVariablesAssign);
    LOOMWORK_COMPONENT(registry, ActionVariablesAssignNumber, IActionVariablesAssign);
    LOOMWORK_COMPONENT(registry, ActionVariablesAssignSprite, IActionVariablesAssign);
    LOOMWORK_COMPONENT(registry, ActionVariablesAssignTexture2D, IActionVariablesAssign);
    LOOMWORK_COMPONENT(registry, ActionVariablesAssignString, IActionVariablesAssign);
    LOOMWORK_COMPONENT(registry, ActionVariablesAssignGameObject, IActionVariablesAssign);
    LOOMWORK_COMPONENT(registry, ActionVariablesAssignVector2, IActionVariablesAssign);
    LOOMWORK_COMPONENT(registry, ActionVariablesAssignVector3, IActionVariablesAssign);
    LOOMWORK_COMPONENT(registry, IgniterVariable, Core::Igniter);
    LOOMWORK_COMPONENT(registry, ActionListVariableAdd, Core::IAction);
    LOOMWORK_COMPONENT(registry, ActionListVariableClear, Core::IAction);
    LOOMWORK_COMPONENT(registry, ActionListVariableIterator, Core::IAction);
    LOOMWORK_COMPONENT(registry, ActionListVariableLoop, Core::IAction);
    LOOMWORK_COMPONENT(registry, ActionListVariableRemove, Core::IAction);
    LOOMWORK_COMPONENT(registry, ActionListVariableSelect, Core::IAction);
    // A UI text rather than a step, hence the platform base.
    LOOMWORK_COMPONENT(registry, TextVariable, Platform::Text);
    // Base of the four arithmetic steps that follow; the toggle, math, random, debug and reset
    // steps after them go straight under Core::IAction.
    LOOMWORK_ABSTRACT(registry, ActionVariableOperationBase, Core::IAction);
    LOOMWORK_COMPONENT(registry, ActionVariableAdd, ActionVariableOperationBase);
    LOOMWORK_COMPONENT(registry, ActionVariableSubtract, ActionVariableOperationBase);
    LOOMWORK_COMPONENT(registry, ActionVariableMultiply, ActionVariableOperationBase);
    LOOMWORK_COMPONENT(registry, ActionVariableDivide, ActionVariableOperationBase);
    LOOMWORK_COMPONENT(registry, ActionVariablesToggleBool, Core::IAction);
    LOOMWORK_COMPONENT(registry, ActionVariableMath, Core::IAction);
    LOOMWORK_COMPONENT(registry, ActionVariableRandom, Core::IAction);
    LOOMWORK_COMPONENT(registry, ActionVariableDebug, Core::IAction);
    LOOMWORK_COMPONENT(registry, ActionVariablesReset, Core::IAction);
    // Base of the checks on one variable's value, a type for each kind of value. The two list
    // checks at the end are not part of this family and go under Core::ICondition.
    LOOMWORK_ABSTRACT(registry, ConditionVariable, Core::ICondition);
    LOOMWORK_COMPONENT(registry, ConditionVariableBool, ConditionVariable);
    LOOMWORK_COMPONENT(registry, ConditionVariableColor, ConditionVariable);
    LOOMWORK_COMPONENT(registry, ConditionVariableGameObject, ConditionVariable);
    LOOMWORK_COMPONENT(registry, ConditionVariableNumber, ConditionVariable);
    LOOMWORK_COMPONENT(registry, ConditionVariableSprite, ConditionVariable);
    LOOMWORK_COMPONENT(registry, ConditionVariableString, ConditionVariable);
    LOOMWORK_COMPONENT(registry, ConditionVariableTexture2D, ConditionVariable);
    LOOMWORK_COMPONENT(registry, ConditionVariableVector2, ConditionVariable);
    LOOMWORK_COMPONENT(registry, ConditionVariableVector3, ConditionVariable);
    LOOMWORK_COMPONENT(registry, ConditionListVariableCount, Core::ICondition);
    LOOMWORK_COMPONENT(registry, ConditionGameObjectInList, Core::ICondition);
}

}  // namespace

}  // namespace Loomwork::Variables

namespace Loomwork::Catalogue {

// Building MODULE registers nothing; the types are entered when registerTypes is called with a
// registry. A const at namespace scope is normally private to its source file, so the extern
// declaration in module.hpp must stay included for other files to link to this one.
const Platform::Module MODULE{
    .name = "catalogue",
    .registerTypes =
        [](Platform::TypeRegistry& registry) {
            ::Loomwork::Core::RegisterCoreTypes(registry);
            ::Loomwork::Variables::RegisterVariablesTypes(registry);
        },
};

}  // namespace Loomwork::Catalogue
