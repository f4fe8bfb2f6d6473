#pragma once
// The customer's walking agent: follows a path from its Seeker towards `target` with a look-ahead
// circle, slows down near the end, steers through its RVOController, keeps its feet on the ground, and
// counts as arrived once its wanted speed drops to `curstopSpeed`. On arrival it turns to face
// `needlook` and tells its customer (a buying customer starts looking; a leaving one is removed). A
// customer that cannot get closer is made to arrive where it stands: every second without 0.3 of
// progress raises the arrival threshold by 0.4. A buying customer that stands with a target but no path
// to follow (none found, or the walkable area changed under it) is checked the same way, and once the
// threshold reaches its top speed it arrives where it stands.
//
// The shop's helpers walk with the same agent: without a customer on the object, arrival calls
// `onArrive` instead (which may destroy the agent's object or set a new target), and the stuck rule
// serves them as it serves a buying customer.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "platform/nav/NavMesh.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class CustumerAI;
class MeshRenderer;
class RVOController;
class Seeker;

class AvoidanceAgent : public Component {
public:
    static constexpr glm::vec3 kNoTarget{-100.0f, -100.0f, -100.0f};

    float repathRate = 1.0f;  // scene
    float nextRepath = 0.0f;
    glm::vec3 target = kNoTarget;
    glm::vec3 needlook{0.0f};
    bool canSearchAgain = true;
    Ref<RVOController> controller;
    float maxSpeed = 10.0f;
    NavPath path;
    bool havePath = false;              // `path` holds a result
    std::vector<glm::vec3> vectorPath;  // empty: none
    int32_t wp = 0;
    float moveNextDist = 1.0f;      // scene
    float slowdownDistance = 1.0f;  // scene
    int32_t groundMask = 1;         // scene: layer bits the ground probe hits
    Ref<Seeker> seeker;
    std::vector<Ref<MeshRenderer>> rends;  // scene; read by no operation
    bool move = false;
    float keeptime = 0.0f;
    float curdis = 0.0f;
    float stopspeed = 0.2f;  // scene
    float curstopSpeed = 0.2f;
    Ref<CustumerAI> custumerAI;
    glm::vec3 lastcheckpos{0.0f};

    // Called on arrival when no customer is on the object (a helper's).
    std::function<void()> onArrive;

    void SetTarget(const glm::vec3& target, const glm::vec3& needlok);
    // Forgets the target and the path: the agent stands where it is until the next SetTarget.
    void Stop();

    void Awake() override;
    void Update() override;

    static void Describe(TypeInfo<AvoidanceAgent>& t);

private:
    void RecalculatePath();
    void OnPathComplete(const NavPath& p);
    // One stuck check's worth of time; true when the check found no progress.
    void CountStuck(const glm::vec3& pos);
    void Arrive();
    // Walking to arrive somewhere: a buying customer or a helper, which the stuck rule serves.
    bool Serves() const;

    // Arrived since the last new target or followed path: a standing agent then has nothing to wait for.
    bool arrived_ = false;
};

}  // namespace cattery
