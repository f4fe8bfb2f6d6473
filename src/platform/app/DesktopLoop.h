#pragma once
// The window's frame loop: events, then Engine::RunFrame (the renderer draws in the scene's render
// hook, as headless frames would run), then the swap, paced to Time::targetFrameRate() with vsync off.
// Keys go to the scene's KeyShortcuts first (a key that taps a button is used up); otherwise Esc or
// losing the focus pauses (game time stops; the last frame stays up under a small menu), F11 toggles
// full screen. Every event the loop does not keep for itself goes to the input sink; when the
// sink takes pointers, the loop hands it the scene's canvases for presses on buttons and lists. Each frame
// it tells the sink whether the scene's JoystickSwitch lets drags work the on-screen joystick.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>

namespace cattery {

class Engine;
class GlWindow;
class InputSink;
class UiBatch;
struct JoystickView;

struct DesktopOptions {
    // Seconds of real time after which the loop ends as if the window was closed; 0 never. For checks
    // under a virtual X server.
    double quitAfter = 0.0;
    // Frames after whose swap the loop ends the same way; 0 never. For timing the start-up to the first
    // frame on screen: right after that swap "shown N frames" goes to stdout, flushed, so a caller
    // reading the pipe knows when the frame was on screen, before the teardown and the exit.
    int64_t quitAfterFrames = 0;
    // Writes "window: ..." and pause changes to the log, for those checks.
    bool report = false;
    // Frames as fast as they come (no pacing to the target frame rate), and at the end the mean frame
    // time and frame rate on stdout, over the frames after the first second (start-up, first bakes).
    bool reportFps = false;
    // The scene's share of the window's resolution on each axis (see Renderer::SetRenderScale).
    float renderScale = 1.0f;
    // Called when the game pauses (true) and resumes (false): the place to let go of held input.
    std::function<void(bool paused)> onPause;
    // Adds to each frame's overlay, in drawable pixels from the bottom left; `windowToPixels` scales
    // window units (what pointer events report) to them.
    std::function<void(UiBatch& overlay, glm::ivec2 drawable, glm::vec2 windowToPixels)> drawOverlay;
};

// The on-screen joystick where the drag started: the base and the knob sprites, or plain discs'
// stand-in squares when the sprites are missing.
void DrawJoystick(UiBatch& overlay, const JoystickView& view, glm::ivec2 drawable, glm::vec2 windowToPixels);

// Returns when the window is closed or Quit is chosen: 0.
int RunDesktop(Engine& engine, GlWindow& window, InputSink* input, const DesktopOptions& options);

}  // namespace cattery
