// The emulator window: the display enlarged two times, the input and channel panels, and the
// keyboard that drives the emulated controls.
//
// Everything here runs on the main thread, mostly from inside the window system's event calls.
// Callbacks that run firmware code hold the ticks off while they do (see ticker.cpp).
#include "config/model.h"
#include "config/tx.h"
#include "inputs.h"
#include "mixer.h"
#include "target/common/emu/emu.h"
#include "target/emu_varo10/gui.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <cstdlib>
#include <cstring>

// The shared key map compares against these; they must be the toolkit's own key codes.
static_assert(EMU_KEY_RETURN == FL_Enter);
static_assert(EMU_KEY_ESCAPE == FL_Escape);
static_assert(EMU_KEY_LEFT == FL_Left);
static_assert(EMU_KEY_UP == FL_Up);
static_assert(EMU_KEY_RIGHT == FL_Right);
static_assert(EMU_KEY_DOWN == FL_Down);

namespace {
constexpr int W = LCD_WIDTH * LCD_SCALE;
constexpr int H = LCD_HEIGHT * LCD_SCALE;
constexpr int WIN_W = W + 340;
constexpr int WIN_H = H > 306 ? H : 306;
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

class image_box : public Fl_Box {
  public:
    image_box(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
    void draw() override {
        pixel_mult();
        fl_draw_image(gui.scaled_img, x(), y(), w(), h(), 3, 0);
    }
};

class mywin : public Fl_Window {
  public:
    mywin(int w, int h) : Fl_Window(w, h) {}
    int handle(int event) override;
};

mywin *main_window;
image_box *display_box;

int mywin::handle(int event) {
    switch (event) {
    case FL_KEYDOWN:
    case FL_SHORTCUT: // a key that reached no focus widget: the same press
    case FL_KEYUP: {
        bool press = event != FL_KEYUP;
        if (press) redraw();
        // The tick reads the control positions: change them between ticks.
        EmuTicksHeld hold;
        EMU_KeyEvent(press, (unsigned char)Fl::event_text()[0], Fl::event_key(),
                     Fl::event_state(FL_SHIFT) != 0);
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
        return Fl_Window::handle(event);
    }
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

void show_value(Fl_Output *field, s32 value) {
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
        show_value(gui.raw[i], CHAN_ReadInput(i + 1));
    for (int k = 0; k < NUM_OUT_CHANNELS; k++)
        show_value(gui.final[k], Channels[k]);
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

void EMU_Args(int, char **) {}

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
    }
    for (int r = 0; r < 4; r++) {
        int y = WIN_H - (4 - r) * 20 - 5;
        const int xs[3] = {W + 60, W + 170, W + 280};
        for (int c = 0; c < 3; c++) {
            int k = r + 4 * c;
            snprintf(channel_labels[k], LABEL_LEN, "Ch%d", k + 1);
            gui.final[k] = make_field(xs[c], y, 50, channel_labels[k]);
        }
    }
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
