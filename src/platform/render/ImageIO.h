#pragma once
// PNG files as RGBA pixels, rows from the top.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cattery {

struct Image8 {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, top row first

    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// False with `error` set when the file cannot be written.
bool WritePng(const std::filesystem::path& file, const Image8& image, std::string* error = nullptr);
// False with `error` set when the file is missing or not an image.
bool ReadPng(const std::filesystem::path& file, Image8& out, std::string* error = nullptr);

}  // namespace cattery
