// Throttle and pitch curves: nine points per flight-mode position, and on pitch the curve used
// while the throttle is held. Points the user has not set lie on the line between the nearest
// set points on either side.
#include "pages/128x64x1/standard/standard.h"

#include "config/language.h"
#include "curves.h"
#include "inputs.h"
#include "mixer.h"

#include <cstring>

namespace {
typedef enum {
    CURVESMODE_PITCH = 0,
    CURVESMODE_THROTTLE,
} CurvesMode;

constexpr int NUM_POINTS = 9;
constexpr int MAX_STD_MIXERS = 4;

// Kept for the program's lifetime.
CurvesMode curve_mode;
PitThroMode pit_mode;
u8 pit_hold_state;
// Per curve and mode: bit i - 1 set when point i (1-7) is set by the user. The throttle page
// never shows the hold mode, so its three modes and the pitch page's four fit.
u8 selectable_bitmaps[7];

// Flight-mode positions of the page shown.
int num_flymodes;

int bitmap_index() {
    return curve_mode * 4 + pit_mode;
}

int flymode_positions() {
    return STDMIX_NumSwitchPos(mapped_std_channels.switches[SWITCHFUNC_FLYMODE]);
}

void select_current_mixer() {
    int idx = pit_mode == PITTHROMODE_HOLD ? num_flymodes : pit_mode;
    std_page->cur_mixer = idx >= 0 && idx < MAX_STD_MIXERS ? std_page->mixer_ptr[idx] : nullptr;
}

void redraw_points_and_graph() {
    for (int i = 0; i < NUM_POINTS; i++)
        GUI_Redraw(&stdgui->val[i]);
    GUI_Redraw(&stdgui->graph);
}

// Points, their labels and the graph are hidden while the hold mode is shown without a hold.
void update_textsel_state() {
    u8 hidden = pit_mode == PITTHROMODE_HOLD && !pit_hold_state;
    for (int i = 0; i < NUM_POINTS; i++) {
        GUI_SetHidden((guiObject_t *)&stdgui->vallbl[i], hidden);
        GUI_SetHidden((guiObject_t *)&stdgui->val[i], hidden);
    }
    GUI_SetHidden((guiObject_t *)&stdgui->graph, hidden);
    if (hidden) return;
    u8 bitmap = selectable_bitmaps[bitmap_index()];
    for (int i = 1; i < NUM_POINTS - 1; i++) {
        GUI_TextSelectEnablePress(&stdgui->val[i], 1);
        GUI_TextSelectEnable(&stdgui->val[i], (bitmap >> (i - 1)) & 1);
    }
}

// Every point not set by the user goes on the line between its set neighbours.
void auto_generate_cb() {
    if (!std_page->cur_mixer) return;
    s8 *points = std_page->cur_mixer->curve.points;
    u8 bitmap = selectable_bitmaps[bitmap_index()];
    int start = 0;
    for (int i = 1; i < NUM_POINTS; i++) {
        if (i != NUM_POINTS - 1 && !((bitmap >> (i - 1)) & 1)) continue;
        if (i - start > 1) {
            for (int j = start + 1; j < i; j++) {
                points[j] = (s8)(points[start] + (points[i] - points[start]) * (j - start) / (i - start));
                GUI_Redraw(&stdgui->val[j]);
            }
        }
        start = i;
    }
    GUI_Redraw(&stdgui->graph);
}

const char *point_cb(guiObject_t *obj, int dir, void *data) {
    int i = (int)(intptr_t)data;
    if (!std_page->cur_mixer || i < 0 || i >= NUM_POINTS) return "";
    s8 &point = std_page->cur_mixer->curve.points[i];
    if (GUI_IsTextSelectEnabled(obj)) {
        u8 changed = 0;
        point = (s8)GUI_TextSelectHelper(point, -100, 100, (s8)dir, 1, 5, &changed);
        if (changed) auto_generate_cb();
    }
    tfp_snprintf(tempstring, sizeof tempstring, "%d", point);
    return tempstring;
}

void point_press_cb(guiObject_t *obj, void *data) {
    int i = (int)(intptr_t)data;
    if (i < 1 || i > NUM_POINTS - 2) return;
    u8 &bitmap = selectable_bitmaps[bitmap_index()];
    u8 bit = (u8)(1 << (i - 1));
    if (bitmap & bit) {
        GUI_TextSelectEnable((guiTextSelect_t *)obj, 0);
        bitmap &= (u8)~bit;
        auto_generate_cb();
    } else {
        GUI_TextSelectEnable((guiTextSelect_t *)obj, 1);
        bitmap |= bit;
    }
}

const char *mode_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    int n = num_flymodes;
    if (dir && n > 0) {
        u8 changed = 0;
        int max = curve_mode == CURVESMODE_THROTTLE ? n - 1 : PITTHROMODE_HOLD;
        int mode = GUI_TextSelectHelper(pit_mode, 0, max, (s8)dir, 1, 1, &changed);
        // Idle Up 2 of a two-position switch does not exist: step over it.
        if (mode > n - 1 && mode != PITTHROMODE_HOLD) mode = dir > 0 ? PITTHROMODE_HOLD : n - 1;
        if (changed && mode != pit_mode) {
            pit_mode = (PitThroMode)mode;
            select_current_mixer();
            GUI_SetHidden((guiObject_t *)&stdgui->head_value[1], pit_mode != PITTHROMODE_HOLD);
            update_textsel_state();
            redraw_points_and_graph();
        }
    }
    return STDMIX_ModeName(pit_mode);
}

