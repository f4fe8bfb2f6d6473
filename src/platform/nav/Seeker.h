#pragma once
// A path search for its object. StartPath queues the request with the scene's NavMesh; the answer comes
// to the callback in a later frame, at the navmesh's frame stage, on the main thread. A new request
// replaces one still waiting (whose callback then never runs); destroying the Seeker or its object drops
// it. While the Seeker is switched off (disabled, or its object inactive) its request waits, keeping its
// place in the queue, and is answered at the first stage that finds it on again: an agent paused for a
// moment still gets the path it asked for. The callback may destroy this Seeker or start another path.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>

#include "platform/nav/NavMesh.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class Seeker final : public Component {
public:
    using Callback = std::function<void(const NavPath&)>;

    void StartPath(const glm::vec3& start, const glm::vec3& end, Callback callback);
    // Drops the waiting request, if any.
    void CancelCurrentPathRequest();
    bool IsDone() const { return !pending_; }

    void OnDestroy() override { CancelCurrentPathRequest(); }
    static void Describe(TypeInfo<Seeker>&) {}

private:
    friend class NavMesh;
    bool Waits(uint32_t ticket) const { return pending_ && ticket == ticket_; }
    // Runs the waiting request with this ticket, if it is still the waiting one.
    void Answer(NavMesh& mesh, uint32_t ticket);

    glm::vec3 start_{0.0f};
    glm::vec3 end_{0.0f};
    Callback callback_;
    uint32_t ticket_ = 0;
    bool pending_ = false;
};

}  // namespace cattery
