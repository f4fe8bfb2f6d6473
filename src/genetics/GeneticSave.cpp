/*
 * Works out a baby's code from two parent codes and finds names in the catalogue lists. The
 * readable pair table is turned into a symmetric grid of code indices during compilation, and
 * MixDNA consults it only after equality and containment have failed. MixDNA is static and needs
 * no catalogue, while name lookups read the lists that Awake or SetCatalogue filled.
 */
#include "genetics/GeneticSave.h"

#include <array>

#include "platform/core/Log.h"

namespace cattery {
namespace {

// A code's position here is its index in the grid, both as a parent and as a result. The order is
// free, since table and lookups alike go through KnownIndex.
constexpr std::array<std::string_view, 12> kKnownCodes = {"0",  "1",  "2",  "8",   "01",  "08",
                                                          "12", "18", "28", "012", "018", "128"};

struct GenePair {
    std::string_view a, b, result;
};

// Unordered pairs and their baby, in the order the rule tests them. Containment is tested first, so
// no two entries can meet the same input.
constexpr std::array<GenePair, 36> kPairs = {{
    {"0", "1", "01"},      {"0", "2", "2"},       {"2", "018", "128"},  {"12", "01", "012"},
    {"28", "01", "128"},   {"8", "012", "128"},   {"12", "08", "128"},  {"18", "08", "018"},
    {"128", "08", "128"},  {"08", "018", "018"},  {"08", "2", "28"},    {"012", "28", "128"},
    {"01", "08", "018"},   {"28", "12", "128"},   {"08", "28", "28"},   {"28", "018", "128"},
    {"0", "8", "08"},      {"01", "128", "128"},  {"0", "128", "128"},  {"1", "2", "12"},
    {"1", "8", "18"},      {"01", "8", "018"},    {"1", "08", "018"},   {"2", "8", "28"},
    {"0", "12", "012"},    {"0", "18", "18"},     {"0", "28", "28"},    {"1", "28", "128"},
    {"128", "012", "128"}, {"128", "018", "128"}, {"18", "128", "128"}, {"18", "12", "128"},
    {"012", "018", "128"}, {"18", "012", "128"},  {"12", "018", "128"}, {"28", "18", "128"},
}};

// Returns -1 for a code that is not listed; callers must test for it before indexing the grid.
constexpr int KnownIndex(std::string_view code) {
    for (size_t i = 0; i < kKnownCodes.size(); ++i)
        if (kKnownCodes[i] == code) return static_cast<int>(i);
    return -1;
}

using PairGrid = std::array<std::array<int8_t, kKnownCodes.size()>, kKnownCodes.size()>;

// The pair table as a grid of result indices (-1: no entry); checked while compiling.
constexpr PairGrid kPairGrid = [] {
    PairGrid g{};
    // Zero is the index of the code "0", so unset cells need -1 to differ from a real result.
    for (auto& row : g)
        row.fill(-1);
    for (const GenePair& p : kPairs) {
        const int a = KnownIndex(p.a), b = KnownIndex(p.b), r = KnownIndex(p.result);
        // Reaching a throw here means the initializer is no constant expression, so a bad table
        // entry stops the build.
        if (a < 0 || b < 0 || r < 0) throw "a pair names a code outside the twelve";
        if (g[a][b] >= 0) throw "a pair is listed twice";
        // Both orders are written, which also lets the test above catch a pair repeated in
        // reverse. For "1" and "2", cells [1][2] and [2][1] get 6, the index of "12".
        g[a][b] = g[b][a] = static_cast<int8_t>(r);
    }
    return g;
}();

}  // namespace

void GeneticSave::Describe(TypeInfo<GeneticSave>& t) {
    t.Field("所有猫咪基因", &GeneticSave::所有猫咪基因)
        .Field("所有猫咪名字", &GeneticSave::所有猫咪名字)
        .Field("猫咪星级", &GeneticSave::猫咪星级)
        .Field("catalogue", &GeneticSave::catalogue)
        .Field("closeBtns", &GeneticSave::closeBtns)
        .Field("rawImages", &GeneticSave::rawImages)
        .Field("parentsNameText", &GeneticSave::parentsNameText)
        .Field("babyTextName", &GeneticSave::babyTextName)
        .Field("基因显示_Panel", &GeneticSave::基因显示_Panel)
        .Field("content", &GeneticSave::content)
        .Field("petDetailPrefab", &GeneticSave::petDetailPrefab)
        .Field("panelAnim", &GeneticSave::panelAnim)
        .Field("mixObj", &GeneticSave::mixObj)
        .Field("selectBtn", &GeneticSave::selectBtn)
        .Field("rawImageBaby", &GeneticSave::rawImageBaby)
        .Field("panelFillCount", &GeneticSave::panelFillCount)
        .Field("选中雌性基因", &GeneticSave::选中雌性基因)
        .Field("选中雄性基因", &GeneticSave::选中雄性基因)
        .Field("babyDNA", &GeneticSave::babyDNA);
    t.Method("OnClickSelect", &GeneticSave::OnClickSelect)
        .Method("CloseBtn", &GeneticSave::CloseBtn)
        .Method("HidePanel", &GeneticSave::HidePanel);
}

void GeneticSave::Awake() {
    // Comes before the length checks, so they measure the lists that will really be used.
    if (catalogue) SetCatalogue(*catalogue);
    BindButtons();
    if (所有猫咪名字.size() < 所有猫咪基因.size() || 猫咪星级.size() < 所有猫咪基因.size())
        Log::Error("{}: GeneticSave catalogue has {} gene codes but {} names and {} star levels",
                   sceneObject().Path(), 所有猫咪基因.size(), 所有猫咪名字.size(), 猫咪星级.size());
    if (closeBtns.size() < rawImages.size() || parentsNameText.size() < rawImages.size())
        Log::Error("{}: GeneticSave has {} parent portraits but {} close buttons and {} name labels",
                   sceneObject().Path(), rawImages.size(), closeBtns.size(), parentsNameText.size());
}

// Copies the lists, so later changes to them leave the shared catalogue resource as it was.
void GeneticSave::SetCatalogue(const GeneCatalogue& c) {
    所有猫咪基因 = c.genes;
    所有猫咪名字 = c.names;
    猫咪星级 = c.stars;
}

std::string GeneticSave::MixDNA(std::string_view xx, std::string_view xy) {
    // The empty code is contained in every code, so it never changes the partner.
    if (xx == xy) return std::string(xx);
    // Containment means a contiguous run of digits: "12" lies in "128" and gives "128" here, while
    // "18" does not and needs its entry in the pair table.
    if (xx.find(xy) != std::string_view::npos) return std::string(xx);
    if (xy.find(xx) != std::string_view::npos) return std::string(xy);
    // An unknown code or a pair without an entry falls through to joining. Father "2" and mother
    // "01" give "201"; swapped, they give "012".
    const int a = KnownIndex(xx), b = KnownIndex(xy);
    if (a >= 0 && b >= 0 && kPairGrid[a][b] >= 0) return std::string(kKnownCodes[kPairGrid[a][b]]);
    std::string joined;
    joined.reserve(xx.size() + xy.size());
    joined.append(xx).append(xy);
    return joined;
}

// An empty result can mean an unlisted code, a missing name or an entry whose name is empty; a
// caller that must tell these apart has to search the codes itself.
std::string GeneticSave::GetBabyNameByDna(std::string_view dna) const {
    for (size_t i = 0; i < 所有猫咪基因.size(); ++i) {
        if (所有猫咪基因[i] != dna) continue;
        if (i < 所有猫咪名字.size()) return 所有猫咪名字[i];
        // Misaligned lists are a data fault; the name is simply not there.
        Log::Error("GeneticSave: gene code \"{}\" is catalogue entry {} but there are only {} names", dna, i,
                   所有猫咪名字.size());
        return {};
    }
    return {};
}

}  // namespace cattery
