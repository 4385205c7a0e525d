// The layout editor: the main-page elements as numbered frames at their places; ENTER picks
// the focused one up and the arrows move it, 1 pixel a press and 10 a repeat.
#include "pages/128x64x1/pages.h"

#include "config/language.h"
#include "screen/lcd.h"

#include <cstdint>

namespace {
// The frames live in a union with the objects of other pages, so they may be touched only while
// this page is the one on display.
struct mainlayout_obj *const gui = &gui_objs.u.mainlayout;
struct layout_page *const lp = &pagemem.u.layout_page;

constexpr int SCREEN_W = 128;
constexpr int SCREEN_H = 64;
// The looks of the frames.
enum { LOOK_MODEL, LOOK_TRIM, LOOK_BOX, LOOK_BAR, LOOK_TOGGLE, NUM_LOOKS };

// The coordinate labels hold pointers to these buffers, so show_coords rewrites the text in place
// and then asks for a redraw.
char xstr[8], ystr[8];

// Gives the index into gui->desc for an element type. Both trims share one look, and value boxes,
// battery and transmitter power fall to the default.
int look_of(int type) {
    switch (type) {
    case ELEM_MODELICO:
        return LOOK_MODEL;
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        return LOOK_TRIM;
    case ELEM_BAR:
        return LOOK_BAR;
    case ELEM_TOGGLE:
        return LOOK_TOGGLE;
    default:
        return LOOK_BOX;
    }
}

// Finds the selected object by comparing addresses with the frames; -1 when nothing, or something
// else, is selected.
int focused_element() {
    guiObject_t *obj = GUI_GetSelected();
    for (int i = 0; i < NUM_ELEMS; i++)
        if (obj == (guiObject_t *)&gui->elem[i]) return i;
    return -1;
}

// The element index travels inside the data pointer. The text sits in the shared tempstring, so it
// holds only until the next user of that buffer; the model picture returns its translated name
// instead.
const char *frame_text_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    int idx = (int)(intptr_t)data;
    int type = ELEM_TYPE(&Model.pagecfg2.elem[idx]);
    int n = elem_abs_to_rel(idx) + 1;
    if (type == ELEM_MODELICO) return _tr("Model");
    if (type == ELEM_BATTERY)
        tfp_snprintf(tempstring, sizeof tempstring, "B: %d", n);
    else if (type == ELEM_TXPOWER)
        tfp_snprintf(tempstring, sizeof tempstring, "P: %d", n);
    else
        tfp_snprintf(tempstring, sizeof tempstring, "%d", n);
    return tempstring;
}

// Does nothing, because action_cb does the picking up.
void frame_press_cb(guiObject_t *obj, s8 press_type, const void *data) {
    (void)obj;
    (void)press_type;
    (void)data;
}

// The zeros set here are what is shown for a negative idx or an unused slot, since GetWidgetLoc
// then leaves its outputs alone.
void show_coords(int idx) {
    u16 x = 0, y = 0, w = 0, h = 0;
    if (idx >= 0) GetWidgetLoc(&Model.pagecfg2.elem[idx], &x, &y, &w, &h);
    tfp_snprintf(xstr, sizeof xstr, "%d", x);
    tfp_snprintf(ystr, sizeof ystr, "%d", y);
    GUI_Redraw(&gui->x);
    GUI_Redraw(&gui->y);
}

// While an element is held, move() rebuilds the frames and reports the coordinates itself, so
// selection changes are ignored until it is put down.
void notify_cb(guiObject_t *obj) {
    (void)obj;
    if (lp->selected_for_move < 0) show_coords(focused_element());
}

// The four-way arrow of the move mark, one five-bit column a byte, bit 0 at the top.
void arrow_cb(guiObject_t *obj, const void *data) {
    (void)data;
    static const u8 columns[9] = {4, 14, 0, 10, 27, 10, 0, 14, 4};
    for (int c = 0; c < 9; c++)
        for (int r = 0; r < 5; r++)
            if (columns[c] & (1 << r))
                LCD_FillRect((u16)(obj->box.x + c), (u16)(obj->box.y + r), 1, 1, GUI_INK);
}

// Every slot is cleared before the first frame is created, including slots past the end of the
// layout. Creation stops at the first unused slot.
void build_frames() {
    for (int i = 0; i < NUM_ELEMS; i++)
        GUI_RemoveObj((guiObject_t *)&gui->elem[i]);
    for (int i = 0; i < NUM_ELEMS; i++) {
        u16 x, y, w, h;
        if (!GetWidgetLoc(&Model.pagecfg2.elem[i], &x, &y, &w, &h)) break;
        GUI_CreateLabelBox(&gui->elem[i], x, y, w, h, &gui->desc[look_of(ELEM_TYPE(&Model.pagecfg2.elem[i]))],
                           frame_text_cb, frame_press_cb, (const void *)(intptr_t)i);
    }
}

