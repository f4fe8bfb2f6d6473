// Interface mesh rebuilds: a 20-glyph label with Kelto's outline (goal: at most 20 us per rebuild and no
// heap allocation after warm-up), rebuilt unchanged, with its text changing every time and half cut away
// by a mask, and for comparison the plain label and a radial progress ring. Allocations are counted by
// replacing the global operator new.
#include <benchmark/benchmark.h>

#include "CountingNew.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/OutLineKelto.h"

namespace {

using namespace cattery;

// Twenty visible glyphs each, no spaces; the second differs in every digit.
constexpr const char* kLabelA = "Money12345678900KBMT";
constexpr const char* kLabelB = "Money98765432111KBMT";

// The masked label sits under a mask over its left half; the others straight on the canvas.
struct Label {
    Scene scene;
    SceneObject* canvas = scene.CreateObject("Canvas");
    SceneObject* mask = nullptr;
    SceneObject* obj = nullptr;
    Text* text = nullptr;

    Label(bool outlined, bool masked) {
        canvas->AddComponent<Canvas>();
        if (masked) {
            mask = scene.CreateObject("Mask", &canvas->transform());
            auto* area = mask->AddComponent<RectTransform>();
            area->sizeDelta = {450, 120};
            area->anchoredPosition = {-225, 0};
            mask->AddComponent<RectMask>();
        }
        obj = scene.CreateObject("Money", &(mask ? mask : canvas)->transform());
        auto* rt = obj->AddComponent<RectTransform>();
        rt->sizeDelta = {900, 120};
        if (masked) rt->anchoredPosition = {225, 0};
        text = obj->AddComponent<Text>();
        text->fontSize = 48;
        text->alignment = Text::MiddleCenter;
        text->text = kLabelA;
        if (outlined) {
            auto* outline = obj->AddComponent<Kelto::UI::OutLineKelto>();
            outline->effectColor = Color(0, 0, 0, 1);
            outline->effectDistance = {2, -2};
        }
    }
};

// mode 0: unchanged label, forced dirty; mode 1: the text changes every rebuild.
void RunLabel(benchmark::State& state, bool outlined, int mode, bool masked = false) {
    if (!FontAtlas::Default().hasFont()) {
        state.SkipWithError("no font installed");
        return;
    }
    Label l(outlined, masked);
    // Warm-up: both texts' glyphs in the atlas, every buffer at its largest.
    l.text->Rebuild();
    l.text->text = kLabelB;
    l.text->Rebuild();
    if (l.text->glyphCount() != 20) state.SkipWithError("not 20 glyphs");
    const std::string texts[2] = {kLabelA, kLabelB};
    int flip = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        if (mode == 0)
            l.text->SetVerticesDirty();
        else
            l.text->text = texts[flip ^= 1];
        const uint64_t before = gAllocations.load(std::memory_order_relaxed);
        const bool rebuilt = l.text->Rebuild();
        allocs += gAllocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(rebuilt);
        benchmark::DoNotOptimize(l.text->mesh().vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(l.text->mesh().vertices.size());
    state.counters["allocs_per_rebuild"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}

void BM_OutlinedLabel20Glyphs(benchmark::State& state) {
    RunLabel(state, true, 0);
}
void BM_OutlinedLabel20GlyphsTextChanging(benchmark::State& state) {
    RunLabel(state, true, 1);
}
void BM_OutlinedLabel20GlyphsHalfMasked(benchmark::State& state) {
    RunLabel(state, true, 1, true);
}
void BM_PlainLabel20Glyphs(benchmark::State& state) {
    RunLabel(state, false, 0);
}
BENCHMARK(BM_OutlinedLabel20Glyphs);
BENCHMARK(BM_OutlinedLabel20GlyphsTextChanging);
BENCHMARK(BM_OutlinedLabel20GlyphsHalfMasked);
BENCHMARK(BM_PlainLabel20Glyphs);

// A customer's progress ring filling: the amount changes every rebuild.
void BM_RadialRing(benchmark::State& state) {
    Scene scene;
    SceneObject* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* o = scene.CreateObject("Ring", &canvas->transform());
    o->AddComponent<RectTransform>()->sizeDelta = {96, 96};
    Image* ring = o->AddComponent<Image>();
    ring->fillMethod = Image::Radial360;
    ring->Rebuild();
    float amount = 0.0f;
    uint64_t allocs = 0;
    for (auto _ : state) {
        amount = amount >= 1.0f ? 0.0f : amount + 0.01f;
        ring->fillAmount = amount;
        const uint64_t before = gAllocations.load(std::memory_order_relaxed);
        benchmark::DoNotOptimize(ring->Rebuild());
        allocs += gAllocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs_per_rebuild"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RadialRing);

}  // namespace

BENCHMARK_MAIN();
