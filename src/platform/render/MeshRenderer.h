#pragma once
#include <memory>

#include "platform/render/Material.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class MeshRenderer : public Component {
public:
    // From scene data; may be null (drawn with the default material).
    std::shared_ptr<Material> sharedMaterial;

    // The renderer's own material, made on first use as a copy of sharedMaterial.
    Material& material();
    // Null until material() is first called.
    const std::shared_ptr<Material>& instanceMaterial() const { return instance_; }
    // What is drawn: the own material once made, else the shared one.
    const Material* drawnMaterial() const { return instance_ ? instance_.get() : sharedMaterial.get(); }

    static void Describe(TypeInfo<MeshRenderer>& t);

private:
    std::shared_ptr<Material> instance_;
};

}  // namespace cattery
