// The object core: the object list, lazy redraw, focus order and the navigation buttons.
#include "gui/gui.h"
#include "screen/lcd.h"

// The main list is in order of creation, which is both the drawing order and the focus order. The
// objects belong to their creators; these pointers only refer to them, and GUI_RemoveObj clears
// those that would dangle.
struct guiHeader *objHEAD;
struct guiHeader *objSELECTED;
struct guiHeader *objTOUCHED;
struct guiHeader *objDIALOG;
struct guiHeader *objModalButton;
u8 FullRedraw;

const struct ImageMap image_map[IMAGE_MAP_END] = {
    {nullptr, 37, 15, 0, 0}, // DRAW_BTN32_15: the size of a dialog button
};

namespace {
// Told of focus changes made by GUI_SetSelected, and given null when EXIT drops the focus.
void (*select_notify)(guiObject_t *obj);
buttonAction_t button_action;
buttonAction_t button_modalaction;

constexpr u32 NAV_BUTTONS = CHAN_ButtonMask(BUT_LEFT) | CHAN_ButtonMask(BUT_RIGHT) |
                            CHAN_ButtonMask(BUT_DOWN) | CHAN_ButtonMask(BUT_UP) | CHAN_ButtonMask(BUT_ENTER) |
                            CHAN_ButtonMask(BUT_EXIT);
// With one bit per button, subtracting 1 from the bit of BUT_LAST sets all the bits below it.
constexpr u32 ALL_BUTTONS = CHAN_ButtonMask(BUT_LAST) - 1;

bool has(u32 buttons, int button) {
    return (buttons & CHAN_ButtonMask(button)) != 0;
}

// Can take the focus during navigation: selectable and not hidden.
bool eligible(const guiObject_t *obj) {
    return (obj->flags & GUIFLAG_SELECTABLE) && !(obj->flags & GUIFLAG_HIDDEN);
}

// The start of the objects that the user can reach: the modal object hides all before it.
guiObject_t *first_reachable() {
    guiObject_t *modal = GUI_IsModal();
    return modal ? modal : objHEAD;
}

// Incremental redraw of the list that starts at head (the main list when head is none).
void refresh(guiObject_t *head) {
    guiObject_t *modal = GUI_IsModal();
    if (FullRedraw) {
        // A redraw request of the weaker kind is dropped here while a dialog is open, whereas
        // REDRAW_EVERYTHING repaints the page and the dialog over it.
        if (!modal || modal->Type != Dialog || FullRedraw == REDRAW_EVERYTHING) {
            GUI_DrawScreen();
            return;
        }
        // Only the dialog and what follows it is redrawn; the page under it stays as it is.
        FullRedraw = REDRAW_ONLY_DIRTY;
    }
    // The rows of a scrollable are given as head. On the main list a modal object is the start, so
    // dirty objects before it keep their mark until it is gone.
    guiObject_t *start = head ? head : modal ? modal : objHEAD;
    // Hidden objects are erased in a pass of their own before anything is drawn; otherwise an
    // erase could wipe out an overlapping object just painted.
    for (guiObject_t *obj = start; obj; obj = obj->next) {
        if ((obj->flags & GUIFLAG_HIDDEN) && (obj->flags & GUIFLAG_DIRTY)) {
            GUI_DrawBackground(obj->box.x, obj->box.y, obj->box.width, obj->box.height);
            obj->flags &= ~GUIFLAG_DIRTY;
        }
    }
    for (guiObject_t *obj = start; obj; obj = obj->next) {
        if (obj->flags & GUIFLAG_HIDDEN) continue;
        // The rows are visited even if the scrollable itself is clean, since a row carries its own
        // dirty mark.
        if (obj->Type == Scrollable && ((guiScrollable_t *)obj)->head) {
            obj->flags &= ~GUIFLAG_DIRTY;
            refresh(((guiScrollable_t *)obj)->head);
        } else if (obj->flags & GUIFLAG_DIRTY) {
            // A transparent object does not paint its whole box, so its previous picture must be
            // erased first.
            if (obj->flags & GUIFLAG_TRANSPARENT)
                GUI_DrawBackground(obj->box.x, obj->box.y, obj->box.width, obj->box.height);
            GUI_DrawObject(obj);
        }
    }
}

// The old object is marked so that it loses its highlight, and objSELECTED is cleared before the
// notification so that the callback already sees no focus.
void drop_focus() {
    if (!objSELECTED) return;
    _GUI_Redraw(objSELECTED);
    objSELECTED = nullptr;
    if (select_notify) select_notify(nullptr);
}

void move_focus(guiObject_t *obj) {
    if (obj && obj != objSELECTED) GUI_SetSelected(obj);
}

// A nonzero result means the button is used up; 0 lets it go on to other handlers, which a modal
// object prevents.
unsigned handle_buttons(u32 button, unsigned flags, void *data) {
    (void)data;
    // Read before the button is passed on, because a callback may close the dialog and change the
    // answer.
    bool modal = GUI_IsModal() != nullptr;
    if (has(button, BUT_LEFT) || has(button, BUT_RIGHT) || has(button, BUT_ENTER)) {
        if (objSELECTED) return GUI_ObjButton(objSELECTED, button, flags) || modal;
        return modal;
    }
    if (has(button, BUT_DOWN) || has(button, BUT_UP)) {
        // The press itself is used up without moving the focus; a release or long press moves it.
        // Without a focus, UP looks for the first object just as DOWN does.
        if (flags & (BUTTON_RELEASE | BUTTON_LONGPRESS)) {
            if (has(button, BUT_DOWN) || !objSELECTED)
                move_focus(GUI_GetNextSelectable(objSELECTED));
            else
                move_focus(GUI_GetPrevSelectable(objSELECTED));
        }
        return 1;
    }
    if (has(button, BUT_EXIT)) {
        // EXIT works in two stages: with a focus, the press is held back and the release drops the
        // focus; without one, the press goes on to the page unless something is modal.
        if ((flags & BUTTON_RELEASE) && objSELECTED) {
            drop_focus();
            return 1;
        }
        if ((flags & BUTTON_PRESS) && !objSELECTED) return modal;
    }
    return 1;
}

// While a dialog is open: EXIT answers with the dialog's default button, ENTER with the focused
// one; UP and DOWN go on to the ordinary handler, which moves the focus between the buttons.
unsigned handle_modalbuttons(u32 button, unsigned flags, void *data) {
    (void)data;
    // A dialog answers on the press already, so the release that follows is swallowed here and
    // cannot reach the page.
    if (flags & BUTTON_RELEASE) return 1;
    if (has(button, BUT_EXIT)) {
        // GUI_TouchRelease acts on objTOUCHED, so it is set first. A dialog without buttons has
        // null here: nothing happens, yet the button is still used up.
        objTOUCHED = objModalButton;
        GUI_TouchRelease();
        return 1;
    }
    if (has(button, BUT_ENTER)) {
        objTOUCHED = objSELECTED ? objSELECTED : objModalButton;
        GUI_TouchRelease();
        return 1;
    }
    return 0;
}

// Unlinks obj from the list at *head; the first widget of a row hands the row start on.
bool unlink(guiObject_t **head, guiObject_t *obj) {
    // Walking over the links rather than the objects makes removal of the head the same case as
    // any other. False means obj was not in this list, so the caller can try another.
    for (guiObject_t **link = head; *link; link = &(*link)->next) {
        if (*link != obj) continue;
        *link = obj->next;
        // If A starts a row of A, B and C, removing A makes B the start; if the next object
        // already starts a row, A was alone and nothing is handed on.
        if ((obj->flags & GUIFLAG_ROW_START) && obj->next && !(obj->next->flags & GUIFLAG_ROW_START))
            obj->next->flags |= GUIFLAG_ROW_START;
        return true;
    }
    return false;
}

// Compares addresses and never reads obj, so a pointer to an object already gone may be passed.
bool in_list(guiObject_t *head, guiObject_t *obj) {
    for (guiObject_t *o = head; o; o = o->next)
        if (o == obj) return true;
    return false;
}
} // namespace

