// `cattery play` in a real X window under a virtual X server: the window opens, takes key presses
// from the server (Esc pauses, Q quits from the pause menu) and the game closes cleanly with status 0.
// X is reached through libX11 loaded at run time, so the tests link no X library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

    bool ok() const { return open && close && keycode && send && flush && root; }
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

TEST(Window, OpensUnderXTakesKeysAndClosesCleanly) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    X11 x;
    ASSERT_TRUE(x.ok()) << "libX11.so.6 could not be loaded";
    // --quit-after bounds the run should the keys never arrive; the test then fails on the missing lines.
    const std::string cmd =
        std::string(
            "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 xvfb-run -a -s '-screen 0 800x1400x24' sh -c "
            "'echo \"auth $XAUTHORITY\"; echo \"display $DISPLAY\"; exec ") +
        CATTERY_BINARY + " play --memory --quit-after 30' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string all, line;
    ASSERT_TRUE(ReadUntil(p, "auth ", all, &line)) << all;
    // The server only lets in clients with the cookie xvfb-run made for it.
    setenv("XAUTHORITY", line.substr(5, line.find_last_not_of("\r\n") - 4).c_str(), 1);
    ASSERT_TRUE(ReadUntil(p, "display :", all, &line)) << all;
    const std::string display =
        line.substr(line.find(':'), line.find_last_not_of("\r\n") - line.find(':') + 1);
    ASSERT_TRUE(ReadUntil(p, "window: x11 driver", all, &line)) << all;
    const Window win = std::strtoul(line.substr(line.find("x11 window ") + 11).c_str(), nullptr, 16);
    ASSERT_NE(win, 0u) << line;

    Display* d = x.open(display.c_str());
    ASSERT_NE(d, nullptr) << "cannot reach the virtual X server " << display;
    x.Key(d, win, XK_Escape);
    ASSERT_TRUE(ReadUntil(p, "(Esc)", all, &line)) << all;
    // Losing the focus may have paused the game first, in which case Esc resumed it.
    if (line.find("resumed") != std::string::npos) {
        x.Key(d, win, XK_Escape);
        ASSERT_TRUE(ReadUntil(p, "paused (Esc)", all)) << all;
    }
    x.Key(d, win, XK_q);
    x.close(d);
    char buf[1024];
    while (std::fgets(buf, sizeof buf, p))
        all += buf;
    const int st = pclose(p);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << all;
    EXPECT_EQ(all.find("quit after"), std::string::npos) << "the window closed on its timeout, not on Q:\n"
                                                         << all;
    EXPECT_EQ(all.find("error"), std::string::npos) << all;
}

TEST(Window, WithoutADisplayPlaySaysSoAndPointsToSim) {
    // Asked for X11 with no server, and left to SDL, which falls back to its offscreen driver.
    const char* environments[] = {"SDL_VIDEODRIVER=x11", "-u SDL_VIDEODRIVER"};
    for (const char* env : environments) {
        const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + env +
                                " SDL_AUDIODRIVER=dummy " + CATTERY_BINARY +
                                " play --memory --quit-after 5 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string all;
        char buf[1024];
        while (std::fgets(buf, sizeof buf, p))
            all += buf;
        const int st = pclose(p);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << env << "\n" << all;
        EXPECT_NE(all.find("cannot open the game window"), std::string::npos) << env << "\n" << all;
        EXPECT_NE(all.find("cattery sim"), std::string::npos) << env << "\n" << all;
    }
}

}  // namespace
