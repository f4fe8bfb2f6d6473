#pragma once
// Turns the mesh of the graphic on its object about the centre of its rectangle, so one arrow sprite
// drawn pointing up can point anywhere: the interface lays rectangles out without rotation.
#include "platform/ui/BaseMeshEffect.h"

namespace cattery {

class GoalArrowTurn : public BaseMeshEffect {
public:
    // Degrees, counter-clockwise on screen; 0 leaves the sprite pointing up.
    float angle = 0.0f;

    void ModifyMesh(VertexHelper& vh) override;
    bool ConsumeChanges() override;

    static void Describe(TypeInfo<GoalArrowTurn>& t);

private:
    float lastAngle_ = 0.0f;
};

}  // namespace cattery