// Needs a picked-up element, as selected_for_move is used as an index unchecked. The position is
// clamped so that the frame stays on the display: a 48 pixel wide box at x 75 moved by 10 gives
// 85, which is cut to 128 - 48 = 80.
void move(int dx, int dy) {
    int idx = lp->selected_for_move;
    int x = lp->selected_x + dx, y = lp->selected_y + dy;
    int max_x = SCREEN_W - lp->selected_w, max_y = SCREEN_H - lp->selected_h;
    // y 0 would leave the slot looking free at x 0: the layout would end there.
    if (x > max_x) x = max_x;
    // Tested after the upper limit, so 0 wins if the element is wider than the display and max_x
    // is negative.
    if (x < 0) x = 0;
    if (y > max_y) y = max_y;
    if (y < 1) y = 1;
    lp->selected_x = (u16)x;
    lp->selected_y = (u16)y;
    struct elem *e = &Model.pagecfg2.elem[idx];
    // The new position goes straight into the model, with the type passed along so that it is
    // kept.
    ELEM_SET_POS(e, x, y, ELEM_TYPE(e));
    build_frames();
    // The frames were just removed and created anew, so the focus is put back on the moved one;
    // action_cb ignores the arrows when nothing is selected.
    GUI_SetSelected((guiObject_t *)&gui->elem[idx]);
    show_coords(idx);
}

// Starts a move for idx, or ends it when idx is negative. Ending only hides the mark: the model
// already has the last position, so nothing is undone.
void set_moving(int idx) {
    lp->selected_for_move = idx;
    GUI_SetHidden((guiObject_t *)&gui->editelem, idx < 0);
    if (idx < 0) return;
    u16 x, y, w, h;
    GetWidgetLoc(&Model.pagecfg2.elem[idx], &x, &y, &w, &h);
    lp->selected_x = x;
    lp->selected_y = y;
    // The size is taken once at pick-up, and move() clamps against it for the whole move.
    lp->selected_w = w;
    lp->selected_h = h;
    show_coords(idx);
}

unsigned action_cb(u32 buttons, unsigned flags, void *data) {
    (void)data;
    auto has = [buttons](int b) { return (buttons & CHAN_ButtonMask(b)) != 0; };
    if (has(BUT_EXIT)) {
        // EXIT acts on release, but its other events are consumed too. The first release puts a
        // held element down, the next one leaves the page.
        if (flags & BUTTON_RELEASE) {
            if (lp->selected_for_move >= 0)
                set_moving(-1);
            else
                PAGE_Pop();
        }
        return 1;
    }
    // Releases are dropped here so that a press moves the element once and not twice.
    if (!GUI_GetSelected() || (flags & BUTTON_RELEASE)) return 0;
    if (lp->selected_for_move < 0) {
        if (has(BUT_ENTER) && (flags & BUTTON_PRESS) && focused_element() >= 0) {
            set_moving(focused_element());
            return 1;
        }
        return 0;
    }
    // A long ENTER while moving does nothing here: the list of the configuration page would be
    // built over the frames, which share its memory.
    if (has(BUT_ENTER)) return 0;
    int step = (flags & BUTTON_LONGPRESS) ? 10 : 1;
    if (has(BUT_LEFT))
        move(-step, 0);
    else if (has(BUT_RIGHT))
        move(step, 0);
    else if (has(BUT_UP))
        move(0, -step);
    else if (has(BUT_DOWN))
        move(0, step);
    return 1;
}

const char *text_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return (const char *)data;
}
} // namespace

void PAGE_LayoutEditInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(action_cb);
    lp->selected_x = lp->selected_y = 0;
    lp->selected_for_move = -1;
    lp->long_press = 0;

    // All looks start from the micro font and differ only in style: trims get brackets, the rest a
    // square box.
    for (int i = 0; i < NUM_LOOKS; i++) {
        gui->desc[i] = Display.font[STYLE_MICRO];
        gui->desc[i].style = i == LOOK_TRIM ? LABEL_BRACKET : LABEL_SQUAREBOX;
        gui->desc[i].font_color = GUI_INK;
        gui->desc[i].outline_color = GUI_INK;
        gui->desc[i].fill_color = GUI_BACKGROUND;
    }
    struct LabelDesc mark = Display.font[STYLE_MICRO];
    mark.style = LABEL_FILL;
    mark.fill_color = GUI_BACKGROUND;
    mark.outline_color = GUI_BACKGROUND;
    // The rectangle serves as a place for the move mark: its 9 by 5 pixels match the columns and
    // rows arrow_cb draws.
    GUI_CreateRect(&gui->editelem, 41, 1, 9, 5, &mark);
    gui->editelem.CallBack = arrow_cb;
    GUI_SetHidden((guiObject_t *)&gui->editelem, 1);

    struct LabelDesc micro = Display.font[STYLE_MICRO];
    micro.style = LABEL_LEFT;
    GUI_CreateLabelBox(&gui->xlbl, 0, 1, 0, 0, &micro, text_cb, nullptr, "X:");
    GUI_CreateLabelBox(&gui->x, 8, 1, 13, 6, &micro, text_cb, nullptr, xstr);
    GUI_CreateLabelBox(&gui->ylbl, 22, 1, 0, 0, &micro, text_cb, nullptr, "Y:");
    GUI_CreateLabelBox(&gui->y, 30, 1, 9, 6, &micro, text_cb, nullptr, ystr);

    build_frames();
    // With an empty layout no frame is selected, and the coordinates below read 0.
    if (gui->elem[0].header.flags & GUIFLAG_IN_LIST) GUI_SetSelected((guiObject_t *)&gui->elem[0]);
    show_coords(focused_element());
    GUI_SelectionNotify(notify_cb);
}
