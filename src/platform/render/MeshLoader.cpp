/*
 * Turns a JSON mesh description into a Mesh and registers that as the loader for .mesh.json
 * resources. ParseMesh builds a primitive or takes explicit vertex lists, shifts the result by an
 * optional centre and lets Mesh::Problem() judge it. The helpers check the shape and range of one
 * field and report through Fail, whose exception leaves ParseMesh; the registered loader catches
 * it, logs it and returns null.
 */
#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/render/Mesh.h"
#include "platform/resources/Resources.h"

namespace cattery {
namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& file, const std::string& what) {
    throw std::runtime_error(fmt::format("mesh \"{}\": {}", file, what));
}

template <int N>
glm::vec<N, float> Vec(const Json& j, const char* field, const std::string& file) {
    if (!j.is_array() || j.size() != N)
        Fail(file, fmt::format("\"{}\" must be an array of {} numbers", field, N));
    glm::vec<N, float> out(0.0f);
    for (int i = 0; i < N; ++i) {
        if (!j[size_t(i)].is_number())
            Fail(file, fmt::format("\"{}\" must be an array of {} numbers", field, N));
        out[i] = j[size_t(i)].get<float>();
    }
    return out;
}

// Reads a whole number from min to max, both included. A missing field gives the fallback, and a
// negative fallback marks the field as required: "divisions" passes 1 and may be left out, "rings"
// passes -1 and may not.
int Count(const Json& doc, const char* field, int min, int max, int fallback, const std::string& file) {
    if (!doc.contains(field)) {
        if (fallback >= 0) return fallback;
        Fail(file, fmt::format("missing \"{}\"", field));
    }
    const Json& j = doc[field];
    // Compared as 64 bits, so that 4294967297 is refused rather than narrowed to 1.
    if (!j.is_number_integer() || j.get<int64_t>() < min || j.get<int64_t>() > max)
        Fail(file, fmt::format("\"{}\" must be a whole number from {} to {}", field, min, max));
    return j.get<int>();
}

glm::vec3 Positive(const Json& doc, const char* field, const std::string& file) {
    if (!doc.contains(field)) Fail(file, fmt::format("missing \"{}\"", field));
    const glm::vec3 v = Vec<3>(doc[field], field, file);
    // Tested after the conversion to float, so a size like 1e-60, which has become 0, is refused
    // too.
    if (!(v.x > 0 && v.y > 0 && v.z > 0))
        Fail(file, fmt::format("\"{}\" must be positive on every axis", field));
    return v;
}

}  // namespace

std::shared_ptr<Mesh> ParseMesh(std::string_view text, const std::string& file) {
    // With exceptions turned off, bad text gives a discarded value, so the error comes from Fail
    // and names the file.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) Fail(file, "not valid JSON");
    if (!doc.is_object()) Fail(file, "expected an object");

    std::shared_ptr<Mesh> mesh;
    if (doc.contains("primitive")) {
        if (!doc["primitive"].is_string()) Fail(file, "\"primitive\" must be a text");
        const std::string kind = doc["primitive"].get<std::string>();
        if (kind == "box") {
            mesh = Mesh::Box(Positive(doc, "size", file), Count(doc, "divisions", 1, 64, 1, file));
        } else if (kind == "ellipsoid") {
            mesh = Mesh::Ellipsoid(Positive(doc, "radii", file), Count(doc, "rings", 2, 256, -1, file),
                                   Count(doc, "segments", 3, 256, -1, file));
        } else {
            Fail(file, fmt::format("unknown primitive \"{}\" (box, ellipsoid)", kind));
        }
    } else if (doc.contains("vertices")) {
        const Json& jv = doc["vertices"];
        if (!jv.is_array()) Fail(file, "\"vertices\" must be an array");
        std::vector<glm::vec3> v;
        v.reserve(jv.size());
        for (const Json& p : jv)
            v.push_back(Vec<3>(p, "vertices", file));
        std::vector<uint32_t> idx;
        if (doc.contains("indices")) {
            if (!doc["indices"].is_array()) Fail(file, "\"indices\" must be an array");
            for (const Json& i : doc["indices"]) {
                // The upper bound lets the value fit uint32_t unchanged; whether it lies within
                // the vertices is left to Problem() below.
                if (!i.is_number_integer() || i.get<int64_t>() < 0 || i.get<int64_t>() > INT32_MAX)
                    Fail(file, "\"indices\" must hold whole numbers from 0");
                idx.push_back(i.get<uint32_t>());
            }
        }
        std::vector<glm::vec2> uv;
        if (doc.contains("uv")) {
            if (!doc["uv"].is_array()) Fail(file, "\"uv\" must be an array");
            for (const Json& p : doc["uv"])
                uv.push_back(Vec<2>(p, "uv", file));
        }
        mesh = std::make_shared<Mesh>(std::move(v), std::move(idx), std::move(uv));
    } else {
        Fail(file, "expected \"primitive\" or \"vertices\"");
    }

    if (doc.contains("center")) {
        const glm::vec3 c = Vec<3>(doc["center"], "center", file);
        // The mesh gives its vertices out read-only, so a copy is shifted and handed back, and
        // SetVertices recomputes the bounds. A box of size 2 with center [0, 1, 0] then spans 0 to
        // 2 in y.
        std::vector<glm::vec3> moved = mesh->vertices();
        for (glm::vec3& p : moved)
            p += c;
        mesh->SetVertices(moved);
    }
    // Comes last so that it sees the shifted positions; index range and UV count are first
    // compared with the vertex count here.
    if (std::string why = mesh->Problem(); !why.empty()) Fail(file, why);
    return mesh;
}

void RegisterMeshLoader() {
    Resources::RegisterLoader<Mesh>(
        {".mesh.json"},
        [](const std::filesystem::path& file, const std::string&) -> std::shared_ptr<Resource> {
            std::ifstream in(file, std::ios::binary);
            if (!in.is_open()) {
                Log::Error("mesh \"{}\": cannot be opened", file.string());
                return nullptr;
            }
            std::stringstream text;
            text << in.rdbuf();
            try {
                return ParseMesh(text.str(), file.string());
            } catch (const std::exception& e) {
                Log::Error("{}", e.what());
                return nullptr;
            }
        });
}

}  // namespace cattery
