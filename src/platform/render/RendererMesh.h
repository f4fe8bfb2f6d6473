#pragma once
// The mesh a renderer draws (the MeshFilter's on its object) and its box in world space, for code that
// works on a model's shape.
#include <memory>

#include "platform/render/Mesh.h"

namespace cattery {

class MeshRenderer;

// Null when the object has no MeshFilter, or its filter shows a model rather than a mesh.
const std::shared_ptr<Mesh>& SharedMeshOf(const MeshRenderer& r);
// False (and nothing changes) when the object has no MeshFilter to keep the mesh.
bool SetSharedMesh(MeshRenderer& r, std::shared_ptr<Mesh> mesh);
// The drawn mesh's box in world space, as the renderer's object is placed now; empty without a mesh.
Bounds WorldBounds(const MeshRenderer& r);

}  // namespace cattery
