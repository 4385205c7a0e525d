// Switch assignment: which switch drives each function. The choices are applied together
// with ENTER, which rebuilds the switch-dependent mixers.
#include "pages/128x64x1/standard/standard.h"

#include "config/language.h"
#include "inputs.h"
#include "music.h"

namespace {
u8 switch_idx[SWITCHFUNC_LAST];

// The switches: from "RUD DR" to the last position of "FMODE".
constexpr int FIRST_SWITCH = INP_RUD_DR0;
constexpr int LAST_SWITCH = INP_LAST - 1;

const char *const function_names[SWITCHFUNC_LAST] = {
    "Fly mode", "Thr hold", "Gyro sense", "D/R&Exp -AIL", "D/R&Exp -ELE", "D/R&Exp -RUD",
};

const char *name_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return _tr(function_names[(intptr_t)data]);
}

bool is_switch(int src) {
    return src >= FIRST_SWITCH && src <= LAST_SWITCH && INPUT_NumSwitchPos(src) > 0;
}

// One step to the next or previous switch. Stepping past either end stays on the switch
// there: a channel or an analog input has no positions to switch the mixers by. An assignment
// that is no switch (read from a model's mixers) steps onto the first or the last switch.
const char *switch_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    int f = (int)(intptr_t)data;
    int sw = switch_idx[f];
    if (dir && !is_switch(sw)) {
        switch_idx[f] = (u8)(dir > 0 ? FIRST_SWITCH : INPUT_GetFirstSwitch(LAST_SWITCH));
    } else if (dir) {
        int next = INPUT_SelectAbbrevSource(sw, dir);
        if (next < FIRST_SWITCH) next = FIRST_SWITCH;
        if (!is_switch(next)) next = sw;
        switch_idx[f] = (u8)INPUT_GetFirstSwitch(next);
    }
    char name[SOURCE_NAME_LEN];
    tfp_snprintf(tempstring, sizeof tempstring, "%s", INPUT_SourceNameAbbrevSwitch(name, switch_idx[f]));
    return tempstring;
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    u8 h = Display.metrics.line_height;
    const struct LabelDesc *desc = &Display.font[STYLE_DEFAULT];
    GUI_CreateLabelBox(&stdgui->label[relrow], 0, y, 0, h, desc, name_cb, nullptr,
                       (const void *)(intptr_t)absrow);
    GUI_CreateTextSelectPlate(&stdgui->value[relrow], 77, y, 46, h, desc, nullptr, switch_cb,
                              (void *)(intptr_t)absrow);
    return 1;
}

guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)col;
    (void)data;
    return relrow >= 0 && relrow < MAX_VISIBLE_ROWS ? (guiObject_t *)&stdgui->value[relrow] : nullptr;
}

void apply() {
    MappedSimpleChannels &c = mapped_std_channels;
    for (int f = 0; f < SWITCHFUNC_LAST; f++)
        c.switches[f] = switch_idx[f];
    struct Limit &limit = Model.limits[c.throttle];
    if (SRC_NUM(limit.safetysw)) {
        u8 hold = c.switches[SWITCHFUNC_HOLD];
        limit.safetysw = hold ? (u8)(hold | SRC_INVERT) : 0;
    }
    STDMIXER_SaveSwitches();
}

unsigned action_cb(u32 button, unsigned flags, void *data) {
    if (button & CHAN_ButtonMask(BUT_ENTER)) {
        MUSIC_Play(MUSIC_SAVING);
        apply();
        return 1;
    }
    return PAGE_DefaultAction(button, flags, data);
}
} // namespace

void PAGE_SwitchAssignInit(int page) {
    (void)page;
    PAGE_SetActionCB(action_cb);
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    STDMIXER_InitSwitches();
    for (int f = 0; f < SWITCHFUNC_LAST; f++) {
        // What the mixers hold may be any source. One that is no switch stays as it is until
        // stepped, so that ENTER leaves its function's mixers alone.
        u8 assigned = mapped_std_channels.switches[f];
        switch_idx[f] = is_switch(SRC_NUM(assigned)) ? (u8)STDMIX_FirstSwitch(assigned) : assigned;
    }
    PAGE_ShowHeader(_tr("Press ENT to change"));
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&stdgui->scrollable, 0, header, STD_PAGE_WIDTH, 64 - header,
                         Display.metrics.line_space, SWITCHFUNC_LAST, row_cb, getobj_cb, nullptr, nullptr);
    guiObject_t *first = GUI_GetScrollableObj(&stdgui->scrollable, 0, 0);
    if (first) GUI_SetSelected(first);
}