// Appends obj at the end of the main list, so it is drawn after, and thus over, the earlier ones.
// An object already linked keeps its place and is only marked for redrawing.
void connect_object(guiObject_t *obj) {
    obj->flags |= GUIFLAG_IN_LIST | GUIFLAG_DIRTY;
    // A record built again in place must not be linked twice (that would close the list in a loop).
    guiObject_t **link = &objHEAD;
    while (*link) {
        if (*link == obj) return;
        link = &(*link)->next;
    }
    obj->next = nullptr;
    *link = obj;
}

// Looks in the main list and in the rows of each scrollable in it. Like in_list it does not read
// obj, so DialogClose can test a focus that its callback may have removed.
u8 GUI_ObjectExists(guiObject_t *obj) {
    if (!obj) return 0;
    for (guiObject_t *o = objHEAD; o; o = o->next) {
        if (o == obj) return 1;
        if (o->Type == Scrollable && in_list(((guiScrollable_t *)o)->head, obj)) return 1;
    }
    return 0;
}

// Font 0 in a description stands for the font of the default style.
u8 GUI_FontOf(const struct LabelDesc *desc) {
    return desc->font ? desc->font : Display.font[STYLE_DEFAULT].font;
}

// Takes obj out of its list with all that depends on it; the record itself stays with its owner.
// An object not in a list is ignored, so a second call does no harm.
void GUI_RemoveObj(guiObject_t *obj) {
    if (!obj || !(obj->flags & GUIFLAG_IN_LIST)) return;
    switch (obj->Type) {
    case Dialog:
        GUI_HandleModalButtons(0);
        // Everything behind the dialog goes with it, which includes its buttons, as they were
        // connected after it.
        if (obj->next) GUI_RemoveHierObjects(obj->next);
        objDIALOG = nullptr;
        objModalButton = nullptr;
        break;
    case Keyboard:
        // The button action lies inside the record; left registered, it would outlive the object.
        BUTTON_UnregisterCallback(&((guiKeyboard_t *)obj)->action);
        break;
    case Scrollbar:
        BUTTON_UnregisterCallback(&((guiScrollbar_t *)obj)->action);
        break;
    case Scrollable:
        GUI_RemoveScrollableObjs(obj);
        GUI_RemoveObj(&((guiScrollable_t *)obj)->scrollbar.header);
        break;
    default:
        break;
    }
    // Neither pointer may refer to a removed object. The focus is cleared without calling
    // select_notify.
    if (objTOUCHED == obj) objTOUCHED = nullptr;
    if (objSELECTED == obj) objSELECTED = nullptr;
    obj->flags &= ~GUIFLAG_IN_LIST;
    // A row widget removed on its own leaves its list's rows.
    if (!unlink(&objHEAD, obj) && (obj->flags & GUIFLAG_IN_SCROLLABLE)) {
        if (guiScrollable_t *parent = GUI_FindScrollableParent(obj)) unlink(&parent->head, obj);
    }
    obj->next = nullptr;
    // The picture is still on the screen, so a wider redraw is requested; once the list is empty
    // it is the unconditional one.
    FullRedraw = objHEAD ? REDRAW_IF_NOT_MODAL : REDRAW_EVERYTHING;
}

