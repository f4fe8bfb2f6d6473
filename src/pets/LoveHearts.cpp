/*
 * Places every heart afresh each frame from one shared clock, so a heart needs no motion state
 * beyond the rest position and scale that Awake captures. Awake must read these before Pose first
 * writes to the same transforms.
 */
#include "pets/LoveHearts.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

namespace cattery {

void LoveHearts::Awake() {
    const auto& children = transform().children();
    if (children.size() > kFewHearts) {
        many_.resize(children.size());
        hearts_ = many_;
    } else {
        hearts_ = std::span(few_).first(children.size());
    }
    for (size_t i = 0; i < children.size(); ++i) {
        Transform* c = children[i];
        hearts_[i] = {c, c->localPosition(), c->localScale()};
    }
}

void LoveHearts::OnEnable() {
    clock_ = 0.0f;
    Pose();
}

void LoveHearts::Update() {
    clock_ += Time::deltaTime();
    if (period > 0.0f && clock_ >= period) clock_ = std::fmod(clock_, period);
    Pose();
}

void LoveHearts::Pose() {
    if (hearts_.empty() || period <= 0.0f) return;
    const float n = float(hearts_.size());
    constexpr float kTau = glm::two_pi<float>();
    for (size_t i = 0; i < hearts_.size(); ++i) {
        Heart& h = hearts_[i];
        if (!h.transform) continue;
        // The index spreads the hearts evenly over a cycle: with four, heart 1 runs 0.25 ahead,
        // and when the clock stands at 0.9 its 1.15 wraps to 0.15.
        float u = clock_ / period + float(i) / n;
        u -= std::floor(u);
        const float side = sway * std::sin(kTau * (u + 0.37f * float(i)));
        h.transform->SetLocalPosition(h.rest + glm::vec3(side, rise * u, 0.0f));
        // The sine is zero at both ends of the rise, which hides the jump back to the bottom.
        h.transform->SetLocalScale(h.scale * std::sin(glm::pi<float>() * u));
    }
}

void LoveHearts::Describe(TypeInfo<LoveHearts>& t) {
    t.Field("period", &LoveHearts::period).Field("rise", &LoveHearts::rise).Field("sway", &LoveHearts::sway);
}

}  // namespace cattery
