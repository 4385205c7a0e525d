// The page framework: one page shown at a time, a short stack of pages to go back to, and the
// first look at the navigation buttons.
#include "pages/128x64x1/pages.h"

#include "config/language.h"
#include "pages/128x64x1/standard/standard.h"
#include "protocol/protocol.h"

#include <cstring>

// Shared by the pages for their labels: PAGE_Init gives it its font and colours, and pages set the
// style before creating a label.
struct LabelDesc labelDesc;
// Lives outside gui_objs, so PAGE_RemoveAllObjects does not zero it.
guiLabel_t headerLabel;

// clang-format off
const struct page pages[PAGEID_LAST] = {
    {PAGE_MainInit,         PAGE_MainEvent,         PAGE_MainExit,     _tr_noop("Main page")},
    {PAGE_MenuInit,         nullptr,                nullptr,           _tr_noop("Main menu")},
    {PAGE_SetTimerInit,     nullptr,                PAGE_SetTimerExit, _tr_noop("Set permanent timer")},
    {PAGE_ModelMenuInit,    nullptr,                nullptr,           _tr_noop("Model menu")},
    {PAGE_TxMenuInit,       nullptr,                nullptr,           _tr_noop("Transmitter menu")},
    {PAGE_USBInit,          PAGE_USBEvent,          PAGE_USBExit,      _tr_noop("USB")},
    {PAGE_DebuglogInit,     PAGE_DebuglogEvent,     nullptr,           _tr_noop("Debuglog")},
    {PAGE_AboutInit,        nullptr,                nullptr,           _tr_noop("About Corvane")},
    {PAGE_ModelInit,        PAGE_ModelEvent,        nullptr,           _tr_noop("Model setup")},
    {PAGE_MixerInit,        nullptr,                nullptr,           _tr_noop("Mixer")},
    {PAGE_ReverseInit,      nullptr,                nullptr,           _tr_noop("Reverse")},
    {PAGE_DrExpInit,        PAGE_DrExpCurvesEvent,  nullptr,           _tr_noop("D/R & Exp")},
    {PAGE_SubtrimInit,      nullptr,                nullptr,           _tr_noop("Subtrim")},
    {PAGE_TravelAdjInit,    nullptr,                nullptr,           _tr_noop("Travel adjust")},
    {PAGE_ThroCurvesInit,   PAGE_CurvesEvent,       nullptr,           _tr_noop("Throttle curves")},
    {PAGE_PitCurvesInit,    PAGE_CurvesEvent,       nullptr,           _tr_noop("Pitch curves")},
    {PAGE_ThroHoldInit,     nullptr,                nullptr,           _tr_noop("Throttle hold")},
    {PAGE_GyroSenseInit,    nullptr,                nullptr,           _tr_noop("Gyro sense")},
    {PAGE_SwashInit,        nullptr,                nullptr,           _tr_noop("Swash")},
    {PAGE_FailSafeInit,     nullptr,                nullptr,           _tr_noop("Fail-safe")},
    {PAGE_SwitchAssignInit, nullptr,                nullptr,           _tr_noop("Switch assignment")},
    {PAGE_TimerInit,        PAGE_TimerEvent,        nullptr,           _tr_noop("Timers")},
    {PAGE_TelemconfigInit,  PAGE_TelemconfigEvent,  nullptr,           _tr_noop("Telemetry config")},
    {PAGE_TrimInit,         nullptr,                nullptr,           _tr_noop("Trims")},
    {PAGE_DatalogInit,      PAGE_DatalogEvent,      nullptr,           _tr_noop("Datalog")},
    {PAGE_MainLayoutInit,   nullptr,                nullptr,           _tr_noop("Main page config")},
    {PAGE_TxConfigureInit,  nullptr,                nullptr,           _tr_noop("Transmitter config")},
    {PAGE_ChantestInit,     PAGE_ChantestEvent,     PAGE_ChantestExit, _tr_noop("Channel monitor")},
    {PAGE_TelemtestInit,    PAGE_TelemtestEvent,    nullptr,           _tr_noop("Telemetry monitor")},
    {PAGE_RangeInit,        nullptr,                PAGE_RangeExit,    _tr_noop("Range Test")},
    {PAGE_SplashInit,       PAGE_SplashEvent,       PAGE_SplashExit,   _tr_noop("Welcome")},
    {PAGE_EditLimitsInit,   nullptr,                nullptr,           ""},
    {PAGE_MixTemplateInit,  PAGE_MixTemplateEvent,  nullptr,           ""},
    {PAGE_EditCurvesInit,   nullptr,                nullptr,           ""},
    {PAGE_LoadSaveInit,     nullptr,                nullptr,           ""},
    {PAGE_ReorderInit,      nullptr,                nullptr,           ""},
    {PAGE_LanguageInit,     nullptr,                nullptr,           ""},
    {PAGE_CalibInit,        nullptr,                nullptr,           ""},
    {PAGE_TrimEditInit,     nullptr,                nullptr,           ""},
    {PAGE_ToggleEditInit,   nullptr,                nullptr,           ""},
    {PAGE_ModelProtoInit,   nullptr,                nullptr,           ""},
    {PAGE_ModelConfigInit,  nullptr,                nullptr,           ""},
    {PAGE_TrainConfigInit,  nullptr,                nullptr,           ""},
    {PAGE_LayoutEditInit,   nullptr,                nullptr,           ""},
};
// clang-format on

