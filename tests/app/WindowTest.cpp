// `cattery play` in a real X window under a virtual X server with no window manager: the window opens,
// takes key presses from the server (Esc pauses, Q quits from the pause menu, F11 toggles full screen)
// and the game closes cleanly with status 0. X is reached through libX11 loaded at run time, so the
// tests link no X library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "RunCattery.h"

// After gtest: Xlib's macros (None, Bool, Status) break its headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

struct X11 {
    void* lib = dlopen("libX11.so.6", RTLD_NOW);
    decltype(&XOpenDisplay) open =
        lib ? reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(lib, "XOpenDisplay")) : nullptr;
    decltype(&XCloseDisplay) close =
        lib ? reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(lib, "XCloseDisplay")) : nullptr;
    decltype(&XKeysymToKeycode) keycode =
        lib ? reinterpret_cast<decltype(&XKeysymToKeycode)>(dlsym(lib, "XKeysymToKeycode")) : nullptr;
    decltype(&XSendEvent) send =
        lib ? reinterpret_cast<decltype(&XSendEvent)>(dlsym(lib, "XSendEvent")) : nullptr;
    decltype(&XFlush) flush = lib ? reinterpret_cast<decltype(&XFlush)>(dlsym(lib, "XFlush")) : nullptr;
    decltype(&XDefaultRootWindow) root =
        lib ? reinterpret_cast<decltype(&XDefaultRootWindow)>(dlsym(lib, "XDefaultRootWindow")) : nullptr;
    decltype(&XGetGeometry) geometry =
        lib ? reinterpret_cast<decltype(&XGetGeometry)>(dlsym(lib, "XGetGeometry")) : nullptr;

    bool ok() const { return open && close && keycode && send && flush && root && geometry; }
    ~X11() {
        if (lib) dlclose(lib);
    }

    void Key(Display* d, Window w, KeySym sym) const {
        for (int type : {KeyPress, KeyRelease}) {
            XEvent e{};
            e.xkey.type = type;
            e.xkey.display = d;
            e.xkey.window = w;
            e.xkey.root = root(d);
            e.xkey.same_screen = True;
            e.xkey.time = CurrentTime;
            e.xkey.keycode = keycode(d, sym);
            send(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
        }
        flush(d);
    }

    // The window's size as the server has it.
    std::pair<int, int> Size(Display* d, Window w) const {
        Window root;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        geometry(d, w, &root, &x, &y, &width, &height, &border, &depth);
        return {int(width), int(height)};
    }
};

bool HaveXvfbRun() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

// Reads lines until one contains `what`; false at the end of the output.
bool ReadUntil(FILE* p, const char* what, std::string& all, std::string* line = nullptr) {
    char buf[1024];
    while (std::fgets(buf, sizeof buf, p)) {
        all += buf;
        if (std::string(buf).find(what) != std::string::npos) {
            if (line) *line = buf;
            return true;
        }
    }
    return false;
}

// `cattery play` under xvfb-run on a screen of 800 x 1400, with the window reports on: the connection to
// its X server and the game's window.
struct XGame {
    X11 x;
    FILE* p = nullptr;
    std::string all;
    Display* d = nullptr;
    Window win = 0;

    // Fails the test (returns false) when the game does not come up.
    ::testing::AssertionResult Start() {
        if (!x.ok()) return ::testing::AssertionFailure() << "libX11.so.6 could not be loaded";
        // --quit-after bounds the run should the keys never arrive; the test then fails on missing lines.
        const std::string cmd =
            std::string(
                "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 xvfb-run -a -s '-screen 0 800x1400x24' sh -c "
                "'echo \"auth $XAUTHORITY\"; echo \"display $DISPLAY\"; exec ") +
            CATTERY_BINARY + " play --memory --quit-after 30' 2>&1";
        p = popen(cmd.c_str(), "r");
        if (!p) return ::testing::AssertionFailure() << "cannot start " << cmd;
        std::string line;
        if (!ReadUntil(p, "auth ", all, &line)) return ::testing::AssertionFailure() << all;
        // The server only lets in clients with the cookie xvfb-run made for it.
        setenv("XAUTHORITY", line.substr(5, line.find_last_not_of("\r\n") - 4).c_str(), 1);
        if (!ReadUntil(p, "display :", all, &line)) return ::testing::AssertionFailure() << all;
        const std::string display =
            line.substr(line.find(':'), line.find_last_not_of("\r\n") - line.find(':') + 1);
        if (!ReadUntil(p, "window: x11 driver", all, &line)) return ::testing::AssertionFailure() << all;
        win = std::strtoul(line.substr(line.find("x11 window ") + 11).c_str(), nullptr, 16);
        if (win == 0) return ::testing::AssertionFailure() << line;
        d = x.open(display.c_str());
        if (!d) return ::testing::AssertionFailure() << "cannot reach the virtual X server " << display;
        return ::testing::AssertionSuccess();
    }

