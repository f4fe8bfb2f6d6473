#pragma once
// The list of display beds that customers shop at, and the customers' purchase search over it: the
// first bed in a freshly shuffled order that has an unclaimed pet and a free spot wins, one of its free
// spots is drawn and one pet claimed; with nothing to claim, a customer not yet sent anywhere gets a
// random spot of a random bed to wait at. Draws come from the run's generator (`--seed`).
#include <glm/glm.hpp>
#include <vector>

#include "pets/Bed.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class CustumerAI;

class BedManager : public Component {
public:
    std::vector<Ref<Bed>> beds;

    void AddBed(Bed* bed);
    // The world position of the chosen spot, or (0, 0, 0) when nothing was found.
    glm::vec3 SerachValueAbleTarget(bool havepet, bool havetarget, CustumerAI* custumerAI);

    static void Describe(TypeInfo<BedManager>& t);

private:
    std::vector<BedPos*> candidates_;
};

}  // namespace cattery
