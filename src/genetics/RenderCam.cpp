#include "genetics/RenderCam.h"

#include <fmt/format.h>

#include "genetics/GeneticSave.h"
#include "genetics/PetDetail.h"
#include "genetics/RenderCamCell.h"
#include "platform/core/Log.h"
#include "platform/render/RenderTexture.h"
#include "platform/scene/Scene.h"

namespace cattery {

void RenderCam::RegisterTargets() {
    std::vector<std::string> paths;
    for (int i = 0; i < kTargets; ++i)
        paths.push_back(fmt::format("RenderTex/{}", i));
    paths.push_back("RenderTex/show");
    // Small: a portrait is a few hundred canvas units wide, and software GL pays for every pixel.
    RegisterRenderTargets(std::move(paths), 160);
}

void RenderCam::Awake() {
    instance = this;
}

void RenderCam::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

namespace {

// A copy of the camera template under the pool's object, or null (logged) without a template.
SceneObject* MakeCamera(RenderCam& pool, const glm::vec3& localPosition) {
    if (!pool.renderCam) {
        Log::Error("{}: RenderCam has no renderCam template", pool.sceneObject().Path());
        return nullptr;
    }
    SceneObject* copy = pool.scene().Instantiate(*pool.renderCam, &pool.transform());
    copy->transform().SetLocalPosition(localPosition);
    if (!copy->GetComponent<RenderCamCell>())
        Log::Error("{}: the renderCam template has no RenderCamCell", pool.sceneObject().Path());
    return copy;
}

}  // namespace

void RenderCam::AddOneRenderCam(std::shared_ptr<Texture> catsp, int32_t cellIndex, PetDetail* detail) {
    // Each copy stands 5 along x from the last, so every camera frames its own model only.
    SceneObject* copy = MakeCamera(*this, glm::vec3(5.0f * float(curcount), 0.0f, 0.0f));
    if (!copy) return;
    ++curcount;
    if (RenderCamCell* cell = copy->GetComponent<RenderCamCell>())
        cell->Init(std::move(catsp), cellIndex, detail);
    rendercamList.emplace_back(copy);
}

void RenderCam::Clear() {
    for (const Ref<SceneObject>& c : rendercamList)
        if (c) scene().Destroy(c.get());
    rendercamList.clear();
}

void RenderCam::ShowMixRanderCam(std::shared_ptr<Texture> catsp, GeneticSave* geneticSave) {
    SceneObject* copy = MakeCamera(*this, glm::vec3(800.0f));
    if (!copy) return;
    if (RenderCamCell* cell = copy->GetComponent<RenderCamCell>())
        cell->InitShow(std::move(catsp), geneticSave);
    showcam = copy;
}

void RenderCam::DestroyShowCam() {
    if (showcam) scene().Destroy(showcam.get());
    showcam = nullptr;
}

void RenderCam::Describe(TypeInfo<RenderCam>& t) {
    t.Field("curcount", &RenderCam::curcount)
        .Field("renderCam", &RenderCam::renderCam)
        .Field("rendercamList", &RenderCam::rendercamList)
        .Field("showcam", &RenderCam::showcam);
    t.Method("Clear", &RenderCam::Clear).Method("DestroyShowCam", &RenderCam::DestroyShowCam);
}

}  // namespace cattery
