/*
 * Keeps one time scale per layer and applies the lowest to the engine. SetTimeScale applies its
 * change at once, while SetSmoothTimeScale only records an ease that Update then recalculates each
 * frame until iterateTime has passed.
 */
#include "core/time_manager.hpp"

#include <algorithm>

#include "platform/base/math.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Core {

using Platform::Time;

namespace {
// NaN reads as 0, like the engine's own time scale.
float ClampScale(float value) { return std::min(TimeManager::MAX_TIME_SCALE, std::max(0.0f, value)); }
}  // namespace

TimeManager::TimeData::TimeData(float to, float from, float duration)
    : toValue(to), fromValue(from), durationValue(duration), start(Time::unscaledTime()) {}

float TimeManager::TimeData::Get() const {
    // An immediate change has duration 0 and returns here, before the division below.
    if (Platform::Mathf::Approximately(durationValue, 0)) return toValue;
    return Platform::Mathf::SmoothStep(fromValue, toValue, (Time::unscaledTime() - start) / durationValue);
}

void TimeManager::SetTimeScale(float timeScale, int layer) {
    timeScales.insert_or_assign(layer, TimeData(ClampScale(timeScale), 1, 0));
    Recalculate();
}

void TimeManager::SetSmoothTimeScale(float timeScale, float duration, int layer) {
    duration = std::max(0.0f, duration);
    // Taking the maximum keeps a short ease on one layer from cutting off a longer one on another.
    iterateTime = std::max(iterateTime, Time::unscaledTime() + duration);
    auto current = timeScales.find(layer);
    // Read before the entry is replaced, so a new ease starts from the value a running one has
    // reached.
    const float from = current == timeScales.end() ? 1 : current->second.Get();
    timeScales.insert_or_assign(layer, TimeData(ClampScale(timeScale), from, duration));
    settling = true;
}

void TimeManager::Update() {
    if (Time::unscaledTime() <= iterateTime) {
        Recalculate();
    } else if (settling) {
        settling = false;
        Recalculate();
    }
}

void TimeManager::Recalculate() {
    float scale = 1;
    bool any = false;
    for (const auto& [layer, data] : timeScales) {
        // The first layer replaces the initial 1, so layers at 2 and 3 give a scale of 2 and a
        // fixed step of 0.04.
        scale = any ? std::min(scale, data.Get()) : data.Get();
        any = true;
    }
    Time::SetTimeScale(scale);
    Time::SetFixedDeltaTime(scale * PHYSICS_TIMESTEP);
}

}  // namespace Loomwork::Core
