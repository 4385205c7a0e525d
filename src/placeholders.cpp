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
#include "pages/128x64x1/pages.h"
#include "pages/pages.h"
#include "protocol/interface.h"
#include "screen/lcd.h"
#include "target/common/emu/sim/sim.h"
#include "telemetry.h"
#include "timer.h"

#include <cstring>

// ---- pages not built yet ----
// Each shows its title and nothing else; whoever builds a page deletes its lines.
namespace {
void stand_in_page() {
    PAGE_ShowHeader(PAGE_GetName(PAGE_GetID()));
}
} // namespace
void PAGE_MixerInit(int) {
    stand_in_page();
}
void PAGE_ReverseInit(int) {
    stand_in_page();
}
void PAGE_DrExpInit(int) {
    stand_in_page();
}
void PAGE_DrExpCurvesEvent() {}
void PAGE_SubtrimInit(int) {
    stand_in_page();
}
void PAGE_TravelAdjInit(int) {
    stand_in_page();
}
void PAGE_ThroCurvesInit(int) {
    stand_in_page();
}
void PAGE_PitCurvesInit(int) {
    stand_in_page();
}
void PAGE_CurvesEvent() {}
void PAGE_ThroHoldInit(int) {
    stand_in_page();
}
void PAGE_GyroSenseInit(int) {
    stand_in_page();
}
void PAGE_SwashInit(int) {
    stand_in_page();
}
void PAGE_FailSafeInit(int) {
    stand_in_page();
}
void PAGE_SwitchAssignInit(int) {
    stand_in_page();
}
void PAGE_EditLimitsInit(int) {
    stand_in_page();
}
void PAGE_MixTemplateInit(int) {
    stand_in_page();
}
void PAGE_MixTemplateEvent() {}
void PAGE_EditCurvesInit(int) {
    stand_in_page();
}
// ---- end pages not built yet ----
