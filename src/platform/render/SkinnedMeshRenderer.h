#pragma once
// The renderer of a character model whose parts the Animator poses (a pet's body). It is a MeshRenderer
// in every respect: it draws the MeshFilter's mesh on its object, its material() is its own copy (so
// painting one pet's coat leaves the other pets alone), and references to MeshRenderer accept it. The
// type says which renderer of a model takes the coat.
#include "platform/render/MeshRenderer.h"

namespace cattery {

class SkinnedMeshRenderer : public MeshRenderer {
public:
    static void Describe(TypeInfo<SkinnedMeshRenderer>& t);
};

}  // namespace cattery
