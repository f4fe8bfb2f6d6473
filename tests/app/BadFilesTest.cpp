// The game's files broken one at a time: the assets (authored and generated) are copied into a folder of
// their own, one file is removed, emptied, cut in half, replaced by something else or given a wrong field,
// and the main scene starts from that copy in this process on the finished shop's save. Each row says
// whether the game can still play (it plays three seconds and says what was wrong with the file) or
// must refuse to start (the load throws, naming the file). Either way the message names the file, and
// the field where a field is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../platform/prefs/PrefsTestSupport.h"
#include "RunCattery.h"
#include "app/CommandLine.h"
#include "app/Registration.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/random/Random.h"
#include "platform/resources/Resources.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 120.0f;
constexpr int kFrames = 360;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The finished shop's save, from the fixture `cattery save dump` wrote.
void FillFinished(PrefsStore& store) {
    std::ifstream in(fs::path(CATTERY_TEST_FIXTURES) / "saves" / "finished.json");
    const nlohmann::json save = nlohmann::json::parse(in);
    for (const auto& [key, entry] : save.items()) {
        const std::string kind = entry.at("kind");
        if (kind == "int")
            store.SetInt(key, entry.at("value").get<int32_t>());
        else if (kind == "float")
            store.SetFloat(key, entry.at("value").get<float>());
        else
            store.SetString(key, entry.at("value").get<std::string>());
    }
    store.EndFrame();
}

// What is done to the file.
using Break = std::function<void(const fs::path& file)>;

void Missing(const fs::path& f) {
    fs::remove(f);
}
void Empty(const fs::path& f) {
    Write(f, "");
}
void Halved(const fs::path& f) {
    const std::string bytes = Read(f);
    Write(f, bytes.substr(0, bytes.size() / 2));
}
void NotJson(const fs::path& f) {
    Write(f, "this is not what the game wrote\n");
}
void NotAnImage(const fs::path& f) {
    Write(f, "{ \"a\": \"json file where a picture belongs\" }\n");
}
// Sets one field, by a JSON pointer, to a value of the wrong kind.
Break Field(std::string pointer, nlohmann::json value) {
    return [pointer, value](const fs::path& f) {
        nlohmann::json j = nlohmann::json::parse(Read(f));
        j[nlohmann::json::json_pointer(pointer)] = value;
        Write(f, j.dump(1));
    };
}

struct Row {
    const char* file;  // under the copied asset root
    const char* what;
    Break damage;
    bool refuses;                      // the game cannot start without this file whole
    std::vector<std::string> message;  // parts of one error or warning, besides the file's name
};

struct Outcome {
    std::string thrown;
    std::vector<LogLine> log;
};

class BadFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new test::TempDir;
        // The build's search paths (the authored assets, then the generated ones) folded into one.
        test::TestWorld world;
        for (const fs::path& from : Resources::SearchPaths())
            fs::copy(from, root_->Path() / "assets",
                     fs::copy_options::recursive | fs::copy_options::skip_existing);
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    static fs::path Assets() { return root_->Path() / "assets"; }

    Outcome Play() {
        Outcome out;
        RegisterAllTypes();
        auto store = PrefsStore::OpenMemory();
        FillFinished(*store);
        Log::SetQuiet(true);
        {
            LogCapture log;
            try {
                Engine engine(*store);
                Resources::SetSearchPaths({Assets()});
                Random::InitState(1);
                engine.LoadScene(Assets() / "scenes" / "shop.json");
                for (int f = 0; f < kFrames; ++f)
                    engine.RunFrame(kDt);
            } catch (const std::exception& e) {
                out.thrown = e.what();
            }
            out.log = log.Lines();
        }
        Log::SetQuiet(false);
        return out;
    }

    static test::TempDir* root_;
};
test::TempDir* BadFiles::root_ = nullptr;

std::string Problems(const std::vector<LogLine>& log) {
    std::string all;
    for (const LogLine& line : log)
        if (line.level != LogLevel::Info) all += line.text + "\n";
    return all;
}

TEST_F(BadFiles, TheCopiedAssetsPlayWithoutAComplaint) {
    const Outcome out = Play();
    EXPECT_EQ(out.thrown, "");
    EXPECT_EQ(Problems(out.log), "");
}

