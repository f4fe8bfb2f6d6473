#pragma once
// The animation controller of a character: named bool parameters and a playback speed. The parameters
// select the procedural clips of the character's model; headless only the parameters are kept, which is
// all the game logic reads.
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class Animator : public Component {
public:
    // Playback speed of every clip; 1 is authored speed, 0 freezes the pose.
    float speed = 1.0f;

    void SetBool(std::string_view name, bool value);
    // False for a parameter never set.
    bool GetBool(std::string_view name) const;
    // Parameters in the order they were first set (debug views, dumps).
    const std::vector<std::pair<std::string, bool>>& parameters() const { return params_; }

    static void Describe(TypeInfo<Animator>& t);

private:
    // A handful of parameters per character: a flat list beats a map here.
    std::vector<std::pair<std::string, bool>> params_;
};

}  // namespace cattery
