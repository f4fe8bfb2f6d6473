// The genetics panel: unlock flags, the cells it lists, the two parent slots, the mix with its unknown
// combinations, the confirmation that hands the pair to the breeding room, and closing.
#include "genetics/GeneticPanelFixture.h"

#include "platform/core/Log.h"
#include "platform/ui/CanvasPointer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

namespace cattery {
namespace {

using test::GeneticPanelTest;

// Seeds two flags before Load, because Load's single frame runs the Start that writes the unlock
// flags. A stored 0 has to survive as a locked code and a stored 3 must not be reset to 1, while
// the three codes without a flag get 1.
TEST_F(GeneticPanelTest, FirstStartUnlocksEveryCodeAndLeavesExistingFlags) {
    PlayerPrefs::SetInt("cat_2", 0);
    PlayerPrefs::SetInt("cat_128", 3);
    Load();
    const std::pair<const char*, int> flags[] = {
        {"cat_0", 1}, {"cat_1", 1}, {"cat_2", 0}, {"cat_01", 1}, {"cat_128", 3}};
    for (const auto& [key, value] : flags) {
        // Presence is checked apart from the value, so that the 0 of cat_2 counts as a stored flag
        // and not as a missing key.
        EXPECT_TRUE(PlayerPrefs::HasKey(key)) << key;
        EXPECT_EQ(PlayerPrefs::GetInt(key), value) << key;
    }
    // Takes the bare gene code and not the key: "2" turns the stored cat_2 from 0 to 1.
    panel->UnlockCatGene("2");
    EXPECT_EQ(PlayerPrefs::GetInt("cat_2"), 1);
}

TEST_F(GeneticPanelTest, ALockedCodeGetsNoCellAndTheFollowingCellsCloseUp) {
    PlayerPrefs::SetInt("cat_1", 0);
    Load();
    panel->ShowPanel(room, 1);
    EXPECT_TRUE(Shown(panel->基因显示_Panel));
    // These are catalogue indices, not cell positions: of entries 0 to 4, entry 1 (cat_1) is
    // locked and drops out, and the others keep their numbers.
    EXPECT_EQ(panel->allHaveCellLevleIndex, (std::vector<int32_t>{0, 2, 3, 4}));
    ASSERT_EQ(panel->allCell.size(), 4u);
    Frame();  // the grid lays the cells out
    // The three arrays run by cell position. Position 1 therefore holds catalogue entry 2, and
    // position 3 holds entry 4.
    const char* names[] = {"Snowdrop", "Midnight", "<b>Cream</b> Puff", "Torbie"};
    const char* codes[] = {"0", "2", "01", "128"};
    // The number is 125 times the star level: levels 0, 1, 2 and 5 give 0, 125, 250 and 625.
    const char* values[] = {"alue:0", "alue:125", "alue:250", "alue:625"};
    for (size_t p = 0; p < 4; ++p) {
        PetDetail* d = Cell(p);
        EXPECT_EQ(d->geneStr, codes[p]);
        EXPECT_EQ(d->textName->text, names[p]);
        EXPECT_EQ(d->valueText->text, values[p]);
        EXPECT_EQ(d->petRoom.get(), room);
        EXPECT_EQ(d->geneticSave.get(), panel);
        // Cell p draws into target p, whichever catalogue entry it shows.
        EXPECT_EQ(d->petImg->texture, Resources::Load<Texture>(fmt::format("RenderTex/{}", p))) << p;
    }
    // Position 1 (Midnight) takes the place the locked Ginger would have had.
    const glm::vec2 first = Cell(0)->sceneObject().GetComponent<RectTransform>()->anchoredPosition;
    const glm::vec2 second = Cell(1)->sceneObject().GetComponent<RectTransform>()->anchoredPosition;
    EXPECT_EQ(second.y, first.y);
    // One column step in the same row. A gap left for the locked entry would put the second cell
    // two steps away, at 428.
    EXPECT_FLOAT_EQ(second.x - first.x, 200 + 14);
}

// With no code locked, cell positions equal catalogue indices, so cells 0, 3 and 4 carry the
// levels 0, 2 and 5 of the fixture's catalogue.
TEST_F(GeneticPanelTest, StarLevelsChooseStarsBackgroundAndValue) {
    Load();
    panel->ShowPanel(room, 1);
    struct Case {
        size_t cell;
        int stars;
        const char* back;
        const char* value;
    };
    const Case cases[] = {{0, 0, "LevelBack/0", "alue:0"},
                          {4, 5, "LevelBack/5", "alue:625"},
                          {3, 2, "LevelBack/2", "alue:250"}};
    for (const Case& c : cases) {
        PetDetail* d = Cell(c.cell);
        SCOPED_TRACE(d->textName->text);
        int shown = 0;
        ASSERT_EQ(d->stars.size(), 5u);
        for (size_t i = 0; i < d->stars.size(); ++i) {
            // Star i is lit when i is below the level: level 2 lights stars 0 and 1 and leaves 2,
            // 3 and 4 dark, and level 0 lights none.
            EXPECT_EQ(d->stars[i]->activeSelf(), int(i) < c.stars) << "star " << i;
            shown += d->stars[i]->activeSelf();
        }
        EXPECT_EQ(shown, c.stars);
        ASSERT_TRUE(d->backImg->overrideSprite);
        EXPECT_EQ(d->backImg->overrideSprite, Resources::Load<Sprite>(c.back));
        EXPECT_EQ(d->valueText->text, c.value);
    }
    // A level without its sprite keeps the authored background.
    Cell(0)->Init("0", "cat_0", 0, "Snowdrop", 9, room, panel);
    // ShowPanel had given this cell the level 0 background, as the loop above checked, so Init
    // with level 9 has to clear the old override; skipping the assignment would leave the wrong
    // picture on a reused cell.
    EXPECT_FALSE(Cell(0)->backImg->overrideSprite);
    EXPECT_TRUE(Cell(0)->backImg->sprite);
}

// Follows both slots through fill, close and refill. Slot 0 holds the male code and slot 1 the
// female one, and a click on a cell goes to the lowest free slot, so a cell's role depends on what
// is already filled.
TEST_F(GeneticPanelTest, SlotsFillInOrderCloseAndRefillTheFirstFreeOne) {
    Load();
    panel->ShowPanel(room, 1);
    // Empties the recorder, so the next Pulses() returns just what the click on a causes.
    Pulses();
    PetDetail* a = CellOf("0");
    PetDetail* b = CellOf("1");
    PetDetail* c = CellOf("2");
    a->OnClick();
    EXPECT_EQ(Pulses(), (std::vector<int64_t>{20}));
    EXPECT_EQ(panel->panelFillCount, 1);
    EXPECT_TRUE(Shown(panel->rawImages[0]));
    EXPECT_TRUE(Shown(panel->closeBtns[0]));
    EXPECT_FALSE(Shown(panel->rawImages[1]));
    EXPECT_EQ(panel->rawImages[0]->texture, a->petImg->texture) << "the cell's live portrait";
    EXPECT_EQ(panel->parentsNameText[0]->text, "Snowdrop");
    EXPECT_EQ(panel->选中雄性基因, "0");
    // One parent is not enough: the confirm button, the mix display and the "up" animation wait
    // for the second slot.
    EXPECT_FALSE(Shown(panel->selectBtn));
    EXPECT_FALSE(Shown(panel->mixObj));
    EXPECT_FALSE(panel->panelAnim->GetBool("up"));

    b->OnClick();
    EXPECT_EQ(panel->panelFillCount, 2);
    EXPECT_EQ(panel->选中雌性基因, "1");
    EXPECT_EQ(panel->parentsNameText[1]->text, "Ginger");
    EXPECT_EQ(panel->rawImages[1]->texture, b->petImg->texture);
    // The male code goes in first. MixDNA depends on argument order for some pairs, so swapping
    // the slots here could change the baby.
    EXPECT_EQ(panel->babyDNA, GeneticSave::MixDNA("0", "1"));
    EXPECT_EQ(panel->babyDNA, "01");
    EXPECT_EQ(panel->babyTextName->text, "<b>Cream</b> Puff");
    EXPECT_TRUE(Shown(panel->rawImageBaby));
    EXPECT_TRUE(Shown(panel->mixObj));
    EXPECT_TRUE(Shown(panel->selectBtn));
    EXPECT_TRUE(panel->panelAnim->GetBool("up"));

    c->OnClick();  // both slots full: ignored
    EXPECT_EQ(panel->panelFillCount, 2);
    EXPECT_EQ(panel->选中雄性基因, "0");
    EXPECT_EQ(panel->选中雌性基因, "1");

    // The close button of slot 0, tapped: its bound call passes 0.
    panel->closeBtns[0]->GetComponent<Button>()->Click();
    // The count says how many slots are filled, not which ones: after slot 0 closes it is 1,
    // although the filled slot is number 1. Choosing the next slot by the count would overwrite
    // the female.
    EXPECT_EQ(panel->panelFillCount, 1);
    EXPECT_FALSE(Shown(panel->rawImages[0]));
    EXPECT_FALSE(Shown(panel->closeBtns[0]));
    EXPECT_TRUE(Shown(panel->rawImages[1]));
    EXPECT_FALSE(Shown(panel->rawImageBaby));
    EXPECT_FALSE(Shown(panel->mixObj));
    EXPECT_FALSE(Shown(panel->selectBtn));
    EXPECT_FALSE(panel->panelAnim->GetBool("up"));
    EXPECT_EQ(panel->选中雄性基因, "0") << "the code stays until the slot is filled again";

    c->OnClick();
    EXPECT_EQ(panel->panelFillCount, 2);
    EXPECT_EQ(panel->选中雄性基因, "2") << "C went into the first free slot: the male";
    EXPECT_EQ(panel->选中雌性基因, "1");
    EXPECT_EQ(panel->parentsNameText[0]->text, "Midnight");
    EXPECT_EQ(panel->babyDNA, GeneticSave::MixDNA("2", "1"));
    EXPECT_TRUE(Shown(panel->selectBtn));

    // Closing both; a further close with no slot filled is ignored.
    panel->CloseBtn(1);
    // Slot 1 is closed before slot 0, and slot 0 is then closed again. The count must stop at 0,
    // since a negative value would throw off the next fills.
    panel->CloseBtn(0);
    EXPECT_EQ(panel->panelFillCount, 0);
    panel->CloseBtn(0);
    EXPECT_EQ(panel->panelFillCount, 0);

    // The same cell for both slots gives a baby of its code.
    c->OnClick();
    c->OnClick();
    // Both slots have to be written anew. A female code left over as "1" from the earlier round
    // would give "12" instead of "2".
    EXPECT_EQ(panel->babyDNA, "2");
}

TEST_F(GeneticPanelTest, ReopeningForgetsTheSlotsAndRebuildsTheCells) {
    Load();
    panel->ShowPanel(room, 1);
    CellOf("0")->OnClick();
    CellOf("1")->OnClick();
    // Held as a Ref, which tests false once its object is destroyed; a raw pointer could not be
    // asked that.
    const Ref<SceneObject> old = panel->allCell[0];
    panel->HidePanel();
    EXPECT_FALSE(Shown(panel->基因显示_Panel));
    panel->ShowPanel(room, 1);
    EXPECT_EQ(panel->panelFillCount, 0);
    for (size_t s = 0; s < 2; ++s) {
        EXPECT_FALSE(Shown(panel->rawImages[s]));
        EXPECT_FALSE(Shown(panel->closeBtns[s]));
    }
    EXPECT_FALSE(Shown(panel->mixObj));
    EXPECT_FALSE(Shown(panel->selectBtn));
    EXPECT_FALSE(Shown(panel->rawImageBaby));
    // The new list is complete as soon as ShowPanel returns, before another frame has run.
    EXPECT_EQ(panel->allCell.size(), 5u);
    // The old cells are looked for after a frame, by which time they have to be destroyed. If they
    // had stayed under content, the child count would be ten and not five.
    Frame();
    EXPECT_FALSE(old) << "the last opening's cells are gone";
    EXPECT_EQ(panel->content->transform().childCount(), 5u);

    // A type other than 1 clears the panel but leaves it closed.
    panel->HidePanel();
    panel->ShowPanel(room, 0);
    EXPECT_FALSE(Shown(panel->基因显示_Panel));
    EXPECT_TRUE(panel->allCell.empty());
}

TEST_F(GeneticPanelTest, AnUnknownCombinationShowsNoBabyAndTheTipButCanBeConfirmed) {
    Load();
    panel->ShowPanel(room, 1);
    // "2" and "01" have no rule: the codes are joined, and no coat exists for "201".
    CellOf("2")->OnClick();
    // The click order matters: "2" as male and "01" as female join to "201", while the reverse
    // order would give "012".
    CellOf("01")->OnClick();
    EXPECT_EQ(panel->babyDNA, "201");
    EXPECT_FALSE(Resources::Load<Texture>("PetTexures/cat_201"));
    EXPECT_FALSE(Shown(panel->rawImageBaby));
    EXPECT_EQ(panel->babyTextName->text, "");
    SceneObject* banner = scene.Find("UIRoot/TipBanner");
    EXPECT_TRUE(banner->activeSelf());
    EXPECT_EQ(banner->transform().children()[0]->sceneObject().GetComponent<Text>()->text,
              "未知基因组合：201");
    // Confirming depends on two filled slots and not on a known baby, so the button shows even
    // without a portrait or a name.
    EXPECT_TRUE(Shown(panel->selectBtn));
    EXPECT_TRUE(Shown(panel->mixObj));
    // Runs a frame first, so that a show camera set up late would be noticed too.
    Frame();
    EXPECT_FALSE(cams->showcam) << "no show camera for a baby without a coat";
}

TEST_F(GeneticPanelTest, ConfirmingClosesThePanelAndHandsFemaleMaleAndBabyToTheRoom) {
    Load();
    // Opened by the room as the carrying logic does, so the room's own closing runs at the confirm.
    SceneObject* camera = scene.CreateObject("Camera");
    SceneObject* stick = scene.CreateObject("Joystick");
    room->ShowPanel(camera, stick);
    EXPECT_FALSE(stick->activeSelf());
    CellOf("1")->OnClick();    // male
    CellOf("128")->OnClick();  // female
    // Drops the pulses of the two cell clicks, leaving the confirm's own 10 ms pulse to be
    // checked, as against 20 ms for a cell.
    Pulses();
    // The confirm button, tapped.
    panel->selectBtn->GetComponent<Button>()->Click();
    EXPECT_EQ(Pulses(), (std::vector<int64_t>{10}));
    EXPECT_FALSE(Shown(panel->基因显示_Panel));
    EXPECT_EQ(panel->petRoom.get(), room);
    EXPECT_EQ(panel->选中雌性基因, "128");
    EXPECT_EQ(panel->选中雄性基因, "1");
    // "1" is contained in "128", so the mix is the longer code and here equals the mother's.
    EXPECT_EQ(panel->babyDNA, "128");
    // The keys end in "7", the id that Load passes to the room's Init, which keeps one room's
    // saved pair apart from another's.
    EXPECT_EQ(PlayerPrefs::GetString("雌性7"), "128");
    EXPECT_EQ(PlayerPrefs::GetString("雄性7"), "1");
    EXPECT_EQ(PlayerPrefs::GetString("babytex7"), "128");
    EXPECT_EQ(PlayerPrefs::GetInt("选主7"), 1);
    EXPECT_TRUE(room->DonePickOwner());
    EXPECT_TRUE(room->petpos1->activeSelf()) << "confirmed parents stay shown";
    EXPECT_TRUE(room->petpos2->activeSelf());
    EXPECT_TRUE(cams->rendercamList.empty()) << "the room closed the panel through HidePanel";
    EXPECT_TRUE(stick->activeSelf()) << "the room shows the joystick again";
}

TEST_F(GeneticPanelTest, ChoosingShowsTheRoomsParentModelsAndLeavingHidesThemAgain) {
    Load();
    panel->ShowPanel(room, 1);
    // The first slot drives petpos1 and sk1, the second petpos2. The model's texture comes from
    // the chosen code: "2" loads PetTexures/cat_2.
    CellOf("2")->OnClick();
    ASSERT_TRUE(room->petpos1->activeSelf());
    EXPECT_EQ(room->sk1->material().mainTexture, Resources::Load<Texture>("PetTexures/cat_2"));
    CellOf("0")->OnClick();
    EXPECT_TRUE(room->petpos2->activeSelf());
    panel->CloseBtn(1);
    EXPECT_FALSE(room->petpos2->activeSelf());
    // Hiding without a confirm takes the remaining parent model away, whereas a confirmed pair
    // stays visible although the room also closes the panel through HidePanel.
    panel->HidePanel();  // the player walked out with one slot filled
    EXPECT_FALSE(room->petpos1->activeSelf());
}

TEST_F(GeneticPanelTest, TapsOnACellAndOnAFilledSlotsCloseButtonReachTheirButtons) {
    Load();
    panel->ShowPanel(room, 1);
    Frame();  // laid out
    CanvasPointer pointer(scene);
    const glm::vec2 window{720, 1280};  // canvas units are window pixels, but window rows run down
    // Presses and releases at the centre of an object's rectangle and returns whether the press
    // was taken. The button's action is checked afterwards through the panel's state.
    auto tap = [&](const SceneObject& o) {
        const glm::vec2 c = o.GetComponent<RectTransform>()->CanvasRect().center();
        // Flips the row: a centre at canvas height 1000 becomes window row 280.
        const glm::vec2 at{c.x, window.y - c.y};
        const bool taken = pointer.Press(1, at, window);
        pointer.Release(1, at, window);
        return taken;
    };
    // The cell's name label lies over its centre: the tap still reaches the cell's button.
    EXPECT_TRUE(tap(Cell(2)->textName->sceneObject()));
    EXPECT_EQ(panel->panelFillCount, 1);
    EXPECT_EQ(panel->选中雄性基因, "2");
    EXPECT_TRUE(tap(*panel->closeBtns[0]));
    EXPECT_EQ(panel->panelFillCount, 0);
    EXPECT_FALSE(Shown(panel->closeBtns[0]));
    EXPECT_FALSE(tap(*panel->closeBtns[0])) << "a hidden close button takes no tap";
}

}  // namespace
}  // namespace cattery