// Takes the head afresh each time, because one removal can take followers along and a saved next
// pointer could be stale.
void GUI_RemoveAllObjects() {
    while (objHEAD)
        GUI_RemoveObj(objHEAD);
    FullRedraw = REDRAW_EVERYTHING;
}

void GUI_RemoveHierObjects(guiObject_t *obj) {
    if (!obj) return;
    if (obj == objHEAD) {
        GUI_RemoveAllObjects();
    } else {
        // The list is singly linked, so the predecessor has to be searched for. If obj is not in
        // the main list, nothing is removed.
        guiObject_t *parent = objHEAD;
        while (parent && parent->next != obj)
            parent = parent->next;
        if (!parent) return;
        // Always the follower of parent: removing a list also removes its scroll bar behind it.
        while (parent->next)
            GUI_RemoveObj(parent->next);
    }
    FullRedraw = REDRAW_IF_NOT_MODAL;
}

u8 GUI_IsEmpty() {
    return objHEAD == nullptr;
}

// Any nonzero state hides. The dirty mark serves both ways: refresh erases the box of an object
// now hidden and draws one now shown.
void GUI_SetHidden(guiObject_t *obj, u8 state) {
    u8 hidden = (obj->flags & GUIFLAG_HIDDEN) ? 1 : 0;
    if (hidden == (state ? 1 : 0)) return;
    if (state)
        obj->flags |= GUIFLAG_HIDDEN;
    else
        obj->flags &= ~GUIFLAG_HIDDEN;
    _GUI_Redraw(obj);
}

