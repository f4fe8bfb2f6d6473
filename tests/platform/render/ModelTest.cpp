// Models from primitive descriptions: the parser's checks and the geometry the renderer relies on.
#include <gtest/gtest.h>

#include <string>

#include "platform/render/Model.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace cattery {
namespace {

TEST(Model, BadDescriptionsNameTheFileThePartAndTheField) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message is a fragment of the expected text. A part is named by its index, counted from
    // 0, with its name added when it has one. The unknown field sits in the second of two parts,
    // so an index stuck at 0 would show.
    const Case cases[] = {
        {"[]", "expected { \"parts\""},
        {"{\"parts\": [ {\"shape\": \"cone\"} ]}", "unknown shape \"cone\""},
        {"{\"parts\": [ {\"name\": \"top\", \"shape\": \"box\"} ]}", "part 0 (\"top\"): missing \"size\""},
        {"{\"parts\": [ {\"shape\": \"box\", \"size\": [1, 0, 1]} ]}", "positive on every axis"},
        {"{\"parts\": [ {\"shape\": \"roundedBox\", \"size\": [1, 1, 1]} ]}", "missing \"radius\""},
        {"{\"parts\": [ {\"shape\": \"capsule\", \"radius\": 0.2, \"height\": -1} ]}",
         "\"height\" must be a positive"},
        {"{\"parts\": [ {\"shape\": \"sphere\", \"radius\": 1}, {\"shape\": \"box\", \"size\": [1,1,1], "
         "\"colour\": 1} ]}",
         "part 1: unknown field \"colour\""},
        {"{\"parts\": [ {\"shape\": \"sphere\", \"radius\": 1, \"color\": \"#12345\"} ]}", "is not #rrggbb"},
        {"{\"parts\": [ {\"shape\": \"sphere\", \"radius\": 1, \"segments\": 0} ]}", "\"segments\""},
        {"{\"parts\": [ {\"shape\": \"cylinder\", \"radius\": 1, \"height\": 1, \"textured\": 1} ]}",
         "true or false"},
    };
    for (const Case& c : cases) {
        try {
            (void)ParseModel(c.json, "models/test.json");
            // ADD_FAILURE notes the problem and lets the loop go on to the remaining cases, where
            // FAIL would leave the test.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("models/test.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << "for " << c.json << "\ngot: " << what;
        }
    }
}

TEST(Model, PartsWithOneNameMergeAndKeepTheirColoursAndTextureShare) {
    auto m = ParseModel(R"({"parts": [
        {"name": "body", "shape": "box", "size": [2, 1, 1], "color": "#ff0000", "textured": true},
        {"name": "body", "shape": "sphere", "radius": 0.5, "position": [0, 2, 0], "color": [0, 0, 1]},
        {"name": "hat", "shape": "cylinder", "radius": 0.3, "height": 0.2, "position": [0, 3, 0]}]})",
                        "m");
    // Three descriptions make two parts, since both named body share one. Parts keep the order in
    // which their names first appear, which puts hat at index 1, and a name that is not there
    // gives -1.
    ASSERT_EQ(m->parts.size(), 2u);
    EXPECT_EQ(m->FindPart("hat"), 1);
    EXPECT_EQ(m->FindPart("tail"), -1);
    const ModelPart& body = m->parts[0];
    // Shapes merged into one part add their vertices in the order described, so the first vertex
    // belongs to the red textured box and the last to the blue sphere. The fourth colour byte
    // carries the texture share, 255 or 0, for each vertex, which lets both live in one part.
    EXPECT_EQ(body.vertices.front().color[0], 255);
    EXPECT_EQ(body.vertices.front().color[3], 255) << "a textured part shows the main texture";
    EXPECT_EQ(body.vertices.back().color[2], 255);
    EXPECT_EQ(body.vertices.back().color[3], 0);
    // The bounds span all parts: the box, 2 wide, reaches x = -1, and the hat, centred at y = 3
    // with height 0.2, reaches 3.1.
    EXPECT_NEAR(m->boundsMin.x, -1.0f, 1e-5f);
    EXPECT_NEAR(m->boundsMax.y, 3.1f, 1e-5f);
}

// Every triangle must face the way its vertex normals point (front faces wind clockwise on screen, which
// the renderer culls by), and every normal must point away from the shape's centre.
TEST(Model, EveryPrimitiveWindsOutwardsAndHasOutwardNormals) {
    using S = PrimitiveDesc::Shape;
    struct Case {
        const char* name;
        PrimitiveDesc d;
    };
    // Each shape is moved and turned, so a builder that turned the positions but not the normals
    // would fail. Fields a shape has no use for are passed as zero.
    auto desc = [](S s, glm::vec3 size, float r, float h) {
        PrimitiveDesc d;
        d.shape = s;
        d.size = size;
        d.radius = r;
        d.height = h;
        d.position = {3, -2, 1};
        d.rotation = {20, 45, 10};
        return d;
    };
    // The second rounded box is the limit where the radius is half the side: nothing flat is left
    // between the corners, and the strips there shrink to no area.
    const Case cases[] = {
        {"box", desc(S::Box, {2, 1, 3}, 0, 0)},
        {"rounded box", desc(S::RoundedBox, {2, 1, 3}, 0.3f, 0)},
        {"rounded cube, radius half the side", desc(S::RoundedBox, {1, 1, 1}, 0.5f, 0)},
        {"ellipsoid", desc(S::Sphere, {1, 2, 0.5f}, 0, 0)},
        {"capsule", desc(S::Capsule, {}, 0.3f, 1.5f)},
        {"cylinder", desc(S::Cylinder, {}, 0.4f, 0.8f)},
    };
    for (const Case& c : cases) {
        // A fresh part for each shape keeps the counts and the failure messages about that shape
        // alone.
        ModelPart part;
        BuildPrimitive(c.d, part);
        ASSERT_FALSE(part.indices.empty()) << c.name;
        // This has to be an ASSERT: the loop below reads indices t + 1 and t + 2 without checking,
        // which is in range only for a multiple of three.
        ASSERT_EQ(part.indices.size() % 3, 0u) << c.name;
        int agree = 0, faces = 0;
        for (size_t t = 0; t < part.indices.size(); t += 3) {
            const ModelVertex& a = part.vertices[part.indices[t]];
            const ModelVertex& b = part.vertices[part.indices[t + 1]];
            const ModelVertex& v = part.vertices[part.indices[t + 2]];
            // The order of the operands sets the sign. cross(b - a, v - a) must point along the
            // normals, so swapping two indices of a triangle would turn it round.
            const glm::vec3 n = glm::cross(b.position - a.position, v.position - a.position);
            if (glm::length(n) < 1e-7f) continue;  // the rounded box's collapsed middle strips
            ++faces;
            // Only the sign matters, so the three normals are summed without averaging. Smooth
            // shapes have a different normal at each corner, and the sum stands for the whole
            // face.
            agree += glm::dot(n, a.normal + b.normal + v.normal) > 0.0f;
        }
        EXPECT_EQ(agree, faces) << c.name << ": triangles facing against their normals";
        for (const ModelVertex& v : part.vertices) {
            // Turning the shape must leave its normals at unit length.
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << c.name;
            // Subtracting the position gives the direction from the shape's centre. These shapes
            // are all convex, so no true normal can have a negative product with it, and the small
            // allowance is for rounding.
            EXPECT_GE(glm::dot(v.normal, v.position - c.d.position), -1e-4f)
                << c.name << ": a normal points inwards";
        }
    }
}

}  // namespace
}  // namespace cattery
