/*
 * Copies the followed object's position each fixed step, without smoothing or offset, keeping its
 * own y unless the height flag is set.
 */
#include "player/CamFellow.h"

#include "platform/scene/SceneObject.h"

namespace cattery {

void CamFellow::FixedUpdate() {
    if (!fellowed) return;
    const glm::vec3 p = fellowed->transform().position();
    Transform& t = transform();
    t.SetPosition(跟随高度 ? p : glm::vec3(p.x, t.position().y, p.z));
}

void CamFellow::Describe(TypeInfo<CamFellow>& t) {
    t.Field("跟随高度", &CamFellow::跟随高度).Field("fellowed", &CamFellow::fellowed);
}

}  // namespace cattery
