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
    // without spots cannot take anybody and is not drawn. Counted twice rather than listed: customers with
    // nothing to buy look again every second, and a list would be made for each look.
    const auto spotsOf = [](const Bed& b) {
        return std::min(b.aroundpos.size(), static_cast<size_t>(Bed::kSpots));
    };
    const auto liveSpots = [&](const Bed& b) {
        int live = 0;
        for (size_t i = 0; i < spotsOf(b); ++i)
            live += b.aroundpos[i] ? 1 : 0;
        return live;
    };
    int withSpots = 0;
    for (const Ref<Bed>& ref : beds)
        if (const Bed* b = ref.get(); b && liveSpots(*b) > 0) ++withSpots;
    if (withSpots == 0) return glm::vec3(0.0f);
    int bedLeft = Random::Range(0, withSpots);
    Bed* b = nullptr;
    for (const Ref<Bed>& ref : beds) {
        Bed* candidate = ref.get();
        if (!candidate || liveSpots(*candidate) == 0) continue;
        if (bedLeft-- == 0) {
            b = candidate;
            break;
        }
    }
    int spotLeft = Random::Range(0, liveSpots(*b));
    BedPos* spot = nullptr;
    for (size_t i = 0; i < spotsOf(*b) && !spot; ++i)
        if (b->aroundpos[i] && spotLeft-- == 0) spot = b->aroundpos[i].get();
    custumerAI->bed = b;
    custumerAI->lookpos = b->centerlook;
    return spot->transform().position();
}

void BedManager::Describe(TypeInfo<BedManager>& t) {
    t.Field("beds", &BedManager::beds);
}

}  // namespace cattery
