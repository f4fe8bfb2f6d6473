/*
 * Forwards each activation of its object as the scene event named in `cue`; an empty name is
 * logged and raises nothing.
 */
#include "settings/SoundCue.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneEvents.h"

namespace cattery {

void SoundCue::OnEnable() {
    if (cue.empty()) {
        Log::Error("{}: SoundCue has no cue name; nothing is heard", sceneObject().Path());
        return;
    }
    SceneEvents::Raise(*this, cue);
}

void SoundCue::Describe(TypeInfo<SoundCue>& t) {
    t.Field("cue", &SoundCue::cue);
}

}  // namespace cattery
