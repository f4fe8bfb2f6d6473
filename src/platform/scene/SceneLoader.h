#pragma once
// Loads scene files and object-template files (JSON) into the runtime.
//
// A scene file is { "name"?: ..., "objects": [ <object>, ... ] }; a template file is one <object>, its root.
// An <object> has "name" and optionally "tag", "layer", "active", "position", "rotation" (local euler
// degrees), "scale" (vector or number), "components" and "children". A child { "template": "Pets/pet", ... }
// places a copy of that template there; it takes overrides of name, tag, layer, active and placement only.
// Component entries are { "type": ..., "order"?: int, "enabled"?: bool, <field>: <value>, ... }.
//
// Reference paths ({ "ref": "a/b" }, event targets) resolve inside the file: from the top level in a scene
// file, from the root ("" or "." is the root) in a template file. Bad data fails the whole file with one
// message naming the file, the object path and the field; nothing of a failed file stays in the scene.
// Objects nest at most 256 levels (template copies included) and a field's value at most 64 lists or
// objects; deeper files, numbers beyond a double and files over 64 MiB are refused the same way.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cattery {

class Scene;
class SceneObject;
class Transform;
class Component;
class Template;

class SceneLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SceneLoader {
public:
    // Adds the file's objects to the scene, then runs their Awake and OnEnable in execution order.
    static void LoadScene(Scene& scene, const std::filesystem::path& file);
    // As LoadScene, without throwing: the error message, or empty on success. Does not log.
    static std::string TryLoadScene(Scene& scene, const std::filesystem::path& file);
    // displayName stands for the file in messages.
    static void LoadSceneFromString(Scene& scene, std::string_view json, const std::string& displayName);

    // A template file; resourcePath is its name in the resource store (may be empty), which a template
    // field of the file itself may refer to. Nested templates load through the store.
    static std::shared_ptr<Template> LoadTemplate(const std::filesystem::path& file,
                                                  const std::string& resourcePath);
    static std::shared_ptr<Template> LoadTemplateFromString(std::string_view json,
                                                            const std::string& displayName,
                                                            const std::string& resourcePath);

    // Lets Resources::Load<Template>("Pets/pet") read "Pets/pet.json". Idempotent; every load calls it.
    // A file that fails logs its message and the store returns null.
    static void RegisterResourceLoaders();

private:
    class Job;

    // Runtime internals: copies without bringing to life, and removal of staged objects at once.
    static void CloneStaged(Scene& scene, const SceneObject& original, Transform* parent,
                            std::vector<SceneObject*>& made);
    static void DiscardStaged(Scene& scene, SceneObject& root);
    static void SetLoadState(Component& c, int order, bool enabled);
};

}  // namespace cattery
