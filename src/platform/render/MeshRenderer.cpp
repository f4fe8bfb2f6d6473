/*
 * Copies the shared material, or makes a default one, when material() is first called; a
 * sharedMaterial set after that no longer changes what is drawn.
 */
#include "platform/render/MeshRenderer.h"

namespace cattery {

Material& MeshRenderer::material() {
    if (!instance_) {
        instance_ =
            sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
        if (sharedMaterial) instance_->path = sharedMaterial->path + " (instance)";
    }
    return *instance_;
}

void MeshRenderer::Describe(TypeInfo<MeshRenderer>& t) {
    t.Field("sharedMaterial", &MeshRenderer::sharedMaterial);
}

}  // namespace cattery
