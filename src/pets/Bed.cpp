#include "pets/Bed.h"

#include "pets/ThrowArc.h"

namespace cattery {

// Interface only: the behaviour lands with the display beds' work.
void Bed::Init(std::string saves) {
    savestr = std::move(saves);
}
void Bed::FlyToBed(SceneObject*, bool) {}
SceneObject* Bed::PickOneBabyToSale() {
    return nullptr;
}
void Bed::ThrowAnim(SceneObject& pet, const glm::vec3& ta, float ratet) {
    kBedThrowArc.ThrowAnim(pet, ta, ratet);
}
glm::vec3 Bed::Throw(const glm::vec3& s, const glm::vec3& e, float h, float t) const {
    return ThrowArc::Throw(s, e, h, t);
}

void Bed::Describe(TypeInfo<Bed>& t) {
    t.Field("maxPets", &Bed::maxPets)
        .Field("curPetCounts", &Bed::curPetCounts)
        .Field("cauPetCount", &Bed::cauPetCount)
        .Field("petsInBed", &Bed::petsInBed)
        .Field("petPrefab", &Bed::petPrefab)
        .Field("catpos", &Bed::catpos)
        .Field("centerlook", &Bed::centerlook)
        .Field("aroundpos", &Bed::aroundpos);
}

}  // namespace cattery