// Only leaves a mark; the drawing happens at the next GUI_RefreshScreen. Null is accepted, so
// callers may pass a focus that does not exist.
void _GUI_Redraw(guiObject_t *obj) {
    if (obj) obj->flags |= GUIFLAG_DIRTY;
}

void GUI_RedrawAllObjects() {
    FullRedraw = REDRAW_EVERYTHING;
}

u8 GUI_ObjectNeedsRedraw(guiObject_t *obj) {
    return (obj->flags & GUIFLAG_DIRTY) ? 1 : 0;
}

void GUI_GetSize(guiObject_t *obj, int *width, int *height) {
    *width = obj->box.width;
    *height = obj->box.height;
}

void GUI_DrawBackground(u16 x, u16 y, u16 w, u16 h) {
    if (w == 0 || h == 0) return;
    // During a full redraw the screen has just been cleared: only that clear is carried out.
    if (FullRedraw != REDRAW_ONLY_DIRTY && !(x == 0 && y == 0 && w == GUI_LCD_WIDTH && h == GUI_LCD_HEIGHT))
        return;
    LCD_FillRect(x, y, w, h, GUI_BACKGROUND);
}

void GUI_DrawObject(guiObject_t *obj) {
    switch (obj->Type) {
    case Button:
        GUI_DrawButton(obj);
        break;
    case Label:
        GUI_DrawLabel(obj);
        break;
    case Image:
        GUI_DrawImage(obj);
        break;
    case Dialog:
        GUI_DrawDialog(obj);
        break;
    case XYGraph:
        GUI_DrawXYGraph(obj);
        break;
    case BarGraph:
        GUI_DrawBarGraph(obj);
        break;
    case TextSelect:
        GUI_DrawTextSelect(obj);
        break;
    case Keyboard:
        GUI_DrawKeyboard(obj);
        break;
    case Scrollbar:
        GUI_DrawScrollbar(obj);
        break;
    case Scrollable:
        GUI_DrawScrollable(obj);
        break;
    case Rect:
        GUI_DrawRect(obj);
        break;
    case UnknownGUI:
    case CheckBox:
    case Dropdown:
        break;
    }
    // Cleared after drawing, so a mark that an object's own text or value callback sets on it
    // meanwhile is lost.
    obj->flags &= ~GUIFLAG_DIRTY;
}

void GUI_DrawObjects() {
    for (guiObject_t *obj = objHEAD; obj; obj = obj->next) {
        // The screen was just cleared, so a hidden object needs no erasing and merely loses its
        // mark.
        if (obj->flags & GUIFLAG_HIDDEN)
            obj->flags &= ~GUIFLAG_DIRTY;
        else
            GUI_DrawObject(obj);
    }
}

void GUI_DrawScreen() {
    GUI_DrawBackground(0, 0, GUI_LCD_WIDTH, GUI_LCD_HEIGHT);
    // While this is set, GUI_DrawBackground skips the small erasures and GUI_DrawDialog draws its
    // frame again. It returns to REDRAW_ONLY_DIRTY only after all objects are drawn.
    FullRedraw = REDRAW_IF_NOT_MODAL;
    GUI_DrawObjects();
    FullRedraw = REDRAW_ONLY_DIRTY;
    LCD_ForceUpdate();
}

void GUI_RefreshScreen() {
    refresh(nullptr);
    LCD_ForceUpdate();
}

