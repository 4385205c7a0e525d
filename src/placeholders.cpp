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

#include <dirent.h>
#include <unistd.h>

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
void tfp_fprintf(FILE *fh, const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    vfprintf(fh, fmt, va);
    va_end(va);
}
u32 Crc(const void *buffer, u32 size)
{
    u32 crc = 0xFFFFFFFF;
    for (const u8 *p = (const u8 *)buffer; size--; p++) {
        crc ^= *p;
        for (int i = 0; i < 8; i++)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}
size_t strlcpy(char *dst, const char *src, size_t bufsize)
{
    size_t len = strlen(src);
    if (bufsize) {
        size_t n = len < bufsize - 1 ? len : bufsize - 1;
        memcpy(dst, src, n);
        dst[n] = '\0';
    }
    return len;
}
int fexists(const char *file)
{
    FILE *fh = fopen(file, "r");
    if (!fh)
        return 0;
    fclose(fh);
    return 1;
}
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
static DIR *dh;
int FS_OpenDir(const char *path)
{
    if (dh)
        closedir(dh);
    dh = opendir(path);
    return dh != nullptr;
}
int FS_ReadDir(char *path)
{
    struct dirent *ent = dh ? readdir(dh) : nullptr;
    if (!ent)
        return 0;
    strlcpy(path, ent->d_name, 13);
    return 1;
}
void FS_CloseDir()
{
    if (dh)
        closedir(dh);
    dh = nullptr;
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

// ---- radio stubs ----
void SPI_ProtoInit() {}
// ---- end radio stubs ----
