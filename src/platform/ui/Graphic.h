#pragma once
// Base of the visible interface elements: what they share is a tint colour and a mesh.
//
// Rebuild() makes the mesh when something that shapes it changed since the last build: the colour, the
// rectangle of the element's RectTransform, the subclass's own inputs (text, sprite, fill) or a setting
// of a mesh effect on the same object. The subclass fills the VertexHelper of its canvas's scratch in
// canvas units, every BaseMeshEffect on the object then rewrites it in component order, and the result is
// copied into mesh(), cut to the rectangle of the RectMasks above the element (a change of that rectangle
// rebuilds too). Fields are plain public members that game code sets directly, so changes are found by
// comparing with what the last build used rather than by setters. The thread of the element's scene only.
#include <cstdint>

#include "platform/core/Color.h"
#include "platform/core/Ref.h"
#include "platform/scene/TypeInfo.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIVertex.h"
#include "platform/ui/UiScratch.h"
#include "platform/ui/VertexHelper.h"

namespace cattery {

class Graphic : public Component {
public:
    Color color = Color::White();

    // True when the mesh was rebuilt. Builds in the scratch of the canvas above the element; one without a
    // canvas builds in buffers of its own for the call.
    bool Rebuild();
    // The same in `scratch`, the scratch of the canvas the element belongs to.
    bool Rebuild(UiScratch& scratch);
    // The next Rebuild builds whatever it finds.
    void SetVerticesDirty() { dirty_ = true; }
    // The last build, in canvas units; empty before the first.
    const UIMesh& mesh() const { return mesh_; }
    // Counts builds, so a renderer uploads a mesh only when it changed.
    uint64_t meshVersion() const { return meshVersion_; }
    // The masks above the element left nothing of its last build: the canvas does not draw it.
    bool culled() const { return culled_; }
    virtual UITexture mainTexture() const { return {}; }

    RectTransform* rectTransform() const;
    // The element's rectangle on its canvas; zero-sized at the origin without a RectTransform.
    UiRect rect() const;

    void OnEnable() override { SetVerticesDirty(); }

    static void Describe(TypeInfo<Graphic>& t) { t.Field("color", &Graphic::color); }

protected:
    // Fills the empty helper with the element's own mesh. A plain graphic is its rectangle in its colour.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // Compares the subclass's own inputs with the last build's and records them; true when they differ.
    virtual bool InputsChanged() { return false; }

private:
    bool Rebuild(UiScratch* scratch);

    mutable Ref<RectTransform> rectTransform_;
    Ref<Canvas> canvas_;  // whose scratch a Rebuild() without one uses
    UIMesh mesh_;
    uint64_t meshVersion_ = 0;
    UiRect lastRect_;
    Color lastColor_;
    UiRect lastClip_;
    bool lastClipped_ = false;
    bool culled_ = false;
    bool dirty_ = true;
};

// A quad over [min, max] with uv over [uvMin, uvMax], corners from the bottom left, clockwise.
void AddQuad(VertexHelper& vh, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, Color32 c);

}  // namespace cattery
