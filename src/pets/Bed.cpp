#include "pets/Bed.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/GameManager.h"
#include "customers/BedManager.h"
#include "pets/AIPet.h"
#include "pets/ThrowArc.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/random/Random.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneEvents.h"
#include "platform/tween/Tween.h"
#include "player/CarryStack.h"
#include "settings/MultiHaptic.h"

namespace cattery {

namespace {

std::string SlotKey(int32_t slot, const std::string& s) {
    return fmt::format("pet_{}{}", slot, s);
}

}  // namespace

void Bed::MakeKeys() {
    keysFor_ = savestr;
    countKey_ = "petnum_" + savestr;
    slotKeys_.clear();
    for (int32_t i = 0; i < maxPets; ++i)
        slotKeys_.push_back(SlotKey(i, savestr));
}

const std::string& Bed::CountKey() {
    if (countKey_.empty() || keysFor_ != savestr) MakeKeys();
    return countKey_;
}

const std::string& Bed::SlotKeyOf(int32_t slot) {
    if (countKey_.empty() || keysFor_ != savestr) MakeKeys();
    if (size_t(slot) >= slotKeys_.size()) slotKeys_.resize(size_t(slot) + 1);
    if (slotKeys_[size_t(slot)].empty()) slotKeys_[size_t(slot)] = SlotKey(slot, savestr);
    return slotKeys_[size_t(slot)];
}

void Bed::Init(std::string saves) {
    savestr = std::move(saves);
    const std::string countKey = CountKey();
    if (!PlayerPrefs::HasKey(countKey)) {
        PlayerPrefs::SetInt(countKey, 0);
        for (int32_t i = 0; i < maxPets; ++i)
            PlayerPrefs::SetString(SlotKey(i, savestr), "");
    }
    if (static_cast<int32_t>(aroundpos.size()) < kSpots)
        Log::Error("{}: Bed has {} customer spots in aroundpos; customers need {}", sceneObject().Path(),
                   aroundpos.size(), kSpots);

    // A damaged or edited save must not fill the bed past its capacity or loop for ever.
    int32_t n = PlayerPrefs::GetInt(countKey);
    if (n < 0) {
        Log::Error("save key \"{}\" holds {} pets; read as 0", countKey, n);
        n = 0;
    } else if (n > maxPets) {
        Log::Error("save key \"{}\" holds {} pets but the bed takes {}; read as {}", countKey, n, maxPets,
                   maxPets);
        n = maxPets;
    }
    // Placements add 1 to the stored count, so it must match the pets that are really here.
    if (n != PlayerPrefs::GetInt(countKey)) PlayerPrefs::SetInt(countKey, n);
    for (int32_t b = 0; b < n; ++b) {
        if (!petPrefab || !catpos) {
            Log::Error("{}: Bed cannot recreate its pets without petPrefab and catpos", sceneObject().Path());
            break;
        }
        SceneObject* pet = scene().Instantiate(*petPrefab, &catpos->transform());
        const std::string& slotKey = SlotKey(b, savestr);
        std::string g = PlayerPrefs::GetString(slotKey);
        // The code becomes a resource path and goes on with the pet: only a gene code may, or none (a pet
        // that knew no code is saved so). The pet stays (the count says it is here) without a coat; the
        // slot keeps its text until the bed rewrites it.
        if (!g.empty() && !carry::IsGeneCode(g)) {
            Log::Error("save key \"{}\" holds \"{}\", not a gene code; the pet there has no coat", slotKey,
                       carry::Excerpt(g));
            g.clear();
        }
        if (AIPet* ai = pet->GetComponent<AIPet>()) ai->SetInBedAndPaint(AIPet::CoatTexture(g), g);
        FlyToBed(pet, false);
    }

    // A director without its bed list is a wiring fault of the scene: customers would never find this bed.
    if (GameManager::instance) {
        if (GameManager::instance->bedManager)
            GameManager::instance->bedManager->AddBed(this);
        else
            Log::Error("{}: the director has no bedManager; customers will not find this bed",
                       sceneObject().Path());
    }
}

void Bed::FlyToBed(SceneObject* pet, bool save) {
    if (!pet || curPetCounts >= maxPets) return;
    ++curPetCounts;
    ++cauPetCount;
    tween::Kill(pet->transform());  // its move into the carried stack may outlast the hop
    if (catpos) pet->transform().SetParent(&catpos->transform(), true);
    AIPet* ai = pet->GetComponent<AIPet>();
    if (ai) ai->BackToBed();
    pet->transform().SetLocalEulerAngles({0.0f, Random::Range(0.0f, 360.0f), 0.0f});
    const float x = Random::Range(-0.6f, 0.6f);
    const float z = Random::Range(-0.6f, 0.6f);
    petsInBed.emplace_back(pet);
    if (save) {
        ThrowAnim(*pet, {x, 0.0f, z}, 0.25f);
        const std::string& countKey = CountKey();
        PlayerPrefs::SetInt(countKey, PlayerPrefs::GetInt(countKey) + 1);
        PlayerPrefs::SetString(SlotKeyOf(curPetCounts - 1), ai ? ai->babygen : std::string());
        SceneEvents::Raise(*this, "PetLanded");
    } else {
        pet->transform().SetLocalPosition({x, 0.0f, z});
    }
    MultiHaptic::HapTic(2);
}

SceneObject* Bed::PickOneBabyToSale() {
    if (petsInBed.empty()) {
        Log::Error("{}: a pet was asked of an empty bed", sceneObject().Path());
        return nullptr;
    }
    if (!petsInBed.back()) {
        // Destroyed by something else: free its place rather than hold it for ever.
        Log::Error("{}: the pet placed last is gone; its place is freed", sceneObject().Path());
        petsInBed.pop_back();
        PlayerPrefs::SetInt(CountKey(), curPetCounts - 1);
        --curPetCounts;
        return nullptr;
    }
    SceneObject* pet = petsInBed.back().get();
    if (AIPet* ai = pet->GetComponent<AIPet>()) ai->HideAuto();
    petsInBed.pop_back();
    PlayerPrefs::SetInt(CountKey(), curPetCounts - 1);
    --curPetCounts;
    return pet;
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
