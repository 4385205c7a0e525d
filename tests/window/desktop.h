// A private X display (Xvfb) for the window tests, the emulator running on it, and the tools
// that look at it and type into it (xdotool, xwd).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The first of `tools` that cannot be found on PATH, or "" when all are there.
std::string missing_tool(const std::vector<std::string> &tools);

class Desktop {
  public:
    // Starts Xvfb on a free display; display() is empty if it could not be started.
    Desktop();
    ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    const std::string &display() const { return display_; }
    // Runs a shell command with DISPLAY set to this display; returns its standard output.
    std::string run(const std::string &cmd, int *status = nullptr) const;
    // Visible windows of the emulator, oldest first.
    std::vector<unsigned long> windows() const;
    // Asks a window to close, as a window manager's close button does.
    bool close_window(unsigned long window) const;

  private:
    pid_t xvfb_ = -1;
    std::string display_;
};

// The emulator started in `dir` (which holds filesystem/varo10) on `desk`, with `args`.
class Emulator {
  public:
    Emulator(const Desktop &desk, const std::string &dir, const std::vector<std::string> &args = {});
    ~Emulator();
    Emulator(const Emulator &) = delete;
    Emulator &operator=(const Emulator &) = delete;

    bool running();
    // Waits (bounded) for the process to end; its exit status, or -1 if it did not end
    // normally or in time.
    int wait_exit(int seconds = 20);
    // Everything it wrote to standard output and standard error.
    std::string console() const;

  private:
    pid_t pid_ = -1;
    int status_ = -2;
    std::string dir_;
};

struct Rgb {
    unsigned char r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

struct Screenshot {
    int width = 0, height = 0;
    std::vector<Rgb> pixels; // rows top to bottom

    bool ok() const { return width > 0 && height > 0; }
    Rgb at(int x, int y) const { return pixels[(size_t)y * width + x]; }
    // The pixels of a rectangle, to compare two parts of the window.
    std::vector<Rgb> crop(int x, int y, int w, int h) const;
};

// A picture of one window (xwd); !ok() on failure.
Screenshot take_screenshot(const Desktop &desk, unsigned long window);
// Reads an image in X window dump format.
Screenshot parse_xwd(const std::string &data);
// Reads an RGB PNG picture; !ok() on failure.
Screenshot read_png(const std::string &path);

// Polls `cond` every 50 ms until it holds or `seconds` have passed; returns its last value.
// Only a bound against hanging: the tests assert what happens, never how fast.
template <class F> bool eventually(F cond, int seconds = 20) {
    for (int i = 0; i < seconds * 20; i++) {
        if (cond()) return true;
        usleep(50000);
    }
    return cond();
}

// A test that starts the real emulator on a private display, on a scratch copy of the shipped
// file system, and waits for its window; skipped where the window or the X tools are missing.
class EmulatorWindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Changes the scratch file system in `dir` before the emulator starts.
    virtual void prepare_files() {}

    // The emulator's command line arguments, set before SetUp.
    std::vector<std::string> emu_args;
    std::unique_ptr<Desktop> desk;
    std::unique_ptr<Emulator> emu;
    std::string dir;
    unsigned long win = 0;
};
