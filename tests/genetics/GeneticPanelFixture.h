#pragma once
// A small scene with the real panel and portrait camera templates (tests/fixtures/scenes/
// genetic_panel.json): a five-entry catalogue whose star levels run 0, 1, 1, 2, 5, the tip banner, the
// camera pool, a breeding room with its two parent models, and the panel under a canvas.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "core/Tip.h"
#include "genetics/GeneticSave.h"
#include "genetics/PetDetail.h"
#include "genetics/RenderCam.h"
#include "genetics/RenderCamCell.h"
#include "pets/PetRoom.h"
#include "platform/device/JavaBridge.h"
#include "platform/device/RecordingJavaBackend.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/RenderTexture.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "support/TestWorld.h"

namespace cattery::test {

class GeneticPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAllTypes();
        JavaBridge::SetBackend(&device);
        PlayerPrefs::SetInt("Haptic", 1);
    }
    // Loads the scene and runs one frame (Awake, Start: the unlock flags).
    void Load() {
        SceneLoader::LoadScene(
            scene, std::filesystem::path(CATTERY_TEST_FIXTURES) / "scenes" / "genetic_panel.json");
        panel = scene.Find("Genetics")->GetComponent<GeneticSave>();
        cams = scene.Find("RenderCam")->GetComponent<RenderCam>();
        room = scene.Find("Room")->GetComponent<PetRoom>();
        room->Init("7");
        Frame();
    }
    void Frame() { scene.RunFrame(1.0f / 60.0f); }
    PetDetail* Cell(size_t i) const { return panel->allCell.at(i)->GetComponent<PetDetail>(); }
    PetDetail* CellOf(const std::string& code) const {
        for (const Ref<SceneObject>& c : panel->allCell)
            if (c && c->GetComponent<PetDetail>()->geneStr == code) return c->GetComponent<PetDetail>();
        ADD_FAILURE() << "no cell for " << code;
        return nullptr;
    }
    static bool Shown(const Ref<SceneObject>& o) { return o->activeSelf(); }
    template <class C>
    static bool Shown(const Ref<C>& c) {
        return c->sceneObject().activeSelf();
    }
    // Haptic pulses since the last call, in vibration milliseconds.
    std::vector<int64_t> Pulses() {
        std::vector<int64_t> out;
        for (const JavaCall& c : device.Calls())
            if (c.member == "vibrate") out.push_back(std::get<int64_t>(c.args.at(0)));
        device.Clear();
        return out;
    }

    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
    TestWorld world{store.get()};
    RecordingJavaBackend device;
    Scene scene;
    GeneticSave* panel = nullptr;
    RenderCam* cams = nullptr;
    PetRoom* room = nullptr;
};

}  // namespace cattery::test
