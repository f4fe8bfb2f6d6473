#pragma once
// The readers of outside data, each fed one input the way the game feeds it a file: the libFuzzer
// targets (fuzz/<name>.cpp) and the replay test (tests/fuzz/) call the same functions.
//
// Each call makes a world of its own (clock, store, resources, random state), so nothing one input
// leaves behind reaches the next. Readers that need a file get it in a private temporary folder that
// the call empties again. A reader that refuses its input must say so (a message naming the file);
// an input that breaks that promise, or a property checked here, aborts with a message on stderr.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace cattery::fuzz {

using Reader = void (*)(const uint8_t* data, size_t size);

struct Target {
    std::string_view name;  // the folder name under fuzz/corpus/ and fuzz/crashes/
    Reader run;
};

// Test names and messages show the target's name, not its bytes.
inline void PrintTo(const Target& t, std::ostream* out) {
    *out << t.name;
}

void ReadScene(const uint8_t* data, size_t size);
void ReadTemplate(const uint8_t* data, size_t size);
void ReadModel(const uint8_t* data, size_t size);
void ReadMesh(const uint8_t* data, size_t size);
void ReadSpriteBorder(const uint8_t* data, size_t size);
void ReadScript(const uint8_t* data, size_t size);
void ReadSaveFile(const uint8_t* data, size_t size);
void ReadSaveTable(const uint8_t* data, size_t size);
void ReadStoredInt(const uint8_t* data, size_t size);
void ReadPose(const uint8_t* data, size_t size);

// Every target, in a fixed order.
const std::vector<Target>& Targets();

// Once per process: the type registry and the resource loaders. Every reader calls it.
void Prepare();

}  // namespace cattery::fuzz
