/*
 * Lists the enabled filters by scene for All() and finds the renderer that goes with each. The
 * entry is made in OnEnable and taken out in OnDisable, or in the destructor when the filter goes
 * while still enabled.
 */
#include "platform/render/MeshFilter.h"

#include "platform/render/MeshRenderer.h"
#include "platform/render/SceneList.h"

namespace cattery {

MeshFilter::~MeshFilter() {
    if (listedIn_) SceneList<MeshFilter>::Remove(listedIn_, this);
}

MeshRenderer* MeshFilter::meshRenderer() const {
    // Looked up again while missing: code may add the renderer after the filter.
    if (!renderer_) renderer_ = GetComponent<MeshRenderer>();
    return renderer_.get();
}

void MeshFilter::OnEnable() {
    // Fetched afresh on every enable, replacing a reference kept from before; if none is found,
    // meshRenderer() looks again.
    renderer_ = GetComponent<MeshRenderer>();
    listedIn_ = &scene();
    SceneList<MeshFilter>::Add(listedIn_, this);
}

void MeshFilter::OnDisable() {
    SceneList<MeshFilter>::Remove(listedIn_, this);
    listedIn_ = nullptr;
}

const std::vector<MeshFilter*>& MeshFilter::All(const Scene& s) {
    return SceneList<MeshFilter>::Of(&s);
}

void MeshFilter::Describe(TypeInfo<MeshFilter>& t) {
    t.Field("model", &MeshFilter::model)
        .Field("part", &MeshFilter::part)
        .Field("mesh", &MeshFilter::mesh)
        .Field("isStatic", &MeshFilter::isStatic)
        .Field("castShadows", &MeshFilter::castShadows);
}

}  // namespace cattery
