// CPU meshes: the primitives, mesh description files, and the boxes and meshes renderers report.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RendererMesh.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/Scene.h"

namespace cattery {
namespace {

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float tol = 1e-5f) {
    // The tolerance applies to each component on its own, not to the distance, so points that
    // differ by tol on all three axes still pass. A NaN in either point compares false and ends in
    // the failure below.
    if (glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tol)))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// Every triangle of a closed shape around the origin faces outwards: cross(b - a, c - a) points away.
int InwardTriangles(const Mesh& m) {
    int bad = 0;
    const auto& v = m.vertices();
    const auto& i = m.indices();
    // Testing t + 2 against the size, rather than subtracting from an unsigned size, keeps an
    // empty index list from wrapping round.
    for (size_t t = 0; t + 2 < i.size(); t += 3) {
        const glm::vec3 a = v[i[t]], b = v[i[t + 1]], c = v[i[t + 2]];
        const glm::vec3 n = glm::cross(b - a, c - a);
        // dot(n, n) is a squared length, so this skips triangles whose cross product is shorter
        // than 1e-7, where the direction would be mostly rounding.
        if (glm::dot(n, n) < 1e-14f) continue;  // the sphere's poles have degenerate triangles
        // The triangle's centroid serves as the outward direction, which holds only for shapes
        // that surround the origin. An edge-on triangle, with a product of exactly 0, counts as
        // bad too.
        if (glm::dot(n, (a + b + c) / 3.0f) <= 0.0f) ++bad;
    }
    return bad;
}

TEST(Mesh, PrimitivesHaveTheirSizeCountAndOutwardFaces) {
    auto box = Mesh::Box({0.5f, 0.2f, 0.3f}, 3);
    // With 3 cells along each edge, a face has its own 4 x 4 grid of vertices, shared with no
    // other face: 6 * 16 = 96. Its 9 cells take two triangles each, so the indices number 6 * 9 *
    // 6 = 324.
    EXPECT_EQ(box->vertexCount(), 6u * 4 * 4);
    EXPECT_EQ(box->indices().size(), 6u * 3 * 3 * 6);
    EXPECT_TRUE(Near(box->bounds().min, {-0.25f, -0.1f, -0.15f}));
    EXPECT_TRUE(Near(box->bounds().max, {0.25f, 0.1f, 0.15f}));
    EXPECT_EQ(box->Problem(), "");
    EXPECT_EQ(InwardTriangles(*box), 0);

    auto egg = Mesh::Ellipsoid({0.09f, 0.08f, 0.17f}, 19, 24);
    // 19 rings and 24 segments need one more row and one more column of vertices than cells: 20 *
    // 25 = 500.
    EXPECT_EQ(egg->vertexCount(), 500u);
    // The looser tolerance is there because vertices only sample the surface. With 19 evenly
    // spaced rings none would lie on the equator, and the nearest would reach about 0.1694 of a
    // 0.17 radius.
    EXPECT_TRUE(Near(egg->bounds().max, {0.09f, 0.08f, 0.17f}, 1e-3f));
    EXPECT_TRUE(Near(egg->bounds().min, {-0.09f, -0.08f, -0.17f}, 1e-3f));
    EXPECT_EQ(egg->uv().size(), egg->vertexCount());
    EXPECT_EQ(egg->Problem(), "");
    EXPECT_EQ(InwardTriangles(*egg), 0);
}

TEST(Mesh, SetVerticesMovesTheBoundsAndCountsTheChange) {
    Mesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const uint32_t v0 = m.version();
    // Each changed extreme comes from a different vertex: x = 3 from the second, y = -2 and z = 1
    // from the third. The old top at y = 1 must go, so bounds that only grew would fail.
    const glm::vec3 moved[] = {{0, 0, 0}, {3, 0, 0}, {0, -2, 1}};
    m.SetVertices(moved);
    EXPECT_GT(m.version(), v0);
    EXPECT_EQ(m.bounds().min, glm::vec3(0, -2, 0));
    EXPECT_EQ(m.bounds().max, glm::vec3(3, 0, 1));

    auto clone = m.Clone();
    // Writing to the clone must leave the source alone, so its second vertex is still the one set
    // above and not (9, 9, 9).
    const glm::vec3 again[] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    clone->SetVertices(again);
    EXPECT_EQ(m.vertices()[1], glm::vec3(3, 0, 0)) << "a clone is a copy";
}

