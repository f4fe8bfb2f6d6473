#include "platform/nav/Seeker.h"

#include <utility>

namespace cattery {

void Seeker::StartPath(const glm::vec3& start, const glm::vec3& end, Callback callback) {
    start_ = start;
    end_ = end;
    callback_ = std::move(callback);
    pending_ = true;
    NavMesh::Of(scene()).Enqueue(*this, ++ticket_);
}

void Seeker::CancelCurrentPathRequest() {
    pending_ = false;
    callback_ = nullptr;
}

void Seeker::Answer(NavMesh& mesh, uint32_t ticket) {
    if (!pending_ || ticket != ticket_) return;
    pending_ = false;
    mesh.ComputePath(start_, end_, path_);
    // Moved out first: the callback may start the next path (replacing callback_) or destroy this Seeker.
    Callback cb = std::move(callback_);
    callback_ = nullptr;
    const NavPath path = path_;
    if (cb) cb(path);
}

}  // namespace cattery