// An open dialog takes precedence; otherwise the first visible object with the modal flag counts.
guiObject_t *GUI_IsModal() {
    if (objDIALOG) return objDIALOG;
    for (guiObject_t *obj = objHEAD; obj; obj = obj->next)
        if ((obj->flags & GUIFLAG_IN_LIST) && (obj->flags & GUIFLAG_MODAL) && !(obj->flags & GUIFLAG_HIDDEN))
            return obj;
    return nullptr;
}

guiObject_t *GUI_GetSelected() {
    return objSELECTED;
}

// Does not test whether obj may take the focus; that is up to the caller. Both the old and the new
// object are marked, since the highlight moves from one to the other.
void GUI_SetSelected(guiObject_t *obj) {
    if (!obj || obj == objSELECTED) return;
    _GUI_Redraw(objSELECTED);
    objSELECTED = obj;
    if (select_notify) select_notify(obj);
    _GUI_Redraw(obj);
}

void GUI_SetSelectable(guiObject_t *obj, u8 selectable) {
    if (selectable) {
        obj->flags |= GUIFLAG_SELECTABLE;
        return;
    }
    obj->flags &= ~GUIFLAG_SELECTABLE;
    // An object that stops being selectable cannot keep the focus; it is redrawn without the
    // highlight.
    if (obj == objSELECTED) {
        objSELECTED = nullptr;
        _GUI_Redraw(obj);
    }
}

u8 GUI_IsSelectable(guiObject_t *obj) {
    return (obj->flags & GUIFLAG_SELECTABLE) ? 1 : 0;
}

// If nothing is selectable, the focus stays as it was.
void GUI_Select1stSelectableObj() {
    for (guiObject_t *obj = objHEAD; obj; obj = obj->next) {
        if (obj->flags & GUIFLAG_SELECTABLE) {
            GUI_SetSelected(obj);
            return;
        }
    }
}

void GUI_SelectionNotify(void (*notify_cb)(guiObject_t *obj)) {
    select_notify = notify_cb;
}

// Tries the remaining rows of the object's own scrollable, then the main list behind it, then
// starts over from the first reachable object. With a single candidate the result is origObj
// itself.
guiObject_t *GUI_GetNextSelectable(guiObject_t *origObj) {
    if (!objHEAD) return nullptr;
    guiObject_t *obj = origObj;
    if (obj && (obj->flags & GUIFLAG_IN_SCROLLABLE)) {
        guiScrollable_t *scrollable = GUI_FindScrollableParent(obj);
        if (scrollable) {
            guiObject_t *next = GUI_ScrollableGetNextSelectable(scrollable, obj);
            if (next) return next;
            obj = &scrollable->header;
        } else {
            obj = nullptr;
        }
    }
    for (guiObject_t *o = obj ? obj->next : first_reachable(); o; o = o->next) {
        if (!eligible(o)) continue;
        // A scrollable is entered at one of its rows; only if it offers none does it take the
        // focus itself.
        if (o->Type == Scrollable) {
            guiObject_t *entry = GUI_ScrollableGetNextSelectable((guiScrollable_t *)o, nullptr);
            if (entry) return entry;
        }
        return o;
    }
    // The second search starts from null and therefore cannot recurse again, even if nothing is
    // eligible.
    return origObj ? GUI_GetNextSelectable(nullptr) : nullptr;
}

guiObject_t *GUI_GetPrevSelectable(guiObject_t *origObj) {
    if (!objHEAD) return nullptr;
    if (origObj && (origObj->flags & GUIFLAG_IN_SCROLLABLE)) {
        guiScrollable_t *scrollable = GUI_FindScrollableParent(origObj);
        if (scrollable) {
            guiObject_t *prev = GUI_ScrollableGetPrevSelectable(scrollable, origObj);
            if (prev) return prev;
            origObj = &scrollable->header;
        } else {
            origObj = nullptr;
        }
    }
    // Without back links, the search runs forward and remembers the last eligible object before
    // origObj. In A, B, C this gives A for B; for A nothing precedes it, so the second loop wraps
    // round to C.
    guiObject_t *last = nullptr;
    guiObject_t *obj = first_reachable();
    for (; obj && obj != origObj; obj = obj->next)
        if (eligible(obj)) last = obj;
    if (!last && obj) {
        for (obj = obj->next; obj; obj = obj->next)
            if (eligible(obj)) last = obj;
    }
    if (!last) last = origObj;
    if (last && last->Type == Scrollable) {
        guiObject_t *entry = GUI_ScrollableGetPrevSelectable((guiScrollable_t *)last, nullptr);
        if (entry) return entry;
    }
    return last;
}

