// Stand-ins for modules that are not built yet, so that the program links and runs end to end.
// Each block belongs to one module; whoever builds the module deletes its block.
#include "common.h"

#include "autodimmer.h"
#include "battery.h"
#include "buttons.h"
#include "config/display.h"
#include "config/ini.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "datalog.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "pages/pages.h"
#include "protocol/interface.h"
#include "screen/lcd.h"
#include "target/common/emu/sim/sim.h"
#include "telemetry.h"
#include "timer.h"

#include <cstring>

// ---- model file ----
struct Model Model;
u8 CONFIG_GetCurrentModel() { return 1; }
int CONFIG_ReadModel(int)
{
    MIXER_RegisterTrimButtons();
    return 1;
}
int CONFIG_SaveModelIfNeeded() { return 0; }
// ---- end model file ----

// ---- language ----
void CONFIG_ReadLang(u8) {}
const char *_tr(const char *str) { return str; }
void CONFIG_EnableLanguage(int) {}
u16 CONFIG_SuspendLanguage() { return 0xFFFF; }
void CONFIG_RestoreLanguage(u16) {}
// ---- end language ----


// ---- gui ----
void GUI_HandleButtons(u8) {}
void GUI_DrawScreen() {}
void GUI_RefreshScreen() {}
void GUI_HandleInput(int, int) {}
s32 GUI_TextSelectHelper(s32 value, s32 min, s32 max, s8 dir, u32 shortstep, u32 longstep, u8 *_changed)
{
    s32 old = value;
    s32 shortst = (s32)shortstep;
    if (dir > 0 && value < max)
        value += dir >= 2 ? (s32)longstep : shortst;
    else if (dir < 0 && value > min)
        value -= dir <= -2 ? (s32)longstep : shortst;
    if (value > max) {
        value = max;
    } else if (value < min) {
        value = min;
    } else if (shortst >= 2) {
        // Snap to the short step, rounding down for negative values too.
        s32 n = value + shortst / 2;
        value = (n / shortst - (n % shortst < 0)) * shortst;
    }
    if (_changed)
        *_changed = value != old;
    return value;
}
// ---- end gui ----

// ---- pages ----
void PAGE_Init() {}
void PAGE_Event() {}
void PAGE_Test() {}
int PAGE_DialogVisible() { return 0; }
void PAGE_ShowSafetyDialog() {}
void PAGE_ShowBindingDialog(u8) {}
void PAGE_CloseBindingDialog() {}
void PAGE_ShowModuleDialog(const char **) {}
void PAGE_ShowTelemetryAlarm() {}
// ---- end pages ----

// ---- timer ----
void TIMER_Update() {}
// Only what the channel-order step of the standard mixer needs: a countdown restarts full.
static s32 stand_in_timer_val[NUM_TIMERS];
void TIMER_Reset(unsigned timer)
{
    if (timer < NUM_TIMERS)
        stand_in_timer_val[timer] = Model.timer[timer].type == TIMER_COUNTDOWN ? Model.timer[timer].timer * 1000 : 0;
}
s32 TIMER_GetValue(unsigned timer) { return timer < NUM_TIMERS ? stand_in_timer_val[timer] : 0; }
// ---- end timer ----

// ---- datalog ----
void DATALOG_Init() {}
void DATALOG_Update() {}
void DATALOG_ApplyMask(int idx, int set)
{
    if (idx < 0 || idx >= DLOG_LAST)
        return;
    if (set)
        Model.datalog.source[idx / 8] |= 1 << (idx % 8);
    else
        Model.datalog.source[idx / 8] &= ~(1 << (idx % 8));
}
// ---- end datalog ----

// ---- battery ----
u8 BATTERY_Check() { return 0; }
// ---- end battery ----

// ---- autodimmer ----
void AUTODIMMER_Init() {}
void AUTODIMMER_Update() {}
void AUTODIMMER_Check() {}
// ---- end autodimmer ----
