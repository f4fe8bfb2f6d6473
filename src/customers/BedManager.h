#pragma once
// The list of display beds that customers shop at. Beds add themselves at set-up; the purchase search
// over them comes with the customers.
#include <vector>

#include "pets/Bed.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class BedManager : public Component {
public:
    std::vector<Ref<Bed>> beds;

    void AddBed(Bed* bed);

    static void Describe(TypeInfo<BedManager>& t);
};

}  // namespace cattery
