// The page framework: the page table, going from page to page, and the hooks other modules
// call to put something on the screen.
#pragma once

#include "common.h"

enum PageID {
    PAGEID_MAIN = 0,
    PAGEID_MENU,
    PAGEID_SETTIMER,
    PAGEID_MODELMNU,
    PAGEID_TXMENU,
    PAGEID_USB,
    PAGEID_DEBUGLOG,
    PAGEID_ABOUT,
    PAGEID_MODEL,
    PAGEID_MIXER,
    PAGEID_REVERSE,
    PAGEID_DREXP,
    PAGEID_SUBTRIM,
    PAGEID_TRAVELADJ,
    PAGEID_THROCURVES,
    PAGEID_PITCURVES,
    PAGEID_THROHOLD,
    PAGEID_GYROSENSE,
    PAGEID_SWASH,
    PAGEID_FAILSAFE,
    PAGEID_SWITCHASSIGN,
    PAGEID_TIMER,
    PAGEID_TELEMCFG,
    PAGEID_TRIM,
    PAGEID_DATALOG,
    PAGEID_MAINCFG,
    PAGEID_TXCFG,
    PAGEID_CHANMON,
    PAGEID_TELEMMON,
    PAGEID_RANGE,
    PAGEID_SPLASH,
    PAGEID_EDITLIMIT,
    PAGEID_MIXTEMPL,
    PAGEID_EDITCURVE,
    PAGEID_LOADSAVE,
    PAGEID_REORDER,
    PAGEID_LANGUAGE,
    PAGEID_CALIB,
    PAGEID_TRIMEDIT,
    PAGEID_TGLEDIT,
    PAGEID_PROTOCFG,
    PAGEID_TYPECFG,
    PAGEID_TRAINCFG,
    PAGEID_LAYOUT,
    PAGEID_LAST,
};

// ---- The framework (pages/128x64x1/pages.cpp) ----
void PAGE_Init();
void PAGE_Event();
// Lets a running range test end before the model is saved.
void PAGE_Test();
void PAGE_ChangeByID(u8 id, s8 menuPage);
void PAGE_PushByID(u8 id, int menuPage);
void PAGE_Pop();
u8 PAGE_SetModal(u8 _modal);
u8 PAGE_GetModal();
// The translated name of page i ("" for a number that names no page).
const char *PAGE_GetName(int i);
int PAGE_GetNumPages();
int PAGE_GetStartPage();
int PAGE_GetID();
int PAGE_IsValidQuickPage(int page);
unsigned PAGE_QuickPage(u32 buttons, unsigned flags);
void PAGE_ChangeQuick(int dir);
// 1 when the protocol reports telemetry on; otherwise the reason, in str, and 0.
int PAGE_TelemStateCheck(char *str);

// ---- Main-page boxes (pages/128x64x1/main_config.cpp) ----
// The name of what a main-page box shows, translated or as written in model files.
const char *GetBoxSource(char *str, int src);
const char *GetBoxSourceReal(char *str, int src);

// ---- System dialogs over any page ----
int PAGE_DialogVisible();
void PAGE_ShowSafetyDialog();
void PAGE_ShowBindingDialog(u8 update);
void PAGE_CloseBindingDialog();
void PAGE_ShowModuleDialog(const char **missing);
void PAGE_ShowLowBattDialog();
void PAGE_ShowWarning(const char *title, const char *str);
void PAGE_ShowInvalidStandardMixerDialog(void *guiObj);
void PAGE_ShowResetPermTimerDialog(const void *guiheader, int data);
// A telemetry alarm started.
void PAGE_ShowTelemetryAlarm();
