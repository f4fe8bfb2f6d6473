/*
 * Keeps every enabled light in its scene's SceneList, from which main() takes the first. OnEnable
 * remembers the scene so that OnDisable and the destructor take the light out of that same list.
 */
#include "platform/render/Light.h"

#include "platform/render/SceneList.h"

namespace cattery {

Light::~Light() {
    // Null once OnDisable has run, so the light is not removed twice.
    if (listedIn_) SceneList<Light>::Remove(listedIn_, this);
}

void Light::OnEnable() {
    listedIn_ = &scene();
    SceneList<Light>::Add(listedIn_, this);
}
void Light::OnDisable() {
    SceneList<Light>::Remove(listedIn_, this);
    listedIn_ = nullptr;
}

Light* Light::main(const Scene& s) {
    const auto& all = SceneList<Light>::Of(&s);
    return all.empty() ? nullptr : all.front();
}

void Light::Describe(TypeInfo<Light>& t) {
    t.Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("ambientSky", &Light::ambientSky)
        .Field("ambientGround", &Light::ambientGround)
        .Field("shadowStrength", &Light::shadowStrength)
        .Field("shadowDistance", &Light::shadowDistance);
}

}  // namespace cattery
