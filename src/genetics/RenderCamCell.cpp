/*
 * Sets up a portrait camera in one pass: loads a render target by path, points the camera at it,
 * puts a coat on the cat model and starts its turning animation. Init and InitShow share SetUp and
 * differ in the path and in who receives the target, so the camera draws into the same texture
 * that its receiver is handed.
 */
#include "genetics/RenderCamCell.h"

#include <fmt/format.h>

#include "genetics/GeneticSave.h"
#include "genetics/PetDetail.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"

namespace cattery {
namespace {

// Points the camera at the target and paints the model; the target, null when the path has none.
std::shared_ptr<RenderTexture> SetUp(RenderCamCell& cell, const std::string& path,
                                     std::shared_ptr<Texture> coat) {
    std::shared_ptr<RenderTexture> target = Resources::Load<RenderTexture>(path);
    if (!target)
        Log::Error("{}: no render target \"{}\" for this portrait camera", cell.sceneObject().Path(), path);
    // A failed load is assigned as well, so the camera does not keep an earlier target.
    if (cell.cam) cell.cam->targetTexture = target;
    if (cell.skinnedMesh) cell.skinnedMesh->material().mainTexture = std::move(coat);
    if (cell.anim) cell.anim->SetBool("turn", true);
    return target;
}

}  // namespace

void RenderCamCell::Init(std::shared_ptr<Texture> catsp, int32_t cellIndex, PetDetail* detail) {
    // The index picks the target: cellIndex 3 loads "RenderTex/3".
    std::shared_ptr<RenderTexture> target =
        SetUp(*this, fmt::format("RenderTex/{}", cellIndex), std::move(catsp));
    if (detail) detail->BackRawImage(std::move(target));
}

void RenderCamCell::InitShow(std::shared_ptr<Texture> catsp, GeneticSave* geneticSave) {
    std::shared_ptr<RenderTexture> target = SetUp(*this, "RenderTex/show", std::move(catsp));
    if (geneticSave) geneticSave->BackRawImage_ShowBabY(std::move(target));
}

void RenderCamCell::Describe(TypeInfo<RenderCamCell>& t) {
    t.Field("cam", &RenderCamCell::cam)
        .Field("skinnedMesh", &RenderCamCell::skinnedMesh)
        .Field("anim", &RenderCamCell::anim);
}

}  // namespace cattery
