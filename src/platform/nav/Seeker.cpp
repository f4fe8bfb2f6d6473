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
    // Answers are computed one at a time, never from inside a callback, so the mesh's one answer is free.
    NavPath& path = mesh.answer_;
    mesh.ComputePath(start_, end_, path);
    // Moved out first: the callback may start the next path (replacing callback_) or destroy this Seeker.
    Callback cb = std::move(callback_);
    callback_ = nullptr;
    if (cb) cb(path);
}

}  // namespace cattery
