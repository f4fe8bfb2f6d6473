#include "player/FloorCash.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/StoredInt64.h"
#include "pets/Bed.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/random/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Template.h"
#include "player/Money.h"

namespace cattery {
namespace {

constexpr const char* kCashTemplate = "Pickups/cash";
// Without a bed the cash lies on the customers' side of the counter.
constexpr const char* kCounterPath = "Shop/Counter";
constexpr glm::vec3 kBeforeCounter{0.0f, 0.0f, -1.5f};
// Pickups spread around a spot on a sunflower spiral: the k-th at this many units times sqrt(k) from
// it, far enough apart that the bodies start clear of each other, with a little jitter.
constexpr float kSpread = 0.6f;
constexpr float kJitter = 0.12f;
constexpr float kGoldenAngle = 2.39996323f;
// Just above the floor, so a pickup settles rather than falls.
constexpr float kLyingHeight = 0.01f;

// The stored value, as it is: wider than the key so that a sum never wraps. A value of another kind
// reads as none (it is logged by Restore).
int64_t Stored() {
    return PlayerPrefs::GetInt(FloorCash::kKey);
}

void Store(int64_t n) {
    PlayerPrefs::SetInt(FloorCash::kKey,
                        static_cast<int32_t>(std::clamp<int64_t>(n, 0, FloorCash::kMaxRestored)));
}

// The count as restored: a value of another kind or out of range is reported and written back as
// what is used, so the store and the pickups lying agree from here on.
int32_t CheckedCount() {
    int64_t stored = Stored();
    if (PlayerPrefs::HasKey(FloorCash::kKey) &&
        PlayerPrefs::GetInt(FloorCash::kKey, -1) != PlayerPrefs::GetInt(FloorCash::kKey, 0)) {
        // Another kind of value: a count written as text is still the count.
        const std::optional<int64_t> text = ParseInt64(PlayerPrefs::GetString(FloorCash::kKey));
        Log::Error("\"{}\" is not an int; {}", FloorCash::kKey,
                   text ? fmt::format("read as the count {} it spells", *text) : std::string("read as 0"));
        stored = text.value_or(0);
        Store(stored);
    }
    const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(stored, 0, FloorCash::kMaxRestored));
    if (stored != n) {
        Log::Error("\"{}\" holds {}, outside 0 to {}; restored as {}", FloorCash::kKey, stored,
                   FloorCash::kMaxRestored, n);
        Store(n);
    }
    return n;
}

// The first bed in scene order: the cash is laid beside it.
const Bed* FirstBed(const SceneObject& o) {
    if (o.destroying()) return nullptr;
    if (const Bed* b = o.GetComponent<Bed>()) return b;
    for (const Transform* child : o.transform().children())
        if (const Bed* b = FirstBed(child->sceneObject())) return b;
    return nullptr;
}

const Bed* FirstBed(const Scene& scene) {
    for (const SceneObject* r : scene.roots())
        if (const Bed* b = FirstBed(*r)) return b;
    return nullptr;
}

// The customer spots of the bed as floor points; the bed's own place when it has none.
std::vector<glm::vec3> PayingPoints(const Bed& bed) {
    std::vector<glm::vec3> out;
    for (const Ref<BedPos>& spot : bed.aroundpos)
        if (spot) out.push_back(spot->transform().position());
    if (out.empty()) out.push_back(bed.transform().position());
    return out;
}

glm::vec3 NoBedPoint(const Scene& scene) {
    if (const SceneObject* counter = scene.Find(kCounterPath))
        return counter->transform().position() + kBeforeCounter;
    if (const GameManager* game = GameManager::instance.get(); game && game->顾客离开位置)
        return game->顾客离开位置->transform().position();
    return glm::vec3(0.0f);
}

}  // namespace

void FloorCash::Owe(int32_t n) {
    if (n < 0) {
        Log::Error("{}: a sale owes {} pickups; nothing is counted", kKey, n);
        return;
    }
    if (n == 0) return;
    const int64_t now = Count() + static_cast<int64_t>(n);
    if (now > kMaxRestored)
        Log::Warning("{}: {} pickups owed, more than the {} kept; the rest are not restored", kKey, now,
                     kMaxRestored);
    Store(now);
}

void FloorCash::Mark(Money& pickup) {
    pickup.owed_ = true;
}

void FloorCash::Collected() {
    const int32_t now = Count();
    if (now > 0) Store(now - 1);
}

int32_t FloorCash::Count() {
    return static_cast<int32_t>(std::clamp<int64_t>(Stored(), 0, kMaxRestored));
}

void FloorCash::Restore(Scene& scene) {
    const int32_t n = CheckedCount();
    if (n == 0) return;
    std::shared_ptr<Template> cash = Resources::Load<Template>(kCashTemplate);
    if (!cash) {
        Log::Error("{}: no cash template \"{}\"; the {} owed pickups stay owed", kKey, kCashTemplate, n);
        return;
    }
    Restore(scene, *cash, NoBedPoint(scene));
}

void FloorCash::Restore(Scene& scene, const Template& cash, const glm::vec3& noBedPoint) {
    const int32_t n = CheckedCount();
    if (n == 0) return;
    if (!cash.root) {
        Log::Error("{}: the cash template \"{}\" is empty; the {} owed pickups stay owed", kKey, cash.path,
                   n);
        return;
    }
    const Bed* bed = FirstBed(scene);
    const std::vector<glm::vec3> points = bed ? PayingPoints(*bed) : std::vector<glm::vec3>{noBedPoint};
    const glm::vec3 centre = bed ? bed->transform().position() : noBedPoint;
    const size_t spots = points.size();
    for (int32_t k = 0; k < n; ++k) {
        const size_t spot = static_cast<size_t>(k) % spots;
        const float ring = static_cast<float>(static_cast<size_t>(k) / spots);
        const float angle = ring * kGoldenAngle + Random::Range(-kJitter, kJitter);
        const float radius = kSpread * std::sqrt(ring) + Random::Range(0.0f, kJitter);
        glm::vec3 offset(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius);
        // Kept on the outer side of the spot, clear of the bed.
        glm::vec3 out = points[spot] - centre;
        out.y = 0.0f;
        if (glm::length(out) > 1e-4f) {
            out = glm::normalize(out);
            const float inward = glm::dot(offset, out);
            if (inward < 0.0f) offset -= 2.0f * inward * out;
        }
        glm::vec3 at = points[spot] + offset;
        at.y = kLyingHeight;
        const glm::quat turn = glm::angleAxis(glm::radians(Random::Range(0.0f, 360.0f)), glm::vec3(0, 1, 0));
        SceneObject* pickup = scene.Instantiate(cash, at, turn);
        Money* money = pickup->GetComponent<Money>();
        if (!money) {
            Log::Error("{}: the cash template \"{}\" has no Money; the owed pickups stay owed", kKey,
                       cash.path);
            scene.Destroy(pickup);
            return;
        }
        Mark(*money);
    }
}

void FloorCashRestorer::Start() {
    FloorCash::Restore(scene());
}

void FloorCashRestorer::Describe(TypeInfo<FloorCashRestorer>& t) {
    t.ExecutionOrder(kExecutionOrder);
}

}  // namespace cattery
