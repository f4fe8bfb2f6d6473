#pragma once
// The buffers a canvas lends to the graphics it rebuilds: they keep the capacity of the largest mesh seen,
// so a steady frame allocates nothing, and every canvas has its own, so interfaces run on different
// threads share none. One graphic of a canvas is built at a time; nothing in here outlives its build.
#include <cstdint>
#include <vector>

#include "platform/ui/UIVertex.h"
#include "platform/ui/VertexHelper.h"

namespace cattery {

struct UiScratch {
    VertexHelper helper;         // the mesh being built, and its effects' triangle stream
    UIMesh clipped;              // ClipMesh's output before it goes back to the graphic
    std::vector<int32_t> remap;  // ClipMesh's map from input to output vertices
};

}  // namespace cattery
