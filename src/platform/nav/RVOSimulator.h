#pragma once
// The avoidance simulation of one scene: every enabled RVOController is in it, in order of creation. Once
// a frame, at its stage (after the navmesh's), it works out all agents' next velocities together: first
// it takes a snapshot of every position and last velocity, then it solves each agent against that
// snapshot, so the result does not depend on who is solved first. Each agent keeps clear of its nearest
// neighbours (found through a uniform grid) and of the navmesh's walls near it, which it caches and
// refreshes after moving a quarter of their range or when the mesh changes. Two agents share the
// avoiding between them by priority (lower gives way more), and one standing at its target gives way to
// one walking past; locked agents stand still and the others go round them. Agents meeting head on, or
// held up by agents coming the other way, lean to their right, so symmetric encounters resolve. A steady
// frame allocates nothing: buffers grow when an agent joins.
//
// The simulation calls no game code.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/nav/Orca.h"
#include "platform/scene/FrameStage.h"

class dtQueryFilter;

namespace cattery {

class NavMesh;
class RVOController;
class Scene;

class RVOSimulator final : public FrameStage {
public:
    // The scene's simulation, made on first use (after the scene's navmesh, so its stage runs later).
    static RVOSimulator& Of(Scene& scene);
    static RVOSimulator* Find(const Scene& scene);

    explicit RVOSimulator(Scene& scene);
    ~RVOSimulator() override;
    RVOSimulator(const RVOSimulator&) = delete;
    RVOSimulator& operator=(const RVOSimulator&) = delete;

    // Metres: how close wall segments may come to an agent's centre. The navmesh already keeps the
    // agent's body off the obstacles, so this is only a margin.
    float wallMargin = 0.05f;

    // The controller's side.
    uint32_t NextOrder() { return nextOrder_++; }
    void Join(RVOController& c);
    void Leave(RVOController& c);
    // The movement of c over dt at its velocity, kept on the navmesh (no height change).
    glm::vec3 Move(RVOController& c, float dt);

    size_t agentCount() const { return agents_.size(); }
    const RVOController* agent(size_t i) const { return agents_[i]; }

    // One simulation step of dt seconds (the stage runs it with the frame's time step).
    void Step(float dt);

    void RunStage() override;
    void Shutdown() override;

private:
    struct Snapshot {
        glm::vec2 position{0.0f};
        glm::vec2 velocity{0.0f};
        glm::vec2 next{0.0f};
        float radius = 0.0f;
        float weight = 0.0f;  // the others take on this agent's weight / (theirs + this) of avoiding it
        bool locked = false;
    };
    struct Neighbour {
        float distSq;
        int32_t index;
    };

    void RefreshWalls(RVOController& c, glm::vec2 at);
    bool EnsurePoly(RVOController& c, const glm::vec3& at);
    glm::vec2 Preferred(const RVOController& c, glm::vec2 at, float dt) const;
    size_t FindNeighbours(int32_t self, float range, size_t limit);
    void SolveAgent(int32_t i, float dt);

    Scene* scene_;
    NavMesh* nav_;
    std::unique_ptr<dtQueryFilter> filter_;
    uint32_t nextOrder_ = 0;
    std::vector<RVOController*> agents_;
    std::vector<Snapshot> snap_;
    // Uniform grid, hashed: the first agent in each bucket and the next agent in the same bucket.
    std::vector<int32_t> bucketHead_;
    std::vector<int32_t> bucketNext_;
    float cellSize_ = 4.0f;
    std::vector<Neighbour> neighbours_;
    std::vector<orca::HalfPlane> planes_;
    std::vector<orca::HalfPlane> scratch_;
};

}  // namespace cattery
