#pragma once
// Small helpers for tests that write files and look at what is left.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cattery::test {

// A PNG as far as a header read goes: signature and header chunk, 8-bit RGBA, no interlace, CRC not set.
inline std::vector<unsigned char> PngHeader(uint32_t w, uint32_t h) {
    std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                    0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<unsigned char>(v >> s));
    for (unsigned char c : {8, 6, 0, 0, 0})
        b.push_back(c);
    for (int i = 0; i < 4; ++i)
        b.push_back(0);
    return b;
}

// Every name below the folder, relative to it, sorted.
inline std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        names.push_back(std::filesystem::relative(entry.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace cattery::test