namespace {
constexpr int PAGE_STACK_SIZE = 6;
constexpr u16 SCREEN_WIDTH = 128;

u8 cur_page;
// Entry 0 stands for the main page and is never written.
u8 _page_stack[PAGE_STACK_SIZE];
// Points at the top entry; at the base it means the main page.
u8 *page_stack = _page_stack;
// The page lock, set and cleared by the pages themselves; dialogs and the keyboard are detected
// separately through GUI_IsModal.
u8 modal;
// Switched on by the main page and off by the main menu. Other pages inherit it, so quick paging
// works on pages reached from the main page but not on those opened through the menu.
u8 quick_page_enabled;
unsigned (*ActionCB)(u32 button, unsigned flags, void *data);
buttonAction_t button_action;
// Set together with current_selected by a page's init, and cleared before the next page is built;
// without both, no position is saved or restored.
guiScrollable_t *page_scrollable;
u16 *current_selected;

constexpr u32 NAV_BUTTONS = CHAN_ButtonMask(BUT_LEFT) | CHAN_ButtonMask(BUT_RIGHT) |
                            CHAN_ButtonMask(BUT_DOWN) | CHAN_ButtonMask(BUT_UP) | CHAN_ButtonMask(BUT_ENTER) |
                            CHAN_ButtonMask(BUT_EXIT);

// The mixer mode values serve as bits here: a page's menu byte carries one for each mode that
// lists it.
constexpr u8 ADV = MIXER_ADVANCED;
constexpr u8 STD = MIXER_STANDARD;

// Combines the page's menu with the mixer modes that show it: the mixer page gives MENUID_MODEL |
// ADV. The range tests depend on the order of the page IDs, so a page inserted within a range
// joins that menu. A result of 0 means the page is in no menu.
constexpr u8 menu_byte(int page) {
    if (page >= PAGEID_MODELMNU && page <= PAGEID_ABOUT) return MENUID_MAIN | ADV | STD;
    switch (page) {
    case PAGEID_MODEL:
    case PAGEID_TIMER:
    case PAGEID_TELEMCFG:
    case PAGEID_DATALOG:
    case PAGEID_MAINCFG:
        return MENUID_MODEL | ADV | STD;
    case PAGEID_MIXER:
    case PAGEID_TRIM:
        return MENUID_MODEL | ADV;
    default:
        break;
    }
    if (page >= PAGEID_REVERSE && page <= PAGEID_SWITCHASSIGN) return MENUID_MODEL | STD;
    if (page >= PAGEID_TXCFG && page <= PAGEID_RANGE) return MENUID_TX | ADV | STD;
    return 0;
}

// A change of page is refused while the page lock is set or a dialog or the keyboard is open.
bool change_refused() {
    return modal || GUI_IsModal();
}

unsigned default_action(u32 buttons, unsigned flags, void *data) {
    (void)data;
    // Returning 0 leaves the other buttons unhandled.
    if (!(buttons & CHAN_ButtonMask(BUT_EXIT))) return 0;
    if (flags & BUTTON_LONGPRESS) {
        // Checked before the stack is emptied, so a refused change does not lose the way back.
        if (!change_refused()) {
            page_stack = _page_stack;
            PAGE_ChangeByID(PAGEID_MAIN, 0);
        }
    } else if (flags & BUTTON_RELEASE) {
        // A short EXIT goes back one page, a long one straight to the main page.
        PAGE_Pop();
    }
    return 1;
}

unsigned page_change_cb(u32 buttons, unsigned flags, void *data) {
    // While a dialog or the keyboard is open, neither quick paging nor the page's own handler sees
    // the buttons. Otherwise quick paging comes first and can take a long press before the page
    // does.
    if (GUI_IsModal()) return 0;
    if (quick_page_enabled && PAGE_QuickPage(buttons, flags)) return 1;
    return ActionCB ? ActionCB(buttons, flags, data) : 0;
}
} // namespace