void GUI_HandleButtons(u8 enable) {
    if (enable)
        BUTTON_RegisterCallback(&button_action, NAV_BUTTONS,
                                BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                                handle_buttons, nullptr);
    else
        BUTTON_UnregisterCallback(&button_action);
}

void GUI_HandleModalButtons(u8 enable) {
    if (enable)
        BUTTON_RegisterCallback(&button_modalaction, ALL_BUTTONS,
                                BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                                handle_modalbuttons, nullptr);
    else
        BUTTON_UnregisterCallback(&button_modalaction);
}

u8 GUI_ObjButton(guiObject_t *obj, u32 button, unsigned int flags) {
    if (!obj) return 0;
    // Condenses the flags to -1 for release, 1 for long press and 0 for press; release wins over
    // the others.
    s8 press_type = (flags & BUTTON_RELEASE) ? -1 : (flags & BUTTON_LONGPRESS) ? 1 : 0;
    switch (obj->Type) {
    case TextSelect:
        if (has(button, BUT_LEFT) || has(button, BUT_RIGHT) || has(button, BUT_ENTER)) {
            GUI_PressTextSelect(obj, button, press_type);
            return 1;
        }
        return 0;
    case Button:
    case Label:
    case Image: {
        if (!has(button, BUT_ENTER)) return 0;
        objTOUCHED = obj;
        // Returns at once, because the callback run by the release may have removed obj.
        if (press_type == -1) {
            GUI_TouchRelease();
            return 1;
        }
        u8 ret = obj->Type == Button  ? GUI_TouchButton(obj, press_type)
                 : obj->Type == Label ? GUI_TouchLabel(obj, nullptr, press_type)
                                      : GUI_TouchImage(obj, nullptr, press_type);
        // A button's own result is passed on, so its long press, reported as 0, can still reach
        // the page; labels and images use up the event.
        return obj->Type == Button ? ret : 1;
    }
    default:
        return 0;
    }
}

// Completes the press on objTOUCHED by running the release action of its type; without a touched
// object it does nothing.
void GUI_TouchRelease() {
    guiObject_t *obj = objTOUCHED;
    if (!obj) return;
    switch (obj->Type) {
    case Button:
        GUI_TouchButton(obj, -1);
        break;
    case Label:
        GUI_TouchLabel(obj, nullptr, -1);
        break;
    case Image:
        GUI_TouchImage(obj, nullptr, -1);
        break;
    case TextSelect:
        GUI_PressTextSelect(obj, 0, -1);
        break;
    default:
        break;
    }
    objTOUCHED = nullptr;
}

// Hands an input to the focused text selector if it has a callback for that; otherwise the input
// is ignored.
void GUI_HandleInput(int source, int value) {
    if (!objSELECTED || objSELECTED->Type != TextSelect) return;
    guiTextSelect_t *select = (guiTextSelect_t *)objSELECTED;
    if (!select->InputValueCB) return;
    select->InputValueCB(objSELECTED, source, value, select->cb_data);
    // objSELECTED is read again because the callback may have changed the focus, possibly to null.
    _GUI_Redraw(objSELECTED);
}

u8 GUI_CheckTouch(struct touch *coords, u8 long_press) {
    (void)coords;
    (void)long_press;
    return 0;
}

// One size serves for every type, and the dialog layout places its buttons by it: two of them take
// 2 * 37 = 74 pixels.
u16 GUI_ButtonWidth(enum ButtonType type) {
    (void)type;
    return image_map[DRAW_BTN32_15].width;
}

u16 GUI_ButtonHeight(enum ButtonType type) {
    (void)type;
    return image_map[DRAW_BTN32_15].height;
}