TEST(Mesh, BoundsTakeEveryVertexWhateverTheCount) {
    // The box is built over blocks of vertices with one left over or more; each extreme is put at every
    // place in turn, so a vertex or a component that some block or the rest misses shows.
    for (size_t n = 0; n <= 9; ++n) {
        // The max gives the empty mesh one pass; without it n = 0 would check nothing.
        for (size_t at = 0; at < std::max<size_t>(n, 1); ++at) {
            SCOPED_TRACE(testing::Message() << n << " vertices, extremes at " << at);
            std::vector<glm::vec3> v;
            Bounds want = Bounds::Empty();
            for (size_t i = 0; i < n; ++i) {
                // The lowest x, highest y and lowest z at `at`; the highest x, lowest y and highest z at
                // the next place (the first one when `at` is last).
                glm::vec3 p(float(i) * 0.1f, float(i) * 0.01f, float(i) * -0.1f);
                if (i == at) p = {-5, 7, -9};
                // With a single vertex the next place is the same place, and this would overwrite
                // the point just set, hence n > 1. For n = 4 and at = 3 the second extreme wraps
                // round to vertex 0.
                if (n > 1 && i == (at + 1) % n) p = {6, -8, 10};
                v.push_back(p);
                // The expected box grows one vertex at a time, independently of the blocks the
                // mesh works in.
                want.Encapsulate(p);
            }
            const Mesh m(v);
            EXPECT_EQ(m.bounds().empty(), n == 0);
            // The comparison is exact, and for n = 0 it also requires the mesh to hold the same
            // min and max as Bounds::Empty().
            EXPECT_EQ(m.bounds().min, want.min);
            EXPECT_EQ(m.bounds().max, want.max);
        }
    }
}

