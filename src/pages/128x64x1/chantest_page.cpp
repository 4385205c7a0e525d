// The channel monitor: a bar and a percentage for every mixer output in use, or for every
// input the transmitter has; LEFT and RIGHT switch between the two views.
#include "pages/128x64x1/pages.h"

#include "config/tx.h"
#include "inputs.h"
#include "mixer.h"

#include <cstring>

namespace {
struct chantest_obj *const gui = &gui_objs.u.chantest;
struct chantest_page *const cp = &pagemem.u.chantest_page;

constexpr int BARS_ON_SCREEN = 8;
constexpr int BAR_WIDTH = 59;

// The source bar d shows.
int bar_source(int d) {
    int n = 0;
    if (cp->type == MONITOR_RAWINPUT) {
        int ppm = PPMin_Mode() == PPM_IN_SOURCE ? (Model.num_ppmin & 0x3F) : 0;
        if (ppm > NUM_PPM_CHANNELS) ppm = NUM_PPM_CHANNELS;
        if (d < ppm) return NUM_INPUTS + NUM_CHANNELS + 1 + d;
        n = ppm;
        for (int src = 1; src <= NUM_INPUTS; src++) {
            if ((Transmitter.ignore_src >> src) & 1) continue;
            if (n++ == d) return src;
        }
        return 0;
    }
    for (int i = 0; i < NUM_CHANNELS; i++)
        if (Model.templates[i] && n++ == d) return NUM_INPUTS + 1 + i;
    return 0;
}

int count_bars() {
    int n = 0;
    // Depends on bar_source giving 0 after the last bar. The count stops at NUM_CHANNELS even if
    // more inputs exist.
    while (n < NUM_CHANNELS && bar_source(n))
        n++;
    return n;
}

s16 current_value(int d) {
    int src = bar_source(d);
    // Physical outputs are read from Channels, everything else from the mixer inputs. Dividing by
    // 100 turns 10000 into 100 percent.
    if (src > NUM_INPUTS && src <= NUM_INPUTS + NUM_OUT_CHANNELS) return Channels[src - NUM_INPUTS - 1] / 100;
    return MIXER_GetInputs()[src] / 100;
}

const char *name_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return INPUT_SourceName(tempstring, bar_source((int)(intptr_t)data));
}

const char *value_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    tfp_snprintf(tempstring, sizeof(tempstring), "%d", cp->pctvalue[(int)(intptr_t)data]);
    return tempstring;
}

s32 bar_cb(void *data) {
    return cp->pctvalue[(int)(intptr_t)data];
}

// d selects the data and slot the widget. The callbacks get d itself, so a slot shows another bar
// once the list scrolls.
void show_bar(int d, int slot, int x, int y) {
    bool inputs = cp->type == MONITOR_RAWINPUT;
    u8 h = inputs ? Display.metrics.line_height : 8;
    struct LabelDesc name = labelDesc;
    name.font = Display.font[inputs ? STYLE_DEFAULT : STYLE_MICRO].font;
    GUI_CreateLabelBox(&gui->chan[slot], x, y, 0, h, &name, name_cb, nullptr, (const void *)(intptr_t)d);
    struct LabelDesc value = Display.font[STYLE_MICRO];
    value.style = LABEL_RIGHT;
    GUI_CreateLabelBox(&gui->value[slot], x + 37, y, 23, h, &value, value_cb, nullptr,
                       (const void *)(intptr_t)d);
    GUI_CreateBarGraph(&gui->bar[slot], x, y + h, BAR_WIDTH, 4, -125, 125, TRIM_HORIZONTAL, bar_cb,
                       (void *)(intptr_t)d);
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= BARS_ON_SCREEN / 2) return 0;
    show_bar(2 * absrow, 2 * relrow, 0, y);
    // Two bars share a row, and an odd count leaves the last right half empty: with 5 bars, row 2
    // shows only bar 4.
    if (2 * absrow + 1 < cp->num_bars) show_bar(2 * absrow + 1, 2 * relrow + 1, 63, y);
    return 0;
}

void build();

unsigned action_cb(u32 buttons, unsigned flags, void *data) {
    bool right = buttons & CHAN_ButtonMask(BUT_RIGHT);
    bool left = buttons & CHAN_ButtonMask(BUT_LEFT);
    if (!right && !left) return PAGE_DefaultAction(buttons, flags, data);
    // The view changes on release, but LEFT and RIGHT are consumed in every phase, so the default
    // action does not see them.
    if (flags & BUTTON_RELEASE) {
        if (right && cp->type == MONITOR_MIXEROUTPUT) {
            cp->type = MONITOR_RAWINPUT;
            build();
        } else if (left && cp->type == MONITOR_RAWINPUT) {
            cp->type = MONITOR_MIXEROUTPUT;
            build();
        }
    }
    return 1;
}

void build() {
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(action_cb);
    // Anything other than the raw input view falls back to the outputs, so the type is valid
    // before the bars are counted.
    if (cp->type != MONITOR_RAWINPUT) cp->type = MONITOR_MIXEROUTPUT;
    bool inputs = cp->type == MONITOR_RAWINPUT;
    PAGE_ShowHeader(inputs ? _tr("Stick input") : _tr("Mixer output"));
    cp->num_bars = (u8)count_bars();
    // The stored values restart at 0 because bar numbers mean other sources after a view change;
    // PAGE_ChantestEvent then fills in the current ones.
    memset(cp->pctvalue, 0, sizeof(cp->pctvalue));
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, header, 128, 64 - header,
                         inputs ? Display.metrics.line_height + 5 : 13, (u8)((cp->num_bars + 1) / 2), row_cb,
                         nullptr, nullptr, nullptr);
    GUI_CreateLabelBox(&gui->page, 118, 0, 10, header, &Display.font[STYLE_DEFAULT], nullptr, nullptr,
                       inputs ? "<-" : "->");
}
} // namespace

void PAGE_ChantestInit(int page) {
    (void)page;
    build();
}

void PAGE_ChantestEvent() {
    int top = GUI_ScrollableCurrentRow(&gui->scrollable);
    int rows = GUI_ScrollableVisibleRows(&gui->scrollable);
    for (int d = 0; d < cp->num_bars; d++) {
        s16 v = current_value(d);
        if (v == cp->pctvalue[d]) continue;
        // The value is stored before the visibility test, so a bar scrolled into view later is up
        // to date.
        cp->pctvalue[d] = v;
        int rel = d / 2 - top;
        if (rel < 0 || rel >= rows || rel >= BARS_ON_SCREEN / 2) continue;
        // Turns the bar number into its widget slot. With top row 2, bar 7 is in relative row 1 on
        // the right, which is slot 3.
        int slot = 2 * rel + (d & 1);
        GUI_Redraw(&gui->value[slot]);
        GUI_Redraw(&gui->bar[slot]);
    }
}

void PAGE_ChantestExit() {}