// Adds (1) or drops (0) the hold mixer of the pitch channel; a new one starts as the Normal
// curve. Refused, and 0 returned, without a hold switch or without room for the mixer.
int set_hold_state(u8 state) {
    int n = 0;
    for (int i = 0; i < MAX_STD_MIXERS; i++)
        if (std_page->mixer_ptr[i]) std_page->mixer[n++] = *std_page->mixer_ptr[i];
    int p = num_flymodes;
    if (n == 0 || p <= 0 || p >= MAX_STD_MIXERS) return 0;
    if (state) {
        int hold = STDMIX_FirstSwitch(mapped_std_channels.switches[SWITCHFUNC_HOLD]);
        if (STDMIX_NumSwitchPos((u8)hold) <= 0) return 0;
        if (n == p) std_page->mixer[p] = std_page->mixer[0];
        std_page->mixer[p].sw = (u8)(hold | SRC_INVERT);
        p++;
    }
    if (!STDMIX_SetMixers(std_page->mixer, p, nullptr)) return 0;
    STDMIX_GetMixers(std_page->mixer_ptr, mapped_std_channels.pitch, MAX_STD_MIXERS);
    select_current_mixer();
    redraw_points_and_graph();
    return 1;
}

const char *hold_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    if (pit_mode != PITTHROMODE_HOLD) return "";
    u8 changed = 0;
    int state = GUI_TextSelectHelper(pit_hold_state, 0, 1, (s8)dir, 1, 1, &changed);
    if (changed && set_hold_state((u8)state)) {
        pit_hold_state = (u8)state;
        update_textsel_state();
    }
    return pit_hold_state ? _tr("On") : _tr("Off");
}

s32 graph_cb(s32 xval, void *data) {
    (void)data;
    return std_page->cur_mixer ? CURVE_Evaluate(xval, &std_page->cur_mixer->curve) : 0;
}

u8 cursor_cb(s16 *x, s16 *y, u8 pos, void *data) {
    (void)data;
    if (pos != 0 || !std_page->cur_mixer) return 0;
    s32 xval = std_page->raw[SRC_NUM(std_page->cur_mixer->src)];
    if (xval > 10000) xval = 10000;
    if (xval < -10000) xval = -10000;
    *x = (s16)xval;
    *y = (s16)STDMIX_EvalMixerCb(xval, std_page->cur_mixer, 10000, -10000);
    return 1;
}