    // The size the game lays its frame out for, from its next "window: W x H pixels" line; -1 x -1 when
    // none comes.
    std::pair<int, int> NextLayout() {
        std::string line;
        if (!ReadUntil(p, " pixels", all, &line)) return {-1, -1};
        int w = -1, h = -1;
        std::sscanf(line.c_str() + line.find("window: "), "window: %d x %d pixels", &w, &h);
        return {w, h};
    }

    // Pauses with Esc (resuming first when losing the focus had paused it already), quits with Q from
    // the pause menu and waits for the game to end; its exit status, or -1 when no pause came.
    int QuitFromThePauseMenu() {
        std::string line;
        x.Key(d, win, XK_Escape);
        if (!ReadUntil(p, "(Esc)", all, &line)) return -1;
        if (line.find("resumed") != std::string::npos) {
            x.Key(d, win, XK_Escape);
            if (!ReadUntil(p, "paused (Esc)", all)) return -1;
        }
        x.Key(d, win, XK_q);
        return Finish();
    }

    // Waits for the game to end; its exit status.
    int Finish() {
        if (d) x.close(d);
        d = nullptr;
        char buf[1024];
        while (std::fgets(buf, sizeof buf, p))
            all += buf;
        const int st = pclose(p);
        p = nullptr;
        return st;
    }

    ~XGame() {
        if (p) Finish();
    }
};

TEST(Window, OpensUnderXTakesKeysAndClosesCleanly) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    XGame g;
    ASSERT_TRUE(g.Start());
    const int st = g.QuitFromThePauseMenu();
    ASSERT_NE(st, -1) << "no pause came:\n" << g.all;
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << g.all;
    EXPECT_EQ(g.all.find("quit after"), std::string::npos) << "the window closed on its timeout, not on Q:\n"
                                                           << g.all;
    EXPECT_EQ(g.all.find("error"), std::string::npos) << g.all;
}

// The options shortcut reaches the scene through the real window; Esc, which closes the open panel first,
// pauses once no panel is wholly shown. Each Esc is sent after the last one's answer, so however the
// panel's slide falls against the keys, the pause comes within a few presses.
TEST(Window, OTapsTheOptionsButtonAndEscClosesItBeforeItPauses) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    XGame g;
    ASSERT_TRUE(g.Start());
    // Running, not paused: the window may have paused itself on losing the focus as it came up, and
    // paused, keys go to the pause menu. Esc toggles until a resume is seen.
    std::string line;
    g.x.Key(g.d, g.win, XK_Escape);
    ASSERT_TRUE(ReadUntil(g.p, "(Esc)", g.all, &line)) << g.all;
    if (line.find("paused") != std::string::npos) {
        g.x.Key(g.d, g.win, XK_Escape);
        ASSERT_TRUE(ReadUntil(g.p, "resumed (Esc)", g.all)) << g.all;
    }
    g.x.Key(g.d, g.win, XK_o);
    ASSERT_TRUE(ReadUntil(g.p, "key O taps a button", g.all)) << g.all;
    bool paused = false;
    for (int i = 0; i < 5 && !paused; ++i) {
        g.x.Key(g.d, g.win, XK_Escape);
        while (ReadUntil(g.p, "", g.all, &line)) {
            if (line.find("key Escape taps a button") != std::string::npos) break;
            if (line.find("paused (Esc)") != std::string::npos) {
                paused = true;
                break;
            }
        }
    }
    ASSERT_TRUE(paused) << g.all;
    g.x.Key(g.d, g.win, XK_q);
    const int st = g.Finish();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << g.all;
    EXPECT_EQ(g.all.find("error"), std::string::npos) << g.all;
}

