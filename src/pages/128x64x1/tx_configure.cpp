// The transmitter configuration: every transmitter-wide setting as one list of label and value
// rows, grouped in sections whose first row carries the section title above it.
#include "pages/128x64x1/pages.h"
#include "pages/128x64x1/tx_configure.h"

#include "config/language.h"
#include "config/tx.h"
#include "music.h"
#include "target.h"
#include "protocol/protocol.h"
#include "screen/lcd.h"
#include "timer.h"

#include <cstring>

namespace {
// Edits the transmitter-wide settings in one scrolling list and runs the stick calibration. In the
// list, the row number ties everything together: it indexes ROWS for the title, label and column,
// and selects the case in value_cb that steps and shows the setting. Changes go straight into
// Transmitter, with no copy to undo. The calibration blocks in PAGE_CalibInit: button callbacks
// move calibrate_state along while the loop widens the stick limits, and a cancel restores the
// limits saved at the start.
struct txcfg_obj *const gui = &gui_objs.u.txcfg;

constexpr int NUM_ROWS = TXCFG_ROW_COUNT;

struct RowInfo {
    const char *section; // the title above the row's line, or none
    const char *label;
    u8 x; // where the control starts
};

// The entries must stand in the order of the ROW_ constants, because the same row number indexes
// this table and is compared with those constants. A constant added without an entry would leave a
// row with a null label.
constexpr RowInfo ROWS[NUM_ROWS] = {
    {"Generic settings", "Language", 68},
    {nullptr, "Stick mode", 68},
    {nullptr, "Sticks", 68},
    {"Buzz settings", "Buzz volume", 76},
    {nullptr, "Vibration", 76},
    {nullptr, "PwrOn alarm", 76},
    {nullptr, "Batt alarm", 76},
    {nullptr, "Alarm intvl", 76},
    {nullptr, "PwrDn alert", 76},
    {"LCD settings", "Backlight", 83},
    {nullptr, "Contrast", 83},
    {nullptr, "Dimmer time", 83},
    {nullptr, "Dimmer target", 83},
    {"Timer settings", "Prealert time", 83},
    {nullptr, "Prealert intvl", 83},
    {nullptr, "Timeup intvl", 83},
    {"Telemetry settings", "Temperature", 76},
    {nullptr, "Length", 76},
};

// Controls end at this column whatever their start, so x = 68 gives a width of 55 and x = 83 one
// of 40.
constexpr int CONTROL_RIGHT = 123;

u16 current_selected;

// ENTER went down on this page. The language page acts on the press and comes back here
// before the release, which must not open it again through the focused "Change" button.
u8 enter_pressed;

// Only takes note of the ENTER press and then passes every event on to the default handling.
unsigned action_cb(u32 buttons, unsigned flags, void *data) {
    if ((buttons & CHAN_ButtonMask(BUT_ENTER)) && (flags & BUTTON_PRESS)) enter_pressed = 1;
    return PAGE_DefaultAction(buttons, flags, data);
}

int row_of(const void *data) {
    return (int)(intptr_t)data;
}

// A number is returned in tempstring, so the text lasts only until the next use of that buffer.
const char *off_or_number(int value) {
    if (value == 0) return _tr("Off");
    tfp_snprintf(tempstring, sizeof tempstring, "%d", value);
    return tempstring;
}

// A time in milliseconds as minutes and seconds, or "Off".
const char *off_or_time(s32 ms) {
    if (ms == 0) return _tr("Off");
    TIMER_SetString(tempstring, ms);
    return tempstring;
}

// Steps a setting kept in milliseconds through whole seconds.
u32 step_seconds(u32 ms, int max_s, s8 dir, u32 small, u32 large, u8 *changed) {
    return (u32)GUI_TextSelectHelper((s32)(ms / 1000), 0, max_s, dir, small, large, changed) * 1000;
}

// The result can be null, so the caller tests it before use.
guiTextSelect_t *dimmer_target_select() {
    return (guiTextSelect_t *)GUI_GetScrollableObj(&gui->scrollable, ROW_DIMMER_TARGET, 0);
}

// Steps the setting of one row by dir and returns its text. With a dir of 0 it just supplies the
// text, so anything that should happen only on a real change, such as a sound or new LCD contrast,
// has to depend on changed or d.
const char *value_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    s8 d = (s8)dir;
    u8 changed = 0;
    struct Transmitter &t = Transmitter;
    switch (row_of(data)) {
    case ROW_STICKMODE:
        t.mode = (enum Mode)GUI_TextSelectHelper(t.mode, MODE_1, MODE_4, d, 1, 1, nullptr);
        tfp_snprintf(tempstring, sizeof tempstring, _tr("Mode %d"), (int)t.mode);
        return tempstring;
    case ROW_VOLUME:
        t.volume = (u8)GUI_TextSelectHelper(t.volume, 0, 10, d, 1, 1, &changed);
        // Lets the user hear the new volume, but stays silent when the row is merely drawn again.
        if (changed) MUSIC_Play(MUSIC_VOLUME);
        return off_or_number(t.volume);
    case ROW_VIBRATION:
        // Any nonzero stored value counts as on and is written back as 1.
        t.vibration_state = (u8)GUI_TextSelectHelper(t.vibration_state ? 1 : 0, 0, 1, d, 1, 1, nullptr);
        return t.vibration_state ? _tr("On") : _tr("Off");
    case ROW_POWER_ALARM:
        t.power_alarm = (u8)GUI_TextSelectHelper(t.power_alarm, 0, 60, d, 1, 5, nullptr);
        if (t.power_alarm == 0) return _tr("Off");
        tfp_snprintf(tempstring, sizeof tempstring, "%2dmn", t.power_alarm);
        return tempstring;
    case ROW_BATT_ALARM:
        // The value is in millivolts. Small steps of 10 match the two decimals shown: 7050 gives 7
        // and 50 / 10 = 5, padded to 7.05V.
        t.batt_alarm = (u16)GUI_TextSelectHelper(t.batt_alarm, 5500, 12000, d, 10, 500, nullptr);
        tfp_snprintf(tempstring, sizeof tempstring, "%2d.%02dV", t.batt_alarm / 1000,
                     (t.batt_alarm % 1000) / 10);
        return tempstring;
    case ROW_BATT_INTERVAL:
        t.batt_warning_interval =
            (u16)GUI_TextSelectHelper(t.batt_warning_interval, 0, 60, d, 5, 30, nullptr);
        // This interval is kept in seconds, unlike the dimmer and countdown times, so it is scaled
        // up for the time text.
        return off_or_time((s32)t.batt_warning_interval * 1000);
    case ROW_SHUTDOWN_ALERT:
        t.music_shutdown = (u8)GUI_TextSelectHelper(t.music_shutdown ? 1 : 0, 0, 1, d, 1, 1, nullptr);
        return t.music_shutdown ? _tr("On") : _tr("Off");
    case ROW_BACKLIGHT:
        t.backlight = (u8)GUI_TextSelectHelper(t.backlight, 0, 10, d, 1, 1, &changed);
        if (changed) BACKLIGHT_Brightness(t.backlight);
        return off_or_number(t.backlight);
    case ROW_CONTRAST:
        t.contrast = (u8)GUI_TextSelectHelper(t.contrast, 0, 10, d, 1, 1, &changed);
        if (changed) LCD_Contrast(t.contrast);
        return off_or_number(t.contrast);
    case ROW_DIMMER_TIME: {
        t.auto_dimmer.timer = step_seconds(t.auto_dimmer.timer, 120, d, 5, 10, &changed);
        if (changed) {
            guiTextSelect_t *target = dimmer_target_select();
            if (target) {
                // The target level means nothing with the dimmer off, so its row is switched on or
                // off along with the time. If that row has no widget now, row_cb sets the state
                // when it creates one.
                GUI_TextSelectEnable(target, t.auto_dimmer.timer != 0);
                GUI_Redraw(target);
            }
        }
        return off_or_time((s32)t.auto_dimmer.timer);
    }
    case ROW_DIMMER_TARGET:
        // With the dimmer off the level is still shown, but left and right can't change it.
        if (t.auto_dimmer.timer == 0) d = 0;
        t.auto_dimmer.backlight_dim_value =
            (u8)GUI_TextSelectHelper(t.auto_dimmer.backlight_dim_value, 0, 10, d, 1, 1, nullptr);
        return off_or_number(t.auto_dimmer.backlight_dim_value);
    case ROW_PREALERT_TIME: {
        struct CountDownTimerSettings &c = t.countdown_timer_settings;
        c.prealert_time = step_seconds(c.prealert_time, 60, d, 5, 10, nullptr);
        return off_or_time((s32)c.prealert_time);
    }
    case ROW_PREALERT_INTERVAL: {
        struct CountDownTimerSettings &c = t.countdown_timer_settings;
        // The cast to 16 bits loses nothing, since the limit of 60 seconds is 60000 milliseconds.
        c.prealert_interval = (u16)step_seconds(c.prealert_interval, 60, d, 1, 5, nullptr);
        return off_or_number(c.prealert_interval / 1000);
    }
    case ROW_TIMEUP_INTERVAL: {
        struct CountDownTimerSettings &c = t.countdown_timer_settings;
        c.timeup_interval = (u16)step_seconds(c.timeup_interval, 60, d, 1, 5, nullptr);
        return off_or_number(c.timeup_interval / 1000);
    }
    case ROW_TEMPERATURE:
        // Either direction flips the unit. The exclusive or touches this one bit, so the length
        // unit held in the same byte stays as it is.
        if (d) t.telem ^= TELEMUNIT_FAREN;
        return (t.telem & TELEMUNIT_FAREN) ? _tr("Fahren") : _tr("Celsius");
    case ROW_LENGTH:
        if (d) t.telem ^= TELEMUNIT_FEET;
        return (t.telem & TELEMUNIT_FEET) ? _tr("Foot") : _tr("Meter");
    default:
        return "";
    }
}

