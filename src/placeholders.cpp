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

#include <unistd.h>

#include <cstdlib>
#include <cstring>

// ---- printf / misc ----
char tempstring[400];
void tfp_printf(const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    vprintf(fmt, va);
    va_end(va);
}
void tfp_sprintf(char *s, const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    vsprintf(s, fmt, va);
    va_end(va);
}
void tfp_snprintf(char *s, int len, const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    vsnprintf(s, len, fmt, va);
    va_end(va);
}
int exact_atoi(const char *str)
{
    char *end;
    long v = strtol(str, &end, 10);
    return (end != str && *end == '\0') ? (int)v : 0;
}
namespace {
u32 rand_seed = 0xb2c54a2f;
}
u32 rand32_r(u32 *seed, u8 update)
{
    u32 *s = seed ? seed : &rand_seed;
    for (int i = 0; i < 8; i++) {
        u32 bit = (update >> i) & 1;
        *s = (*s >> 1) ^ ((*s & 1) ? 0x80200003u : 0) ^ ~(bit << 31);
    }
    return *s;
}
u32 rand32() { return rand32_r(nullptr, 0); }
void USB_Connect()
{
    while (!PWR_CheckPowerSwitch())
        CLOCK_Spin();
    PWR_Shutdown();
}
// ---- end printf / misc ----

// ---- host file system ----
int FS_Mount(void *, const char *)
{
    tfp_printf("Changing directory to: '%s'\n", "filesystem/varo10");
    return chdir("filesystem/varo10") == 0;
}
void MCU_SerialNumber(u8 *var, int len)
{
    static const u8 pattern[12] = {0x43, 0x4f, 0x52, 0x56, 0x41, 0x4e, 0x45, 0x2d, 0x56, 0x31, 0x30, 0x21};
    u8 serial[12];
    if (Transmitter.txid == 0) {
        memcpy(serial, pattern, sizeof serial);
    } else {
        u32 state = 0x4d2a6c19;
        for (int i = 0; i < 4; i++)
            rand32_r(&state, (Transmitter.txid >> (8 * i)) & 0xFF);
        rand32_r(&state, 0);
        for (int w = 0; w < 3; w++) {
            u32 v = rand32_r(&state, 0);
            for (int b = 0; b < 4; b++)
                serial[w * 4 + b] = (v >> (8 * b)) & 0xFF;
        }
    }
    if (len > 12)
        len = 12;
    memcpy(var, serial, len > 0 ? len : 0);
}
// ---- end host file system ----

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
// ---- end autodimmer ----

// ---- radio stubs ----
void SPI_ProtoInit() {}
int SPI_ConfigSwitch(unsigned, unsigned) { return 1; }
int SPI_ProtoGetPinConfig(int, int) { return 0; }
// ---- end radio stubs ----
