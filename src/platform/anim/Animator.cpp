/*
 * Poses the parts of a model by adding sine waves and turns to remembered rest poses, with named
 * bools deciding which clips play. RefreshClips checks the AnimClip components and turns them into
 * clips_ and parts_, linked by index. SetBool just stores a value and marks the running lists
 * dirty; the next LateUpdate looks up new parameters, rebuilds those lists, advances fades and
 * angles, sums the results per part and writes them out. The posed flag of a part records that it
 * was moved, so it can be put back once nothing drives it.
 */
#include "platform/anim/Animator.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/anim/AnimClip.h"
#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"

namespace cattery {

// Setting a value that is already stored leaves the running lists alone, so game code can call
// this each frame for the price of a short search. A new name marks them dirty even when it is
// false.
void Animator::SetBool(std::string_view name, bool value) {
    for (auto& p : params_)
        if (p.first == name) {
            if (p.second != value) running_.dirty = true;
            p.second = value;
            return;
        }
    params_.emplace_back(std::string(name), value);
    running_.dirty = true;
}

bool Animator::GetBool(std::string_view name) const {
    for (const auto& p : params_)
        if (p.first == name) return p.second;
    return false;
}

void Animator::Describe(TypeInfo<Animator>& t) {
    t.Field("speed", &Animator::speed).Field("blendTime", &Animator::blendTime);
}

void Animator::Start() {
    RefreshClips();
}

// Parts that are not posed are skipped, so a position other code gave them in the meantime is not
// overwritten.
void Animator::RestoreParts() {
    for (Part& p : parts_) {
        if (!p.posed || !p.transform) continue;
        p.transform->SetLocalPosition(p.restPosition);
        p.transform->SetLocalRotation(p.restRotation);
        p.transform->SetLocalScale(p.restScale);
        if (p.rect) p.rect->anchoredPosition = p.restAnchored;
        p.posed = false;
    }
}

void Animator::RefreshClips() {
    // This has to come before the lists are cleared: the rest poses live in parts_, and a part
    // still in mid-swing would otherwise have that pose recorded below as its new rest.
    RestoreParts();
    parts_.clear();
    clips_.clear();
    running_.clips.clear();
    running_.parts.clear();
    running_.dirty = true;
    resolvedParams_ = 0;

    std::vector<AnimClip*> found;
    sceneObject().GetComponents<AnimClip>(found);
    const std::string where = sceneObject().Path();
    for (size_t i = 0; i < found.size(); ++i) {
        const AnimClip& a = *found[i];
        Clip c;
        if (a.kind == "bob")
            c.kind = Kind::Bob;
        else if (a.kind == "hop")
            c.kind = Kind::Hop;
        else if (a.kind == "swing")
            c.kind = Kind::Swing;
        else if (a.kind == "spin")
            c.kind = Kind::Spin;
        else if (a.kind == "squash")
            c.kind = Kind::Squash;
        else if (a.kind == "slide")
            c.kind = Kind::Slide;
        else {
            Log::Error(
                "Animator on \"{}\": clip {} has unknown kind \"{}\" (bob, hop, swing, spin, squash, slide)",
                where, i, a.kind);
            continue;
        }
        if (a.parameter.empty()) {
            Log::Error("Animator on \"{}\": clip {} names no parameter", where, i);
            continue;
        }
        Transform* part = a.part.get();
        // The walk starts at the part's parent, so the animated object itself does not count as
        // below. A null part also leaves this false, which is why the code after the check can
        // dereference part.
        bool below = false;
        for (const Transform* p = part ? part->parent() : nullptr; p && !below; p = p->parent())
            below = p == &transform();
        if (!below) {
            // The root belongs to the game logic (walking, hops); a clip on it would fight those writes.
            Log::Error("Animator on \"{}\": clip {} (\"{}\") must pose a part below the animated object",
                       where, i, a.parameter);
            continue;
        }
        if (c.kind == Kind::Slide && !part->sceneObject().GetComponent<RectTransform>()) {
            Log::Error("Animator on \"{}\": clip {} (\"{}\") slides a part without a RectTransform", where, i,
                       a.parameter);
            continue;
        }
        // A slide uses x and y alone, so an axis of (0, 0, 1) has length 0 here and is refused.
        // Writing the test as !(len > 1e-6f) also refuses a NaN length, which a plain <= would let
        // through.
        const float len = c.kind == Kind::Slide ? glm::length(glm::vec2(a.axis)) : glm::length(a.axis);
        if (!(len > 1e-6f) || !std::isfinite(a.amplitude) || !std::isfinite(a.frequency) ||
            !std::isfinite(a.phase)) {
            Log::Error("Animator on \"{}\": clip {} (\"{}\") needs a non-zero axis and finite numbers", where,
                       i, a.parameter);
            continue;
        }
        c.parameter = a.parameter;
        c.axis = c.kind == Kind::Slide ? glm::vec3(glm::vec2(a.axis) / len, 0.0f) : a.axis / len;
        c.amplitude = a.amplitude;
        c.frequency = a.frequency;
        c.phase = a.phase;

        // Clips on the same part share one entry: the rest pose is taken once and their motions
        // add up instead of overwriting each other.
        uint32_t index = 0;
        while (index < parts_.size() && parts_[index].transform.get() != part)
            ++index;
        if (index == parts_.size()) {
            Part p;
            p.transform = part;
            p.restPosition = part->localPosition();
            p.restRotation = part->localRotation();
            p.restScale = part->localScale();
            p.rect = part->sceneObject().GetComponent<RectTransform>();
            if (p.rect) p.restAnchored = p.rect->anchoredPosition;
            parts_.push_back(p);
        }
        // An index rather than a pointer, because parts_ may reallocate as later clips add parts.
        c.part = index;
        clips_.push_back(std::move(c));
    }
    // The running lists hold at most one entry per clip and per part, so rebuilding them in
    // LateUpdate never has to allocate.
    running_.clips.reserve(clips_.size());
    running_.parts.reserve(parts_.size());
    ResolveParameters();
}

// Looks up just the clips that have no index yet. One whose parameter has not been set stays at
// -1, which counts as off, and is tried again when params_ grows.
void Animator::ResolveParameters() {
    for (Clip& c : clips_) {
        if (c.param >= 0) continue;
        for (size_t i = 0; i < params_.size(); ++i)
            if (params_[i].first == c.parameter) {
                c.param = static_cast<int>(i);
                break;
            }
    }
    resolvedParams_ = params_.size();
}

bool Animator::Running(const Clip& c) const {
    const bool on = c.param >= 0 && params_[size_t(c.param)].second;
    return on || c.weight > 0.0f || c.spinAngle != 0.0f;
}

void Animator::LateUpdate() {
    const float dt = Time::deltaTime() * speed;
    clock_ += dt;
    if (clips_.empty()) return;
    // Parameters are only ever appended, so indices already found stay valid.
    if (params_.size() != resolvedParams_) ResolveParameters();
    // The lookup above must come first: a parameter set for the first time also marks the lists
    // dirty, and its clips need their index to be picked up in this same frame.
    if (running_.dirty) {
        running_.clips.clear();
        for (uint32_t i = 0; i < clips_.size(); ++i) {
            Clip& c = clips_[i];
            c.on = c.param >= 0 && params_[size_t(c.param)].second;
            if (Running(c)) running_.clips.push_back(i);
        }
        // The parts a running clip poses and those still away from rest: until the next change nothing
        // else can move, as the running list only shrinks and a part is posed only by a running clip.
        running_.parts.clear();
        for (uint32_t i = 0; i < parts_.size(); ++i) {
            bool touched = parts_[i].posed;
            for (size_t k = 0; k < running_.clips.size() && !touched; ++k)
                touched = clips_[running_.clips[k]].part == i;
            if (touched) running_.parts.push_back(i);
        }
        running_.dirty = false;
    }
    // Nothing plays and every part is at rest: a character standing still costs this much.
    if (running_.clips.empty() && running_.posedParts == 0) return;

    // With blendTime 0.15 and a dt of 0.03 the step is 0.2, a full fade in five frames. The
    // absolute value lets fades progress when speed is negative, and 2.0 exceeds the whole 0 to 1
    // range, so one step finishes.
    const float fade = blendTime > 0.0f ? std::abs(dt) / blendTime : 2.0f;
    for (const uint32_t i : running_.parts) {
        Part& p = parts_[i];
        p.offset = glm::vec3(0.0f);
        p.turn = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        p.stretch = glm::vec3(1.0f);
        p.slide = glm::vec2(0.0f);
        p.active = false;
    }
    // The list is compacted in place: kept never passes the entry being read, so writing to it
    // during the loop cannot overwrite an index still to come.
    size_t kept = 0;
    for (const uint32_t index : running_.clips) {
        Clip& c = clips_[index];
        const bool on = c.on;
        Part& p = parts_[c.part];
        if (c.kind == Kind::Spin) {
            // Degrees per second: amplitude 360 at frequency 0.5 turns 180 degrees each second.
            // Spins ignore weight and do not fade.
            const float rate = c.amplitude * c.frequency;
            float a = c.spinAngle + rate * dt;
            // Switched off at 350 degrees with a step of 20, the angle reaches 370 and the spin
            // ends at rest; while on, it wraps to 10 below. The a <= 0 test does the same for
            // backward spins, and a zero rate ends at once since it would never complete a turn.
            if (!on && (a >= 360.0f || a <= 0.0f || rate == 0.0f)) {
                c.spinAngle = 0.0f;  // the turn is complete: back at rest
                continue;
            }
            a = std::fmod(a, 360.0f);
            c.spinAngle = a < 0.0f ? a + 360.0f : a;
            // Quaternion products depend on order, so several turning clips on one part combine in
            // the order of clips_.
            p.turn = p.turn * glm::angleAxis(glm::radians(c.spinAngle), c.axis);
            p.active = true;
            running_.clips[kept++] = index;
            continue;
        }
        c.weight = on ? std::min(1.0f, c.weight + fade) : std::max(0.0f, c.weight - fade);
        if (c.weight <= 0.0f) {
            if (on) running_.clips[kept++] = index;  // switched on with a zero fade step (speed 0)
            continue;
        }
        running_.clips[kept++] = index;
        // Phase counts in cycles, not radians. Dropping the whole cycles while still in double
        // keeps the float precise: frequency 2, clock 10.3 and phase 0.25 give 20.85, of which
        // 0.85 goes into the sine.
        const double cycles = double(c.frequency) * clock_ + double(c.phase);
        const float s = std::sin(glm::two_pi<float>() * float(cycles - std::floor(cycles)));
        const float wave = c.weight * c.amplitude * s;
        switch (c.kind) {
            case Kind::Bob:
                p.offset += c.axis * wave;
                break;
            case Kind::Hop:
                // The absolute value folds the lower half of the wave upward, giving two hops per
                // cycle.
                p.offset += c.axis * std::abs(wave);
                break;
            case Kind::Swing:
                p.turn = p.turn * glm::angleAxis(glm::radians(wave), c.axis);
                break;
            case Kind::Squash: {
                const glm::vec3 along = glm::abs(c.axis);
                // Stretching along the axis narrows the other two by half as much, roughly keeping
                // the volume: axis (0, 1, 0) with a wave of 0.2 gives (0.9, 1.2, 0.9). The
                // absolute axis makes its sign irrelevant.
                p.stretch *= glm::vec3(1.0f) + along * wave - (glm::vec3(1.0f) - along) * (0.5f * wave);
                break;
            }
            case Kind::Slide:
                p.slide += glm::vec2(c.axis) * wave;
                break;
            case Kind::Spin:
                break;
        }
        p.active = true;
    }
    // Clips that are off and have faded out leave the list until a parameter changes.
    running_.clips.resize(kept);

    running_.posedParts = 0;
    for (const uint32_t i : running_.parts) {
        Part& p = parts_[i];
        // A part that is posed but no longer active still passes: its sums are neutral, so this
        // last visit writes the rest pose and clears posed.
        if (!p.transform || (!p.active && !p.posed)) continue;
        // Only what changed is written: each write marks the part's whole subtree as moved.
        Transform& t = *p.transform;
        const glm::vec3 position = p.restPosition + p.offset;
        const glm::quat rotation = p.restRotation * p.turn;
        const glm::vec3 scale = p.restScale * p.stretch;
        if (position != t.localPosition()) t.SetLocalPosition(position);
        if (rotation != t.localRotation()) t.SetLocalRotation(rotation);
        if (scale != t.localScale()) t.SetLocalScale(scale);
        // Written even when no slide clip plays on the part; slide is then zero and the anchored
        // position stays at rest.
        if (p.rect) p.rect->anchoredPosition = p.restAnchored + p.slide;
        p.posed = p.active;
        running_.posedParts += p.posed ? 1 : 0;
    }
}

}  // namespace cattery
