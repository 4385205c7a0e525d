// The trim pages: the list of the ten trims with their steps, and the editor of one trim's
// input, step, buttons and switch.
#include "pages/128x64x1/pages.h"

#include "config/language.h"
#include "config/tx.h"
#include "inputs.h"
#include "mixer.h"

#include <cstdint>

namespace {
// Shows the trims as a list and edits one of them on a second page. The list works on the mixer's
// own trims, so a step changed there counts at once, while pressing a trim's source button opens
// the editor for it. The editor changes a copy in tp->trim, which reaches the mixer only through
// save_cb; leaving without Save drops it. Callbacks on both pages get their row number packed into
// the data pointer, and the list and the editor share PAGE_TrimStepValue for the step.
struct trim_obj *const gui = &gui_objs.u.trim;
struct trim2_obj *const gui2 = &gui_objs.u.trim2;
struct trim_page *const tp = &pagemem.u.trim_page;

constexpr int TRIM_STEP_POSITIONS = 193;
// The highest id that step_button may reach, since its range includes both ends.
constexpr int LAST_BUTTON_ID = BUT_LAST - 1;
constexpr int EDIT_ROWS = 5;

// The list position, kept across visits.
u16 current_selected;

// The pointer is a plain number and must not be dereferenced.
int row_of(const void *data) {
    return (int)(intptr_t)data;
}

// ---- The trim list ----

const char *label_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return _tr((const char *)data);
}

const char *src_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return INPUT_SourceName(tempstring, MIXER_MapChannel(MIXER_GetAllTrims()[row_of(data)].src));
}

void src_press_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    // The list position is saved while the list is still the current page, so that coming back
    // finds the same row.
    PAGE_SaveCurrentPos();
    PAGE_PushByID(PAGEID_TRIMEDIT, row_of(data));
}

const char *step_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    // This is the live trim, not a copy: a change here needs no Save.
    struct Trim *trim = &MIXER_GetAllTrims()[row_of(data)];
    return PAGE_TrimStepValue(&trim->step, dir, tempstring);
}

const char *pos_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return INPUT_ButtonName(MIXER_GetAllTrims()[row_of(data)].pos);
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    // relrow picks the widget slot and absrow the trim, so the slots are used again as the list
    // scrolls.
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    u8 h = Display.metrics.line_height;
    const void *idx = (const void *)(intptr_t)absrow;
    GUI_CreateButtonPlateText(&gui->src[relrow], 0, y, 37, h, &Display.font[STYLE_BUTTON], src_cb, 0,
                              src_press_cb, idx);
    GUI_CreateTextSelectPlate(&gui->item[relrow], 38, y, 52, h, &Display.font[STYLE_TINY], nullptr, step_cb,
                              (void *)idx);
    GUI_CreateLabelBox(&gui->name[relrow], 90, y, 34, h, &Display.font[STYLE_TINY], pos_cb, nullptr, idx);
    // Two fields of the row can be selected, the source button and the step; getobj_cb must serve
    // the same two.
    return 2;
}

guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)data;
    if (relrow < 0 || relrow >= MAX_VISIBLE_ROWS) return nullptr;
    // Whatever column is asked for other than 0, the step field is the answer.
    return col == 0 ? (guiObject_t *)&gui->src[relrow] : (guiObject_t *)&gui->item[relrow];
}

// ---- The trim editor ----

// The next button id in the direction of dir that the transmitter has; the current id when
// there is none that way.
u8 step_button(u8 id, int dir) {
    int v = id;
    while (dir) {
        int next = GUI_TextSelectHelper(v, 0, LAST_BUTTON_ID, (s8)dir, 1, 1, nullptr);
        if (next == v) return id;
        v = next;
        if (!(Transmitter.ignore_buttons & (1u << v))) return (u8)v;
    }
    return id;
}

const char *edit_label_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    static const char *const names[EDIT_ROWS] = {"Input", "Trim Step", "Trim -", "Trim +", "Switch"};
    return _tr(names[row_of(data)]);
}

// A switch is a source number; a stored byte outside the source table, or one carrying the
// inversion bit, is no switch, and the mixer must never index its values with it.
u8 valid_switch(u8 sw) {
    return SRC_NUM(sw) <= NUM_SOURCES ? SRC_NUM(sw) : 0;
}

const char *edit_value_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    // Changes go to the copy, and each case stores its value even when dir is 0.
    struct Trim *t = &tp->trim;
    switch (row_of(data)) {
    case 0:
        t->src = (u8)INPUT_SelectSource(t->src, dir, nullptr);
        return INPUT_SourceName(tempstring, MIXER_MapChannel(t->src));
    case 1:
        return PAGE_TrimStepValue(&t->step, dir, tempstring);
    case 2:
        t->neg = step_button(t->neg, dir);
        return INPUT_ButtonName(t->neg);
    case 3:
        t->pos = step_button(t->pos, dir);
        return INPUT_ButtonName(t->pos);
    default:
        // A byte that is no valid switch becomes 0 first, so stepping starts from no switch.
        t->sw = (u8)INPUT_SelectSource(valid_switch(t->sw), dir, nullptr);
        return INPUT_SourceName(tempstring, t->sw);
    }
}

