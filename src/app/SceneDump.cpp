/*
 * Turns a live scene and its store into the player's pose and one JSON text, changing neither.
 * DumpScene walks the object tree once for each component type through All and Collect, which hand
 * back raw pointers into the scene, so the text is finished while those objects still exist. The
 * amounts paid come from the store; the rest comes from the components themselves. The JSON type
 * keeps insertion order, so the order of the assignments to j is the order of the output.
 */
#include "app/SceneDump.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/StoredInt64.h"
#include "customers/CustomerManager.h"
#include "customers/CustumerAI.h"
#include "expansion/UnlockManager.h"
#include "genetics/GeneticSave.h"
#include "pets/AIPet.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Scene.h"
#include "player/Money.h"
#include "player/PickManager.h"
#include "player/PlayerController.h"

namespace cattery {
namespace {

using Json = nlohmann::ordered_json;

// Every component of type T in the scene, hidden objects included, in scene order.
template <class T>
void Collect(const SceneObject& o, std::vector<const T*>& out) {
    // Returning here drops the whole subtree, so children of a destroyed object are left out even
    // when they carry no mark of their own.
    if (o.destroying()) return;
    // The object goes in before its children, which makes scene order a depth-first walk with
    // parents first. An object adds at most one entry.
    if (const T* c = o.GetComponent<T>()) out.push_back(c);
    for (const Transform* child : o.transform().children())
        Collect(child->sceneObject(), out);
}

template <class T>
std::vector<const T*> All(const Scene& scene) {
    std::vector<const T*> out;
    for (const SceneObject* r : scene.roots())
        Collect(*r, out);
    return out;
}

Json Position(const Component& c) {
    const glm::vec3 p = c.transform().position();
    return Json::array({p.x, p.y, p.z});
}

// The words are part of the dump's format. A new enumerator needs its own case, or it shows as
// "?".
const char* StateName(PetRoom::State s) {
    switch (s) {
        case PetRoom::State::NONE:
            return "NONE";
        case PetRoom::State::LOVE:
            return "LOVE";
        case PetRoom::State::BORN:
            return "BORN";
    }
    return "?";
}

const char* StateName(CustumerAI::State s) {
    switch (s) {
        case CustumerAI::State::gotobuy:
            return "gotobuy";
        case CustumerAI::State::goout:
            return "goout";
    }
    return "?";
}

// The spawner's customers in its order, then any other customer in scene order (one placed by hand).
std::vector<const CustumerAI*> Customers(const Scene& scene) {
    // The second pass adds only what the first did not take. With the spawner holding B, A and the
    // scene order A, B, C, the result is B, A, C.
    std::vector<const CustumerAI*> out;
    for (const CustomerManager* m : All<CustomerManager>(scene))
        for (const Ref<CustumerAI>& c : m->custumerAIs)
            if (c && !c->sceneObject().destroying()) out.push_back(c.get());
    for (const CustumerAI* c : All<CustumerAI>(scene))
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    return out;
}

// The amount stored for a zone, as the store holds it: the zone's own reading may be what is wrong. A
// missing key (the zone has not been created) or text that is no count reads as 0, as the zone reads it.
int64_t StoredPaid(const PrefsStore& store, const std::string& savestr) {
    const PrefValue* v = store.Find("currBuildValue_" + savestr);
    // An entry of another kind under this key is not converted; it counts as 0 too.
    if (!v || v->kind != PrefKind::Text) return 0;
    return ParseInt64(v->text).value_or(0);
}

}  // namespace

SceneDump DumpScene(const Scene& scene, const PrefsStore& store) {
    SceneDump out;
    Json j = Json::object();

    const auto players = All<PlayerController>(scene);
    if (!players.empty()) {
        const Transform& t = players.front()->transform();
        // Only the first player in scene order is reported. Without one the pose stays empty,
        // which differs from a player standing at the origin.
        out.player = PlayerPose{t.position(), t.eulerAngles().y};
    }

    Json carried = Json::array();
    // The player's carrying logic sits beside its controller; without a player, the scene's first.
    const PickManager* pick = players.empty() ? nullptr : players.front()->GetComponent<PickManager>();
    // This also covers a player that has no PickManager beside it, not just a scene without a
    // player.
    if (!pick) {
        const auto picks = All<PickManager>(scene);
        if (!picks.empty()) pick = picks.front();
    }
    if (pick)
        for (const Ref<SceneObject>& pet : pick->petCarryList) {
            // An empty reference becomes null as well, so the array keeps one slot for each entry
            // of petCarryList and its length is the number carried.
            const AIPet* ai = pet ? pet->GetComponent<AIPet>() : nullptr;
            carried.push_back(ai ? Json(ai->babygen) : Json(nullptr));
        }
    j["carried"] = std::move(carried);

    Json zones = Json::array();
    for (const UnlockManager* z : All<UnlockManager>(scene)) {
        // Read once, so "paid" and "unlocked" cannot disagree. With a price of 100, 99 paid is
        // locked and 100 is unlocked; a price of 0 is unlocked even with no key stored.
        const int64_t paid = StoredPaid(store, z->savestr);
        zones.push_back({{"savestr", z->savestr},
                         {"isbed", z->isbed},
                         {"position", Position(*z)},
                         {"price", z->needVale},
                         {"paid", paid},
                         {"unlocked", paid >= z->needVale},
                         {"shown", z->sceneObject().activeInHierarchy()}});
    }
    j["zones"] = std::move(zones);

    Json rooms = Json::array();
    for (const PetRoom* r : All<PetRoom>(scene))
        rooms.push_back({{"savestr", r->savestr},
                         {"state", StateName(r->state)},
                         {"babies", r->curBabyNum},
                         {"position", Position(*r)}});
    j["rooms"] = std::move(rooms);

    Json beds = Json::array();
    // The "beds" expectation compares curPetCounts by position in this list, so a change of order
    // here changes what scripts have to write.
    for (const Bed* b : All<Bed>(scene))
        beds.push_back({{"savestr", b->savestr},
                        {"curPetCounts", b->curPetCounts},
                        {"cauPetCount", b->cauPetCount},
                        {"position", Position(*b)}});
    j["beds"] = std::move(beds);

    const auto panels = All<GeneticSave>(scene);
    if (panels.empty()) {
        // The key is written even without a panel, so a reader finds null rather than a missing
        // entry.
        j["panel"] = nullptr;
    } else {
        const GeneticSave& g = *panels.front();
        Json cells = Json::array();
        for (const Ref<SceneObject>& c : g.allCell)
            cells.push_back(c ? Json(c->Path()) : Json(nullptr));
        // An unset panel reference reads as closed; the test before the arrow keeps it from being
        // followed.
        j["panel"] = {{"open", g.基因显示_Panel && g.基因显示_Panel->activeInHierarchy()},
                      {"cells", std::move(cells)}};
    }
    Json customers = Json::array();
    for (const CustumerAI* c : Customers(scene))
        customers.push_back({{"name", c->sceneObject().name},
                             {"state", StateName(c->state)},
                             {"havepet", c->havepet},
                             {"buying", c->buying},
                             {"position", Position(*c)}});
    j["customers"] = std::move(customers);

    // Cash still lying (or falling): the pickups whose collection has not begun.
    Json cash = Json::array();
    // The length of this list is what the script's "cash" checks count, so a pickup leaves the
    // count as soon as canadd is set.
    for (const Money* m : All<Money>(scene))
        if (!m->canadd) cash.push_back(Position(*m));
    j["cash"] = std::move(cash);

    // By default dump() throws on text that is not valid UTF-8, so the names and keys gathered
    // above have to be UTF-8.
    out.state = j.dump();
    return out;
}

}  // namespace cattery