// Lets a page with its own button callback hand on the presses it does not use.
unsigned PAGE_DefaultAction(u32 buttons, unsigned flags, void *data) {
    return default_action(buttons, flags, data);
}

u8 PAGE_MenuByte(int page) {
    return menu_byte(page);
}

u8 PAGE_MixerModeBits() {
    // Anything but the standard mode runs the mixers as the advanced mode does.
    return Model.mixer_mode == MIXER_STANDARD ? STD : ADV;
}

// The lock must be cleared and the state set before the splash page is opened at the end, since
// PAGE_ChangeByID refuses while the lock is set.
void PAGE_Init() {
    cur_page = PAGEID_MAIN;
    modal = 0;
    page_scrollable = nullptr;
    current_selected = nullptr;
    page_stack = _page_stack;
    ActionCB = default_action;
    labelDesc.font = Display.font[STYLE_DEFAULT].font;
    labelDesc.style = LABEL_LEFT;
    labelDesc.font_color = 0xFFFF;
    labelDesc.fill_color = 0xFFFF;
    labelDesc.outline_color = 0xFFFF;
    PAGE_RemoveAllObjects();
    STANDARD_ResetPages();
    BUTTON_RegisterCallback(&button_action, NAV_BUTTONS,
                            BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                            page_change_cb, nullptr);
    PAGE_ChangeByID(PAGEID_SPLASH, 0);
}

void PAGE_Event() {
    // Many pages have no event function, which the table marks with null.
    if (pages[cur_page].event) pages[cur_page].event();
}

void PAGE_ChangeByID(u8 id, s8 menuPage) {
    if (id >= PAGEID_LAST || change_refused()) return;
    // Must come while the old widgets still exist, as the position is taken from the focused one.
    // The exit function also runs before they are removed, with cur_page still naming the old
    // page.
    PAGE_SaveCurrentPos();
    page_scrollable = nullptr;
    current_selected = nullptr;
    if (pages[cur_page].exit) pages[cur_page].exit();
    // A notifier left in place would be called for the next page's widgets.
    GUI_SelectionNotify(nullptr);
    cur_page = id;
    BUTTON_InterruptLongPress();
    if (id == PAGEID_MAIN)
        quick_page_enabled = 1;
    else if (id == PAGEID_MENU)
        quick_page_enabled = 0;
    PAGE_RemoveAllObjects();
    // Reset before the init, so that a page can install its own callback there; a callback set
    // earlier would be lost.
    ActionCB = default_action;
    pages[id].init(menuPage);
    // Done after the init, which is what provides the list and the remembered row.
    if (page_scrollable && current_selected) {
        guiObject_t *obj = GUI_ShowScrollableRowOffset(page_scrollable, *current_selected);
        if (obj) GUI_SetSelected(obj);
    }
}

void PAGE_PushByID(u8 id, int menuPage) {
    // A refused change must not leave an entry for a page that was never shown.
    if (id >= PAGEID_LAST || change_refused()) return;
    // Entry 0 is the main page, so at most five pages can be stacked above it; a sixth is refused
    // before anything is written.
    if (page_stack - _page_stack >= PAGE_STACK_SIZE - 1) {
        tfp_printf("ERROR: Page stack limit(%d) exceeded\n", PAGE_STACK_SIZE);
        return;
    }
    *++page_stack = id;
    PAGE_ChangeByID(id, (s8)menuPage);
}

void PAGE_Pop() {
    if (change_refused()) return;
    // With menu and model page stacked, the depth is 2 and the menu is reopened. At depth 1 or 0
    // the main page follows. The page below is built with argument 0, not with the one it was
    // pushed with.
    if (page_stack - _page_stack >= 2) {
        page_stack--;
        PAGE_ChangeByID(*page_stack, 0);
    } else {
        page_stack = _page_stack;
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    }
}

u8 PAGE_SetModal(u8 _modal) {
    // The old value is returned so that a caller can put it back.
    u8 old = modal;
    modal = _modal;
    return old;
}

u8 PAGE_GetModal() {
    return modal;
}

void PAGE_SetActionCB(unsigned (*callback)(u32 button, unsigned flags, void *data)) {
    // Call this from a page's init, since each page change restores the default action. With null
    // the page handles no buttons beyond quick paging.
    ActionCB = callback;
}

void PAGE_SetScrollable(guiScrollable_t *scroll, u16 *selected) {
    // Both pointers are used after the init returns, and the position is written through selected
    // when the page is left, so neither may point to a local variable.
    page_scrollable = scroll;
    current_selected = selected;
}

void PAGE_SaveCurrentPos() {
    if (page_scrollable && current_selected)
        *current_selected = (u16)GUI_ScrollableGetObjRowOffset(page_scrollable, GUI_GetSelected());
}

