/*
 * Registers the type with MeshRenderer as its base.
 */
#include "platform/render/SkinnedMeshRenderer.h"

namespace cattery {

void SkinnedMeshRenderer::Describe(TypeInfo<SkinnedMeshRenderer>& t) {
    t.Base<MeshRenderer>();
}

}  // namespace cattery
