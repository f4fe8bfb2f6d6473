#pragma once
// A breeding room, made by a room's unlock zone and set up with the zone's save string. Until the player
// confirms two parents in the genetics panel the room is idle (NONE); from then on it loops for ever:
// the parents court for `loveTime` seconds (LOVE), then the mother gives birth to 4 to 7 babies, one every
// `bornRate` seconds, while fewer than `maxBabyNum` wait (BORN). The babies wait in `babycatpool`, newest
// last, until the player's carrying logic collects them one by one. The phase is not saved; the parents,
// the baby gene code and the number of waiting babies are (keys "选主", "雌性", "雄性", "崽子数量" and
// "babytex" followed by the save string).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/Texture.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class GameManager;
class GeneticSave;

class PetRoom : public Component {
public:
    enum class State : int32_t { NONE = 0, LOVE = 1, BORN = 2 };

    // A stored cub count above this is read as this (logged), a negative one as 0: a damaged save must
    // not make the room create babies without end. Counts above maxBabyNum up to this are recreated.
    static constexpr int32_t kMaxRestoredBabies = 100;

    State state = State::NONE;
    std::string savestr;
    int32_t maxBabyNum = 10;  // scene
    int32_t curBabyNum = 0;
    Ref<SceneObject> petpos1;      // scene: holder of the father's model (position 0)
    Ref<SceneObject> petpos2;      // scene: holder of the mother's model (position 1)
    Ref<SceneObject> lookCamPos;   // scene: the camera's viewing point while the panel is open
    Ref<SceneObject> babycatpool;  // scene: parent of the babies
    Ref<SceneObject> 母屁股位置;   // scene: the mother's rear point, where each baby appears
    Ref<SkinnedMeshRenderer> sk1;  // scene: the father's model
    Ref<SkinnedMeshRenderer> sk2;  // scene: the mother's model
    Ref<GameManager> gameManager;
    Ref<SceneObject> cii;       // the object hidden while the panel is open
    TemplateRef babyCatPrefab;  // scene
    Ref<SceneObject> loveEfx;   // scene
    float loveTime = 5.0f;      // scene
    float bornRate = 1.0f;      // scene
    float curLovetime = 0.0f;
    bool gotoborn = false;
    std::vector<Ref<SceneObject>> babylists;  // oldest first
    std::shared_ptr<Texture> babyTex;

    void OnEnable() override;
    void Update() override;

    void Init(std::string str);
    bool DonePickOwner() const;
    void ShowPanel(SceneObject* cam, SceneObject* ci);
    void HidePanel();
    void ShowRealModel(std::shared_ptr<Texture> texcat, int32_t posIndex);
    void HideShowModel(int32_t posIndex);
    void OnSave(std::string xx, std::string xy, std::string babygen);
    // The newest baby once it is free to be taken (its idle behaviour runs), removed from the room and
    // from the stored count; null otherwise.
    SceneObject* PlayerCollectPet();
    bool HaveBaby() const;
    Routine BronNewBaby(int32_t bornnum);

    static void Describe(TypeInfo<PetRoom>& t);

private:
    // Where lookCamPos stands once the room is at full size: the room may still be growing in its pop-in
    // when the player, standing where it appeared, opens the panel.
    glm::vec3 LookPointAtFullSize() const;
    void LoadInitState();
    void SpawnParentToRoomTop();
    void BornBabyToScene();
    void EndLitter();
    // The director's panel: the director taken at set-up, or the current one before that.
    GeneticSave* Panel() const;
    std::string Key(const char* prefix) const;
    // The key of the babies' count, rebuilt only when savestr changes: collecting a baby allocates nothing.
    const std::string& CountKey() const;
    void ThrowAnim(SceneObject& pet, const glm::vec3& ta, float ratet);
    glm::vec3 Throw(const glm::vec3& s, const glm::vec3& e, float h, float t) const;

    mutable std::string countKey_;
    mutable std::string countKeyOf_;  // the savestr countKey_ was made from
    mutable bool haveCountKey_ = false;
};

}  // namespace cattery
