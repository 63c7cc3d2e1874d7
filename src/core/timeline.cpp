/*
 * Steps a timeline by frame time and tells clip behaviours when they begin, go on and end. Update
 * advances the current time and handles the timeline's end, and Evaluate turns the span since the
 * last evaluated time into callbacks. The running list owns the behaviours of clips still in
 * progress, and StopClips pauses and drops them all.
 */
#include "core/timeline.hpp"

#include <algorithm>
#include <cmath>

#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Playables {

void TimelineClip::Fields(Platform::FieldList<TimelineClip>& f) {
    LOOMWORK_FIELD(f, displayName);
    LOOMWORK_FIELD(f, start);
    LOOMWORK_FIELD(f, duration);
    LOOMWORK_FIELD(f, asset);
}

// The returned reference points into the clips vector, so adding another clip to this track may
// invalidate it.
TimelineClip& TrackAsset::CreateClip(double start) {
    TimelineClip clip;
    clip.displayName = ClipName();
    clip.start = start;
    clip.duration = 1;
    clips.push_back(std::move(clip));
    return clips.back();
}

void TrackAsset::Fields(Platform::FieldList<TrackAsset>& f) { LOOMWORK_FIELD(f, clips); }

double TimelinePlayer::duration() const {
    double end = 0;
    for (const Ref<TrackAsset>& track : tracks)
        if (track)
            for (const TimelineClip& clip : track->clips) end = std::max(end, clip.end());
    return end;
}

void TimelinePlayer::Play() {
    StopClips();
    current = 0;
    evaluated = -1;
    playing = true;
}

void TimelinePlayer::Stop() {
    StopClips();
    playing = false;
    current = 0;
    evaluated = -1;
}

// The list is emptied before the callbacks run, so a callback that stops the player again finds
// nothing to pause twice.
void TimelinePlayer::StopClips() {
    std::vector<Running> stopping;
    stopping.swap(running);
    for (Running& r : stopping) r.behaviour->OnBehaviourPause();
}

void TimelinePlayer::Start() {
    if (playOnAwake) Play();
}

void TimelinePlayer::OnDisable() { Stop(); }

void TimelinePlayer::Update() {
    if (!playing) return;
    // The first frame after Play adds no delta, because evaluated is still -1; time 0 itself gets
    // evaluated.
    if (evaluated >= 0)
        current += timeUpdateMode == UpdateMode::UnscaledGameTime ? Platform::Time::unscaledDeltaTime()
                                                                  : Platform::Time::deltaTime();
    const double end = duration();
    // A timeline without length is handled here too, which keeps a zero divisor away from fmod
    // below.
    if (current < end || end <= 0) {
        Evaluate(evaluated, current);
        evaluated = current;
        if (end <= 0 && extrapolationMode == WrapMode::None) playing = false;
        return;
    }
    switch (extrapolationMode) {
        case WrapMode::None:
            Evaluate(evaluated, end);
            Stop();
            break;
        case WrapMode::Hold:
            // Time is pinned to the end but playing stays true, so later frames evaluate from end
            // to end and begin no clip again.
            current = end;
            Evaluate(evaluated, end);
            evaluated = end;
            break;
        case WrapMode::Loop:
            // Finishes the old lap before starting the next: with an end of 3 and a time of 3.2,
            // it evaluates up to 3, then from -1 to 0.2 so that clips at 0 begin again.
            Evaluate(evaluated, end);
            StopClips();
            current = std::fmod(current, end);
            Evaluate(-1, current);
            evaluated = current;
            break;
    }
}

void TimelinePlayer::Evaluate(double from, double to) {
    // Clips already playing go on or end.
    std::vector<std::pair<const TrackAsset*, size_t>> ended;
    for (size_t i = 0; i < running.size();) {
        Running& r = running[i];
        // The clip is looked up by index every frame, and one whose index is now past the track's
        // list is ended.
        const TimelineClip* clip = r.clip < r.track->clips.size() ? &r.track->clips[r.clip] : nullptr;
        if (clip && to < clip->end()) {
            r.behaviour->ProcessFrame(r.track->BoundObject());
            ++i;
            continue;
        }
        ended.emplace_back(r.track, r.clip);
        // The behaviour leaves the list before its pause callback, and i stays put because erase
        // moves the next entry into this slot.
        std::unique_ptr<PlayableBehaviour> behaviour = std::move(r.behaviour);
        running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        behaviour->OnBehaviourPause();
    }
    // Clips met in (from, to] begin.
    for (const Ref<TrackAsset>& trackRef : tracks) {
        const TrackAsset* track = trackRef.get();
        if (!track) continue;
        for (size_t c = 0; c < track->clips.size(); ++c) {
            const TimelineClip& clip = track->clips[c];
            // For a step from 0.4 to 0.6, a clip at 0.5 begins now and is skipped next frame, when
            // its start is no longer after from. The test for from >= 0 lets the first pass begin
            // a clip with a negative start: one from -2 to 1 still begins.
            if (clip.start > to || clip.end() <= from || (clip.start <= from && from >= 0)) continue;
            const auto same = [&](const auto& r) { return r.track == track && r.clip == c; };
            if (std::any_of(running.begin(), running.end(), same) ||
                std::find(ended.begin(), ended.end(), std::make_pair(track, c)) != ended.end())
                continue;
            const PlayableAsset& asset = clip.asset ? *clip.asset : track->DefaultAsset();
            std::unique_ptr<PlayableBehaviour> behaviour = asset.CreatePlayable(sceneObject());
            behaviour->OnBehaviourPlay();
            behaviour->ProcessFrame(track->BoundObject());
            // A clip already over, such as one from 0.5 to 0.51 in a step to 0.6, is paused at
            // once and never enters the running list.
            if (to < clip.end())
                running.push_back(Running{track, c, std::move(behaviour)});
            else
                behaviour->OnBehaviourPause();
        }
    }
}

void TimelinePlayer::Fields(Platform::FieldList<TimelinePlayer>& f) {
    LOOMWORK_FIELD(f, tracks);
    LOOMWORK_FIELD(f, playOnAwake);
    LOOMWORK_FIELD(f, extrapolationMode);
    LOOMWORK_FIELD(f, timeUpdateMode);
}

// These text names are separate from the C++ names, so renaming a method leaves them unchanged.
void TimelinePlayer::Methods(Platform::MethodList<TimelinePlayer>& m) {
    m("Play", [](TimelinePlayer& t) { t.Play(); });
    m("Pause", [](TimelinePlayer& t) { t.Pause(); });
    m("Resume", [](TimelinePlayer& t) { t.Resume(); });
    m("Stop", [](TimelinePlayer& t) { t.Stop(); });
}

}  // namespace Loomwork::Playables