TEST_F(BadFiles, EachBrokenFileIsNamedAndTheGameGoesOnWhereItCan) {
    const Row rows[] = {
        // The catalogue of cats: the scene's GeneticSave takes its lists from it.
        {"Genetics/catalogue.json", "missing", Missing, true, {"missing"}},
        {"Genetics/catalogue.json", "empty", Empty, true, {"not valid JSON"}},
        {"Genetics/catalogue.json", "cut in half", Halved, true, {"not valid JSON"}},
        {"Genetics/catalogue.json", "not JSON", NotJson, true, {"not valid JSON"}},
        {"Genetics/catalogue.json",
         "stars as text",
         Field("/entries/0/stars", "many"),
         true,
         {"entries[0]", "stars"}},
        {"Genetics/catalogue.json",
         "gene as a path",
         Field("/entries/0/gene", "../../etc/passwd"),
         true,
         {"entries[0]", "gene"}},
        {"Genetics/catalogue.json",
         "no entries",
         Field("/entries", nlohmann::json::object()),
         true,
         {"entries"}},
        // A model: the bed template's MeshFilter needs it.
        {"models/bed.json", "missing", Missing, true, {"missing resource"}},
        {"models/bed.json", "empty", Empty, true, {}},
        {"models/bed.json", "cut in half", Halved, true, {}},
        {"models/bed.json", "not JSON", NotJson, true, {}},
        {"models/bed.json", "radius as text", Field("/parts/0/radius", "wide"), true, {"radius"}},
        {"models/bed.json", "unknown shape", Field("/parts/0/shape", "teapot"), true, {"teapot"}},
        // A pet's mesh.
        {"Pets/Meshes/body.mesh.json", "cut in half", Halved, true, {}},
        {"Pets/Meshes/body.mesh.json", "not JSON", NotJson, true, {}},
        // A sprite: headless, only its header is read (the pixels are the renderer's, below).
        {"UI/panel.png", "missing", Missing, true, {"missing resource"}},
        {"UI/panel.png", "empty", Empty, true, {"not a readable image"}},
        {"UI/panel.png", "not an image", NotAnImage, true, {"not a readable image"}},
        // Its border file: the sprite is drawn without a border.
        {"UI/panel.json", "empty", Empty, false, {"border"}},
        {"UI/panel.json", "not JSON", NotJson, false, {"border"}},
        {"UI/panel.json", "border as text", Field("/border/left", "wide"), false, {"left"}},
        {"UI/panel.json", "wrong size", Field("/size", nlohmann::json::array({1, 1})), false, {"size"}},
        // A coat: the pets of that code go without one.
        {"PetTexures/cat_01.png", "not an image", NotAnImage, false, {"not a readable image"}},
        {"PetTexures/cat_01.png", "missing", Missing, false, {}},
        // A template the scene instantiates: without it the shop cannot be built.
        {"Pets/pet.json", "missing", Missing, true, {}},
        {"Pets/pet.json", "empty", Empty, true, {}},
        {"Pets/pet.json", "cut in half", Halved, true, {}},
        {"Pets/pet.json", "not JSON", NotJson, true, {}},
        {"Pets/pet.json",
         "a component's field of the wrong kind",
         Field("/components/1/ren", 5),
         true,
         {"ren"}},
        {"Beds/Bed.json", "not JSON", NotJson, true, {}},
        // The scene itself.
        {"scenes/shop.json", "cut in half", Halved, true, {}},
    };
    for (const Row& row : rows) {
        const fs::path file = Assets() / row.file;
        SCOPED_TRACE(std::string(row.file) + " " + row.what);
        ASSERT_TRUE(fs::exists(file));
        const std::string kept = Read(file);
        row.damage(file);
        const Outcome out = Play();
        // The file as it was, for the next row.
        Write(file, kept);

        const std::string problems = Problems(out.log) + out.thrown;
        if (row.refuses) {
            EXPECT_NE(out.thrown, "") << "the game started without a whole " << row.file << "; log:\n"
                                      << problems;
        } else {
            EXPECT_EQ(out.thrown, "") << "the game refused to start";
        }
        // The resource path ("models/bed"): the full file name holds it too.
        const std::string file_ = row.file;
        const std::string name = file_.substr(0, file_.find('.'));
        bool named = false;
        std::vector<std::string> texts;
        for (const LogLine& line : out.log)
            if (line.level != LogLevel::Info) texts.push_back(line.text);
        if (!out.thrown.empty()) texts.push_back(out.thrown);
        for (const std::string& text : texts) {
            bool all = text.find(name) != std::string::npos;
            for (const std::string& part : row.message)
                all = all && text.find(part) != std::string::npos;
            named = named || all;
        }
        EXPECT_TRUE(named) << "no message names " << row.file << " (and the field); got:\n" << problems;
    }
}

// Pixels are read only by the renderer, so a picture cut short is found when it is drawn: a shot of the
// finished shop with the broken file laid over the assets (--assets) draws it plain and names it.
TEST_F(BadFiles, APictureCutShortIsNamedWhenDrawnAndTheFrameIsStillMade) {
    const test::TempDir dir;
    const fs::path save = dir / "finished.db";
    {
        auto store = PrefsStore::Open(save);
        FillFinished(*store);
        ASSERT_TRUE(store->Flush());
    }
    const char* pictures[] = {"GroundTex/tex0.png", "PetTexures/cat_01.png", "PetTexures/cat_2.png"};
    for (const char* picture : pictures) {
        SCOPED_TRACE(picture);
        const fs::path over = dir / "over";
        fs::remove_all(over);
        fs::create_directories((over / picture).parent_path());
        const std::string bytes = Read(Assets() / picture);
        Write(over / picture, bytes.substr(0, bytes.size() / 2));
        const fs::path out = dir / "shot.png";
        fs::remove(out);
        const testing::RunResult r = testing::Cattery("shot --save " + save.string() + " --assets " +
                                                      over.string() + " --out " + out.string() + " --at 0.1");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("texture \"" + (over / picture).string() + "\""), std::string::npos) << r.out;
        EXPECT_TRUE(fs::exists(out));
    }
}

}  // namespace
}  // namespace cattery