// A hold mixer is the one after the flight-mode mixers, switched by the hold switch.
bool is_hold_mixer(const struct Mixer *m) {
    u8 hold = mapped_std_channels.switches[SWITCHFUNC_HOLD];
    return m && STDMIX_NumSwitchPos(hold) > 0 && SRC_NUM(m->sw) == SRC_NUM(hold);
}

void show_page(CurvesMode mode) {
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    memset(std_page, 0, sizeof *std_page);
    curve_mode = mode;
    num_flymodes = flymode_positions();
    int count;
    if (mode == CURVESMODE_THROTTLE) {
        count = STDMIX_GetMixers(std_page->mixer_ptr, mapped_std_channels.throttle, MAX_STD_MIXERS);
        pit_hold_state = 0;
    } else {
        count = STDMIX_GetMixers(std_page->mixer_ptr, mapped_std_channels.pitch, MAX_STD_MIXERS);
        pit_hold_state = std_page->mixer_ptr[3] ? is_hold_mixer(std_page->mixer_ptr[3])
                                                : is_hold_mixer(std_page->mixer_ptr[2]);
    }
    if (num_flymodes <= 0 || count != num_flymodes + pit_hold_state) {
        STDMIX_ShowInvalid();
        return;
    }
    // A mode kept from the other page that this page or this switch lacks: its last flight
    // mode (the throttle has no hold curve; the hold stays the pitch page's).
    int max = mode == CURVESMODE_THROTTLE ? num_flymodes - 1 : PITTHROMODE_HOLD;
    if (pit_mode > max || (pit_mode != PITTHROMODE_HOLD && pit_mode > num_flymodes - 1))
        pit_mode = (PitThroMode)(num_flymodes - 1);
    select_current_mixer();

    PAGE_ShowHeader(_tr("Mode"));
    const struct LabelDesc *desc = &Display.font[STYLE_DEFAULT];
    u8 hh = Display.metrics.header_widget_height;
    GUI_CreateTextSelectPlate(&stdgui->head_value[0], 32, 0, 59, hh, desc, nullptr, mode_cb,
                              (void *)(intptr_t)curve_mode);
    GUI_CreateTextSelectPlate(&stdgui->head_value[1], 92, 0, 36, hh, desc, nullptr, hold_cb, nullptr);
    GUI_SetHidden((guiObject_t *)&stdgui->head_value[1], pit_mode != PITTHROMODE_HOLD);
    STANDARD_DrawCurvePoints(stdgui->vallbl, stdgui->val, selectable_bitmaps[bitmap_index()], point_press_cb,
                             point_cb);
    GUI_CreateXYGraph(&stdgui->graph, 77, Display.metrics.header_height, 50, 50, -10000, -10000, 10000, 10000,
                      0, 0, graph_cb, cursor_cb, nullptr, nullptr);
    update_textsel_state();
    GUI_Select1stSelectableObj();
}
} // namespace

void CURVES_ResetPage() {
    curve_mode = CURVESMODE_PITCH;
    pit_mode = PITTHROMODE_NORMAL;
    pit_hold_state = 0;
    memset(selectable_bitmaps, 0, sizeof selectable_bitmaps);
}

void PAGE_ThroCurvesInit(int page) {
    (void)page;
    show_page(CURVESMODE_THROTTLE);
}

void PAGE_PitCurvesInit(int page) {
    (void)page;
    show_page(CURVESMODE_PITCH);
}

void PAGE_CurvesEvent() {
    if (!(stdgui->graph.header.flags & GUIFLAG_IN_LIST)) return;
    if (MIXER_GetCachedInputs(std_page->raw, 100)) GUI_Redraw(&stdgui->graph);
}
