/*
 * Runs breeding as a small state machine whose lasting facts live in PlayerPrefs under keys ending
 * in savestr. Init writes first-time defaults and LoadInitState rebuilds the room from the keys;
 * OnSave stores a new pair and goes through the same load. Update counts down the courting time,
 * then starts BronNewBaby, a routine that spreads a litter over time and returns to courting
 * through EndLitter. babylists, curBabyNum and the stored count change together in BornBabyToScene
 * and PlayerCollectPet, and must stay in step because the count decides whether breeding goes on.
 */
#include "pets/PetRoom.h"

#include "core/GameManager.h"
#include "core/SaveChecks.h"
#include "core/ShopStats.h"
#include "genetics/GeneticSave.h"
#include "pets/AIPet.h"
#include "pets/ThrowArc.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/random/Random.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "player/CarryStack.h"

namespace cattery {

namespace {

constexpr float kMotherTurnSeconds = 0.4f;
constexpr float kMotherBirthYaw = -15.0f;
constexpr float kMotherRestYaw = 135.0f;
constexpr float kCameraSeconds = 0.8f;
constexpr float kBabyTurnSeconds = 0.1f;

// The code or none ("", which mixes as nothing): a code becomes a resource path and goes on with the pets.
bool CodeOrNone(std::string_view code) {
    return code.empty() || carry::IsGeneCode(code);
}

// A paired room's saved gene code, or none (no coat) with the fault logged.
std::string SavedCode(const std::string& key) {
    std::string code = PlayerPrefs::GetString(key);
    if (CodeOrNone(code)) return code;
    Log::Error("save key \"{}\" holds \"{}\", not a gene code; read as none", key, carry::Excerpt(code));
    return {};
}

}  // namespace

// Null when there is no director or it has no panel, so callers check the result.
GeneticSave* PetRoom::Panel() const {
    GameManager* gm = gameManager ? gameManager.get() : GameManager::instance.get();
    return gm ? gm->geneticSave.get() : nullptr;
}

std::string PetRoom::Key(const char* prefix) const {
    std::string k = prefix;
    k += savestr;
    return k;
}

const std::string& PetRoom::CountKey() const {
    // The flag covers an empty savestr, which equals the initial countKeyOf_ and would otherwise
    // return a key that was never built.
    if (!haveCountKey_ || countKeyOf_ != savestr) {
        countKey_ = Key("崽子数量");
        countKeyOf_ = savestr;
        haveCountKey_ = true;
    }
    return countKey_;
}

void PetRoom::Init(std::string str) {
    savestr = std::move(str);
    gameManager = GameManager::instance.get();
    // This one key stands for the whole set: when it exists, none of the defaults is written, so a
    // returning room keeps its parents and babies.
    if (!PlayerPrefs::HasKey(Key("选主"))) {
        PlayerPrefs::SetInt(Key("选主"), 0);
        PlayerPrefs::SetString(Key("雌性"), "-1");
        PlayerPrefs::SetString(Key("雄性"), "-1");
        PlayerPrefs::SetInt(Key("崽子数量"), 0);
        PlayerPrefs::SetString(Key("babytex"), "");
    }
    CheckSavedFlag(Key("选主"));
    if (!babyCatPrefab || !babycatpool)
        Log::Error("{}: PetRoom needs babyCatPrefab and babycatpool to breed", sceneObject().Path());
    // The field starts at 0, so without this the first courting would end in its first Update.
    curLovetime = loveTime;
    LoadInitState();
    sceneObject().tag = "PetRoom";
}

bool PetRoom::DonePickOwner() const {
    return PlayerPrefs::GetInt(Key("选主")) > 0;
}

void PetRoom::LoadInitState() {
    if (!DonePickOwner()) {
        state = State::NONE;
        if (loveEfx) loveEfx->SetActive(false);
        return;
    }
    state = State::LOVE;
    if (loveEfx) loveEfx->SetActive(true);
    SpawnParentToRoomTop();

    const std::string& countKey = CountKey();
    // Taken into a local because each BornBabyToScene below overwrites the stored count: restoring
    // 3 babies into an empty room stores 1, 2 and then 3.
    int32_t n = PlayerPrefs::GetInt(countKey);
    // A damaged or edited save must neither hang the set-up nor flood the room.
    if (n < 0) {
        Log::Error("save key \"{}\" holds {} babies; read as 0", countKey, n);
        n = 0;
        PlayerPrefs::SetInt(countKey, curBabyNum);
    } else if (n > kMaxRestoredBabies) {
        Log::Error("save key \"{}\" holds {} babies; the room recreates at most {}", countKey, n,
                   kMaxRestoredBabies);
        n = kMaxRestoredBabies;
    }
    const std::string babyKey = Key("babytex");
    std::string gene = PlayerPrefs::GetString(babyKey);
    if (!CodeOrNone(gene)) {
        // The babies are the parents' mix: made again from them where they are codes, else none.
        const std::string xy = PlayerPrefs::GetString(Key("雄性")), xx = PlayerPrefs::GetString(Key("雌性"));
        gene = CodeOrNone(xy) && CodeOrNone(xx) ? GeneticSave::MixDNA(xy, xx) : std::string();
        Log::Error("save key \"{}\" holds \"{}\", not a gene code; read as {}", babyKey,
                   carry::Excerpt(PlayerPrefs::GetString(babyKey)),
                   gene.empty() ? std::string("none") : "the parents' mix \"" + gene + "\"");
        PlayerPrefs::SetString(babyKey, gene);
    }
    // Must be set before the loop, since BornBabyToScene paints each baby with babyTex.
    babyTex = AIPet::CoatTexture(gene);
    // Counted from the babies already here, so running this again does not duplicate them.
    for (int32_t i = curBabyNum; i < n; ++i) {
        const int32_t before = curBabyNum;
        BornBabyToScene();
        if (curBabyNum == before) break;  // the template data is missing; logged at set-up
    }
}

void PetRoom::SpawnParentToRoomTop() {
    ShowRealModel(AIPet::CoatTexture(SavedCode(Key("雄性"))), 0);
    ShowRealModel(AIPet::CoatTexture(SavedCode(Key("雌性"))), 1);
}

void PetRoom::Update() {
    if (curBabyNum >= maxBabyNum) return;  // courting pauses while the room is full
    if (state == State::BORN) {
        // The state stays BORN for the whole litter, so this flag is what keeps later frames from
        // starting a second routine.
        if (gotoborn) return;
        gotoborn = true;
        if (petpos2)
            tween::LocalRotate(petpos2->transform(), {0.0f, kMotherBirthYaw, 0.0f}, kMotherTurnSeconds);
        // The upper bound is exclusive: 4, 5, 6 or 7 babies.
        StartRoutine(BronNewBaby(Random::Range(4, 8)));
    } else if (state == State::LOVE) {
        curLovetime -= Time::deltaTime();
        if (curLovetime <= 0.0f) {
            state = State::BORN;
            // Refilled here, while leaving LOVE, so the next courting lasts its full time
            // whichever way the litter ends.
            curLovetime = loveTime;
            if (loveEfx) loveEfx->SetActive(false);
        }
    }
}

void PetRoom::OnEnable() {
    // Switching the room off stops a running litter without its end; without this the room would wait
    // for that end for ever.
    if (gotoborn) EndLitter();
}

Routine PetRoom::BronNewBaby(int32_t bornnum) {
    for (int32_t i = 0; i < bornnum; ++i) {
        // Checked before each birth, as the player may collect babies during the waits. With 8 of
        // 10 places taken and a litter of 6, two are born and the rest are dropped unless a place
        // comes free in time.
        if (curBabyNum >= maxBabyNum) break;
        const int32_t before = curBabyNum;
        BornBabyToScene();
        // Adds the real change in the count, which is 0 when BornBabyToScene had no template or
        // pool to work with.
        ShopStats::Current().born += curBabyNum - before;
        co_await Wait(bornRate);
    }
    EndLitter();
}

// Clearing gotoborn together with the return to LOVE is what lets Update start another litter
// later. Reached from the routine's normal end and from OnEnable after an interrupted one.
void PetRoom::EndLitter() {
    gotoborn = false;
    if (petpos2) tween::LocalRotate(petpos2->transform(), {0.0f, kMotherRestYaw, 0.0f}, kMotherTurnSeconds);
    state = State::LOVE;
    if (loveEfx) loveEfx->SetActive(true);
}

// Serves both new births and babies restored from the save, so restored ones hop out of the mother
// again. ShopStats is left to BronNewBaby, or each load would count old babies as newly born.
void PetRoom::BornBabyToScene() {
    if (!babyCatPrefab || !babycatpool) return;
    SceneObject* baby = scene().Instantiate(*babyCatPrefab, &babycatpool->transform());
    Transform& t = baby->transform();
    // Must come before ThrowAnim, which takes the baby's current local position as the start of
    // its hop.
    if (母屁股位置) t.SetPosition(母屁股位置->transform().position());
    tween::LocalRotate(t, {0.0f, float(Random::Range(0, 360)), 0.0f}, kBabyTurnSeconds);
    // Starts from nothing because the hop's scale tween grows the baby to 1.
    t.SetLocalScale(glm::vec3(0.0f));
    if (AIPet* ai = baby->GetComponent<AIPet>())
        ai->PaintTexture(babyTex, PlayerPrefs::GetString(Key("babytex")));
    const float x = Random::Range(-1.2f, 1.2f);
    const float z = Random::Range(-1.2f, 0.2f);
    // The target is local to babycatpool. At 0.9 of bornRate the hop is over before the next
    // birth: with a rate of 1 second it lasts 0.9.
    ThrowAnim(*baby, {x, 0.0f, z}, bornRate * 0.9f);
    babylists.emplace_back(baby);
    ++curBabyNum;
    PlayerPrefs::SetInt(CountKey(), curBabyNum);
}

// Looks only at the last entry, so a newborn there holds back older babies until it is free
// itself. Null can also mean that a dead entry was just dropped; the next call then looks at the
// one before it.
SceneObject* PetRoom::PlayerCollectPet() {
    if (babylists.empty()) return nullptr;
    SceneObject* baby = babylists.back().get();
    if (!baby) {
        // Destroyed by something else: drop it from the count, or a full room would never breed again.
        Log::Error("{}: the newest baby is gone; it leaves the room's count", sceneObject().Path());
        babylists.pop_back();
        --curBabyNum;
        PlayerPrefs::SetInt(CountKey(), curBabyNum);
        return nullptr;
    }
    AIPet* ai = baby->GetComponent<AIPet>();
    if (!ai || !ai->AUTO()) return nullptr;  // newborn: not free until its idle behaviour starts
    ai->HideAuto();
    babylists.pop_back();
    --curBabyNum;
    PlayerPrefs::SetInt(CountKey(), curBabyNum);
    return baby;
}

bool PetRoom::HaveBaby() const {
    return !babylists.empty();
}

// Needs a live lookCamPos, which ShowPanel checks. It rebuilds the point from local placements and
// leaves out the room's own scale: in an unturned room at scale 0.5, a look point 4 units up
// locally gives 4 units above the room's origin, not 2.
glm::vec3 PetRoom::LookPointAtFullSize() const {
    const Transform& look = lookCamPos->transform();
    glm::vec3 p = look.localPosition();
    const Transform* t = look.parent();
    // Carries the point up one parent at a time, applying scale, then rotation, then offset, and
    // stops below the room so that the room's scale stays out.
    for (; t && t != &transform(); t = t->parent())
        p = t->localPosition() + t->localRotation() * (t->localScale() * p);
    if (!t) return look.position();  // not inside the room: take it as it stands
    // The room at full size is its own placement with scale 1, inside its parent as that stands.
    const glm::vec3 inParent = transform().localPosition() + transform().localRotation() * p;
    const Transform* parent = transform().parent();
    return parent ? parent->TransformPoint(inParent) : inParent;
}

void PetRoom::ShowPanel(SceneObject* cam, SceneObject* ci) {
    // Remembered so that HidePanel can show the same object again.
    cii = ci;
    if (ci) ci->SetActive(false);
    if (cam && lookCamPos) {
        Transform& c = cam->transform();
        // A second opening during the first one's move starts from where the camera is now.
        tween::Kill(c);
        const Transform& look = lookCamPos->transform();
        tween::Move(c, LookPointAtFullSize(), kCameraSeconds);
        tween::Rotate(c, look.eulerAngles(), kCameraSeconds);
    }
    if (GeneticSave* panel = Panel()) panel->ShowPanel(this, 1);
}

void PetRoom::HidePanel() {
    if (!cii) return;
    cii->SetActive(true);
    if (GeneticSave* panel = Panel()) panel->HidePanel();
}

// Index 0 picks the father's model and any other value the mother's. The texture goes on before
// the holder is shown.
void PetRoom::ShowRealModel(std::shared_ptr<Texture> texcat, int32_t posIndex) {
    Ref<SceneObject>& holder = posIndex == 0 ? petpos1 : petpos2;
    Ref<SkinnedMeshRenderer>& model = posIndex == 0 ? sk1 : sk2;
    if (model) model->material().mainTexture = std::move(texcat);
    if (holder) holder->SetActive(true);
}

void PetRoom::HideShowModel(int32_t posIndex) {
    Ref<SceneObject>& holder = posIndex == 0 ? petpos1 : petpos2;
    if (holder) holder->SetActive(false);
}

// The female's code comes first and the male's second; all three parameters are strings, so the
// compiler will not catch a swap. The keys must be written before LoadInitState, which reads the
// parents, the confirmed flag and the baby code back from them.
void PetRoom::OnSave(std::string xx, std::string xy, std::string babygen) {
    PlayerPrefs::SetString(Key("雌性"), xx);
    PlayerPrefs::SetString(Key("雄性"), xy);
    PlayerPrefs::SetInt(Key("选主"), 1);
    PlayerPrefs::SetString(Key("babytex"), babygen);
    LoadInitState();
    HidePanel();
}

void PetRoom::ThrowAnim(SceneObject& pet, const glm::vec3& ta, float ratet) {
    kPetRoomThrowArc.ThrowAnim(pet, ta, ratet);
}

glm::vec3 PetRoom::Throw(const glm::vec3& s, const glm::vec3& e, float h, float t) const {
    return ThrowArc::Throw(s, e, h, t);
}

// savestr, state and curLovetime are not registered, since Init and LoadInitState set them.
void PetRoom::Describe(TypeInfo<PetRoom>& t) {
    t.Field("maxBabyNum", &PetRoom::maxBabyNum)
        .Field("curBabyNum", &PetRoom::curBabyNum)
        .Field("petpos1", &PetRoom::petpos1)
        .Field("petpos2", &PetRoom::petpos2)
        .Field("lookCamPos", &PetRoom::lookCamPos)
        .Field("babycatpool", &PetRoom::babycatpool)
        .Field("母屁股位置", &PetRoom::母屁股位置)
        .Field("sk1", &PetRoom::sk1)
        .Field("sk2", &PetRoom::sk2)
        .Field("babyCatPrefab", &PetRoom::babyCatPrefab)
        .Field("loveEfx", &PetRoom::loveEfx)
        .Field("loveTime", &PetRoom::loveTime)
        .Field("bornRate", &PetRoom::bornRate)
        .Field("gotoborn", &PetRoom::gotoborn)
        .Field("babylists", &PetRoom::babylists);
    t.Method("HidePanel", &PetRoom::HidePanel);
}

}  // namespace cattery
