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

// ---- sound ----
void SOUND_Init() {}
void SIM_SoundAdvance(u32) {}
// ---- end sound ----

// ---- music ----
void MUSIC_Play(enum Music) {}
// ---- end music ----

// ---- buttons ----
void BUTTON_Handler() {}
// ---- end buttons ----

// ---- mixer ----
struct Model Model;
volatile s32 Channels[NUM_OUT_CHANNELS];
void MIXER_Init() {}
void MIXER_CalcChannels() {}
namespace {
volatile s32 placeholder_raw[NUM_SOURCES + 1];
}
volatile s32 *MIXER_GetInputs() { return placeholder_raw; }
s32 MIXER_GetChannel(unsigned channel, enum LimitMask)
{
    return channel < NUM_CHANNELS ? placeholder_raw[NUM_INPUTS + 1 + channel] : 0;
}
int MIXER_GetSourceVal(int idx, u32) { return idx >= 0 && idx <= NUM_SOURCES ? placeholder_raw[idx] : 0; }
int MIXER_SourceAsBoolean(unsigned src)
{
    if (!src)
        return 0;
    s32 v = MIXER_GetSourceVal(src & 0x7F, APPLY_SAFETY);
    return ((src & 0x80) ? -v : v) + 10000 > 1000;
}
// ---- end mixer ----

// ---- inputs ----
void INPUT_CheckChanges() {}
const char *INPUT_SourceName(char *str, unsigned src)
{
    static const char *const names[] = {"None",   "AIL",    "ELE",    "THR",    "RUD",    "AUX4",   "AUX5",
                                        "RUD DR", "RUD DR", "ELE DR", "ELE DR", "AIL DR", "AIL DR", "GEAR",
                                        "GEAR",   "MIX",    "MIX",    "MIX",    "FMODE",  "FMODE",  "FMODE"};
    static const u8 pos[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 0, 1, 2};
    unsigned s = src & 0x7F;
    const char *inv = (src & 0x80) && s ? "!" : "";
    if (s <= 6)
        tfp_sprintf(str, "%s%s", inv, names[s]);
    else if (s <= 20)
        tfp_sprintf(str, "%s%s%d", inv, names[s], pos[s]);
    else if (s <= 32)
        tfp_sprintf(str, "%sCh%d", inv, s - 20);
    else if (s <= 42)
        tfp_sprintf(str, "%sVirt%d", inv, s - 32);
    else
        tfp_sprintf(str, "%sPPM%d", inv, s - 42);
    return str;
}
// ---- end inputs ----

// ---- model file ----
u8 CONFIG_GetCurrentModel() { return 1; }
int CONFIG_ReadModel(int)
{
    TIMER_Init();
    DATALOG_UpdateState();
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

// ---- display settings ----
void CONFIG_ReadDisplay() {}
u8 DISPLAY_DefaultFont() { return 0; }
u16 DISPLAY_DefaultFontColor() { return 0xFFFF; }
// ---- end display settings ----

// ---- screen ----
void LCD_DrawUSBLogo(int, int) {}
void LCD_SetFont(unsigned) {}
void LCD_SetFontColor(u16) {}
// ---- end screen ----

// ---- protocol ----
void PROTOCOL_InitModules() {}
void PROTOCOL_CheckDialogs() {}
u8 PROTOCOL_WaitingForSafe() { return 0; }
bool SIM_SpiLogOpen(const char *) { return true; }
// ---- end protocol ----

// ---- telemetry ----
struct Telemetry Telemetry;
void TELEMETRY_Alarm() {}
s32 TELEMETRY_GetValue(int idx) { return idx > 0 && idx < TELEM_VALUES ? Telemetry.value[idx] : 0; }
const char *TELEMETRY_Name(char *str, int idx)
{
    tfp_sprintf(str, "Telem%d", idx);
    return str;
}
s32 TELEMETRY_GetMinValue(int) { return 0; }
void TELEMETRY_SetType(int) {}
// ---- end telemetry ----

// ---- gui ----
void GUI_HandleButtons(u8) {}
void GUI_DrawScreen() {}
void GUI_RefreshScreen() {}
// ---- end gui ----

// ---- pages ----
void PAGE_Init() {}
void PAGE_Event() {}
void PAGE_Test() {}
void PAGE_ShowLowBattDialog() {}
// ---- end pages ----

