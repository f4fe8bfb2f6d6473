#pragma once
// One customer, from the spawner's door to the exit: the first look for a pet 0.1 s after Init, looks
// every checkRate seconds while nothing is claimed, the walk to the claimed spot, the purchase while the
// ring fills, then the pet to the hand, the gift box, the cash spilt around the head and the walk out.
// Removed on arrival at the exit or 15 s after the purchase, whichever comes first; its ring and gift box
// go with it, and it leaves the spawner's list.
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/routine/Routine.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class Animator;
class AvoidanceAgent;
class Bed;
class CustomerManager;
class Waiting;

class CustumerAI : public Component {
public:
    enum class State : int32_t { gotobuy = 0, goout = 1 };

    State state = State::gotobuy;
    glm::vec3 target{0.0f};
    TemplateRef cashPrefab;    // scene
    Ref<SceneObject> loveEfx;  // scene
    float takeSpeed = 0.02f;
    float checkRate = 1.0f;
    float 购买速度 = 1.0f;
    float 付款速度 = 1.0f;
    float checkRatecur = 0.0f;
    bool inline_ = false;  // "inline" in scene data; read by no operation
    bool linefirst = false;
    bool havetarget = false;
    bool havepet = false;
    bool buying = false;
    bool haverealtarget = false;
    Ref<Animator> anim;
    Ref<AvoidanceAgent> agent;
    Ref<Waiting> waiting;
    Ref<SceneObject> infoUI;
    Ref<SceneObject> handpos;  // scene
    Ref<SceneObject> lookpos;
    Ref<Bed> bed;

    void Init(CustomerManager* manager, const glm::vec3& intpos);
    void SetTarget(const glm::vec3& pos, const glm::vec3& needlook);
    void LookAndBuythePet();
    void ShowLoad(float loadtime);
    void LoadBack();
    void SetBedAndLookk(Bed* b, SceneObject* lookat);
    bool DontHaveItemTarhet() const { return !havepet && state == State::gotobuy; }
    void SetReal(bool g) { haverealtarget = g; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    static void Describe(TypeInfo<CustumerAI>& t);

private:
    void CheckItTagert();
    void MoveOrStop();
    Routine FinishAllAnim();
    Routine SpawnCashAroundHead(int32_t count);
    void ThrowAnim(SceneObject& pet, const glm::vec3& ta, float ratet);
    glm::vec3 Throw(const glm::vec3& s, const glm::vec3& e, float h, float t) const;

    Ref<SceneObject> box_;  // the gift box in the hand, once shown
    bool owed_ = false;     // the sale's pickups are owed to the player (a pet really came off the bed)
    int32_t owedLeft_ = 0;  // owed pickups not yet spilt
};

}  // namespace cattery
