#pragma once
// The area reveal: shows authored parts of the shop once their saved flags are set. Room flags "un0" to
// "un2" and bed flags "uns0" to "uns4" are set by the director's unlock counters, which call dealShow or
// dealShow2 after each write; flags only go from 0 to 1 and shown parts are never hidden again.
//
// Creation must come after the bed unlock zones' own creation (they hide themselves there), so that the
// restored zones stay shown: the type runs late (kExecutionOrder) unless scene data orders it otherwise.
#include "platform/scene/TypeInfo.h"

namespace cattery {

class UnlockRoomManager : public Component {
public:
    static constexpr int kExecutionOrder = 100;

    // Room parts: part0, part1, part2 at 1, 3 and 5 rooms must exist; part55 (with part0) is optional.
    Ref<SceneObject> part0;
    Ref<SceneObject> part1;
    Ref<SceneObject> part2;
    // Bed parts at 1 to 5 beds; each is optional (empty or destroyed slots are skipped).
    Ref<SceneObject> part00;
    Ref<SceneObject> part11;
    Ref<SceneObject> part22;
    Ref<SceneObject> part33;
    Ref<SceneObject> part44;
    Ref<SceneObject> part55;

    // Writes the first-run flags ("un1" and "uns1" are the markers), then restores the shown parts.
    void Awake() override;

    // Shows the parts of every set room flag. Repeating it is harmless.
    void dealShow();
    // Shows the parts of every set bed flag.
    void dealShow2();

    static void Describe(TypeInfo<UnlockRoomManager>& t);

private:
    void ShowRequired(const Ref<SceneObject>& part, const char* slot) const;
};

}  // namespace cattery
