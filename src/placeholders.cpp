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
u8 CONFIG_ReadTemplate(const char *) { return 0; }
// ---- end model file ----

// ---- language ----
void CONFIG_ReadLang(u8) {}
const char *_tr(const char *str) { return str; }
void CONFIG_EnableLanguage(int) {}
u16 CONFIG_SuspendLanguage() { return 0xFFFF; }
void CONFIG_RestoreLanguage(u16) {}
// ---- end language ----


// ---- pages ----
void PAGE_Init() {}
void PAGE_Event() {}
void PAGE_Test() {}
void PAGE_ShowTelemetryAlarm() {}
// ---- end pages ----

// ---- timer ----
void TIMER_Update() {}
void TIMER_Init() {}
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
