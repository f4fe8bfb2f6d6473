#include "platform/tween/TweenManager.h"

namespace cattery {

TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;
void TweenManager::Update(double) {}
void TweenManager::KillAll() {}
size_t TweenManager::active() const { return 0; }

}  // namespace cattery
