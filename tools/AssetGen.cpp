// cattery_assetgen OUT_DIR [--sheet FILE.png]
// Writes the game's generated textures, sprites and sound clips under OUT_DIR by their resource paths.
// The output depends on nothing but this code (fixed seeds), so every build writes the same bytes.
// --sheet also writes a contact sheet of everything, for looking the art over.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>

#include "Generators.h"

namespace cattery::assetgen {
namespace {

// Area-averaged downscale of `src` into a cell of `dst` at (ox, oy), over a checkerboard so that
// transparency shows.
void Paste(Image& dst, const Image& src, int ox, int oy, int cell) {
    // Capped at 1, so small images keep their size and sit in the cell's top left corner. A 512
    // pixel wide square in a 200 cell gets 200 / 512 = 0.390625.
    const float scale =
        std::min(1.0f, static_cast<float>(cell) / static_cast<float>(std::max(src.width, src.height)));
    const int w = static_cast<int>(static_cast<float>(src.width) * scale),
              h = static_cast<int>(static_cast<float>(src.height) * scale);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The source span behind one target pixel. At scale 0.390625, x = 0 covers source
            // columns 0 to 1 and x = 1 covers 2 to 4. The max keeps each span at least one pixel
            // wide.
            const int x0 = static_cast<int>(static_cast<float>(x) / scale),
                      x1 = std::max(x0 + 1, static_cast<int>(static_cast<float>(x + 1) / scale));
            const int y0 = static_cast<int>(static_cast<float>(y) / scale),
                      y1 = std::max(y0 + 1, static_cast<int>(static_cast<float>(y + 1) / scale));
            // The zero alpha must be spelled out, because a default Rgba has alpha 1 and would
            // skew the sum.
            Rgba sum{0, 0, 0, 0};
            for (int sy = y0; sy < std::min(y1, src.height); ++sy)
                for (int sx = x0; sx < std::min(x1, src.width); ++sx) {
                    const Rgba& p = src.At(sx, sy);
                    // Colours are weighted by alpha so that the hidden colour of transparent
                    // pixels does not bleed into edges. One opaque red and one clear black pixel
                    // average to pure red at alpha 0.5.
                    sum = {sum.r + p.r * p.a, sum.g + p.g * p.a, sum.b + p.b * p.a, sum.a + p.a};
                }
            const float n =
                static_cast<float>((std::min(y1, src.height) - y0) * (std::min(x1, src.width) - x0));
            Rgba avg =
                sum.a > 0 ? Rgba{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / n} : Rgba{0, 0, 0, 0};
            const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
            dst.At(ox + x, oy + y) = Over(dark ? Hex(0x8d8a99) : Hex(0xa9a6b4), avg);
        }
}

// A coat as the Ellipsoid primitive wears it (u around the vertical axis, the top row at the top pole):
// a body and a head, lit from the upper left, so the sheet shows coats as a player sees them.
Image PreviewCoat(const Image& coat, int size) {
    // An ellipsoid given by its centre and its three radii.
    struct Blob {
        float cx, cy, cz, rx, ry, rz;
    };
    const Blob blobs[2] = {{-0.1f, -0.15f, 0, 0.95f, 0.55f, 0.55f}, {0.75f, 0.35f, 0.1f, 0.42f, 0.38f, 0.4f}};
    const float yaw = 0.6f, pitch = 0.35f;
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    // Turns view space into object space, pitch first and then yaw. It is a pure rotation without
    // an offset, so it serves points and directions alike and keeps lengths.
    auto toObject = [&](float x, float y, float z, float& ox, float& oy, float& oz) {
        const float y1 = y * cp - z * sp, z1 = y * sp + z * cp;
        ox = x * cy + z1 * sy;
        oy = y1;
        oz = -x * sy + z1 * cy;
    };
    Image img(size, size, Hex(0xf4efe6));
    img.ForEach([&](int x, int y, float fx, float fy) {
        // Maps the image to -1.3 .. 1.3 on both axes and flips y, since row 0 is the top but the
        // scene has y up.
        const float px = (fx / static_cast<float>(size) - 0.5f) * 2.6f,
                    py = (0.5f - fy / static_cast<float>(size)) * 2.6f;
        float ox, oy, oz, dx, dy, dz;
        // Parallel rays: each pixel starts at depth 5, well outside both blobs, and looks along
        // -z.
        toObject(px, py, 5, ox, oy, oz);
        toObject(0, 0, -1, dx, dy, dz);
        float best = 1e9f;
        Rgba hit{};
        for (const Blob& b : blobs) {
            // Dividing by the radii turns the ellipsoid into a unit sphere. The direction is
            // deliberately not normalised again, so t means the same distance for both blobs and
            // can be compared with best.
            const float qx = (ox - b.cx) / b.rx, qy = (oy - b.cy) / b.ry, qz = (oz - b.cz) / b.rz;
            const float ex = dx / b.rx, ey = dy / b.ry, ez = dz / b.rz;
            const float A = ex * ex + ey * ey + ez * ez, B = 2 * (qx * ex + qy * ey + qz * ez),
                        C = qx * qx + qy * qy + qz * qz - 1;
            const float disc = B * B - 4 * A * C;
            if (disc < 0) continue;
            // The smaller root is where the ray enters, which is the visible side.
            const float t = (-B - std::sqrt(disc)) / (2 * A);
            if (t >= best) continue;
            best = t;
            const float hx = qx + ex * t, hy = qy + ey * t, hz = qz + ez * t;  // on the unit sphere
            // Rounding can push hy slightly past 1, where acos would give NaN.
            const float theta = std::acos(std::clamp(hy, -1.0f, 1.0f));
            float phi = std::atan2(hz, hx);
            if (phi < 0) phi += 6.2831853f;
            // The min catches phi rounding up to a full turn, which would index one column past
            // the end. ty needs the same guard at the bottom pole, where theta reaches pi.
            const int tx =
                std::min(coat.width - 1, static_cast<int>(phi / 6.2831853f * static_cast<float>(coat.width)));
            const int ty = std::min(coat.height - 1,
                                    static_cast<int>(theta / 3.14159265f * static_cast<float>(coat.height)));
            // The normal of an ellipsoid is the object-space offset over the squared radius. hx is
            // already divided by the radius once, so one more division is enough.
            float nx = hx / b.rx, ny = hy / b.ry, nz = hz / b.rz;
            const float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= nl;
            ny /= nl;
            nz /= nl;
            float lx, ly, lz;
            // The light is fixed in view space (left, up, towards the viewer) and rotated like the
            // rays, so it stays put if yaw or pitch changes.
            toObject(-0.5f, 0.7f, 0.6f, lx, ly, lz);
            const float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
            const float lambert = std::max(0.0f, (nx * lx + ny * ly + nz * lz) / ll);
            // Brightness runs from 0.6 in shadow to 1.05 facing the light, hence the clamp when
            // the pixel is stored.
            hit = Shade(coat.At(tx, ty), 0.6f + 0.45f * lambert);
        }
        // best still holds its start value when both blobs were missed, and the background stays.
        if (best < 1e9f) img.At(x, y) = {Clamp01(hit.r), Clamp01(hit.g), Clamp01(hit.b), 1};
    });
    return img;
}

// Draws one column per slice of samples, from the slice's lowest to its highest value, so short
// peaks survive however long the clip is. The slices meet without gaps or overlap.
void PlotWave(Image& dst, const std::vector<float>& s, int ox, int oy, int w, int h) {
    for (int x = 0; x < w; ++x) {
        const size_t a = s.size() * static_cast<size_t>(x) / static_cast<size_t>(w);
        const size_t b = s.size() * static_cast<size_t>(x + 1) / static_cast<size_t>(w);
        // Starting at 0 ties each bar to the centre line, and an empty slice, from a clip with
        // fewer samples than columns, draws nothing.
        float lo = 0, hi = 0;
        for (size_t i = a; i < b; ++i) {
            lo = std::min(lo, s[i]);
            hi = std::max(hi, s[i]);
        }
        for (int y = 0; y < h; ++y) {
            const float level = 1.0f - 2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            const bool on = level >= lo && level <= hi;
            // Marks full scale, to show how near a clip comes to it. At h = 110 this is just the
            // first and last row: row 0 has level 0.991, row 1 only 0.973.
            const bool fullScale = std::abs(std::abs(level) - 1.0f) < 0.02f;
            dst.At(ox + x, oy + y) = on ? Hex(0x9be7ff) : (fullScale ? Hex(0x703040) : Hex(0x23222d));
        }
    }
}

// Takes images by value because the coat previews are appended to it; the caller's list, which is
// counted later, must not grow.
void WriteSheet(const std::string& file, std::vector<PngAsset> images,
                const std::vector<SoundAsset>& sounds) {
    constexpr int cell = 200, pad = 8, cols = 8;
    // Collected separately, since appending to images inside the loop over it would invalidate the
    // iteration.
    std::vector<PngAsset> previews;
    for (const PngAsset& p : images)
        if (p.path.starts_with("PetTexures/")) previews.push_back({p.path, PreviewCoat(p.image, cell), true});
    images.insert(images.end(), previews.begin(), previews.end());
    // Rounds up, so 9 images take 2 rows of 8.
    const int rows = static_cast<int>((images.size() + cols - 1) / cols);
    const int soundRows = static_cast<int>((sounds.size() + 3) / 4);
    Image sheet(cols * (cell + pad) + pad, rows * (cell + pad) + soundRows * (110 + pad) + pad,
                Hex(0x2f2d3a));
    for (size_t i = 0; i < images.size(); ++i)
        Paste(sheet, images[i].image, pad + static_cast<int>(i % cols) * (cell + pad),
              pad + static_cast<int>(i / cols) * (cell + pad), cell);
    const int top = pad + rows * (cell + pad);
    // Four waves and the three gaps between them span the same width as eight cells: (8 * 208 - 8
    // - 24) / 4 = 408.
    const int waveW = (cols * (cell + pad) - pad - 3 * pad) / 4;
    for (size_t i = 0; i < sounds.size(); ++i)
        PlotWave(sheet, sounds[i].samples, pad + static_cast<int>(i % 4) * (waveW + pad),
                 top + static_cast<int>(i / 4) * (110 + pad), waveW, 110);
    WritePng(file, sheet, true);
}

// Draws everything in memory first, then writes it. Returns 2 for wrong arguments and 0 on
// success; failures arrive in main as exceptions.
int Run(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--sheet")) {
        std::fprintf(stderr, "usage: cattery_assetgen OUT_DIR [--sheet FILE.png]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::filesystem::path outDir = argv[1];

    // The groups are independent; drawing them side by side keeps debug builds quick.
    std::vector<PngAsset> coats, floors, cards, sprites, zone, panel, options, pointer;
    // Two groups produce text files. Each fills its own vector, because they run on different
    // threads and the vectors have no lock.
    std::vector<TextAsset> text, panelText;
    std::vector<SoundAsset> sounds;
    const std::function<void()> groups[] = {[&] { MakeCoats(coats); },
                                            [&] { MakeFloors(floors); },
                                            [&] { MakeLevelCards(cards); },
                                            [&] { MakeUiSprites(sprites, text); },
                                            [&] { MakeZoneSprites(zone); },
                                            [&] { MakeSounds(sounds); },
                                            [&] { MakePanelSprites(panel, panelText); },
                                            [&] { MakeOptionSprites(options); },

                                            [&] { MakePointerSprites(pointer); }};
    ParallelFor(std::size(groups), [&](size_t i) { groups[i](); });
    std::vector<PngAsset> images;
    for (TextAsset& t : panelText)
        text.push_back(std::move(t));
    // Merging in this fixed order keeps the list, and so the contact sheet, independent of which
    // thread finished first.
    for (auto* group : {&coats, &floors, &cards, &sprites, &zone, &panel, &options, &pointer})
        for (PngAsset& p : *group)
            images.push_back(std::move(p));

    // WritePng needs its folder to exist, so all folders are made before the parallel writes
    // start.
    for (const PngAsset& p : images)
        std::filesystem::create_directories((outDir / p.path).parent_path());
    ParallelFor(images.size(),
                [&](size_t i) { WritePng(outDir / images[i].path, images[i].image, images[i].opaque); });
    for (const TextAsset& t : text) {
        std::filesystem::create_directories((outDir / t.path).parent_path());
        std::ofstream(outDir / t.path, std::ios::binary) << t.body;
    }
    for (const SoundAsset& s : sounds) {
        std::filesystem::create_directories((outDir / s.path).parent_path());
        WriteWav((outDir / s.path).string(), s.samples);
    }
    if (argc == 4) WriteSheet(argv[3], images, sounds);

    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("cattery_assetgen: %zu images, %zu sounds, %zu side files in %s (%lld ms)\n", images.size(),
                sounds.size(), text.size(), outDir.string().c_str(), static_cast<long long>(ms.count()));
    return 0;
}

}  // namespace
}  // namespace cattery::assetgen

// ParallelFor rethrows a worker's exception on this thread, so errors from drawing and PNG writing
// also end here, with exit code 1.
int main(int argc, char** argv) {
    try {
        return cattery::assetgen::Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cattery_assetgen: %s\n", e.what());
        return 1;
    }
}
