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
#include "curves.h"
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

#include <cctype>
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
// A minimal reader for the model file until the INI reader lands: sections, "name=value"
// lines, ";" and "#" comments; returns -1 when the file cannot be opened, else the first bad line.
int CONFIG_IniParse(const char *filename, ini_handler_t handler, void *user)
{
    FILE *fh = fopen(filename, "r");
    if (!fh)
        return -1;
    u16 state = CONFIG_SuspendLanguage();
    char line[200], section[50] = "";
    int lineno = 0, error = 0;
    while (fgets(line, sizeof(line), fh)) {
        lineno++;
        char *start = line;
        if (lineno == 1 && (u8)start[0] == 0xEF && (u8)start[1] == 0xBB && (u8)start[2] == 0xBF)
            start += 3;
        char *end = start + strlen(start);
        while (end > start && isspace((unsigned char)end[-1]))
            *--end = '\0';
        while (isspace((unsigned char)*start))
            start++;
        if (!*start || *start == ';' || *start == '#')
            continue;
        if (*start == '[') {
            char *close = strchr(start + 1, ']');
            if (!close) {
                if (!error)
                    error = lineno;
                continue;
            }
            *close = '\0';
            strlcpy(section, start + 1, sizeof(section));
            continue;
        }
        char *sep = strchr(start, '=');
        if (!sep)
            sep = strchr(start, ':');
        if (!sep) {
            if (!error)
                error = lineno;
            continue;
        }
        *sep = '\0';
        char *name_end = sep;
        while (name_end > start && isspace((unsigned char)name_end[-1]))
            *--name_end = '\0';
        char *value = sep + 1;
        while (isspace((unsigned char)*value))
            value++;
        for (char *c = value + 1; *value && *c; c++)
            if (*c == ';' && isspace((unsigned char)c[-1])) {
                *c = '\0';
                break;
            }
        end = value + strlen(value);
        while (end > value && isspace((unsigned char)end[-1]))
            *--end = '\0';
        int r = handler(user, section, start, value);
        if (r != 1 && !error)
            error = lineno;
        if (r == -1)
            break;
    }
    fclose(fh);
    CONFIG_RestoreLanguage(state);
    return error;
}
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
volatile s32 Channels[NUM_OUT_CHANNELS];
void MIXER_Init() {}
void MIXER_CalcChannels() {}
void MIXER_SetDefaultLimit(struct Limit *limit)
{
    limit->max = 150;
    limit->min = 150;
    limit->servoscale = 100;
    limit->servoscale_neg = 0;
}
// Only the compaction after a file was read: drop unused mixers and those of destinations
// without mixers, then group the rest by destination.
int MIXER_SetMixers(struct Mixer *, int)
{
    static struct Mixer kept[NUM_MIXERS];
    int n = 0;
    for (int d = 0; d < NUM_CHANNELS; d++) {
        u8 t = Model.templates[d];
        if (t == MIXERTEMPLATE_NONE || t >= MIXERTEMPLATE_CYC1)
            continue;
        for (struct Mixer &m : Model.mixers)
            if (m.src && m.dest == d)
                kept[n++] = m;
    }
    memset(Model.mixers, 0, sizeof(Model.mixers));
    memcpy(Model.mixers, kept, n * sizeof(struct Mixer));
    return 1;
}
void MIXER_RegisterTrimButtons() {}
unsigned CURVE_NumPoints(struct Curve *curve)
{
    int t = CURVE_TYPE(curve);
    return t <= CURVE_FIXED ? 0 : t <= CURVE_ABSVAL ? 1 : t <= CURVE_DEADBAND ? 2 : 2 * t - 15;
}
// ---- end mixer ----

