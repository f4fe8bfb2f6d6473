// The one translation unit that compiles stb_image_write.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "platform/render/ImageIO.h"

namespace cattery {

bool WritePng(const std::filesystem::path& file, const Image8& image, std::string* error) {
    // The writer gets a bare pointer and trusts the dimensions, so the vector must match them
    // exactly: 2 x 3 pixels need 24 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != size_t(image.width) * image.height * 4) {
        if (error) *error = "empty image";
        return false;
    }
    if (!stbi_write_png(file.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

bool ReadPng(const std::filesystem::path& file, Image8& out, std::string* error) {
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels whatever the file has, which is why the copy below
    // can count on w * h * 4 bytes; n gets the file's own number. On failure `out` keeps its old
    // contents.
    stbi_uc* px = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!px) {
        if (error) *error = std::string(stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(px, px + size_t(w) * size_t(h) * 4);
    stbi_image_free(px);
    return true;
}

}  // namespace cattery
