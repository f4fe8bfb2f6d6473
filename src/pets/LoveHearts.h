#pragma once
// The courting effect of a breeding room: the children of its object (the hearts) rise by `rise` over
// `period` seconds, swaying sideways, growing in and shrinking out, each a step behind the one before,
// and start again from their authored spots. It runs only while its object is shown (the room shows it
// exactly while courting); showing it again starts every heart from the bottom.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <vector>

#include "platform/scene/TypeInfo.h"

namespace cattery {

class LoveHearts : public Component {
public:
    float period = 1.6f;  // scene: seconds of one rise
    float rise = 0.7f;    // scene: units
    float sway = 0.08f;   // scene: units to each side

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    static void Describe(TypeInfo<LoveHearts>& t);

private:
    struct Heart {
        Ref<Transform> transform;
        glm::vec3 rest{0.0f};
        glm::vec3 scale{1.0f};
    };
    void Pose();

    // An effect's few hearts live in the component itself, so that showing one for the first time (each
    // new customer's first purchase) does not go to the heap; only a larger effect does.
    static constexpr size_t kFewHearts = 8;
    std::array<Heart, kFewHearts> few_;
    std::vector<Heart> many_;
    std::span<Heart> hearts_;
    float clock_ = 0.0f;
};

}  // namespace cattery
