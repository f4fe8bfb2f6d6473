// Thirty customers walking to the first bed's spots in the real shop (its floor, walls and furniture
// in the navmesh), headless, with the test templates standing in for the customer assets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "customers/CustomerKit.h"
#include "platform/app/Engine.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/time/Time.h"

namespace cattery {
namespace {

TEST(ShopCrowd, ThirtyCustomersReachTheFirstBedsSpots) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    {
        Engine first(*store);  // writes the first-run values
        first.LoadScene(MainScenePath());
        first.RunFrame(0.02f);
        PlayerPrefs::SetString("currBuildValue_bed1", "80");
        for (const char* k : {"un0", "un1", "un2"})
            PlayerPrefs::SetInt(k, 1);
    }
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    test::RegisterCustomerTemplates(1);
    engine.RunFrame(0.02f);
    Scene& scene = engine.scene();
    GameManager* gm = GameManager::instance.get();
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(gm->customerManager && gm->bedManager);
    gm->customerManager->canSpawnCus = false;  // only the thirty below
    ASSERT_EQ(gm->bedManager->beds.size(), 1u);
    Bed* bed = gm->bedManager->beds[0].get();
    ASSERT_GE(bed->aroundpos.size(), 8u);
    auto t = Resources::Load<Template>("Customers/顾客_prefab 1");
    ASSERT_TRUE(t);

    struct Walker {
        Ref<CustumerAI> c;
        glm::vec3 mark;
        float since;
        float stuck = 0.0f;
        float arrivedAt = -1.0f;
        bool hadPath = false;
    };
    std::vector<Walker> ws;
    auto watch = [&] {
        const float now = Time::time();
        for (Walker& w : ws) {
            if (!w.c || w.arrivedAt >= 0.0f) continue;
            const glm::vec3 p = w.c->transform().position();
            if (!w.c->agent->vectorPath.empty()) w.hadPath = true;
            if (w.hadPath && w.c->agent->vectorPath.empty()) {
                w.arrivedAt = now;
                continue;
            }
            if (glm::distance(p, w.mark) >= 0.3f) {
                w.mark = p;
                w.since = now;
            }
            w.stuck = std::max(w.stuck, now - w.since);
        }
    };
    for (int i = 0; i < 30; ++i) {
        SceneObject* o = scene.Instantiate(*t);
        o->transform().SetParent(&gm->customerManager->curtomerPool->transform(), true);
        o->transform().SetLocalPosition(glm::vec3(0.0f));
        auto* c = o->GetComponent<CustumerAI>();
        c->havetarget = true;  // nothing to claim: it only walks where it is sent
        c->SetTarget(bed->aroundpos[static_cast<size_t>(i % 8)]->transform().position(), glm::vec3(0.0f));
        ws.push_back({c, o->transform().position(), Time::time()});
        for (int f = 0; f < 10; ++f) {
            engine.RunFrame(0.02f);
            watch();
        }
    }
    for (int f = 0; f < 2000; ++f) {
        engine.RunFrame(0.02f);
        watch();
    }
    int arrived = 0;
    float last = 0.0f, worst = 0.0f;
    for (const Walker& w : ws) {
        ASSERT_TRUE(w.c);
        worst = std::max(worst, w.stuck);
        if (w.arrivedAt >= 0.0f) {
            ++arrived;
            last = std::max(last, w.arrivedAt);
        }
    }
    std::printf("figure: shop crowd of 30 to bed1: arrived %d, last arrival %.2f s, longest stuck %.2f s\n",
                arrived, last, worst);
    EXPECT_EQ(arrived, 30);
    // Blocked at a taken spot, a customer waits for its stuck rule: up to 11 one-second checks for the
    // fastest (tests/customers/CrowdTest.cpp), a few more when jostled.
    EXPECT_LE(worst, 14.0f);
}

}  // namespace
}  // namespace cattery
