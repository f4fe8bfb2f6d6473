#include "customers/BedManager.h"

#include <algorithm>
#include <utility>

#include "customers/CustumerAI.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneObject.h"

namespace cattery {

void BedManager::AddBed(Bed* bed) {
    if (bed) beds.emplace_back(bed);
}

glm::vec3 BedManager::SerachValueAbleTarget(bool havepet, bool havetarget, CustumerAI* custumerAI) {
    if (!custumerAI) return glm::vec3(0.0f);
    if (havepet) {
        custumerAI->haverealtarget = false;
        return glm::vec3(0.0f);
    }

    // The shuffle draws below n - 1, not below n: with two beds every search swaps them, with one it
    // keeps the list as it is.
    const int n = static_cast<int>(beds.size());
    for (int i = 0; i < n; ++i) {
        const int r = Random::Range(0, n - 1);
        std::swap(beds[static_cast<size_t>(i)], beds[static_cast<size_t>(r)]);
    }

    // The first bed in that order with a pet left to claim and a free spot wins.
    std::vector<BedPos*>& candidates = candidates_;  // kept: customers look every second or so
    for (const Ref<Bed>& ref : beds) {
        Bed* b = ref.get();
        if (!b) continue;
        candidates.clear();
        for (const Ref<BedPos>& spot : b->aroundpos)
            if (spot && !spot->locked && b->cauPetCount >= 1) candidates.push_back(spot.get());
        if (candidates.empty()) continue;
        BedPos* chosen =
            candidates[static_cast<size_t>(Random::Range(0, static_cast<int>(candidates.size())))];
        b->LockIt();
        custumerAI->haverealtarget = true;
        custumerAI->bed = b;
        custumerAI->lookpos = b->centerlook;
        return chosen->transform().position();
    }

    custumerAI->haverealtarget = false;
    if (havetarget) return glm::vec3(0.0f);

    // Somewhere to wait: a random spot of a random bed, among the first kSpots spots it really has. A bed
    // without spots cannot take anybody and is not drawn.
    std::vector<std::pair<Bed*, std::vector<BedPos*>>> withSpots;
    for (const Ref<Bed>& ref : beds) {
        Bed* b = ref.get();
        if (!b) continue;
        std::vector<BedPos*> spots;
        const size_t first = std::min(b->aroundpos.size(), static_cast<size_t>(Bed::kSpots));
        for (size_t i = 0; i < first; ++i)
            if (b->aroundpos[i]) spots.push_back(b->aroundpos[i].get());
        if (!spots.empty()) withSpots.emplace_back(b, std::move(spots));
    }
    if (withSpots.empty()) return glm::vec3(0.0f);
    const auto& [b, spots] =
        withSpots[static_cast<size_t>(Random::Range(0, static_cast<int>(withSpots.size())))];
    BedPos* spot = spots[static_cast<size_t>(Random::Range(0, static_cast<int>(spots.size())))];
    custumerAI->bed = b;
    custumerAI->lookpos = b->centerlook;
    return spot->transform().position();
}

void BedManager::Describe(TypeInfo<BedManager>& t) {
    t.Field("beds", &BedManager::beds);
}

}  // namespace cattery
