// The emulator window: the display enlarged (two times unless --zoom says otherwise), the input
// and channel panels, the keyboard and the mouse that drive the emulated controls, the key help
// and the display snapshot key.
//
// Everything here runs on the main thread, mostly from inside the window system's event calls.
// Callbacks that run firmware code hold the ticks off while they do (see ticker.cpp).
#include "config/model.h"
#include "config/tx.h"
#include "inputs.h"
#include "mixer.h"
#include "target/common/emu/emu.h"
#include "target/common/emu/receiver.h"
#include "target/emu_varo10/gui.h"
#include "telemetry.h"

#include <cstdint>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

// The shared key map compares against these; they must be the toolkit's own key codes.
static_assert(EMU_KEY_RETURN == FL_Enter);
static_assert(EMU_KEY_ESCAPE == FL_Escape);
static_assert(EMU_KEY_LEFT == FL_Left);
static_assert(EMU_KEY_UP == FL_Up);
static_assert(EMU_KEY_RIGHT == FL_Right);
static_assert(EMU_KEY_DOWN == FL_Down);

namespace {
// The enlargement of the display (--zoom), and the layout that follows from it.
constexpr int PANEL_W = 340;
int zoom = LCD_SCALE;
int W = LCD_WIDTH * LCD_SCALE;
int H = LCD_HEIGHT * LCD_SCALE;
int WIN_W = W + PANEL_W;
int WIN_H = H > 306 ? H : 306;
static_assert(NUM_INPUTS == INP_LAST - 1);
constexpr int LABEL_LEN = 16;
constexpr int FIELD_TEXT_SIZE = 10;
constexpr int FIELD_LABEL_SIZE = 11;
static_assert(sizeof(gui.raw) / sizeof(gui.raw[0]) == NUM_INPUTS);
static_assert(sizeof(gui.final) / sizeof(gui.final[0]) == NUM_OUT_CHANNELS);

// The toolkit keeps label pointers, so the texts live as long as the window.
char input_labels[NUM_INPUTS][LABEL_LEN];
char channel_labels[NUM_OUT_CHANNELS][LABEL_LEN];
bool panel_ready;
int image_ypos;
u32 shown_ms;
// The enlarged image at a zoom other than the usual one (gui.scaled_img holds that one).
std::vector<u8> zoomed_img;

class image_box : public Fl_Box {
  public:
    image_box(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
    void draw() override {
        if (zoom == LCD_SCALE) {
            pixel_mult();
            fl_draw_image(gui.scaled_img, x(), y(), w(), h(), 3, 0);
        } else {
            pixel_mult_scaled(zoomed_img.data(), zoom);
            fl_draw_image(zoomed_img.data(), x(), y(), w(), h(), 3, 0);
        }
    }
};

// Keys of the window itself, beside the transmitter's.
constexpr int HELP_KEY = FL_F + 1;
constexpr int SNAPSHOT_KEY = FL_F + 2;
constexpr int TELEMETRY_KEY = FL_F + 3;

const char *const help_lines[] = {
    "Keys (any key closes this help)",
    "r f   right stick horizontal   + -",
    "q a   left stick vertical      + -",
    "e d   right stick vertical     + -",
    "w s   left stick horizontal    + -",
    "t g   knob AUX4 + -   y h  knob AUX5 + -",
    "x RUD DR   c ELE DR   v AIL DR   z GEAR",
    "b MIX (3 positions)   n FMODE (3 positions)",
    "Shift+A Q  trim LV - +   Shift+D E  trim RV - +",
    "Shift+S W  trim LH - +   Shift+F R  trim RH - +",
    "Shift+G T  trim L - +    Shift+H Y  trim R - +",
    "Arrows     LEFT RIGHT UP DOWN",
    "Return     ENTER      Escape  EXIT",
    "' or \\     power off (saves what changed)",
    "F1         this help",
    "F2         save the display as a PNG file",
    "F3         telemetry panel: what the receiver sends",
    "",
    "Mouse on the input panel:",
    "drag a stick or knob field right or up to",
    "move it up, left or down to move it down;",
    "the wheel steps it; a click flips a switch.",
};

// The key map, drawn over the panels.
class help_box : public Fl_Box {
  public:
    help_box(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
    void draw() override {
        fl_color(FL_BACKGROUND_COLOR);
        fl_rectf(x(), y(), w(), h());
        fl_color(FL_FOREGROUND_COLOR);
        fl_font(FL_COURIER, 10);
        int line = 12;
        int ty = y() + 4 + line;
        for (const char *text : help_lines) {
            fl_draw(text, x() + 6, ty);
            ty += line;
        }
    }
};

// The keyboard to the window itself, where the keys drive the transmitter.
void give_keys_back();

// What the simulated receiver sends, one row per value its family carries: the value set (typed
// as the telemetry pages show it, Return to send it, empty for none; or stepped with - and +) and
// what the transmitter received.
class telemetry_panel : public Fl_Group {
  public:
    telemetry_panel(int x, int y, int w, int h);
    // Rows for the values of the receiver the model has now, if that changed.
    void follow_receiver();
    // The received column and the link switch, from the telemetry record.
    void refresh();

