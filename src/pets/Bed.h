#pragma once
// A display bed, made by a bed's unlock zone and set up with the zone's save string. It holds at most
// `maxPets` pets at random spots around `catpos` and saves their gene codes as a stack of slots: the pet
// placed last is sold first, so the occupied slots are always 0 .. count - 1 (keys "petnum_" + S and
// "pet_" + slot + S). `cauPetCount` is what customers may still claim; a claimed pet stays on the bed
// until its customer takes it.
#include <cstdint>
#include <string>
#include <vector>

#include "pets/BedPos.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class Bed : public Component {
public:
    // The customers' fallback spot draw picks among the first kSpots spots.
    static constexpr int32_t kSpots = 8;

    int32_t maxPets = 8;  // scene
    int32_t curPetCounts = 0;
    int32_t cauPetCount = 0;
    std::string savestr;
    std::vector<Ref<SceneObject>> petsInBed;  // in placing order
    TemplateRef petPrefab;                    // scene
    Ref<SceneObject> catpos;                  // scene: pet anchor
    Ref<SceneObject> centerlook;              // scene: where customers look
    std::vector<Ref<BedPos>> aroundpos;       // scene: customer spots

    void Init(std::string saves);
    // Takes over a pet: with save the pet hops onto the bed and its gene code is stored; without (the
    // set-up) it is put in place at once. A full bed leaves the pet as it is.
    void FlyToBed(SceneObject* pet, bool save = true);
    bool HaveEmpty() const { return curPetCounts < maxPets; }
    // The pet placed last, taken off the bed; null (logged) on an empty bed.
    SceneObject* PickOneBabyToSale();
    bool Empty() const { return cauPetCount <= 0; }
    void LockIt() { --cauPetCount; }

    static void Describe(TypeInfo<Bed>& t);

private:
    // The store keys of this bed, made once for its save string: a sale or a placement then writes them
    // without building text. Slots are 0 or more.
    void MakeKeys();
    const std::string& CountKey();
    const std::string& SlotKeyOf(int32_t slot);
    void ThrowAnim(SceneObject& pet, const glm::vec3& ta, float ratet);
    glm::vec3 Throw(const glm::vec3& s, const glm::vec3& e, float h, float t) const;

    std::string keysFor_;  // the save string the keys below were made for
    std::string countKey_;
    std::vector<std::string> slotKeys_;
};

}  // namespace cattery
