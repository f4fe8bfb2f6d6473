#include "pets/PetRoom.h"

#include "core/GameManager.h"
#include "pets/AIPet.h"
#include "pets/ThrowArc.h"
#include "platform/prefs/PlayerPrefs.h"

namespace cattery {

// Interface only: the behaviour lands with the breeding room's work.
void PetRoom::Update() {}
void PetRoom::Init(std::string str) {
    savestr = std::move(str);
}
bool PetRoom::DonePickOwner() const {
    return PlayerPrefs::GetInt("选主" + savestr) > 0;
}
void PetRoom::ShowPanel(SceneObject*, SceneObject* ci) {
    cii = ci;
    if (ci) ci->SetActive(false);
}
void PetRoom::HidePanel() {
    if (cii) cii->SetActive(true);
}
void PetRoom::ShowRealModel(std::shared_ptr<Texture>, int32_t) {}
void PetRoom::HideShowModel(int32_t) {}
void PetRoom::OnSave(std::string, std::string, std::string) {}
SceneObject* PetRoom::PlayerCollectPet() {
    if (babylists.empty()) return nullptr;
    SceneObject* baby = babylists.back().get();
    AIPet* ai = baby ? baby->GetComponent<AIPet>() : nullptr;
    if (!ai || !ai->AUTO()) return nullptr;
    ai->HideAuto();
    babylists.pop_back();
    --curBabyNum;
    PlayerPrefs::SetInt("崽子数量" + savestr, curBabyNum);
    return baby;
}
bool PetRoom::HaveBaby() const {
    return !babylists.empty();
}
Routine PetRoom::BronNewBaby(int32_t) {
    co_return;
}
void PetRoom::LoadInitState() {}
void PetRoom::SpawnParentToRoomTop() {}
void PetRoom::BornBabyToScene() {}
void PetRoom::ThrowAnim(SceneObject& pet, const glm::vec3& ta, float ratet) {
    kPetRoomThrowArc.ThrowAnim(pet, ta, ratet);
}
glm::vec3 PetRoom::Throw(const glm::vec3& s, const glm::vec3& e, float h, float t) const {
    return ThrowArc::Throw(s, e, h, t);
}

void PetRoom::Describe(TypeInfo<PetRoom>& t) {
    t.Field("maxBabyNum", &PetRoom::maxBabyNum)
        .Field("curBabyNum", &PetRoom::curBabyNum)
        .Field("petpos1", &PetRoom::petpos1)
        .Field("petpos2", &PetRoom::petpos2)
        .Field("lookCamPos", &PetRoom::lookCamPos)
        .Field("babycatpool", &PetRoom::babycatpool)
        .Field("母屁股位置", &PetRoom::母屁股位置)
        .Field("sk1", &PetRoom::sk1)
        .Field("sk2", &PetRoom::sk2)
        .Field("babyCatPrefab", &PetRoom::babyCatPrefab)
        .Field("loveEfx", &PetRoom::loveEfx)
        .Field("loveTime", &PetRoom::loveTime)
        .Field("bornRate", &PetRoom::bornRate)
        .Field("gotoborn", &PetRoom::gotoborn)
        .Field("babylists", &PetRoom::babylists);
    t.Method("HidePanel", &PetRoom::HidePanel);
}

}  // namespace cattery
