#pragma once
// The animation controller of a character: named bool parameters and a playback speed. The parameters
// select the procedural clips of the character's model (AnimClip components on the same object), which
// pose the model's parts in LateUpdate, after the game logic, the tweens and the timed sequences of the
// frame. A clip fades in and out over blendTime when its parameter changes. The game logic reads only the
// parameters; the clips are cheap enough to run headless too.
//
// A part that some clip poses is owned by the Animator from then on: each frame it is set to its rest
// pose plus the running clips' offsets, and put back to rest once the last of them has faded out. Other
// code should move the model's root, not its parts.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class RectTransform;

class Animator : public Component {
public:
    // Room for the parameters a character's controller sets: the first SetBool of each, mid-game, then
    // allocates nothing.
    Animator() { params_.reserve(8); }

    // Playback speed of every clip; 1 is authored speed, 0 freezes the pose.
    float speed = 1.0f;
    // Seconds a clip takes to fade fully in or out at speed 1; 0 switches at once.
    float blendTime = 0.15f;

    void SetBool(std::string_view name, bool value);
    // False for a parameter never set.
    bool GetBool(std::string_view name) const;
    // Parameters in the order they were first set (debug views, dumps).
    const std::vector<std::pair<std::string, bool>>& parameters() const { return params_; }
    // Room for n parameters, so that setting new short names later does not allocate.
    void ReserveParameters(size_t n) { params_.reserve(n); }

    void Start() override;
    void LateUpdate() override;

    // Collects the AnimClip components of this object again (after code added or changed some) and takes
    // the parts' poses as their rest poses; parts the clips were posing are put back to rest first.
    // Clips with bad data are left out with an error naming the object.
    void RefreshClips();
    size_t clipCount() const { return clips_.size(); }
    // How far the clip at this index has faded in, 0 to 1 (tests, debug views).
    float ClipWeight(size_t i) const { return clips_[i].weight; }

    static void Describe(TypeInfo<Animator>& t);

private:
    enum class Kind : uint8_t { Bob, Hop, Swing, Spin, Squash, Slide };
    struct Part {
        Ref<Transform> transform;
        glm::vec3 restPosition{0.0f};
        glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 restScale{1.0f};
        // Interface parts (slide clips) move by their layout, not their transform.
        Ref<RectTransform> rect;
        glm::vec2 restAnchored{0.0f};
        glm::vec2 slide{0.0f};
        bool posed = false;
        // This frame's sum of the running clips.
        glm::vec3 offset{0.0f};
        glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 stretch{1.0f};
        bool active = false;
    };
    struct Clip {
        std::string parameter;
        int param = -1;  // index into params_, once that parameter exists
        uint32_t part = 0;
        Kind kind = Kind::Swing;
        glm::vec3 axis{1.0f, 0.0f, 0.0f};  // unit length
        float amplitude = 0.0f;
        float frequency = 0.0f;
        float phase = 0.0f;
        float weight = 0.0f;
        float spinAngle = 0.0f;  // degrees in [0, 360)
        // Its parameter's value, taken when the running list is made again (every change of a value
        // makes it again): the frame's pass reads it here instead of in the parameter list.
        bool on = false;
    };

    void ResolveParameters();
    void RestoreParts();
    // On, still fading, or a spin finishing its turn.
    bool Running(const Clip& c) const;

    // A handful of parameters per character: a flat list beats a map here.
    std::vector<std::pair<std::string, bool>> params_;
    std::vector<Part> parts_;
    std::vector<Clip> clips_;
    // The clips LateUpdate works on; found again after a parameter changes value.
    struct {
        std::vector<uint32_t> clips;  // indices into clips_
        std::vector<uint32_t> parts;  // indices into parts_: those the frame's pass visits
        uint32_t posedParts = 0;      // parts away from their rest pose after the last frame
        bool dirty = true;
    } running_;
    size_t resolvedParams_ = 0;  // params_.size() when the clips last looked their parameters up
    double clock_ = 0.0;         // seconds of playback; double so hours of play keep the waves smooth
};

}  // namespace cattery
