#include "customers/AvoidanceAgent.h"

#include "customers/CustumerAI.h"
#include "platform/nav/RVOController.h"
#include "platform/nav/Seeker.h"
#include "platform/render/MeshRenderer.h"

namespace cattery {

void AvoidanceAgent::SetTarget(const glm::vec3& t, const glm::vec3& needlok) {
    target = t;
    needlook = {needlok.x, 0.0f, needlok.z};
    curstopSpeed = stopspeed;
}

void AvoidanceAgent::Awake() {
    controller = GetComponent<RVOController>();
    seeker = GetComponent<Seeker>();
    custumerAI = GetComponent<CustumerAI>();
    curstopSpeed = stopspeed;
}

void AvoidanceAgent::Update() {}
void AvoidanceAgent::RecalculatePath() {}
void AvoidanceAgent::OnPathComplete(const NavPath&) {}

void AvoidanceAgent::Describe(TypeInfo<AvoidanceAgent>& t) {
    t.Field("repathRate", &AvoidanceAgent::repathRate)
        .Field("maxSpeed", &AvoidanceAgent::maxSpeed)
        .Field("moveNextDist", &AvoidanceAgent::moveNextDist)
        .Field("slowdownDistance", &AvoidanceAgent::slowdownDistance)
        .Field("groundMask", &AvoidanceAgent::groundMask)
        .Field("rends", &AvoidanceAgent::rends)
        .Field("stopspeed", &AvoidanceAgent::stopspeed);
}

}  // namespace cattery
