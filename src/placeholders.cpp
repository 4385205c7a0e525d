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

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// ---- printf / misc ----
char tempstring[400];
void tfp_printf(const char *fmt, ...) {
    va_list va;
    va_start(va, fmt);
    vprintf(fmt, va);
    va_end(va);
}
void tfp_fprintf(FILE *fh, const char *fmt, ...) {
    va_list va;
    va_start(va, fmt);
    vfprintf(fh, fmt, va);
    va_end(va);
}
u32 Crc(const void *buffer, u32 size) {
    const u8 *p = static_cast<const u8 *>(buffer);
    u32 crc = 0xFFFFFFFF;
    while (size--) {
        crc ^= *p++;
        for (int i = 0; i < 8; i++)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}
void USB_Connect() {
    while (!PWR_CheckPowerSwitch())
        CLOCK_Spin();
    PWR_Shutdown();
}
// ---- end printf / misc ----

// ---- host file system ----
int FS_Mount(void *, const char *) {
    tfp_printf("Changing directory to: '%s'\n", "filesystem/varo10");
    return chdir("filesystem/varo10") == 0;
}
void MCU_InitModules() {
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBB;
    Transmitter.module_enable[CYRF6936].pin = 1 << 12;
    Transmitter.module_poweramp = 1;
}
int MCU_SetPin(struct mcu_pin *port, const char *name) {
    static const char letters[] = "ABCDEG";
    static const u32 codes[] = {0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC, 0xDDDDDDDD, 0xEEEEEEEE, 0xABCDEFAB};
    static const char *const modules[] = {"CYRF6936", "A7105", "CC2500", "NRF24L01"};
    if (strcasecmp(name, "None") == 0) {
        port->port = 0;
        port->pin = 0;
        return 1;
    }
    char c = toupper((unsigned char)name[0]);
    if (c == 'F' || c == 'S') {
        port->port = 0xFFFFFFFF;
        port->pin = strtol(name + 1, NULL, 16);
        return 1;
    }
    const char *l = c ? strchr(letters, c) : NULL;
    int n = atoi(name + 1);
    if (!l || n < 0 || n > 15) return 0;
    port->port = codes[l - letters];
    port->pin = 1 << n;
    int m = 0;
    while (m < 4 && port != &Transmitter.module_enable[m])
        m++;
    if (m == 4) return 0;
    tfp_printf("Set %s Enable: %s ", modules[m], name);
    tfp_printf("port: %08x pin: %04x\n", (unsigned)port->port, port->pin);
    return 1;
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
u8 CONFIG_GetCurrentModel() {
    return 1;
}
int CONFIG_ReadModel(int) {
    return 1;
}
int CONFIG_SaveModelIfNeeded() {
    return 0;
}
// ---- end model file ----

// ---- language ----
void CONFIG_ReadLang(u8) {}
const char *_tr(const char *str) {
    return str;
}
void CONFIG_EnableLanguage(int) {}
u16 CONFIG_SuspendLanguage() {
    return 0xFFFF;
}
void CONFIG_RestoreLanguage(u16) {}
// ---- end language ----

// ---- display settings ----
void CONFIG_ReadDisplay() {}
u8 DISPLAY_DefaultFont() {
    return 0;
}
u16 DISPLAY_DefaultFontColor() {
    return 0xFFFF;
}
// ---- end display settings ----

// ---- screen ----
void LCD_DrawUSBLogo(int, int) {}
void LCD_SetFont(unsigned) {}
void LCD_SetFontColor(u16) {}
// ---- end screen ----

// ---- protocol ----
void PROTOCOL_InitModules() {}
void PROTOCOL_CheckDialogs() {}
bool SIM_SpiLogOpen(const char *) {
    return true;
}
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
u8 BATTERY_Check() {
    return 0;
}
// ---- end battery ----

// ---- autodimmer ----
void AUTODIMMER_Init() {}
void AUTODIMMER_Update() {}
// ---- end autodimmer ----

// ---- radio stubs ----
void SPI_ProtoInit() {}
// ---- end radio stubs ----
