/*
 * Reads a JSON model description, checks it field by field and builds the model through
 * Model::AddPart. ParseModel stops at the first fault by throwing, and one Reader, kept for the
 * whole parse, supplies the file and the current part for the message. The registered loader wraps
 * this for the resource system: it reads the file, logs a failure and returns null, so parse
 * errors do not leave it as exceptions.
 */
#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/render/Model.h"
#include "platform/resources/Resources.h"

namespace cattery {
namespace {

using Json = nlohmann::json;

struct Reader {
    // A reference, so the string passed in must live as long as the Reader.
    const std::string& file;
    // Where parsing has got to; ParseModel moves it on before checking each part, so that messages
    // name the right one.
    std::string at;

    // Being noreturn, it lets callers use a value straight after its check, with no else branch.
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(fmt::format("model \"{}\": {}: {}", file, at, what));
    }
    template <int N>
    glm::vec<N, float> Vec(const Json& j, const char* field) const {
        // The length must match exactly; extra numbers are refused, not dropped.
        if (!j.is_array() || j.size() != N)
            Fail(fmt::format("\"{}\" must be an array of {} numbers", field, N));
        glm::vec<N, float> out(0.0f);
        for (int i = 0; i < N; ++i) {
            if (!j[size_t(i)].is_number())
                Fail(fmt::format("\"{}\" must be an array of {} numbers", field, N));
            out[i] = j[size_t(i)].get<float>();
        }
        return out;
    }
    float Positive(const Json& part, const char* field) const {
        auto it = part.find(field);
        if (it == part.end()) Fail(fmt::format("missing \"{}\"", field));
        // The test runs on the converted float, so a number too small for one, such as 1e-60,
        // counts as zero and fails.
        if (!it->is_number() || !(it->get<float>() > 0.0f))
            Fail(fmt::format("\"{}\" must be a positive number", field));
        return it->get<float>();
    }
    glm::vec3 Size(const Json& part) const {
        auto it = part.find("size");
        if (it == part.end()) Fail("missing \"size\"");
        const glm::vec3 s = Vec<3>(*it, "size");
        if (!(s.x > 0 && s.y > 0 && s.z > 0)) Fail("\"size\" must be positive on every axis");
        return s;
    }
    // [r, g, b], [r, g, b, a] or "#rrggbb".
    glm::vec4 Colour(const Json& j) const {
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            unsigned v = 0;
            // For "#ffcc99" the value is 0xffcc99, and the shifts below take out 255, 204 and 153,
            // giving 1, 0.8 and 0.6.
            if (s.size() != 7 || s[0] != '#' || std::sscanf(s.c_str() + 1, "%6x", &v) != 1)
                Fail(fmt::format("\"color\" \"{}\" is not #rrggbb", s));
            return {float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f, float(v & 255) / 255.0f,
                    1.0f};
        }
        // Three numbers get alpha 1. Whatever else is not a string goes to the four-number check,
        // which reports it. Channels are not limited here; Builder clamps red, green and blue.
        if (j.is_array() && j.size() == 3) return glm::vec4(Vec<3>(j, "color"), 1.0f);
        return Vec<4>(j, "color");
    }
};

}  // namespace

