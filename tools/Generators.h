#pragma once
// Each generator appends its assets, named by their path under the generated folder.
#include <string>
#include <vector>

#include "Canvas.h"

namespace cattery::assetgen {

struct PngAsset {
    std::string path;  // "PetTexures/cat_018.png"
    Image image;
    bool opaque = false;
};

struct TextAsset {
    std::string path;
    std::string body;
};

struct SoundAsset {
    std::string path;
    std::vector<float> samples;  // mono, kSampleRate, in [-1, 1]
};

inline constexpr int kSampleRate = 44100;

// Coats a low-poly cat wears: u wraps around the body and tiles, v runs from the spine (top row) down to
// the belly (bottom row), so the lower rows carry the paler belly and the white of bicolour coats. With
// GL's bottom-left texture origin the Ellipsoid primitive's top pole (v = 1) gets the top row: the back.
void MakeCoats(std::vector<PngAsset>& out);
void MakeFloors(std::vector<PngAsset>& out);
void MakeLevelCards(std::vector<PngAsset>& out);
void MakeUiSprites(std::vector<PngAsset>& out, std::vector<TextAsset>& text);
void MakeZoneSprites(std::vector<PngAsset>& out);
void MakePanelSprites(std::vector<PngAsset>& out, std::vector<TextAsset>& text);
void MakeSounds(std::vector<SoundAsset>& out);
void MakeOptionSprites(std::vector<PngAsset>& out);
void MakePointerSprites(std::vector<PngAsset>& out);

void WriteWav(const std::string& file, const std::vector<float>& samples);

}  // namespace cattery::assetgen