TEST(MeshDescription, ReadsPrimitivesAndVertexLists) {
    auto leg =
        ParseMesh(R"({ "primitive": "box", "size": [0.04, 0.12, 0.04], "center": [0, -0.06, 0] })", "leg");
    // The centre shifts the box down by half its height: -0.06 - 0.06 = -0.12 at the bottom and 0
    // at the top.
    EXPECT_TRUE(Near(leg->bounds().min, {-0.02f, -0.12f, -0.02f}));
    EXPECT_TRUE(Near(leg->bounds().max, {0.02f, 0.0f, 0.02f}));

    auto head = ParseMesh(
        R"({ "primitive": "ellipsoid", "radii": [0.07, 0.07, 0.07], "rings": 6, "segments": 8 })", "head");
    EXPECT_EQ(head->vertexCount(), 7u * 9);

    auto tri = ParseMesh(
        R"({ "vertices": [[0,0,0],[1,0,0],[0,1,0]], "indices": [0,1,2], "uv": [[0,0],[1,0],[0,1]] })", "tri");
    EXPECT_EQ(tri->vertexCount(), 3u);
    EXPECT_EQ(tri->indices(), (std::vector<uint32_t>{0, 1, 2}));
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The message is only a fragment that the error text must contain.
struct BadMesh {
    const char* name;
    const char* json;
    const char* message;
};

const BadMesh kBadMeshes[] = {
    {"NotJson", "{ nope", "not valid JSON"},
    {"NeitherKind", R"({ "size": [1, 1, 1] })", "expected \"primitive\" or \"vertices\""},
    {"UnknownPrimitive", R"({ "primitive": "torus" })", "unknown primitive \"torus\""},
    {"FlatBox", R"({ "primitive": "box", "size": [1, 0, 1] })", "\"size\" must be positive"},
    {"ShortRadii", R"({ "primitive": "ellipsoid", "radii": [1, 1], "rings": 4, "segments": 4 })",
     "\"radii\" must be an array of 3"},
    {"NoRings", R"({ "primitive": "ellipsoid", "radii": [1, 1, 1], "segments": 4 })", "missing \"rings\""},
    {"TooManySegments", R"({ "primitive": "ellipsoid", "radii": [1, 1, 1], "rings": 4, "segments": 5000 })",
     "\"segments\""},
    {"IndexPastTheEnd", R"({ "vertices": [[0,0,0],[1,0,0],[0,1,0]], "indices": [0, 1, 3] })",
     "past the 3 vertices"},
    {"NegativeIndex", R"({ "vertices": [[0,0,0],[1,0,0],[0,1,0]], "indices": [0, 1, -1] })",
     "whole numbers from 0"},
    {"UVCount", R"({ "vertices": [[0,0,0],[1,0,0],[0,1,0]], "uv": [[0,0]] })", "1 UVs for 3 vertices"},
    {"PartTriangle", R"({ "vertices": [[0,0,0],[1,0,0]] })", "whole number of triangles"},
};

// TEST_P needs a fixture class that carries the parameter type; there is no state to set up.
class MeshDescriptionErrors : public ::testing::TestWithParam<BadMesh> {};

TEST_P(MeshDescriptionErrors, NameTheFileAndTheProblem) {
    const BadMesh& c = GetParam();
    try {
        (void)ParseMesh(c.json, "Pets/Meshes/bad.mesh.json");
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        // The path passed to ParseMesh and the reason must both be in the text. An exception of
        // another type is not caught here and fails the test.
        const std::string what = e.what();
        EXPECT_NE(what.find("Pets/Meshes/bad.mesh.json"), std::string::npos) << what;
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Mesh, MeshDescriptionErrors, ::testing::ValuesIn(kBadMeshes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RendererMesh, ARendererGivesItsFiltersMeshAndItsWorldBox) {
    Scene scene;
    auto cube = Mesh::Box(glm::vec3(1.0f));
    SceneObject* parent = scene.CreateObject("pen");
    parent->transform().SetLocalScale(glm::vec3(2.0f));
    parent->transform().SetLocalPosition({10, 0, 0});

    SceneObject* cat = scene.CreateObject("cat", &parent->transform());
    cat->transform().SetLocalPosition({0, 1, 0});
    cat->transform().SetLocalEulerAngles({0, 45, 0});
    auto* s = cat->AddComponent<SkinnedMeshRenderer>();
    // Without a MeshFilter the renderer has no mesh, its box is empty and setting a mesh is
    // refused, all without throwing.
    EXPECT_EQ(SharedMeshOf(*s), nullptr);
    EXPECT_TRUE(WorldBounds(*s).empty());
    EXPECT_FALSE(SetSharedMesh(*s, cube)) << "no MeshFilter to keep it";
    auto* filter = cat->AddComponent<MeshFilter>();
    EXPECT_TRUE(SetSharedMesh(*s, cube));
    EXPECT_EQ(filter->mesh, cube);
    EXPECT_EQ(SharedMeshOf(*s), cube);
    // The pen doubles the cat's local height of 1, so the cube's centre is at y = 2, and its
    // doubled half height of 1 gives y from 1 to 3.
    const Bounds b = WorldBounds(*s);
    const float half = std::sqrt(2.0f);  // a unit cube turned 45 degrees, doubled by the pen
    EXPECT_TRUE(Near(b.min, {10 - half, 1, -half}, 1e-4f));
    EXPECT_TRUE(Near(b.max, {10 + half, 3, half}, 1e-4f));

    SceneObject* bowl = scene.CreateObject("bowl");
    auto* r = bowl->AddComponent<MeshRenderer>();
    // Here the mesh goes straight into the filter, after the renderer was added, and the renderer
    // still finds it. With no parent or scale the box ends at 0.5.
    bowl->AddComponent<MeshFilter>()->mesh = cube;
    EXPECT_TRUE(Near(WorldBounds(*r).max, glm::vec3(0.5f)));
}

}  // namespace
}  // namespace cattery