  private:
    static constexpr int MAX_ROWS = 80;
    static constexpr int ROW_H = 20;
    struct Row {
        int idx;
        char name[24];
        Fl_Input *value;
        Fl_Output *received;
    };
    static void value_cb(Fl_Widget *, void *row);
    static void step_cb(Fl_Widget *, void *row);
    static void link_cb(Fl_Widget *, void *panel);
    static void clear_cb(Fl_Widget *, void *panel);
    static void show_set(Row &row);
    static bool set(const Row &row, s32 v);

    Fl_Check_Button *link;
    Fl_Box *none;
    Fl_Scroll *scroll;
    Row rows[MAX_ROWS];
    int nrows = -1;
    int indices[MAX_ROWS];
};

telemetry_panel::telemetry_panel(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
    box(FL_FLAT_BOX);
    Fl_Box *title = new Fl_Box(x + 6, y + 4, 150, 18, "Telemetry (F3 closes)");
    title->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    title->labelsize(11);
    link = new Fl_Check_Button(x + 160, y + 4, 60, 18, "Link");
    link->labelsize(11);
    link->callback(link_cb, this);
    // Buttons never keep the keyboard: the keys go on driving the transmitter.
    link->clear_visible_focus();
    Fl_Button *clear = new Fl_Button(x + 230, y + 4, 80, 18, "Clear all");
    clear->labelsize(11);
    clear->callback(clear_cb, this);
    clear->clear_visible_focus();
    none = new Fl_Box(x + 6, y + 30, w - 12, 18, "The model's protocol has no simulated receiver.");
    none->labelsize(11);
    none->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    scroll = new Fl_Scroll(x, y + 26, w, h - 26);
    scroll->type(Fl_Scroll::VERTICAL);
    scroll->end();
    end();
}

void telemetry_panel::show_set(Row &row) {
    EmuTicksHeld hold;
    s32 v;
    char text[48] = "";
    if (EMU_RxGetValue(row.idx, &v)) EMU_RxFormatValue(EMU_RxFamily(), row.idx, v, text, sizeof text);
    row.value->value(text);
}

// A value the receiver cannot send is refused with a line on the console.
bool telemetry_panel::set(const Row &row, s32 v) {
    if (const char *why = EMU_RxRefusal(row.idx, v)) {
        printf("%s\n", why);
        fflush(stdout);
        return false;
    }
    return EMU_RxSetValue(row.idx, v) != 0;
}

void telemetry_panel::follow_receiver() {
    int now[MAX_ROWS];
    int n = EMU_RxIndices(now, MAX_ROWS);
    if (n > MAX_ROWS) n = MAX_ROWS;
    if (n == nrows && memcmp(now, indices, n * sizeof now[0]) == 0) return;
    scroll->clear();
    scroll->begin();
    for (int i = 0; i < n; i++) {
        Row &r = rows[i];
        r.idx = indices[i] = now[i];
        TELEMETRY_ShortName(r.name, r.idx);
        int ry = scroll->y() + 2 + i * ROW_H;
        int rx = scroll->x();
        r.value = new Fl_Input(rx + 70, ry, 80, ROW_H - 2, r.name);
        r.value->textsize(FIELD_TEXT_SIZE);
        r.value->labelsize(FIELD_LABEL_SIZE);
        r.value->when(FL_WHEN_ENTER_KEY | FL_WHEN_RELEASE);
        r.value->callback(value_cb, &r);
        for (int k = 0; k < 2; k++) {
            Fl_Button *b = new Fl_Button(rx + 152 + 20 * k, ry, 18, ROW_H - 2, k ? "+" : "-");
            b->callback(step_cb, &r);
            b->clear_visible_focus();
        }
        r.received = new Fl_Output(rx + 196, ry, 120, ROW_H - 2);
        r.received->textsize(FIELD_TEXT_SIZE);
        r.received->set_output();
        r.received->clear_visible_focus();
        show_set(r);
    }
    scroll->end();
    nrows = n;
    n ? none->hide() : none->show();
    scroll->scroll_to(0, 0);
    redraw();
}

void telemetry_panel::refresh() {
    for (int i = 0; i < nrows; i++) {
        char text[40] = "-";
        if (TELEMETRY_IsUpdated(rows[i].idx)) TELEMETRY_GetValueStr(text, rows[i].idx);
        const char *old = rows[i].received->value();
        if (!old || strcmp(old, text) != 0) rows[i].received->value(text);
    }
    if (link->value() != EMU_RxLinkOn()) link->value(EMU_RxLinkOn());
}

void telemetry_panel::value_cb(Fl_Widget *, void *p) {
    Row &row = *(Row *)p;
    const char *text = row.value->value();
    EmuTicksHeld hold;
    s32 v;
    if (!*text)
        EMU_RxClearValue(row.idx);
    else if (EMU_RxParseValue(EMU_RxFamily(), row.idx, text, &v))
        set(row, v);
    show_set(row);
    // Return sends the value and gives the keys back to the transmitter.
    if (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) give_keys_back();
}

void telemetry_panel::step_cb(Fl_Widget *button, void *p) {
    Row &row = *(Row *)p;
    EmuTicksHeld hold;
    s32 lo = TELEMETRY_GetMinValue(row.idx), hi = TELEMETRY_GetMaxValue(row.idx);
    // Steps that cross the whole range in a few hundred presses at most.
    s32 step = 1;
    while (hi > lo && (hi - lo) / step > 1000)
        step *= 10;
    s32 v = 0;
    if (!EMU_RxGetValue(row.idx, &v))
        v = lo > 0 ? lo : 0;
    else
        v += button->label()[0] == '+' ? step : -step;
    if (hi > lo) v = v < lo ? lo : v > hi ? hi : v;
    set(row, v);
    show_set(row);
}

void telemetry_panel::link_cb(Fl_Widget *w, void *) {
    EmuTicksHeld hold;
    EMU_RxSetLink(((Fl_Check_Button *)w)->value());
}

void telemetry_panel::clear_cb(Fl_Widget *, void *p) {
    telemetry_panel &panel = *(telemetry_panel *)p;
    EmuTicksHeld hold;
    EMU_RxClearAll();
    for (int i = 0; i < panel.nrows; i++)
        show_set(panel.rows[i]);
}

class mywin : public Fl_Window {
  public:
    mywin(int w, int h) : Fl_Window(w, h) {}
    int handle(int event) override;
};

mywin *main_window;
image_box *display_box;
help_box *help;
telemetry_panel *telemetry;
bool help_open, telemetry_open;

// What covers the right of the window: the input and channel panels, the key help or the
// telemetry panel (the help goes over the telemetry panel and gives it back when it closes).
void show_panels() {
    // The fields would draw themselves over the others whenever their values change.
    bool fields = !help_open && !telemetry_open;
    for (Fl_Output *f : gui.raw)
        fields ? f->show() : f->hide();
    for (Fl_Output *f : gui.final)
        fields ? f->show() : f->hide();
    help_open ? help->show() : help->hide();
    if (telemetry_open && !help_open) {
        EmuTicksHeld hold;
        telemetry->follow_receiver();
        telemetry->show();
    } else {
        telemetry->hide();
        give_keys_back();
    }
}

void give_keys_back() {
    // Not take_focus(): that leaves the focus alone while it is on a widget inside the window.
    Fl::focus(main_window);
}

// The folder the emulator was started in (the file system works inside its own folder).
std::string start_dir;

// Saves the display, as the window shows it, in the folder the emulator was started in, named
// by the time of day.
void save_snapshot() {
    timeval now;
    gettimeofday(&now, nullptr);
    tm local;
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char name[64];
    snprintf(name, sizeof name, "varo10-%s-%03d.png", stamp, (int)(now.tv_usec / 1000));
    // Never over an existing file ("x"): a second snapshot in the same millisecond fails
    // rather than replaces the first.
    std::string path = start_dir + name;
    FILE *fh = fopen(path.c_str(), "wbx");
    bool ok = fh && LCD_WritePng(fh, zoom);
    if (fh && fclose(fh) != 0) ok = false;
    if (!ok && fh) remove(path.c_str());
    if (ok)
        printf("Display saved as %s\n", name);
    else
        printf("Could not save the display as %s\n", name);
    fflush(stdout);
}

// The input field under the mouse (1..20), or 0.
int input_at(int x, int y) {
    for (int i = 0; i < NUM_INPUTS; i++) {
        const Fl_Output *f = gui.raw[i];
        if (f->visible() && x >= f->x() && x < f->x() + f->w() && y >= f->y() && y < f->y() + f->h())
            return i + 1;
    }
    return 0;
}

// A stick or knob being dragged with the mouse: where it and the mouse were at the press.
struct Drag {
    int input;
    int start_pos;
    int x0, y0;
} drag;
// Mouse travel for one step of a stick or knob.
constexpr int DRAG_STEP_PX = 6;

int mywin::handle(int event) {
    switch (event) {
    case FL_PUSH: {
        int input = input_at(Fl::event_x(), Fl::event_y());
        if (!input) break;
        EmuTicksHeld hold;
        if (EMU_InputIsAnalog(input))
            drag = {input, EMU_InputPosition(input), Fl::event_x(), Fl::event_y()};
        else
            EMU_StepInput(input, 1);
        return 1;
    }
    case FL_DRAG:
    case FL_RELEASE: // the mouse may have moved since the last drag event
        if (drag.input) {
            // Right and up move the control up, left and down move it down.
            int moved = (Fl::event_x() - drag.x0) - (Fl::event_y() - drag.y0);
            EmuTicksHeld hold;
            EMU_SetInputPosition(drag.input, drag.start_pos + moved / DRAG_STEP_PX);
            if (event == FL_RELEASE) drag.input = 0;
            return 1;
        }
        break;
    case FL_MOUSEWHEEL: {
        int input = input_at(Fl::event_x(), Fl::event_y());
        if (!input) break;
        EmuTicksHeld hold;
        EMU_StepInput(input, -Fl::event_dy());
        return 1;
    }
    case FL_KEYDOWN:
    case FL_SHORTCUT: // a key that reached no focus widget: the same press
    case FL_KEYUP: {
        bool press = event != FL_KEYUP;
        if (press) redraw();
        int key = Fl::event_key();
        if (press && help_open) {
            // The key that closes the help does nothing else.
            help_open = false;
            show_panels();
            return 1;
        }
        if (key == HELP_KEY || key == SNAPSHOT_KEY || key == TELEMETRY_KEY) {
            if (press && key == HELP_KEY) help_open = true;
            if (press && key == TELEMETRY_KEY) telemetry_open = !telemetry_open;
            if (press && key != SNAPSHOT_KEY) show_panels();
            if (press && key == SNAPSHOT_KEY) {
                EmuTicksHeld hold;
                save_snapshot();
            }
            return 1;
        }
        // The tick reads the control positions: change them between ticks.
        EmuTicksHeld hold;
        EMU_KeyEvent(press, (unsigned char)Fl::event_text()[0], key, Fl::event_state(FL_SHIFT) != 0);
        return 1;
    }
    case FL_UNFOCUS:
        // Key releases no longer reach us: let go of every held button rather than keep one
        // pressed until the window sees that key again.
        {
            EmuTicksHeld hold;
            gui.buttons = 0;
        }
        return 1;
    case FL_FOCUS:
        return 1;
    default:
        break;
    }
    return Fl_Window::handle(event);
}

Fl_Output *make_field(int x, int y, int w, const char *label) {
    Fl_Output *f = new Fl_Output(x, y, w, 15, label);
    f->textsize(FIELD_TEXT_SIZE);
    f->labelsize(FIELD_LABEL_SIZE);
    // Show only: the fields must never take the keyboard from the window.
    f->set_output();
    f->clear_visible_focus();
    return f;
}

// The value each panel field shows, so that an unchanged one is neither formatted nor compared
// again: the panels are refreshed on every pass of the main loop.
constexpr s32 NOT_SHOWN = INT32_MIN;
s32 shown_raw[NUM_INPUTS];
s32 shown_final[NUM_OUT_CHANNELS];

void show_value(Fl_Output *field, s32 value, s32 &shown) {
    if (value == shown) return;
    shown = value;
    char text[16];
    snprintf(text, sizeof text, "%6.2f%%", value * 100.0 / 10000);
    const char *old = field->value();
    if (!old || strcmp(old, text) != 0) field->value(text);
}

void update_channels(void *) {
    if (!panel_ready) return;
    // Read the values between ticks, not halfway through a channel computation.
    EmuTicksHeld hold;
    for (int i = 0; i < NUM_INPUTS; i++)
        show_value(gui.raw[i], CHAN_ReadInput(i + 1), shown_raw[i]);
    for (int k = 0; k < NUM_OUT_CHANNELS; k++)
        show_value(gui.final[k], Channels[k], shown_final[k]);
    if (telemetry->visible()) {
        telemetry->follow_receiver();
        telemetry->refresh();
    }
}

void close_window(Fl_Widget *, void *) {
    char save_exit[128];
    char exit_label[64];
    {
        EmuTicksHeld hold;
        snprintf(save_exit, sizeof save_exit, "%s && %s\n", _tr("Save"), _tr("Exit"));
        snprintf(exit_label, sizeof exit_label, "%s", _tr("Exit"));
    }
    int choice;
    {
        // The dialog waits for the user: ticks go on meanwhile.
        EmuTicksReleased idle;
        choice = fl_choice(" ", save_exit, exit_label, nullptr);
    }
    EmuTicksHeld hold;
    if (choice == 0) {
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
    }
    fflush(stdout);
    exit(0);
}
} // namespace

void EMU_Args(int argc, char **argv) {
    static const char usage[] = "Usage: varo10-emu [--zoom N]\n"
                                "  --zoom N   show the display N times enlarged, N = 1 to 8 (default 2)\n";
    if (char *cwd = getcwd(nullptr, 0)) {
        start_dir = std::string(cwd) + "/";
        free(cwd);
    }
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        const char *value = nullptr;
        if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            fputs(usage, stdout);
            exit(0);
        } else if (!strcmp(arg, "--zoom")) {
            value = i + 1 < argc ? argv[++i] : "";
        } else if (!strncmp(arg, "--zoom=", 7)) {
            value = arg + 7;
        } else {
            fprintf(stderr, "varo10-emu: unknown argument '%s'\n%s", arg, usage);
            exit(2);
        }
        char *end;
        long n = strtol(value, &end, 10);
        if (!*value || *end || n < 1 || n > LCD_MAX_SCALE) {
            fprintf(stderr, "varo10-emu: --zoom wants a whole number from 1 to %d, not '%s'\n%s",
                    LCD_MAX_SCALE, value, usage);
            exit(2);
        }
        zoom = (int)n;
    }
    W = LCD_WIDTH * zoom;
    H = LCD_HEIGHT * zoom;
    WIN_W = W + PANEL_W;
    WIN_H = H > 306 ? H : 306;
    if (zoom != LCD_SCALE) zoomed_img.assign((size_t)W * H * 3, 0);
}

