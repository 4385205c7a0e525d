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

// ---- mixer ----
struct Model Model;
volatile s32 Channels[NUM_OUT_CHANNELS];
namespace {
volatile s32 raw[NUM_SOURCES + 1];
}
void MIXER_Init() {}
void MIXER_CalcChannels() {}
volatile s32 *MIXER_GetInputs() { return raw; }
s32 MIXER_GetChannel(unsigned channel, enum LimitMask) { return channel < NUM_CHANNELS ? raw[21 + channel] : 0; }
unsigned MIXER_MapChannel(unsigned channel)
{
    bool swap_ail_rud = Transmitter.mode == MODE_3 || Transmitter.mode == MODE_4;
    bool swap_ele_thr = Transmitter.mode == MODE_2 || Transmitter.mode == MODE_4;
    if (swap_ail_rud && (channel == INP_AILERON || channel == INP_RUDDER))
        return channel == INP_AILERON ? INP_RUDDER : INP_AILERON;
    if (swap_ele_thr && (channel == INP_ELEVATOR || channel == INP_THROTTLE))
        return channel == INP_ELEVATOR ? INP_THROTTLE : INP_ELEVATOR;
    return channel;
}
// ---- end mixer ----

// ---- inputs ----
void INPUT_CheckChanges() {}
const char *INPUT_SourceName(char *str, unsigned src)
{
    static const char *const names[] = {"None",    "AIL",     "ELE",     "THR",     "RUD",    "AUX4",   "AUX5",
                                        "RUD DR0", "RUD DR1", "ELE DR0", "ELE DR1", "AIL DR0", "AIL DR1", "GEAR0",
                                        "GEAR1",   "MIX0",    "MIX1",    "MIX2",    "FMODE0", "FMODE1", "FMODE2"};
    strcpy(str, src < sizeof(names) / sizeof(names[0]) ? names[src] : "");
    return str;
}
// ---- end inputs ----

// ---- model file ----
u8 CONFIG_GetCurrentModel() { return 1; }
int CONFIG_ReadModel(int) { return 1; }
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
// ---- end timer ----

// ---- datalog ----
void DATALOG_Init() {}
void DATALOG_Update() {}
// ---- end datalog ----

// ---- battery ----
u8 BATTERY_Check() { return 0; }
// ---- end battery ----

// ---- autodimmer ----
void AUTODIMMER_Init() {}
void AUTODIMMER_Update() {}
void AUTODIMMER_Check() {}
// ---- end autodimmer ----