const char *button_str_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return row_of(data) == ROW_LANGUAGE ? _tr("Change") : _tr("Calibrate");
}

void button_press_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    // A release without a press seen on this page is ignored. The mark is cleared before the other
    // page opens, so one press opens one page.
    if (!enter_pressed) return;
    enter_pressed = 0;
    PAGE_PushByID(row_of(data) == ROW_LANGUAGE ? PAGEID_LANGUAGE : PAGEID_CALIB, 0);
}

const char *label_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return _tr((const char *)data);
}

// Counts the lines a row takes up. It must agree with row_cb, which moves down one line when it
// has drawn a section title.
int size_cb(int absrow, void *data) {
    (void)data;
    return ROWS[absrow].section ? 2 : 1;
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    // Slots belong to visible rows; a row without one creates nothing.
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    const RowInfo &row = ROWS[absrow];
    u8 h = Display.metrics.line_height;
    if (row.section) {
        labelDesc.style = LABEL_UNDERLINE;
        GUI_CreateLabelBox(&gui->title[relrow], 0, y, 0, h, &labelDesc, label_cb, nullptr, row.section);
        y += Display.metrics.line_space;
    }
    labelDesc.style = LABEL_LEFT;
    GUI_CreateLabelBox(&gui->label[relrow], 0, y, 0, h, &labelDesc, label_cb, nullptr, row.label);
    void *cb_data = (void *)(intptr_t)absrow;
    u16 w = (u16)(CONTROL_RIGHT - row.x);
    // These two rows open pages of their own and have no value to step, so value_cb has no case
    // for them.
    if (absrow == ROW_LANGUAGE || absrow == ROW_CALIBRATE) {
        GUI_CreateButtonPlateText(&gui->value[relrow].but, row.x, y, w, h, &Display.font[STYLE_BUTTON],
                                  button_str_cb, 0, button_press_cb, cb_data);
        return 1;
    }
    guiTextSelect_t *ts = &gui->value[relrow].ts;
    GUI_CreateTextSelectPlate(ts, row.x, y, w, h, &Display.font[STYLE_TEXTSEL], nullptr, value_cb, cb_data);
    // The widget is made anew whenever the row scrolls into view, so its enabled state has to be
    // set here as well.
    if (absrow == ROW_DIMMER_TARGET) GUI_TextSelectEnable(ts, Transmitter.auto_dimmer.timer != 0);
    return 1;
}

guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)col;
    (void)data;
    // A button and a text select share the same slot, so one cast serves both kinds of row.
    return relrow >= 0 && relrow < MAX_VISIBLE_ROWS ? (guiObject_t *)&gui->value[relrow] : nullptr;
}
} // namespace

void PAGE_TxConfigureInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    // A press made before this page opened must not count for its buttons.
    enter_pressed = 0;
    PAGE_SetActionCB(action_cb);
    PAGE_ShowHeader(_tr("Configure"));
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, header, 128, 64 - header, Display.metrics.line_space, NUM_ROWS,
                         row_cb, getobj_cb, size_cb, nullptr);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

// ---- Stick calibration ----
//
// Runs a loop of its own while the sticks are swept: nothing else of the main loop may read
// the inputs against a calibration that is half made.
namespace {
// ENTER leads from CALI_CENTER over CALI_SWEEP and CALI_DONE to CALI_ACCEPT. The last two states
// end the loop in PAGE_CalibInit: CALI_ACCEPT keeps the new limits and CALI_CANCEL brings back the
// old ones.
enum CalibState : u8 {
    CALI_CENTER = 0,
    CALI_SWEEP = 1,
    CALI_DONE = 2,
    CALI_ACCEPT = 3,
    CALI_CANCEL = 4,
};

u8 calibrate_state;

void show_message(const char *msg) {
    PAGE_RemoveAllObjects();
    GUI_CreateLabelBox(&gui_objs.u.calib.msg, 1, 0, 0, 0, &Display.font[STYLE_DEFAULT], nullptr, nullptr,
                       _tr(msg));
}

// Moves the calibration on when ENTER or EXIT is released; their other events are swallowed and
// other buttons are not handled. It changes only the state, the message and, in the centre step,
// the stick limits, and leaves ending the page to the loop.
unsigned calib_action_cb(u32 buttons, unsigned flags, void *data) {
    (void)data;
    bool enter = buttons & CHAN_ButtonMask(BUT_ENTER);
    bool exit = buttons & CHAN_ButtonMask(BUT_EXIT);
    if (!enter && !exit) return 0;
    if (!(flags & BUTTON_RELEASE)) return 1;
    if (exit) {
        // Once the sweep is done EXIT accepts just as ENTER does; before that it cancels.
        calibrate_state = calibrate_state == CALI_DONE ? CALI_ACCEPT : CALI_CANCEL;
        return 1;
    }
    switch (calibrate_state) {
    case CALI_CENTER:
        for (int i = 0; i < NUM_STICK_CALIBRATIONS; i++) {
            struct StickCalibration &c = Transmitter.calibration[i];
            c.zero = (u16)CHAN_ReadRawInput(i + 1);
            // The limits start inside out, so that the first readings replace them. A steady 2000
            // becomes max in one pass and, no longer being above max, min in the next.
            c.max = 0;
            c.min = 0xFFFF;
        }
        show_message("Move sticks and knobs\nto max & min positions\nthen press ENT");
        calibrate_state = CALI_SWEEP;
        break;
    case CALI_SWEEP:
        for (int i = 0; i < NUM_STICK_CALIBRATIONS; i++) {
            const struct StickCalibration &c = Transmitter.calibration[i];
            tfp_printf("Input %d: Max: %d Min: %d Zero: %d\n", i + 1, c.max, c.min, c.zero);
        }
        LCD_Clear(0);
        show_message("Calibration done.\n \nPress ENT.");
        calibrate_state = CALI_DONE;
        break;
    case CALI_DONE:
        calibrate_state = CALI_ACCEPT;
        break;
    default:
        break;
    }
    return 1;
}

// Widens the limits with the current readings; entry i belongs to raw input i + 1. It runs in
// every state of the loop. What it changes before the centre is taken is overwritten by the centre
// step or undone by a cancel.
void sweep_inputs() {
    for (int i = 0; i < NUM_STICK_CALIBRATIONS; i++) {
        struct StickCalibration &c = Transmitter.calibration[i];
        s32 raw = CHAN_ReadRawInput(i + 1);
        if (raw > c.max)
            c.max = (u16)raw;
        else if (raw < c.min)
            c.min = (u16)raw;
    }
}
} // namespace