void LCD_Init() {
    Fl::visual(FL_RGB);
    // Names the program's windows to the window system (tests and scripts find them by it).
    Fl_Window::default_xclass("varo10-emu");
    main_window = new mywin(WIN_W, WIN_H);
    image_ypos = (WIN_H - H) / 2;
    display_box = new image_box(0, image_ypos, W, H);

    memset(&gui, 0, sizeof gui);

    for (int i = 0; i < NUM_INPUTS; i++) {
        char name[SOURCE_NAME_LEN];
        const char *src = i < 4 ? tx_stick_names[i] : INPUT_SourceName(name, i + 1);
        snprintf(input_labels[i], LABEL_LEN, "%s [%s]", src, input_key_hints[i]);
        int x = i < 10 ? W + 110 : W + 270;
        int y = i < 10 ? 5 + 20 * i : 20 * i - 195;
        gui.raw[i] = make_field(x, y, 60, input_labels[i]);
        shown_raw[i] = NOT_SHOWN;
    }
    for (int r = 0; r < 4; r++) {
        int y = WIN_H - (4 - r) * 20 - 5;
        const int xs[3] = {W + 60, W + 170, W + 280};
        for (int c = 0; c < 3; c++) {
            int k = r + 4 * c;
            snprintf(channel_labels[k], LABEL_LEN, "Ch%d", k + 1);
            gui.final[k] = make_field(xs[c], y, 50, channel_labels[k]);
            shown_final[k] = NOT_SHOWN;
        }
    }
    telemetry = new telemetry_panel(W, 0, PANEL_W, WIN_H);
    telemetry->hide();
    help = new help_box(W, 0, PANEL_W, WIN_H);
    help->hide();
    panel_ready = true;

    main_window->end();
    main_window->show();
    main_window->callback(close_window);
    Fl::add_check(update_channels);
    // Once, for the window to come up; bounded in case the window system sends nothing.
    Fl::wait(1.0);
    shown_ms = CLOCK_getms();
    gui.init = 1;
}

void EMU_CheckEvents() {
    Fl::check();
    Fl::flush();
}

void EMU_ShowDisplay() {
    if (!display_box) return;
    display_box->redraw();
    Fl::check();
}
