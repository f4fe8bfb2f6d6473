#pragma once
// Makes its object follow another one each physics step: the ground position, and the height too when
// `跟随高度` (follow height) is set. The rotation is left alone.
#include "platform/core/Ref.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class CamFellow : public Component {
public:
    bool 跟随高度 = false;
    Ref<SceneObject> fellowed;

    void FixedUpdate() override;

    static void Describe(TypeInfo<CamFellow>& t);
};

}  // namespace cattery
