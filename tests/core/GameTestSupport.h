#pragma once
// A world with a memory store and a hermetic resource store, and a scene for the game's component tests,
// plus the director object (GameManager + SaveManager + UnlockRoomManager) staged the way the scene file
// lays it out: built with live=false, fields set, then brought to life in one GoLive.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Tip.h"
#include "expansion/UnlockRoomManager.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "support/TestWorld.h"

namespace cattery::test {

// Records its switch-on and switch-off calls, as an effect or a banner animation would react to them.
struct SwitchRecorder : Component {
    std::vector<std::string> calls;
    void Awake() override { calls.push_back("Awake"); }
    void OnEnable() override { calls.push_back("OnEnable"); }
    void OnDisable() override { calls.push_back("OnDisable"); }
};

struct Director {
    SceneObject* object = nullptr;
    GameManager* game = nullptr;
    SaveManager* save = nullptr;
    UnlockRoomManager* reveal = nullptr;
    Text* moneyText = nullptr;
    SwitchRecorder* efxx = nullptr;
    // part0, part1, part2, part00, part11, part22, part33, part44, part55; hidden at load.
    std::array<SceneObject*, 9> parts{};
};

class GameTest : public ::testing::Test {
protected:
    void SetUp() override { Hermetic(); }

    // A fresh run: a new store, world and scene.
    void Restart() {
        scene.reset();
        world.reset();
        store = PrefsStore::OpenMemory();
        world.emplace(store.get());
        Hermetic();
        scene = std::make_unique<Scene>();
    }

    // Stages the director with its money counter, effect and reveal parts; GoLive() creates it.
    Director StageDirector() {
        Director d;
        d.object = Stage("GameManager");
        d.game = d.object->AddComponent<GameManager>();
        d.save = d.object->AddComponent<SaveManager>();
        d.reveal = d.object->AddComponent<UnlockRoomManager>();
        d.reveal->SetExecutionOrder(UnlockRoomManager::kExecutionOrder);

        d.moneyText = Stage("MoneyText")->AddComponent<Text>();
        d.save->moneyText = d.moneyText;
        d.efxx = Stage("efxx")->AddComponent<SwitchRecorder>();
        d.save->efxx = &d.efxx->sceneObject();

        static constexpr const char* kNames[] = {"part0",  "part1",  "part2",  "part00", "part11",
                                                 "part22", "part33", "part44", "part55"};
        Ref<SceneObject>* slots[] = {&d.reveal->part0,  &d.reveal->part1,  &d.reveal->part2,
                                     &d.reveal->part00, &d.reveal->part11, &d.reveal->part22,
                                     &d.reveal->part33, &d.reveal->part44, &d.reveal->part55};
        for (size_t i = 0; i < d.parts.size(); ++i) {
            d.parts[i] = Stage(kNames[i]);
            d.parts[i]->SetActive(false);
            *slots[i] = d.parts[i];
        }
        return d;
    }
    // Creation of everything staged so far, in staging order (execution order first).
    void GoLive() {
        scene->GoLive(staged_);
        staged_.clear();
    }
    Director MakeDirector() {
        Director d = StageDirector();
        GoLive();
        return d;
    }

    SceneObject* Stage(const std::string& name) {
        SceneObject* o = scene->CreateObject(name, nullptr, false);
        staged_.push_back(o);
        return o;
    }
    void Frame() { scene->RunFrame(0.02f); }

    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
    std::optional<TestWorld> world{std::in_place, store.get()};
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();

private:
    void Hermetic() {
        // Only what a test adds with Resources::Add exists.
        Resources::SetSearchPaths({});
        RegisterSpriteLoader();
    }

    std::vector<SceneObject*> staged_;
};

}  // namespace cattery::test
