#pragma once
// What a run's dump shows of its scene, read while the scene still exists (the run has ended, teardown
// has not begun), beside the store, which is read once teardown's writes have reached it.
#include <glm/glm.hpp>
#include <optional>
#include <string>

namespace cattery {

class PrefsStore;
class Scene;

struct PlayerPose {
    glm::vec3 position;
    float heading;  // degrees about the vertical axis
};

struct SceneDump {
    std::optional<PlayerPose> player;
    // A JSON object, in this order:
    //   "carried": gene codes of the player's carried pets, bottom first (null for one without AIPet)
    //   "zones":   [{"savestr", "isbed", "position": [x, y, z], "price", "paid", "unlocked", "shown"}],
    //              every unlock zone, hidden ones included; "paid" is the stored amount
    //   "rooms":   [{"savestr", "state": "NONE"|"LOVE"|"BORN", "babies", "position"}]
    //   "beds":    [{"savestr", "curPetCounts", "cauPetCount", "position"}]
    //   "panel":   {"open", "cells": [object path of each cell, null for one that is gone]}, null
    //              without a genetics panel
    //   "customers": [{"name", "state": "gotobuy"|"goout", "havepet", "buying", "position"}], the
    //              spawner's customers in its order, then any others in scene order
    //   "cash":    [[x, y, z], ...], the cash pickups not yet being collected (canadd false)
    // Positions are world positions; lists are in scene order.
    std::string state;
};

// `store` is the scene's, for the amounts the zones have stored.
SceneDump DumpScene(const Scene& scene, const PrefsStore& store);

}  // namespace cattery