// Sets a value from an input the user moved instead of from left and right. Row 0 takes it as the
// trim's input, row 4 as its switch, and other rows just show their value, since a dir of 0 steps
// nothing.
const char *edit_input_cb(guiObject_t *obj, int src, int value, void *data) {
    (void)obj;
    (void)value;
    struct Trim *t = &tp->trim;
    switch (row_of(data)) {
    case 0:
        t->src = (u8)INPUT_SelectInput(t->src, (int)MIXER_MapChannel((unsigned)src), nullptr);
        return INPUT_SourceName(tempstring, MIXER_MapChannel(t->src));
    case 4:
        // A source that is 0, negative or past the table leaves the switch as it was, and the old
        // one is shown.
        if (src > 0 && src <= NUM_SOURCES) t->sw = (u8)src;
        return INPUT_SourceNameAbbrevSwitch(tempstring, valid_switch(t->sw));
    default:
        return edit_value_cb(obj, 0, data);
    }
}

int edit_row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    u8 h = Display.metrics.line_height;
    void *idx = (void *)(intptr_t)absrow;
    labelDesc.style = LABEL_LEFT;
    GUI_CreateLabelBox(&gui2->label[relrow], 0, y, 0, h, &labelDesc, edit_label_cb, nullptr, idx);
    // These are the two rows edit_input_cb has cases for; a new row that is set by moving an input
    // must be added in both places.
    bool by_input = absrow == 0 || absrow == 4;
    GUI_CreateTextSourcePlate(&gui2->value[relrow], 60, y, 63, h, &Display.font[STYLE_TEXTSEL], nullptr,
                              edit_value_cb, by_input ? edit_input_cb : nullptr, idx);
    return 1;
}

guiObject_t *edit_getobj_cb(int relrow, int col, void *data) {
    (void)col;
    (void)data;
    return relrow >= 0 && relrow < MAX_VISIBLE_ROWS ? (guiObject_t *)&gui2->value[relrow] : nullptr;
}

const char *save_str_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    return _tr("Save");
}

void save_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    // The switch is checked once more because the row may never have been drawn, and then the
    // stored byte would go back unchecked.
    tp->trim.sw = valid_switch(tp->trim.sw);
    MIXER_GetAllTrims()[tp->index] = tp->trim;
    // The buttons are registered again after the trim is stored, since its neg and pos may now
    // name other buttons.
    MIXER_RegisterTrimButtons();
    PAGE_Pop();
}
} // namespace

const char *PAGE_TrimStepValue(u8 *step, int dir, char *str) {
    // Shown in the order On/Off, Toggle, Momentary, 0.1 ... 100; a stored step outside 1..193
    // turns into the nearest order position's step.
    int p = (*step + 2) % TRIM_STEP_POSITIONS;
    // p is the place in the shown order: stored steps 191, 192 and 193 are places 0, 1 and 2, and
    // step 1 is place 3. The next line turns it back: place 0 gives (0 + 190) % 193 + 1 = 191, and
    // place 3 gives 193 % 193 + 1 = 1.
    p = GUI_TextSelectHelper(p, 0, TRIM_STEP_POSITIONS - 1, (s8)dir, 1, 5, nullptr);
    *step = (u8)((p + TRIM_STEP_POSITIONS - 3) % TRIM_STEP_POSITIONS + 1);
    if (*step == TRIM_MOMENTARY) return _tr("Momentary");
    if (*step == TRIM_TOGGLE) return _tr("Toggle");
    if (*step == TRIM_ONOFF) return _tr("On/Off");
    // Steps up to 99 count tenths, so 99 reads 9.9. From 100 on each step is a whole unit: 100
    // reads 10 and 190 reads 100.
    if (*step >= 100)
        tfp_sprintf(str, "%d", *step - 90);
    else
        tfp_sprintf(str, "%d.%d", *step / 10, *step % 10);
    return str;
}

void PAGE_TrimInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("Input"));
    u8 h = Display.metrics.line_height;
    GUI_CreateLabelBox(&gui->steplbl, 50, 0, 31, h, &Display.font[STYLE_DEFAULT], label_cb, nullptr, "Step");
    GUI_CreateLabelBox(&gui->trimposlbl, 90, 0, 30, h, &Display.font[STYLE_DEFAULT], label_cb, nullptr,
                       "Trim +");
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, header, 128, 64 - header, Display.metrics.line_space, NUM_TRIMS,
                         row_cb, getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

void PAGE_TrimEditInit(int page) {
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    tp->index = (u8)(page >= 0 && page < NUM_TRIMS ? page : 0);
    // The copy must be in place before the rows are created, because their callbacks read it.
    tp->trim = MIXER_GetAllTrims()[tp->index];
    PAGE_ShowHeader(_tr("Edit"));
    GUI_CreateButtonPlateText(&gui2->save, 63, 0, 57, Display.metrics.line_height,
                              &Display.font[STYLE_BUTTON], save_str_cb, 0, save_cb, nullptr);
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&gui2->scrollable, 0, header, 128, 64 - header, Display.metrics.line_space,
                         EDIT_ROWS, edit_row_cb, edit_getobj_cb, nullptr, nullptr);
    // Puts the focus on the input row rather than on Save.
    GUI_SetSelected((guiObject_t *)&gui2->value[0]);
}
