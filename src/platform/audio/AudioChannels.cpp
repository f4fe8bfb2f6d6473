#include "platform/audio/AudioChannels.h"

#include <algorithm>
#include <array>

#include "platform/audio/AudioDevice.h"

namespace cattery::audio_channels {
namespace {

// Trivially destructible, so sources destroyed during static destruction can still look.
std::array<Channel, AudioDevice::kChannels> gTable{};
size_t gCount = 0;

}  // namespace

void Reset(size_t count) {
    gCount = std::min(count, gTable.size());
    gTable.fill(Channel{});
}

size_t Count() {
    return gCount;
}

Channel* At(int channel) {
    if (channel < 0 || static_cast<size_t>(channel) >= gCount) return nullptr;
    return &gTable[static_cast<size_t>(channel)];
}

}  // namespace cattery::audio_channels
