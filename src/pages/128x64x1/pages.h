// What the pages share: the page table, the framework calls a page makes, and the one block of
// memory that holds the widgets and state of whichever page is shown.
#pragma once

#include "buttons.h"
#include "config/display.h"
#include "config/model.h"
#include "gui/gui.h"
#include "gui/pagemem.h"
#include "pages/pages.h"

// One row of the page table: build (its argument is passed through from the page change),
// the 100 ms update and the leave function (both may be none), and the untranslated title.
struct page {
    void (*init)(int page);
    void (*event)();
    void (*exit)();
    const char *pageName;
};
extern const struct page pages[PAGEID_LAST];

// Menus a page is listed in: the high nibble names the menu, the low bits the mixer modes.
constexpr u8 MENUID_MAIN = 0x10;
constexpr u8 MENUID_MODEL = 0x20;
constexpr u8 MENUID_TX = 0x30;
u8 PAGE_MenuByte(int page);
// The menu-byte bit of the model's mixer mode.
u8 PAGE_MixerModeBits();

// ---- Framework calls for pages ----
void PAGE_SetActionCB(unsigned (*callback)(u32 button, unsigned flags, void *data));
// The framework's own handling (EXIT goes back, a long EXIT to the main page), for page
// handlers to pass on the buttons they do not use.
unsigned PAGE_DefaultAction(u32 buttons, unsigned flags, void *data);
void PAGE_SetScrollable(guiScrollable_t *scroll, u16 *selected);
void PAGE_SaveCurrentPos();
void PAGE_RemoveAllObjects();
void PAGE_ShowHeader(const char *title);
void PAGE_ShowHeaderWithHeight(const char *title, u8 font, u8 width, u8 height);

// The modes of the file chooser (the argument of PAGE_LoadSaveInit).
enum loadSaveType {
    LOAD_MODEL = 0,
    SAVE_MODEL = 1,
    LOAD_TEMPLATE = 2,
    LOAD_ICON = 3,
    LOAD_LAYOUT = 4,
};

// ---- Pages ----
void PAGE_MainInit(int page);
void PAGE_MainEvent();
void PAGE_MainExit();
void PAGE_MenuInit(int page);
void PAGE_ModelMenuInit(int page);
void PAGE_TxMenuInit(int page);
void PAGE_SplashInit(int page);
void PAGE_SplashEvent();
void PAGE_SplashExit();

void PAGE_SetTimerInit(int page);
void PAGE_SetTimerExit();
void PAGE_USBInit(int page);
void PAGE_USBEvent();
void PAGE_USBExit();
void PAGE_DebuglogInit(int page);
void PAGE_DebuglogEvent();
void PAGE_AboutInit(int page);
void PAGE_ModelInit(int page);
void PAGE_ModelEvent();
void PAGE_MixerInit(int page);
void PAGE_ReverseInit(int page);
void PAGE_DrExpInit(int page);
void PAGE_DrExpCurvesEvent();
void PAGE_SubtrimInit(int page);
void PAGE_TravelAdjInit(int page);
void PAGE_ThroCurvesInit(int page);
void PAGE_PitCurvesInit(int page);
void PAGE_CurvesEvent();
void PAGE_ThroHoldInit(int page);
void PAGE_GyroSenseInit(int page);
void PAGE_SwashInit(int page);
void PAGE_FailSafeInit(int page);
void PAGE_SwitchAssignInit(int page);
void PAGE_TimerInit(int page);
void PAGE_TimerEvent();
void PAGE_TelemconfigInit(int page);
void PAGE_TelemconfigEvent();
void PAGE_TrimInit(int page);
void PAGE_DatalogInit(int page);
void PAGE_DatalogEvent();
void PAGE_MainLayoutInit(int page);
void PAGE_TxConfigureInit(int page);
void PAGE_ChantestInit(int page);
void PAGE_ChantestEvent();
void PAGE_ChantestExit();
void PAGE_TelemtestInit(int page);
void PAGE_TelemtestEvent();
void PAGE_RangeInit(int page);
void PAGE_RangeExit();
// Starts (1) or ends (0) the range test: the model's power drops to the lowest and comes back.
void RANGE_test(int start);
void PAGE_EditLimitsInit(int page);
void PAGE_MixTemplateInit(int page);
void PAGE_MixTemplateEvent();
void PAGE_EditCurvesInit(int page);
void PAGE_LoadSaveInit(int page);
void PAGE_ReorderInit(int page);
void PAGE_LanguageInit(int page);
void PAGE_CalibInit(int page);
void PAGE_TrimEditInit(int page);
void PAGE_ToggleEditInit(int page);
void PAGE_ModelProtoInit(int page);
void PAGE_ModelConfigInit(int page);
void PAGE_TrainConfigInit(int page);
void PAGE_LayoutEditInit(int page);

