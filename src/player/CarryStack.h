#pragma once
// What the player's carrying logic and the helpers share about a carried stack of pets: how it lies in
// the hands, how it is saved (gene codes bottom first, joined by ",") and how a saved one is read back.
#include <cstddef>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/scene/SceneObject.h"

namespace cattery::carry {

inline constexpr float kPetScale = 0.55f;
inline constexpr float kPetRowHeight = 0.3f;
inline constexpr float kPetTweenStep = 0.005f;

// A gene code as the rooms breed them: gene digits only, unknown combinations included.
bool IsGeneCode(std::string_view code);

// Saved text fit for a log line: control bytes spelt out, long texts cut with their length.
std::string Excerpt(std::string_view s);

// The gene codes of the carried pets that still exist and know their code, bottom first.
std::string Codes(const std::vector<Ref<SceneObject>>& stack);

// The gene codes saved under key, at most `max`; items that are not gene codes are skipped and logged,
// as is a cut at `max`. `damaged` tells whether anything was dropped (the caller saves what it kept).
std::vector<std::string> ReadCodes(const std::string& saved, std::string_view key, size_t max, bool& damaged);

// Re-parents a pet onto the top of a stack at `anchor` as slot n: carried scale, no rotation, tweened
// to its place or put there at once. A hop still under way is stopped.
void PlaceInHands(SceneObject& pet, Transform& anchor, glm::vec3 slot, int32_t n, bool animate);

}  // namespace cattery::carry
