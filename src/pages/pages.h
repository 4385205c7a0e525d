// The page framework.
#pragma once

#include "common.h"

void PAGE_Init();
void PAGE_Event();
void PAGE_Test();
const char *PAGE_GetName(int i);
int PAGE_GetNumPages();
// The untranslated name of what a main-page box shows.
const char *GetBoxSourceReal(char *str, int src);

// System dialogs over any page.
int PAGE_DialogVisible();
void PAGE_ShowSafetyDialog();
void PAGE_ShowBindingDialog(u8 update);
void PAGE_CloseBindingDialog();
void PAGE_ShowModuleDialog(const char **missing);
void PAGE_ShowLowBattDialog();
void PAGE_ShowWarning(const char *title, const char *str);
void PAGE_ShowInvalidStandardMixerDialog(void *guiObj);
void PAGE_ShowResetPermTimerDialog(const void *guiheader, int data);
void PAGE_ShowTelemetryAlarm();