// Stores the edited mixers and template of mp's channel and plays the saving tune; when they do
// not fit, the model stays as it was and a warning says why.
void PAGE_SaveMixerSetup(struct mixer_page *mp);

// ---- Main-page layout elements (main_page.cpp; their kinds are defined with the record) ----
void GetElementSize(unsigned int type, u16 *w, u16 *h);
int GetWidgetLoc(struct elem *elem, u16 *x, u16 *y, u16 *w, u16 *h);
int MAINPAGE_FindNextElem(unsigned int type, int idx);
struct ImageMap TGLICO_GetImage(int idx);

// What a main-page element shows, checked against what exists: the output channel (0-based)
// of a bar or channel box, the trim (0-based) of a trim bar, the source of a toggle; -1 when
// its source is none or out of range, and the element shows nothing.
int MAINPAGE_ElemChannel(const struct elem *e);
int MAINPAGE_ElemTrim(const struct elem *e);
int MAINPAGE_ElemToggleSrc(const struct elem *e);
// The icon of a toggle for its source's state, 0 for none. `raw` is the value of every source.
u8 MAINPAGE_ToggleIcon(const struct elem *e, volatile s32 *raw);
// "-.--V" or the volts with two decimals.
const char *MAINPAGE_BatteryText(char *str, s32 millivolts);
// Whether a new battery reading replaces the one shown (a rise of one 10 mV step does not).
int MAINPAGE_BatteryChanged(s32 shown, s32 reading);

// ---- Trims, toggle icons and the reorder list ----

// Steps a trim's step code (dir as a selector's) and returns its text in str or a constant.
const char *PAGE_TrimStepValue(u8 *step, int dir, char *str);

// Opens the toggle-icon editor of the layout element numbered data, if it has a source.
void TGLICO_Select(guiObject_t *obj, const void *data);
int get_toggle_icon_count();
// The icon after idx in the order the editor lists them, -1 after the last.
int get_next_icon(int idx);

// Opens the reorder page over list (count entries in use, room for max(count, max_allowed));
// return_page receives the reordered list on Save, then null.
void PAGE_ShowReorderList(u8 *list, u8 count, u8 selected, u8 max_allowed, const char *(*text_cb)(u8 idx),
                          void (*return_page)(u8 *list));

// ---- Main page configuration (main_config.cpp) ----

// The translated name of an element type ("" for none).
const char *GetElemName(int type);
// An element's number within its kind (from 0), the index of the n-th element of a kind (-1
// for none) and the number of elements of a kind; small and big boxes are one kind, and so are
// the two trim bars.
int elem_abs_to_rel(int idx);
int elem_rel_to_abs(int type, int idx);
int elem_get_count(int type);

constexpr int MENU_ROWS = MAX_VISIBLE_ROWS;

// A scratch label look for pages: the default font, left-aligned, ink.
extern struct LabelDesc labelDesc;

// The page title.
extern guiLabel_t headerLabel;

// Target and source revision of this build.
extern const char CorvaneVersion[33];
