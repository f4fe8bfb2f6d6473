#pragma once
// A rectangular mask: the graphics below this object (not its own) are cut to its RectTransform's
// rectangle. The cut is made on the meshes themselves when they are built, so the renderer draws the
// clipped triangles like any others; a graphic with nothing left inside is not drawn at all. Masks
// nest: a graphic under two masks keeps what lies inside both. A mask that is switched off, or on an
// inactive object, cuts nothing.
#include "platform/scene/TypeInfo.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIVertex.h"

namespace cattery {

class RectMask : public Component {
public:
    // In canvas units; zero-sized at the origin without a RectTransform.
    UiRect rect() const;

    // The rectangle the masks above `c`'s object cut its graphics to, up to the canvas; false when no
    // mask applies.
    static bool ClipRectFor(const Component& c, UiRect& clip);

    static void Describe(TypeInfo<RectMask>&) {}
};

// Cuts a mesh in canvas units to `clip`. Triangles inside stay as they are and triangles outside go; the
// others are cut at the rectangle's edges, the new vertices taking their position, UVs and colour from
// the edge they lie on. Two triangles that make an axis-aligned quad (as AddQuad and text glyphs do) are
// cut as one quad and stay four vertices. Reuses one scratch mesh per thread.
void ClipMesh(UIMesh& mesh, const UiRect& clip);

}  // namespace cattery
