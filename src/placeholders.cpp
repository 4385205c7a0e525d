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
#include "mixer_standard.h"
#include "remap_channels.h"
#include "mixer.h"
#include "music.h"
#include "pages/pages.h"
#include "protocol/interface.h"
#include "screen/lcd.h"
#include "target/common/emu/sim/sim.h"
#include "telemetry.h"
#include "timer.h"

#include <cstring>


// ---- pages ----
void PAGE_Init() {}
void PAGE_Event() {}
void PAGE_Test() {}
void PAGE_ShowTelemetryAlarm() {}
static const char *const stand_in_pages[] = {
    "Main page",        "Main menu",         "Set permanent timer", "Model menu",      "Transmitter menu",
    "USB",              "Debuglog",          "About Corvane",       "Model setup",     "Mixer",
    "Reverse",          "D/R & Exp",         "Subtrim",             "Travel adjust",   "Throttle curves",
    "Pitch curves",     "Throttle hold",     "Gyro sense",          "Swash",           "Fail-safe",
    "Switch assignment", "Timers",           "Telemetry config",    "Trims",           "Datalog",
    "Main page config", "Transmitter config", "Channel monitor",    "Telemetry monitor", "Range Test",
    "Welcome",          "",                  "",                    "",                "",
    "",                 "",                  "",                    "",                "",
    "",                 "",                  "",                    "",
};
const char *PAGE_GetName(int i) { return _tr(stand_in_pages[i]); }
int PAGE_GetNumPages() { return 44; }
const char *GetBoxSourceReal(char *str, int src)
{
    if (src >= 1 && src <= 4)
        return TIMER_Name(str, src - 1);
    if (src >= 5 && src <= 62)
        return TELEMETRY_Name(str, src - 4);
    return INPUT_SourceNameReal(str, src ? src - 42 : 0);
}
// ---- end pages ----

