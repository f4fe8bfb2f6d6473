#pragma once
// The sun: one directional light shining along its transform's forward axis, with a soft shadow over
// the part of the scene the main camera sees (up to shadowDistance from it). The ambient light is a
// blend from ambientGround (facing down) to ambientSky (facing up).
#include <vector>

#include "platform/core/Color.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class Light : public Component {
public:
    Color color{1.0f, 0.96f, 0.9f};
    float intensity = 1.0f;
    Color ambientSky{0.62f, 0.64f, 0.72f};
    Color ambientGround{0.42f, 0.36f, 0.36f};
    float shadowStrength = 0.65f;  // 0: no shadow, 1: only ambient light in the shadow
    float shadowDistance = 40.0f;

    ~Light() override;
    void OnEnable() override;
    void OnDisable() override;

    // The first enabled light of the scene, or null.
    static Light* main(const Scene& s);

    static void Describe(TypeInfo<Light>& t);

private:
    const Scene* listedIn_ = nullptr;  // a scene may go without disabling its objects first
};

}  // namespace cattery
