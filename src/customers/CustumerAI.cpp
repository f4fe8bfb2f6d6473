#include "customers/CustumerAI.h"

#include "customers/AvoidanceAgent.h"
#include "customers/CustomerManager.h"
#include "customers/Waiting.h"
#include "pets/Bed.h"
#include "pets/ThrowArc.h"
#include "platform/anim/Animator.h"

namespace cattery {

void CustumerAI::Init(CustomerManager*, const glm::vec3&) {}
void CustumerAI::SetTarget(const glm::vec3& pos, const glm::vec3&) {
    target = {pos.x, 0.0f, pos.z};
}
void CustumerAI::LookAndBuythePet() {}
void CustumerAI::ShowLoad(float) {}
void CustumerAI::LoadBack() {}
void CustumerAI::SetBedAndLookk(Bed* b, SceneObject* lookat) {
    bed = b;
    lookpos = lookat;
}
void CustumerAI::Awake() {}
void CustumerAI::Update() {}
void CustumerAI::OnDestroy() {}
void CustumerAI::CheckItTagert() {}
void CustumerAI::MoveOrStop() {}
Routine CustumerAI::FinishAllAnim() {
    co_return;
}
Routine CustumerAI::SpawnCashAroundHead(int32_t) {
    co_return;
}
void CustumerAI::ThrowAnim(SceneObject&, const glm::vec3&, float) {}
glm::vec3 CustumerAI::Throw(const glm::vec3& s, const glm::vec3& e, float h, float t) const {
    return ThrowArc::Throw(s, e, h, t);
}

void CustumerAI::Describe(TypeInfo<CustumerAI>& t) {
    t.Field("cashPrefab", &CustumerAI::cashPrefab)
        .Field("loveEfx", &CustumerAI::loveEfx)
        .Field("takeSpeed", &CustumerAI::takeSpeed)
        .Field("checkRate", &CustumerAI::checkRate)
        .Field("购买速度", &CustumerAI::购买速度)
        .Field("付款速度", &CustumerAI::付款速度)
        .Field("inline", &CustumerAI::inline_)
        .Field("linefirst", &CustumerAI::linefirst)
        .Field("havetarget", &CustumerAI::havetarget)
        .Field("havepet", &CustumerAI::havepet)
        .Field("buying", &CustumerAI::buying)
        .Field("haverealtarget", &CustumerAI::haverealtarget)
        .Field("handpos", &CustumerAI::handpos)
        .Field("lookpos", &CustumerAI::lookpos)
        .Field("bed", &CustumerAI::bed);
}

}  // namespace cattery
