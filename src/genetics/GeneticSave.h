#pragma once
// The catalogue of cats, the gene mixing rule and the genetics panel where a breeding room's parents
// are chosen. One per scene, reached through the director's geneticSave field.
//
// A gene code is a text of the digits 0, 1, 2 and 8, each at most once, ascending ("018"). The rule
// knows twelve codes; its last step concatenates, so it can give codes outside them ("201"), which
// have no coat texture: an unknown combination, reported by the panel, not here.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "genetics/GeneCatalogue.h"
#include "platform/anim/Animator.h"
#include "platform/image/Texture.h"
#include "platform/scene/Component.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeInfo.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace cattery {

class GameManager;
class PetDetail;
class PetRoom;

class GeneticSave : public Component {
public:
    // The catalogue: index i of the three lists is one entry. Names and star levels must be at least as
    // long as the gene codes; a code should be listed once (lookups take the first).
    std::vector<std::string> 所有猫咪基因;  // all cat genes
    std::vector<std::string> 所有猫咪名字;  // all cat names
    std::vector<int32_t> 猫咪星级;          // cat star levels
    // When set, its entries replace the three lists at Awake, so the scene and the command line share
    // one catalogue file.
    std::shared_ptr<GeneCatalogue> catalogue;

    // The panel (scene data unless noted). The slot arrays are parallel: 0 the male slot, 1 the female.
    std::vector<Ref<SceneObject>> closeBtns;
    std::vector<Ref<RawImage>> rawImages;
    std::vector<Ref<Text>> parentsNameText;
    Ref<Text> babyTextName;
    Ref<SceneObject> 基因显示_Panel;  // gene display panel: the panel's root
    Ref<SceneObject> content;         // parent of the cells (the scrolling list)
    TemplateRef petDetailPrefab;      // one cell, carrying a PetDetail
    Ref<Animator> panelAnim;          // bool parameter "up"
    Ref<SceneObject> mixObj;
    Ref<SceneObject> selectBtn;
    Ref<RawImage> rawImageBaby;
    // Set by the code.
    std::vector<Ref<SceneObject>> allCell;
    std::vector<int32_t> allHaveCellLevleIndex;
    Ref<GameManager> gameManager;
    int32_t panelFillCount = 0;
    std::string 选中雌性基因;  // selected female gene, slot 1
    std::string 选中雄性基因;  // selected male gene, slot 0
    Ref<PetRoom> petRoom;
    std::string babyDNA;

    static void Describe(TypeInfo<GeneticSave>& t);

    void Awake() override;
    void Start() override;

    void UnlockCatGene(std::string_view gen);
    void ShowPanel(PetRoom* room, int32_t type);
    void HidePanel();
    void ClickToShowParent(PetDetail* petDetail);
    void CloseBtn(int32_t indx);
    void OnClickSelect();
    void BackRawImage_ShowBabY(std::shared_ptr<Texture> texture);

    // The baby's code for a father xx and a mother xy. Pure; the order matters only when neither code
    // contains the other and the pair has no rule, where the result is xx followed by xy.
    static std::string MixDNA(std::string_view xx, std::string_view xy);
    // The catalogue name of the first entry with this code, or the empty text.
    std::string GetBabyNameByDna(std::string_view dna) const;

    void SetCatalogue(const GeneCatalogue& c);

private:
    // The panel is a template of its own, whose buttons cannot name this object: close button i calls
    // CloseBtn(i) and selectBtn OnClickSelect, unless the data bound calls of its own.
    void BindButtons();
    void CreateSave_CAT();
    void SetAnim(bool up);
    void MixANDShow();
};

}  // namespace cattery
