#pragma once
// A component that rewrites the mesh of the graphic on its scene object each time that mesh is built.
#include "platform/scene/TypeInfo.h"
#include "platform/ui/VertexHelper.h"

namespace cattery {

class Graphic;

class BaseMeshEffect : public Component {
public:
    // `vh` holds the graphic's mesh (and the rewrites of the effects before this one).
    virtual void ModifyMesh(VertexHelper& vh) = 0;

    // Enabled and on an active object.
    bool IsActive() const { return isActiveAndEnabled(); }
    // The graphic on the same object, if any.
    Graphic* graphic() const;

    // True when something that shapes this effect's output changed since the last call (the graphic
    // asks before each rebuild). Overrides compare their own settings and add the base's answer.
    virtual bool ConsumeChanges();

    // Switching the effect on or off, or removing it, changes the graphic's mesh.
    void OnEnable() override;
    void OnDisable() override;

private:
    bool lastActive_ = false;
};

}  // namespace cattery