// ---- inputs ----
void INPUT_CheckChanges() {}
static const char *const stand_in_inputs[] = {
    "None",   "AIL",    "ELE",    "THR",    "RUD",  "AUX4", "AUX5", "RUD DR", "RUD DR", "ELE DR", "ELE DR",
    "AIL DR", "AIL DR", "GEAR",   "GEAR",   "MIX",  "MIX",  "MIX",  "FMODE",  "FMODE",  "FMODE",
};
static const s8 stand_in_pos[] = {-1, -1, -1, -1, -1, -1, -1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 0, 1, 2};
static const char *stand_in_name(char *str, unsigned src, bool digit, bool model_names)
{
    unsigned s = src & 0x7F;
    const char *inv = (src & 0x80) && s ? "!" : "";
    if (s == 0)
        tfp_snprintf(str, SOURCE_NAME_LEN, "%s", _tr("None"));
    else if (s <= 20 && (!digit || stand_in_pos[s] < 0))
        tfp_snprintf(str, SOURCE_NAME_LEN, "%s%s", inv, _tr(stand_in_inputs[s]));
    else if (s <= 20)
        tfp_snprintf(str, SOURCE_NAME_LEN, "%s%s%d", inv, _tr(stand_in_inputs[s]), stand_in_pos[s]);
    else if (s <= 32)
        tfp_snprintf(str, SOURCE_NAME_LEN, "%s%s%d", inv, _tr("Ch"), s - 20);
    else if (s <= 42 && model_names && Model.virtname[s - 33][0])
        tfp_snprintf(str, SOURCE_NAME_LEN, "%s%s", inv, Model.virtname[s - 33]);
    else if (s <= 42)
        tfp_snprintf(str, SOURCE_NAME_LEN, "%s%s%d", inv, _tr("Virt"), s - 32);
    else
        tfp_snprintf(str, SOURCE_NAME_LEN, "%s%s%d", inv, _tr("PPM"), s - 42);
    return str;
}
const char *INPUT_SourceName(char *str, unsigned src) { return stand_in_name(str, src, true, true); }
const char *INPUT_SourceNameReal(char *str, unsigned src) { return stand_in_name(str, src, true, false); }
const char *INPUT_SourceNameAbbrevSwitchReal(char *str, unsigned src) { return stand_in_name(str, src, false, false); }
int INPUT_NumSwitchPos(unsigned src)
{
    if (src < 7 || src > 20)
        return 0;
    return (src >= 15 && src <= 20) ? 3 : 2;
}
const char *INPUT_MapSourceName(unsigned idx, unsigned *val)
{
    static const char *const names[] = {"DR", "AIL DR", "RUD DR", "ELE DR", "GEAR", "DR0", "DR1"};
    static const u8 vals[] = {12, 12, 8, 10, 14, 11, 12};
    if (idx >= 7)
        return nullptr;
    *val = vals[idx];
    return names[idx];
}
const char *INPUT_ButtonName(unsigned button)
{
    static const char *const names[] = {"None",    "TRIMLV-", "TRIMLV+", "TRIMRV-", "TRIMRV+", "TRIMLH-", "TRIMLH+",
                                        "TRIMRH-", "TRIMRH+", "TRIM_L-", "TRIM_L+", "TRIM_R-", "TRIM_R+", "Left",
                                        "Right",   "Down",    "Up",      "Enter",   "Exit"};
    return button < 19 ? _tr(names[button]) : "";
}
// ---- end inputs ----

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
const char *const ProtocolNames[PROTOCOL_COUNT] = {
    "None",   "DEVO",  "WK2801",  "WK2601", "WK2401", "DSM2",    "DSMX",    "J6Pro",  "Flysky", "AFHDS-2A", "Hubsan4",
    "Joysway", "Frsky", "Frsky-V8", "FrskyX", "Skyartec", "S-FHSS", "V202",    "SLT",    "HiSky",  "YD717",    "SymaX",
    "CFlie",  "H377",  "HM830",   "KN",     "ESky150", "ESky",    "BlueFly", "CX10",   "CG023",  "HonTai",   "FY326",
    "Bayang", "H8-3D", "MJXq",    "MT99XX", "ASSAN",   "FQ777",   "iNAV",    "Q303",   "PPM",    "USBHID",   "TESTRF",
};
const u8 EATRG[5] = {2, 1, 3, 4, 14};
const u8 TAERG[5] = {3, 1, 2, 4, 14};
const u8 AETRG[5] = {1, 2, 3, 4, 14};
// The option tables of a few protocols, enough to read and write their [protocol_opts].
static const char *stand_in_devo_opts[] = {"Telemetry", "On", "Off", nullptr, nullptr};
static const char *stand_in_dsm_opts[] = {
    "Telemetry", "Off", "On", nullptr, "OrangeRx", "No", "Yes", nullptr, "HighSpeed", "Off", "On", nullptr,
    "F.Log filter", "Off", "On", nullptr, nullptr};
static const char *stand_in_afhds2a_opts[] = {
    "Outputs", "PWM/IBUS", "PPM/IBUS", "PWM/SBUS", "PPM/SBUS", nullptr, "Servo Hz", "50", "400", "5", nullptr,
    "RX ID", "-32768", "32767", "1", nullptr, "RX ID2", "-32768", "32767", "1", nullptr, nullptr};
static const char *stand_in_hubsan_opts[] = {"Format", "H107", "H301", "H501", nullptr, "vTX MHz", "5645", "5945", "5",
                                             nullptr, "Telemetry", "On", "Off", nullptr, nullptr};
