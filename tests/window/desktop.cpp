/*
 * Runs the emulator inside a virtual X server and reads back what it draws. SetUp fixes the order:
 * tools checked, Xvfb forked and its display number read from a pipe, files prepared, emulator
 * forked on that display, then polling until a window shows. Windows are found and captured by
 * shell commands through Desktop::run, and an xwd dump becomes a Screenshot. Failures mostly come
 * back as empty values, which the callers have to check.
 */
#include "desktop.h"

#include "sim_runner.h"

#include <X11/Xlib.h>
#include <png.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

std::string missing_tool(const std::vector<std::string> &tools) {
    const char *path = getenv("PATH");
    for (const std::string &tool : tools) {
        bool found = false;
        std::istringstream dirs(path ? path : "");
        for (std::string dir; !found && std::getline(dirs, dir, ':');)
            found = !dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0;
        if (!found) return tool;
    }
    return "";
}

Desktop::Desktop() {
    int fds[2];
    // On failure xvfb_ stays -1 and display_ empty, which the destructor and SetUp take as not
    // started.
    if (pipe(fds) != 0) return;
    xvfb_ = fork();
    if (xvfb_ == 0) {
        // Goes with the test process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Xvfb picks a free display itself and names it on the pipe once it is ready. The
        // screen holds the window at its largest zoom.
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1400x700x24", "-nolisten", "tcp",
               "-noreset", (char *)nullptr);
        _exit(127);
    }
    // Without this the parent would hold the pipe open itself, and the read loop below would hang
    // if Xvfb died before naming a display.
    close(fds[1]);
    std::string num;
    char c;
    while (xvfb_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        num += c;
    close(fds[0]);
    if (!num.empty()) display_ = ":" + num;
}

Desktop::~Desktop() {
    // The check matters: kill with -1 would signal every process this user may signal.
    if (xvfb_ > 0) {
        kill(xvfb_, SIGTERM);
        waitpid(xvfb_, nullptr, 0);
    }
}

std::string Desktop::run(const std::string &cmd, int *status) const {
    // The shell applies both additions to a simple command: in a pipeline DISPLAY would reach only
    // the first part and the redirection only the last.
    std::string full = "DISPLAY='" + display_ + "' " + cmd + " 2>/dev/null";
    std::string out;
    FILE *p = popen(full.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

std::vector<unsigned long> Desktop::windows() const {
    std::vector<unsigned long> ids;
    std::istringstream lines(run("xdotool search --onlyvisible --class varo10-emu"));
    for (unsigned long id; lines >> id;)
        ids.push_back(id);
    return ids;
}

bool Desktop::close_window(unsigned long window) const {
    // What a window manager sends for its close button. Loaded at run time, so that the test
    // program needs no X library to link.
    void *x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return false;
    auto open_display = (Display * (*)(const char *)) dlsym(x11, "XOpenDisplay");
    auto intern_atom = (Atom(*)(Display *, const char *, Bool))dlsym(x11, "XInternAtom");
    auto send_event = (Status(*)(Display *, Window, Bool, long, XEvent *))dlsym(x11, "XSendEvent");
    auto flush = (int (*)(Display *))dlsym(x11, "XFlush");
    auto close_display = (int (*)(Display *))dlsym(x11, "XCloseDisplay");
    bool sent = false;
    if (open_display && intern_atom && send_event && flush && close_display) {
        if (Display *d = open_display(display_.c_str())) {
            XEvent ev;
            memset(&ev, 0, sizeof ev);
            ev.xclient.type = ClientMessage;
            ev.xclient.window = window;
            ev.xclient.message_type = intern_atom(d, "WM_PROTOCOLS", False);
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = (long)intern_atom(d, "WM_DELETE_WINDOW", False);
            ev.xclient.data.l[1] = CurrentTime;
            // With NoEventMask the event goes to the client that created the window, whatever
            // events it selected. A nonzero result says only that the request could be encoded,
            // not that the window closed.
            sent = send_event(d, window, False, NoEventMask, &ev) != 0;
            flush(d);
            close_display(d);
        }
    }
    dlclose(x11);
    return sent;
}

Emulator::Emulator(const Desktop &desk, const std::string &dir, const std::vector<std::string> &args)
    : dir_(dir) {
    std::vector<char *> argv{(char *)"varo10-emu"};
    for (const std::string &a : args)
        argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("DISPLAY", desk.display().c_str(), 1);
        // A sanitizer build reports what the window system's libraries keep at exit.
        setenv("LSAN_OPTIONS", "suppressions=" CORVANE_SOURCE_DIR "/tests/window/lsan.supp", 0);
        int null = open("/dev/null", O_RDONLY);
        // The path is relative to the folder entered above; console() reads the same file through
        // dir_, also while the emulator still runs.
        int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null, 0);
        // Both descriptors share one file offset, so standard output and standard error follow
        // each other instead of overwriting.
        dup2(out, 1);
        dup2(out, 2);
#ifdef VARO10_EMU
        execv(VARO10_EMU, argv.data());
#endif
        _exit(127);
    }
}