void PAGE_CalibInit(int page) {
    (void)page;
    // The protocol is shut down before the first stick limit changes.
    PROTOCOL_DeInit();
    calibrate_state = CALI_CENTER;
    PAGE_SetActionCB(calib_action_cb);
    show_message("Center all \nsticks and knobs\nthen press ENT");
    struct StickCalibration saved[NUM_STICK_CALIBRATIONS];
    // This has to be saved before the loop, as its very first pass may already widen the limits.
    memcpy(saved, Transmitter.calibration, sizeof saved);
    u32 last_tick = CLOCK_getms();
    u32 last_refresh = last_tick;
    while (calibrate_state != CALI_ACCEPT && calibrate_state != CALI_CANCEL) {
        // The main loop doesn't run meanwhile, so the watchdog, the power switch, the buttons and
        // the screen must be served here.
        CLOCK_ResetWatchdog();
        if (PWR_CheckPowerSwitch()) PWR_Shutdown();
        u32 now = CLOCK_getms();
        // Buttons are handled at most once per millisecond, though the sticks are read in every
        // pass so that short peaks are caught.
        if (now != last_tick) {
            last_tick = now;
            BUTTON_Handler();
            // The unsigned difference stays right when the millisecond clock wraps around.
            if (now - last_refresh >= 100) {
                last_refresh = now;
                GUI_RefreshScreen();
            }
        }
        sweep_inputs();
        CLOCK_Spin();
    }
    // On acceptance nothing needs copying, because the sweep wrote its limits directly into
    // Transmitter.
    if (calibrate_state == CALI_CANCEL) memcpy(Transmitter.calibration, saved, sizeof saved);
    PAGE_Pop();
}