// With no window manager, SDL takes full screen as granted and reports the display's size while the
// window stays as it was: the game must lay out for the window the server really has, each time.
TEST(Window, FullScreenAndBackWithoutAWindowManagerLaysOutForTheRealWindow) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    XGame g;
    ASSERT_TRUE(g.Start());
    const std::pair<int, int> windowed = g.NextLayout();
    ASSERT_EQ(windowed, g.x.Size(g.d, g.win)) << g.all;
    const std::pair<int, int> screen(800, 1400);
    ASSERT_NE(windowed, screen) << "the window must start smaller than the screen for this test";
    for (int i = 1; i <= 4; ++i) {
        g.x.Key(g.d, g.win, XK_F11);
        const std::pair<int, int> laidOut = g.NextLayout();
        EXPECT_EQ(laidOut, g.x.Size(g.d, g.win)) << "after F11 " << i << " time(s)\n" << g.all;
        EXPECT_EQ(laidOut, i % 2 ? screen : windowed) << "after F11 " << i << " time(s)\n" << g.all;
    }
    const int st = g.QuitFromThePauseMenu();
    ASSERT_NE(st, -1) << "no pause came:\n" << g.all;
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << g.all;
}

TEST(Window, WithoutADisplayPlaySaysSoAndPointsToSim) {
    // Asked for X11 with no server, and left to SDL, which falls back to its offscreen driver.
    const char* environments[] = {"SDL_VIDEODRIVER=x11", "-u SDL_VIDEODRIVER"};
    for (const char* env : environments) {
        const cattery::testing::RunResult run = cattery::testing::CatteryIn(
            std::string("-u DISPLAY -u WAYLAND_DISPLAY ") + env + " SDL_AUDIODRIVER=dummy",
            "play --memory --quit-after 5");
        const std::string& all = run.out;
        EXPECT_EQ(run.status, 1) << env << "\n" << all;
        EXPECT_NE(all.find("cannot open the game window"), std::string::npos) << env << "\n" << all;
        EXPECT_NE(all.find("cattery sim"), std::string::npos) << env << "\n" << all;
    }
}

// The start-up timing's way out: the loop ends right after its first swap, well before the time bound,
// and the game closes as if the window had been closed.
TEST(Window, QuitAfterFramesEndsRightAfterTheFirstSwap) {
    const cattery::testing::RunResult run = cattery::testing::RunShell(
        std::string("SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 xvfb-run -a -s '-screen 0 800x1400x24' ") +
        CATTERY_BINARY + " play --memory --quit-after-frames 1 --quit-after 30");
    const std::string& all = run.out;
    EXPECT_EQ(run.status, 0) << all;
    EXPECT_NE(all.find("window: x11 driver"), std::string::npos) << all;  // the window came up
    EXPECT_EQ(all.find("quit after 30 s"), std::string::npos) << all;     // not ended by the time bound
    EXPECT_NE(all.find("shown 1 frames"), std::string::npos) << all;      // said right after the swap
}

// The window opens on a thread of its own while the scene loads: a scene that fails ends the game with
// its message and status 1 once the window opened meanwhile is closed, whether the scene's file is missing or
// wrong inside.
TEST(Window, ASceneThatFailsWhileTheWindowOpensEndsTheGameWithItsMessage) {
    struct Case {
        const char* scene;
        const char* message;
    };
    const Case cases[] = {
        {"/nonexistent/cattery-no-scene.json", "cannot open the file"},
        {CATTERY_TEST_FIXTURES "/scenes/bad_field.json", "bad_field.json"},
    };
    for (const Case& c : cases) {
        const cattery::testing::RunResult run = cattery::testing::RunShell(
            std::string("SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 xvfb-run -a -s '-screen 0 800x1400x24' ") +
            CATTERY_BINARY + " play --memory --scene " + c.scene + " --quit-after-frames 1 --quit-after 30");
        const std::string& all = run.out;
        EXPECT_EQ(run.status, 1) << c.scene << "\n" << all;
        EXPECT_NE(all.find(c.message), std::string::npos) << c.scene << "\n" << all;
        EXPECT_EQ(all.find("cannot open the game window"), std::string::npos) << c.scene << "\n" << all;
    }
}

}  // namespace
