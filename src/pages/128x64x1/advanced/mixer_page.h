// What the advanced mixer pages share: the row titles of the mixer list, the template editor's
// rebuild and graph calls, and the number selector the template and curve editors both use.
#pragma once

#include "gui/gui.h"
#include "gui/pagemem.h"

// The title of destination ch (passed as the data pointer) in the shared text buffer:
// "CYC-AIL", "1-ELE", "!3-THR", "Ch7", "Virt2"...
const char *MIXPAGE_ChanNameProtoCB(guiObject_t *obj, const void *data);
// The plain source name of destination ch.
const char *MIXPAGE_ChannelNameCB(guiObject_t *obj, const void *data);
// Virtual channel `ch` (destination 12-21) is a swash input of this model.
int MIXPAGE_IsSwashInput(int ch);

// Opens the template editor for destination ch with a working copy of its mixers.
void MIXPAGE_EditTemplate(int ch);
void MIXPAGE_ChangeTemplate(int show_header);
void MIXPAGE_RedrawGraphs();
// Steps the s8 that data points at within -100..100 (short step 1, long step 5).
const char *PAGEMIXER_SetNumberCB(guiObject_t *obj, int dir, void *data);
// Stores the edited template and mixers of mp's channel in the model; 0, with the reason shown
// to the user and the model unchanged, when the mixers do not fit.
int MIXPAGE_StoreMixers(struct mixer_page *mp);
// Applies a reordered destination list (entry j names old destination + 1) to the model.
void MIXPAGE_ReorderDestinations(const u8 *list);