static const char *stand_in_ppm_opts[] = {
    "Center PW", "1000", "1800", "3276810", nullptr, "Delta PW", "100", "700", "3276810", nullptr,
    "Notch PW", "100", "500", "3276810", nullptr, "Frame Size", "10000", "30000", "32768100", nullptr, nullptr};
static int stand_in_loaded;
void PROTOCOL_Load(int) { stand_in_loaded = Model.protocol; }
void PROTOCOL_DeInit() {}
const char **PROTOCOL_GetOptions()
{
    if (Model.protocol == PROTOCOL_NONE)
        return nullptr;
    switch (stand_in_loaded) {
    case PROTOCOL_DEVO:
        return stand_in_devo_opts;
    case PROTOCOL_DSM2:
    case PROTOCOL_DSMX:
        return stand_in_dsm_opts;
    case PROTOCOL_AFHDS2A:
        return stand_in_afhds2a_opts;
    case PROTOCOL_HUBSAN:
        if (Model.proto_opts[1] == 0)
            Model.proto_opts[1] = 5885;
        return stand_in_hubsan_opts;
    case PROTOCOL_PPM:
        if (Model.proto_opts[0] == 0) {
            Model.proto_opts[0] = 1100;
            Model.proto_opts[1] = 400;
            Model.proto_opts[2] = 400;
            Model.proto_opts[3] = 22500;
        }
        return stand_in_ppm_opts;
    default:
        return nullptr;
    }
}
int PROTOCOL_HasPowerAmp(int protocol)
{
    int module = protocol >= 1 && protocol <= 7     ? 0
                 : protocol >= 8 && protocol <= 11  ? 1
                 : protocol >= 12 && protocol <= 16 ? 2
                 : protocol >= 17 && protocol <= 40 ? 3
                                                    : -1;
    return module >= 0 && (Transmitter.module_poweramp >> module) & 1;
}
// ---- end protocol ----

// ---- telemetry ----
void TELEMETRY_Alarm() {}
// The DEVO family only: volts, temperatures, RPM.
const char *TELEMETRY_Name(char *str, int idx)
{
    if (idx >= 1 && idx <= 3)
        tfp_sprintf(str, "TelemV%d", idx);
    else if (idx >= 4 && idx <= 7)
        tfp_sprintf(str, "TelemT%d", idx - 3);
    else if (idx >= 8 && idx <= 9)
        tfp_sprintf(str, "TelemRPM%d", idx - 7);
    else
        str[0] = '\0';
    return str;
}
const char *TELEMETRY_ShortName(char *str, int idx)
{
    if (idx >= 1 && idx <= 3)
        tfp_sprintf(str, "Volt%d", idx);
    else if (idx >= 4 && idx <= 7)
        tfp_sprintf(str, "Temp%d", idx - 3);
    else if (idx >= 8 && idx <= 9)
        tfp_sprintf(str, "RPM%d", idx - 7);
    else
        tfp_sprintf(str, "%s", idx == 0 ? "None" : "");
    return str;
}
int TELEMETRY_GetNumTelemSrc() { return 9; }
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
    CONFIG_EnableLanguage(0);
    INPUT_SourceNameReal(str, src ? src - 42 : 0);
    CONFIG_EnableLanguage(1);
    return str;
}
// ---- end pages ----

// ---- timer ----
void TIMER_Update() {}
void TIMER_Init() {}
const char *TIMER_Name(char *str, unsigned timer)
{
    tfp_sprintf(str, "%s%d", _tr("Timer"), timer + 1);
    return str;
}
// ---- end timer ----

// ---- datalog ----
void DATALOG_Init() {}
void DATALOG_Update() {}
const char *DATALOG_Source(char *str, int idx)
{
    static const char *const gps[] = {"GPS Coords", "GPS Alt.", "GPS Speed", "GPS Time"};
    if (idx < 4)
        return TIMER_Name(str, idx);
    if (idx < 62)
        return TELEMETRY_Name(str, idx - 3);
    if (idx < 112)
        return INPUT_SourceName(str, idx - 61);
    tfp_sprintf(str, "%s", _tr(gps[idx - 112]));
    return str;
}
// ---- end datalog ----

// ---- standard mixer ----
void STDMIXER_Preset() {}
void STDMIXER_SetChannelOrderByProtocol() {}
// ---- end standard mixer ----

// ---- channel remapping ----
void RemapChannelsForProtocol(const u8 *) {}
// ---- end channel remapping ----

// ---- battery ----
u8 BATTERY_Check() { return 0; }
// ---- end battery ----

// ---- autodimmer ----
void AUTODIMMER_Init() {}
void AUTODIMMER_Update() {}
// ---- end autodimmer ----
