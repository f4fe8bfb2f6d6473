#pragma once
// Libraries print to stderr on their own: the Wayland client's "XDG_RUNTIME_DIR is invalid" when SDL
// tries Wayland outside a session, ALSA's lines when there is no sound card. In a player's terminal that
// is noise beside our own message saying what is wrong, and SDL has no switch for what it does not print
// itself. While a LibraryNoise lives, whatever this process writes to stderr (fd 2, from any thread) is
// dropped, unless Show(true) (`--verbose`) lets it through: put one around a library call, never around
// our own logging. Our own lines go through WriteOwn, which reaches the real stderr even while another
// thread holds a LibraryNoise round a slow library call.
#include <cstddef>

namespace cattery {

class LibraryNoise {
public:
    static void Show(bool show);
    static bool shown();
    // Writes to the terminal's stderr, redirected or not.
    static void WriteOwn(const char* data, size_t size);

    LibraryNoise();
    ~LibraryNoise();
    LibraryNoise(const LibraryNoise&) = delete;
    LibraryNoise& operator=(const LibraryNoise&) = delete;

private:
    bool holding_;  // false when the noise is shown
};

}  // namespace cattery