Emulator::~Emulator() {
    // running() also collects a process that has already ended, so the kill cannot hit another
    // process that was given the same number.
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool Emulator::running() {
    // A status_ of -2 means the exit status has not been collected yet. Once it has, waitpid must
    // not be asked again: it would return -1, which the test below takes for still running.
    if (pid_ <= 0 || status_ != -2) return false;
    int st;
    if (waitpid(pid_, &st, WNOHANG) != pid_) return true;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return false;
}

int Emulator::wait_exit(int seconds) {
    // The poll does the collecting: the running() call that returns false has just stored status_.
    if (!eventually([this] { return !running(); }, seconds)) return -1;
    return status_;
}

std::string Emulator::console() const {
    std::ifstream in(dir_ + "/console.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<Rgb> Screenshot::crop(int x, int y, int w, int h) const {
    std::vector<Rgb> out;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            out.push_back(at(i, j));
    return out;
}

namespace {
// Reads four bytes, highest first; the caller checks the length. The casts keep bytes from 0x80 up
// from being sign-extended and spilling ones into the higher bits.
unsigned be32(const std::string &d, size_t off) {
    return (unsigned char)d[off] << 24 | (unsigned char)d[off + 1] << 16 | (unsigned char)d[off + 2] << 8 |
           (unsigned char)d[off + 3];
}

// Scales one colour of a pixel to 0..255. With mask 0xF800 the shift is 11 and max 31, so a field
// of 31 gives 255 and 16 gives 131. A zero mask returns early because __builtin_ctz is undefined
// for 0 and max would be a zero divisor.
unsigned char channel(unsigned pixel, unsigned mask) {
    if (!mask) return 0;
    int shift = __builtin_ctz(mask);
    unsigned max = mask >> shift;
    return (unsigned char)(((pixel & mask) >> shift) * 255 / max);
}
} // namespace

Screenshot parse_xwd(const std::string &d) {
    Screenshot shot;
    enum {
        F_HEADER_SIZE,
        F_VERSION,
        F_FORMAT,
        F_DEPTH,
        F_WIDTH,
        F_HEIGHT,
        F_XOFFSET,
        F_BYTE_ORDER,
        F_UNIT,
        F_BIT_ORDER,
        F_PAD,
        F_BITS_PER_PIXEL,
        F_BYTES_PER_LINE,
        F_VISUAL,
        F_RED,
        F_GREEN,
        F_BLUE,
        F_BITS_PER_RGB,
        F_CMAP,
        F_NCOLORS,
        F_FIELDS = 25
    };
    if (d.size() < F_FIELDS * 4) return shot;
    unsigned h[F_FIELDS];
    for (int i = 0; i < F_FIELDS; i++)
        h[i] = be32(d, i * 4);
    constexpr unsigned ZPIXMAP = 2, XWD_VERSION = 7;
    if (h[F_VERSION] != XWD_VERSION || h[F_FORMAT] != ZPIXMAP ||
        (h[F_BITS_PER_PIXEL] != 32 && h[F_BITS_PER_PIXEL] != 24))
        return shot;
    // The header size in the file includes the window name after the fixed fields; the colour
    // table follows with 12 bytes an entry, and only then the pixels.
    size_t data = (size_t)h[F_HEADER_SIZE] + (size_t)h[F_NCOLORS] * 12;
    size_t bpp = h[F_BITS_PER_PIXEL] / 8;
    if (d.size() < data + (size_t)h[F_BYTES_PER_LINE] * h[F_HEIGHT]) return shot;
    shot.width = (int)h[F_WIDTH];
    shot.height = (int)h[F_HEIGHT];
    for (unsigned y = 0; y < h[F_HEIGHT]; y++) {
        for (unsigned x = 0; x < h[F_WIDTH]; x++) {
            // Rows are stepped by the stated line length, not width times bpp, since a row may end
            // in padding.
            const unsigned char *p = (const unsigned char *)&d[data + y * h[F_BYTES_PER_LINE] + x * bpp];
            unsigned v = 0;
            // Byte order 0 puts the lowest byte first: 11 22 33 00 (hex) becomes 0x00332211, and
            // with the other order 0x11223300.
            for (size_t b = 0; b < bpp; b++)
                v |= h[F_BYTE_ORDER] == 0 ? (unsigned)p[b] << (8 * b) : (unsigned)p[b] << (8 * (bpp - 1 - b));
            shot.pixels.push_back({channel(v, h[F_RED]), channel(v, h[F_GREEN]), channel(v, h[F_BLUE])});
        }
    }
    return shot;
}

Screenshot read_png(const std::string &path) {
    Screenshot shot;
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return shot;
    // Makes libpng convert whatever the file holds to three bytes a pixel. It has to be set before
    // PNG_IMAGE_SIZE, which computes the buffer size from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return shot;
    }
    shot.width = (int)image.width;
    shot.height = (int)image.height;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        shot.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
    return shot;
}

Screenshot take_screenshot(const Desktop &desk, unsigned long window) {
    int status;
    std::string data = desk.run("xwd -silent -id " + std::to_string(window), &status);
    if (status != 0) return Screenshot{};
    return parse_xwd(data);
}

void EmulatorWindowTest::SetUp() {
#ifndef VARO10_EMU
    GTEST_SKIP() << "the emulator window is not built";
#endif
    std::string tool = missing_tool({"Xvfb", "xdotool", "xwd"});
    if (!tool.empty()) GTEST_SKIP() << tool << " is not installed";
    desk = std::make_unique<Desktop>();
    ASSERT_FALSE(desk->display().empty()) << "Xvfb did not start";
    dir = make_sim_dir("filesystem/varo10");
    ASSERT_FALSE(dir.empty());
    prepare_files();
    emu = std::make_unique<Emulator>(*desk, dir, emu_args);
    // The second condition ends the wait early when the emulator dies at start; the next assertion
    // then shows its console.
    ASSERT_TRUE(eventually([&] { return !desk->windows().empty() || !emu->running(); }));
    ASSERT_TRUE(emu->running()) << emu->console();
    win = desk->windows().front();
}

// GoogleTest calls this after a skipped or failed SetUp too, so any member may still be unset. The
// emulator goes first: its destructor waits for the process, so nothing uses the display or writes
// into the folder while they are removed.
void EmulatorWindowTest::TearDown() {
    emu.reset();
    desk.reset();
    if (!dir.empty()) (void)!system(("rm -rf '" + dir + "'").c_str());
}
