#pragma once
// What an object draws: a model from assets/models (all of it, or one named part) or a CPU mesh. The
// MeshRenderer on the same object, if any, gives the material; without one the model's own colours show.
// Static filters are merged into one batch per texture; move them and the batch is rebuilt.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/Model.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class MeshRenderer;

class MeshFilter : public Component {
public:
    std::shared_ptr<Model> model;
    std::string part;            // empty: every part
    std::shared_ptr<Mesh> mesh;  // drawn when there is no model
    bool isStatic = false;
    bool castShadows = true;

    ~MeshFilter() override;
    void OnEnable() override;
    void OnDisable() override;

    // The renderer on this object, if any.
    MeshRenderer* meshRenderer() const;
    static const std::vector<MeshFilter*>& All(const Scene& s);

    static void Describe(TypeInfo<MeshFilter>& t);

private:
    mutable Ref<MeshRenderer> renderer_;
    const Scene* listedIn_ = nullptr;  // a scene may go without disabling its objects first
};

}  // namespace cattery
