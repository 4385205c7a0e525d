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

// ---- ini ----
int CONFIG_IniParse(const char *, ini_handler_t, void *) { return -1; }
// ---- end ini ----

// ---- tx ----
struct Transmitter Transmitter;
void CONFIG_LoadTx()
{
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.current_model = 1;
    Transmitter.mode = MODE_2;
}
void CONFIG_SaveTxIfNeeded() {}
// ---- end tx ----

// ---- mixer ----
struct Model Model;
volatile s32 Channels[NUM_OUT_CHANNELS];
void MIXER_Init() {}
void MIXER_CalcChannels() {}
// ---- end mixer ----

// ---- inputs ----
void INPUT_CheckChanges() {}
// ---- end inputs ----

// ---- model file ----
u8 CONFIG_GetCurrentModel() { return 1; }
int CONFIG_ReadModel(int) { return 1; }
int CONFIG_SaveModelIfNeeded() { return 0; }
// ---- end model file ----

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
bool SIM_SpiLogOpen(const char *) { return true; }
// ---- end protocol ----

// ---- telemetry ----
void TELEMETRY_Alarm() {}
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
// ---- end autodimmer ----
