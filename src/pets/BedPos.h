#pragma once
// A customer spot beside a display bed: where a customer stands while looking at the bed's pets.
#include "platform/scene/TypeInfo.h"

namespace cattery {

class BedPos : public Component {
public:
    bool locked = false;  // taken by a customer

    void LockPos(bool havepeople) { locked = havepeople; }
    bool Empty() const { return !locked; }

    static void Describe(TypeInfo<BedPos>& t);
};

}  // namespace cattery
