#pragma once
// An object template: a stored blueprint that Instantiate copies into a scene. The blueprint is a
// prototype hierarchy held outside any running scene; it never gets lifecycle calls.
#include <memory>

#include "platform/resources/Resource.h"

namespace cattery {

class Scene;
class SceneObject;

class Template : public Resource {
public:
    Template();
    ~Template() override;

    // The scene that owns the prototype objects; it is never run.
    Scene& holder() { return *holder_; }
    SceneObject* root = nullptr;

private:
    std::unique_ptr<Scene> holder_;
};

using TemplateRef = std::shared_ptr<Template>;

}  // namespace cattery
