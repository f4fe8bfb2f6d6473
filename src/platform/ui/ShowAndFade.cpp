#include "platform/ui/ShowAndFade.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

namespace cattery {
namespace {

void CollectGraphics(const Transform& t, std::vector<Graphic*>& out) {
    t.sceneObject().GetComponents<Graphic>(out);
    for (const Transform* c : t.children())
        CollectGraphics(*c, out);
}

}  // namespace

void ShowAndFade::Describe(TypeInfo<ShowAndFade>& t) {
    t.Field("popTime", &ShowAndFade::popTime)
        .Field("popFrom", &ShowAndFade::popFrom)
        .Field("holdTime", &ShowAndFade::holdTime)
        .Field("fadeTime", &ShowAndFade::fadeTime);
}

void ShowAndFade::Awake() {
    for (float* f : {&popTime, &popFrom, &holdTime, &fadeTime}) {
        if (std::isfinite(*f) && *f >= 0.0f) continue;
        Log::Error(
            "ShowAndFade on \"{}\": popTime, popFrom, holdTime and fadeTime must be finite and not "
            "negative; {} is taken as 0",
            sceneObject().Path(), *f);
        *f = 0.0f;
    }
}

void ShowAndFade::Apply(float alpha, float size) {
    const float a = std::clamp(alpha, 0.0f, 1.0f);
    for (Faded& f : graphics_)
        if (f.graphic) f.graphic->color.a = f.alpha * a;
    if (rect_) rect_->sizeDelta = size_ * size;
}

void ShowAndFade::OnEnable() {
    show_.Kill();
    // The look as it is now is the authored one: the last show put it back when it was switched off.
    found_.clear();
    CollectGraphics(transform(), found_);
    graphics_.clear();
    for (Graphic* g : found_)
        graphics_.push_back({g, g->color.a});
    rect_ = nullptr;
    RectTransform* rt = GetComponent<RectTransform>();
    if (rt && rt->anchorMin == rt->anchorMax) {
        rect_ = rt;
        size_ = rt->sizeDelta;
    }
    Apply(0.0f, popFrom);
    // Bound to this component: its destruction ends the show quietly.
    show_ = tween::Sequence(*this)
                .Append(tween::Float(*this, 0.0f, 1.0f, popTime,
                                     [this](float p) { Apply(p, popFrom + (1.0f - popFrom) * p); })
                            .SetEase(Ease::OutBack))
                .AppendInterval(holdTime)
                .Append(tween::Float(*this, 1.0f, 0.0f, fadeTime, [this](float a) { Apply(a, 1.0f); })
                            .SetEase(Ease::Linear))
                // Switching off runs OnDisable, which kills this very sequence from inside its last step.
                .AppendCallback([this] { sceneObject().SetActive(false); });
}

void ShowAndFade::OnDisable() {
    show_.Kill();
    Apply(1.0f, 1.0f);
}

}  // namespace cattery