std::shared_ptr<Model> ParseModel(std::string_view text, const std::string& file) {
    Reader r{file, "top level"};
    // With exceptions turned off, bad syntax gives a discarded value, so the error can go through
    // Fail and carry the file's name.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) r.Fail("not valid JSON");
    // The order matters: the lookup by key runs only once the document is known to be an object
    // that has the key.
    if (!doc.is_object() || !doc.contains("parts") || !doc["parts"].is_array())
        r.Fail("expected { \"parts\": [ ... ] }");
    auto model = std::make_shared<Model>();
    size_t index = 0;
    for (const Json& part : doc["parts"]) {
        // Parts are counted from 0 in messages.
        r.at = fmt::format("part {}", index++);
        if (!part.is_object()) r.Fail("a part is an object");
        static const char* const kKnown[] = {"name",     "shape",    "size",     "radius",
                                             "height",   "position", "rotation", "color",
                                             "textured", "uvScale",  "segments"};
        // A misspelt field stops the load instead of being ignored, so a new field must also be
        // added to kKnown. The list is shared by the shapes: "height" on a box passes and has no
        // effect.
        for (auto it = part.begin(); it != part.end(); ++it)
            if (std::find(std::begin(kKnown), std::end(kKnown), it.key()) == std::end(kKnown))
                r.Fail(fmt::format("unknown field \"{}\"", it.key()));
        std::string name;
        if (auto it = part.find("name"); it != part.end()) {
            if (!it->is_string()) r.Fail("\"name\" must be a text");
            name = it->get<std::string>();
            r.at += fmt::format(" (\"{}\")", name);
        }
        auto shape = part.find("shape");
        if (shape == part.end() || !shape->is_string()) r.Fail("missing \"shape\"");
        const std::string kind = shape->get<std::string>();
        PrimitiveDesc d;
        using S = PrimitiveDesc::Shape;
        if (kind == "box") {
            d.shape = S::Box;
            d.size = r.Size(part);
        } else if (kind == "roundedBox") {
            d.shape = S::RoundedBox;
            d.size = r.Size(part);
            d.radius = r.Positive(part, "radius");
        } else if (kind == "sphere") {
            d.shape = S::Sphere;
            // A radius wins over a size when both are given. It is doubled because BuildPrimitive
            // halves the size again: 0.5 becomes a size of 1 on each axis.
            d.size = part.contains("radius") ? glm::vec3(2.0f * r.Positive(part, "radius")) : r.Size(part);
        } else if (kind == "capsule") {
            d.shape = S::Capsule;
            d.radius = r.Positive(part, "radius");
            d.height = r.Positive(part, "height");
        } else if (kind == "cylinder") {
            d.shape = S::Cylinder;
            d.radius = r.Positive(part, "radius");
            d.height = r.Positive(part, "height");
        } else {
            r.Fail(fmt::format("unknown shape \"{}\" (box, roundedBox, sphere, capsule, cylinder)", kind));
        }
        // From here on the fields are optional, and an absent one keeps the default from
        // PrimitiveDesc.
        if (auto it = part.find("position"); it != part.end()) d.position = r.Vec<3>(*it, "position");
        if (auto it = part.find("rotation"); it != part.end()) d.rotation = r.Vec<3>(*it, "rotation");
        if (auto it = part.find("color"); it != part.end()) d.color = r.Colour(*it);
        if (auto it = part.find("uvScale"); it != part.end()) d.uvScale = r.Vec<2>(*it, "uvScale");
        if (auto it = part.find("textured"); it != part.end()) {
            if (!it->is_boolean()) r.Fail("\"textured\" must be true or false");
            d.textured = it->get<bool>();
        }
        if (auto it = part.find("segments"); it != part.end()) {
            // Zero is refused because it means "choose by size" inside PrimitiveDesc; a file gets
            // that by leaving the field out. A value written as 8.0 is not an integer and fails
            // too.
            if (!it->is_number_integer() || it->get<int>() < 1 || it->get<int>() > 128)
                r.Fail("\"segments\" must be a whole number from 1 to 128");
            d.segments = it->get<int>();
        }
        // Parts with the same name merge into one, while unnamed parts stay separate.
        model->AddPart(name, d);
    }
    // AddPart raised the version once per part; a newly loaded model starts again at 0.
    model->version = 0;
    return model;
}

void RegisterModelLoader() {
    Resources::RegisterLoader<Model>(
        {".json"}, [](const std::filesystem::path& file, const std::string&) -> std::shared_ptr<Resource> {
            std::ifstream in(file, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            // This catches a file that did not open. An empty file passes and is reported by
            // ParseModel as invalid JSON.
            if (!in) {
                Log::Error("model \"{}\": cannot be read", file.string());
                return nullptr;
            }
            try {
                return ParseModel(text.str(), file.string());
            } catch (const std::exception& e) {
                Log::Error("{}", e.what());
                return nullptr;
            }
        });
}

}  // namespace cattery
