#pragma once
// One cell of the genetics panel's list: a catalogue entry with its live portrait, name, star level and
// value. Tapping it puts it into the panel's first free parent slot.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/Texture.h"
#include "platform/scene/TypeInfo.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace cattery {

class GeneticSave;
class PetRoom;

class PetDetail : public Component {
public:
    std::string geneStr;
    Ref<Image> backImg;    // scene
    Ref<Text> textName;    // scene: rich text
    Ref<RawImage> petImg;  // scene: the live portrait
    Ref<Text> valueText;   // scene
    Ref<PetRoom> petRoom;
    std::vector<Ref<SceneObject>> stars;  // scene
    Ref<GeneticSave> geneticSave;

    void Init(std::string geneStrNum, std::string geneStr, int32_t cellIndex, std::string petName,
              int32_t level, PetRoom* petRoom, GeneticSave* genetic);
    void BackRawImage(std::shared_ptr<Texture> texture);
    void OnClick();

    static void Describe(TypeInfo<PetDetail>& t);
};

}  // namespace cattery
