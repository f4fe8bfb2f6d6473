/*
 * Reaches a renderer's mesh through the MeshFilter on the same object, so reading, replacing and
 * measuring it all go through that one pointer and the renderer stores none.
 */
#include "platform/render/RendererMesh.h"

#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneObject.h"

namespace cattery {

const std::shared_ptr<Mesh>& SharedMeshOf(const MeshRenderer& r) {
    // A static null pointer, because the returned reference must outlive the call.
    static const std::shared_ptr<Mesh> none;
    if (const auto* f = r.sceneObject().GetComponent<MeshFilter>()) return f->mesh;
    return none;
}

bool SetSharedMesh(MeshRenderer& r, std::shared_ptr<Mesh> mesh) {
    auto* f = r.sceneObject().GetComponent<MeshFilter>();
    if (!f) return false;
    f->mesh = std::move(mesh);
    return true;
}

Bounds WorldBounds(const MeshRenderer& r) {
    const std::shared_ptr<Mesh>& m = SharedMeshOf(r);
    if (!m) return Bounds::Empty();
    return m->bounds().Transformed(r.transform().localToWorldMatrix());
}

}  // namespace cattery
