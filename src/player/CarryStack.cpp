/*
 * Converts a carried stack of pets to and from a comma-separated string of gene codes, and seats a
 * pet in the hands. Codes writes the string; ReadCodes splits it again, keeps what IsGeneCode
 * accepts and quotes the rest in the log through Excerpt.
 */
#include "player/CarryStack.h"

#include <fmt/format.h>
#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "pets/AIPet.h"
#include "platform/core/Log.h"
#include "platform/tween/Tween.h"

namespace cattery::carry {
namespace {

// Longer than any code the mixing rule makes from catalogue parents.
constexpr size_t kMaxGeneLength = 16;

}  // namespace

std::string Excerpt(std::string_view s) {
    constexpr size_t kMax = 24;
    std::string out;
    for (char c : s.substr(0, kMax)) {
        // Through a signed char, bytes from 0x80 up would compare as negative and be escaped like
        // control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            out += fmt::format("\\x{:02x}", u);
        else
            out += c;
    }
    if (s.size() > kMax) out += fmt::format("... ({} bytes)", s.size());
    return out;
}

bool IsGeneCode(std::string_view code) {
    if (code.empty() || code.size() > kMaxGeneLength) return false;
    return std::all_of(code.begin(), code.end(),
                       [](char c) { return c == '0' || c == '1' || c == '2' || c == '8'; });
}

std::string Codes(const std::vector<Ref<SceneObject>>& stack) {
    std::string codes;
    bool first = true;
    for (const Ref<SceneObject>& pet : stack) {
        const AIPet* ai = pet ? pet->GetComponent<AIPet>() : nullptr;
        if (!ai) continue;
        // A flag rather than a test for an empty string, so a first pet with an empty code still
        // gets its comma.
        if (!first) codes += ',';
        codes += ai->babygen;
        first = false;
    }
    return codes;
}

std::vector<std::string> ReadCodes(const std::string& saved, std::string_view key, size_t max,
                                   bool& damaged) {
    damaged = false;
    std::vector<std::string> out;
    // Without this return, an empty string would read as one empty item and be reported as damage.
    if (saved.empty()) return out;
    size_t item = 0;
    // The <= lets a trailing comma produce a last, empty item: "12," yields "12" and then a
    // reported error. item also counts skipped entries, so the log gives the position in the saved
    // string.
    for (size_t start = 0; start <= saved.size(); ++item) {
        size_t end = saved.find(',', start);
        if (end == std::string::npos) end = saved.size();
        const std::string_view code = std::string_view(saved).substr(start, end - start);
        start = end + 1;
        // Tested before the code itself, so any item after max accepted ones ends the reading.
        if (out.size() >= max) {
            Log::Error("save key \"{}\" holds more than {} pets; the rest are dropped", key, max);
            damaged = true;
            break;
        }
        if (!IsGeneCode(code)) {
            Log::Error("save key \"{}\": item {} \"{}\" is not a gene code; skipped", key, item,
                       Excerpt(code));
            damaged = true;
            continue;
        }
        out.emplace_back(code);
    }
    return out;
}

void PlaceInHands(SceneObject& pet, Transform& anchor, glm::vec3 slot, int32_t n, bool animate) {
    Transform& t = pet.transform();
    tween::Kill(t);  // a birth hop still under way would go on moving it in the hands
    t.SetParent(&anchor, true);
    // Scale and rotation are relative to the anchor, so they are set after the parent.
    t.SetLocalScale(glm::vec3(kPetScale));
    t.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (animate)
        tween::LocalMove(t, slot, static_cast<float>(n + 1) * kPetTweenStep);
    else
        t.SetLocalPosition(slot);
}

}  // namespace cattery::carry
