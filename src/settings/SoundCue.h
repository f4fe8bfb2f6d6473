#pragma once
// Sits on a template or scene object whose showing should be heard (a gift box appearing, the confetti
// of an unlock): each time the object becomes active it raises its named scene event, which the scene
// binds to a sound effect. The template itself needs no reference into the scene.
#include <string>

#include "platform/scene/TypeInfo.h"

namespace cattery {

class SoundCue : public Component {
public:
    // Scene data: the scene event raised when the object is shown.
    std::string cue;

    void OnEnable() override;

    static void Describe(TypeInfo<SoundCue>& t);
};

}  // namespace cattery