void PAGE_RemoveAllObjects() {
    // The widgets are taken out of the GUI before their memory is zeroed, so the GUI holds none
    // that have been wiped. The zeroing happens even when the GUI is empty.
    if (!GUI_IsEmpty()) {
        GUI_RemoveAllObjects();
        BUTTON_InterruptLongPress();
    }
    memset(&gui_objs, 0, sizeof(gui_objs));
}

void PAGE_ShowHeaderWithHeight(const char *title, u8 font, u8 width, u8 height) {
    struct LabelDesc desc = {font, LABEL_UNDERLINE, 0xFFFF, 0, 0};
    GUI_CreateLabelBox(&headerLabel, 0, 0, width, height, &desc, nullptr, nullptr, title);
}

void PAGE_ShowHeader(const char *title) {
    PAGE_ShowHeaderWithHeight(title, Display.font[STYLE_DEFAULT].font, SCREEN_WIDTH,
                              Display.metrics.header_height);
}

const char *PAGE_GetName(int i) {
    if (i < 0 || i >= PAGEID_LAST) return "";
    // The table holds untranslated names; translating at the time of the call follows the current
    // language.
    return _tr(pages[i].pageName);
}

int PAGE_GetNumPages() {
    return PAGEID_LAST;
}

int PAGE_GetStartPage() {
    return PAGEID_MENU;
}

int PAGE_GetID() {
    return cur_page;
}

int PAGE_IsValidQuickPage(int page) {
    if (page < 0 || page >= PAGEID_LAST || page == PAGEID_SPLASH) return 0;
    // The page must be listed for the model's mixer mode: the mixer page fails in standard mode,
    // and pages in no menu fail in both.
    return (menu_byte(page) & PAGE_MixerModeBits()) != 0;
}

unsigned PAGE_QuickPage(u32 buttons, unsigned flags) {
    // Only a long press counts: UP goes forward through the slots, DOWN back.
    if (!(flags & BUTTON_LONGPRESS)) return 0;
    if (buttons & CHAN_ButtonMask(BUT_UP)) {
        PAGE_ChangeQuick(1);
        return 1;
    }
    if (buttons & CHAN_ButtonMask(BUT_DOWN)) {
        PAGE_ChangeQuick(-1);
        return 1;
    }
    return 0;
}

void PAGE_ChangeQuick(int dir) {
    const u8 *slot = Model.pagecfg2.quickpage;
    // A slot counts when it names a page that could have been chosen for it: one listed in a
    // menu of the model's mixer mode. Anything else read from a file is passed over.
    auto counts = [slot](int pos) {
        // Position 0 is the main page, and position n is slot[n - 1]. IDs 0 and 1 are the main
        // page and the main menu, which are not quick pages.
        return pos == 0 || (slot[pos - 1] >= 2 && PAGE_IsValidQuickPage(slot[pos - 1]));
    };
    // An unset slot holds 0, which is no place of the main page in the cycle.
    int pos = 0;
    // If the current page is in no slot, pos stays 0 and the search starts from the main page's
    // place.
    for (int i = 1; i <= NUM_QUICKPAGES; i++) {
        if (counts(i) && slot[i - 1] == cur_page) {
            pos = i;
            break;
        }
    }
    // Going back is done by adding: with 4 slots there are 5 positions, and from position 2 a step
    // of 4 gives 6 % 5 = 1. The remainder never becomes negative this way.
    int step = dir > 0 ? 1 : NUM_QUICKPAGES;
    // Ends even if no slot counts, because position 0 is accepted and the single steps reach it.
    do {
        pos = (pos + step) % (NUM_QUICKPAGES + 1);
    } while (!counts(pos));
    // The page stack is left as it is, so from a quick page opened on the main page EXIT returns
    // to the main page.
    PAGE_ChangeByID(pos ? slot[pos - 1] : (u8)PAGEID_MAIN, 0);
}

int PAGE_TelemStateCheck(char *str) {
    // Returns 1 and leaves str untouched when telemetry is on. Otherwise str receives a two-line
    // message and must have room for the translated texts.
    int state = PROTOCOL_GetTelemetryState();
    if (state == PROTO_TELEM_ON) return 1;
    tfp_sprintf(str, "%s\n%s", _tr("Telemetry"),
                state == PROTO_TELEM_OFF ? _tr("is turned off") : _tr("is not supported"));
    return 0;
}

void PAGE_Test() {
    // Rebuilds the range test page in place. The exit function runs first, so that the init starts
    // from the same state as on a normal entry.
    if (cur_page != PAGEID_RANGE) return;
    if (pages[cur_page].exit) pages[cur_page].exit();
    // A build function expects no widgets of its own to be live.
    PAGE_RemoveAllObjects();
    pages[cur_page].init(0);
}
