// The widget toolkit.
//
// Widgets are plain records owned by the page that shows them (in the shared page memory);
// creating one links it at the end of one object list, removing it unlinks it. Nothing is
// allocated. Changes mark widgets dirty; the screen refresh every 100 ms redraws only what is
// dirty, or everything when the object set changed. The six navigation buttons move the focus
// and act on the focused widget.
#pragma once

#include "buttons.h"
#include "common.h"
#include "config/display.h"

// ---- Object core (gui.cpp) ----

struct guiBox {
    u16 x;
    u16 y;
    u16 width;
    u16 height;
};

enum GUIType {
    UnknownGUI = 0,
    Button = 1,
    Label = 2,
    Image = 3,
    CheckBox = 4,
    Dropdown = 5,
    Dialog = 6,
    XYGraph = 7,
    BarGraph = 8,
    TextSelect = 9,
    Keyboard = 10,
    Scrollbar = 11,
    Scrollable = 12,
    Rect = 13,
};

enum GUIFlags : u8 {
    GUIFLAG_IN_LIST = 0x01,
    GUIFLAG_HIDDEN = 0x02,
    GUIFLAG_MODAL = 0x04,
    GUIFLAG_DIRTY = 0x08,
    // Does not paint its whole box: a refresh clears the box before drawing it.
    GUIFLAG_TRANSPARENT = 0x10,
    GUIFLAG_SELECTABLE = 0x20,
    GUIFLAG_IN_SCROLLABLE = 0x40,
    GUIFLAG_ROW_START = 0x80,
};

typedef struct guiHeader {
    struct guiBox box;
    struct guiHeader *next;
    enum GUIType Type;
    u8 flags;
} guiObject_t;

enum FULL_REDRAW {
    REDRAW_ONLY_DIRTY = 0,
    REDRAW_IF_NOT_MODAL = 1,
    REDRAW_EVERYTHING = 2,
};

// Button artwork. Only the size of a dialog button is used on this display.
struct ImageMap {
    const char *file;
    u16 width;
    u16 height;
    u16 x_off;
    u16 y_off;
};
enum ImageNames {
    DRAW_BTN32_15 = 0,
    IMAGE_MAP_END,
};
extern const struct ImageMap image_map[IMAGE_MAP_END];

enum ButtonType {
    BUTTON_VARO10 = 0,
};

// Touch coordinates; there is no touch screen, the type only keeps the widget calls' shape.
struct touch {
    u16 x;
    u16 y;
    u16 z1;
    u16 z2;
};

// Ink and background on this display.
constexpr u16 GUI_INK = 0xFFFF;
constexpr u16 GUI_BACKGROUND = 0;
constexpr int GUI_LCD_WIDTH = 128;
constexpr int GUI_LCD_HEIGHT = 64;

// Toolkit state, shared by the widget files.
extern struct guiHeader *objHEAD;
extern struct guiHeader *objSELECTED;
extern struct guiHeader *objTOUCHED;
extern struct guiHeader *objDIALOG;
extern struct guiHeader *objModalButton;
extern u8 FullRedraw;

// Appends obj to the list (marked dirty); used by every widget's creation function. An object
// that is already in the list keeps its place.
void connect_object(guiObject_t *obj);
// obj is in the object list or among the row widgets of a list in it.
u8 GUI_ObjectExists(guiObject_t *obj);
// The font of a label look: its own, or the default style's when it names none.
u8 GUI_FontOf(const struct LabelDesc *desc);

void GUI_RemoveObj(guiObject_t *obj);
void GUI_RemoveAllObjects();
void GUI_RemoveHierObjects(guiObject_t *obj);
u8 GUI_IsEmpty();
void GUI_SetHidden(guiObject_t *obj, u8 state);
void _GUI_Redraw(guiObject_t *obj);
#define GUI_Redraw(x) _GUI_Redraw((guiObject_t *)(x))
void GUI_RedrawAllObjects();
u8 GUI_ObjectNeedsRedraw(guiObject_t *obj);
void GUI_GetSize(guiObject_t *obj, int *width, int *height);
void GUI_DrawBackground(u16 x, u16 y, u16 w, u16 h);
void GUI_DrawObject(guiObject_t *obj);
void GUI_DrawObjects();
void GUI_DrawScreen();
void GUI_RefreshScreen();
guiObject_t *GUI_IsModal();

guiObject_t *GUI_GetSelected();
void GUI_SetSelected(guiObject_t *obj);
void GUI_SetSelectable(guiObject_t *obj, u8 selectable);
u8 GUI_IsSelectable(guiObject_t *obj);
void GUI_Select1stSelectableObj();
void GUI_SelectionNotify(void (*notify_cb)(guiObject_t *obj));
guiObject_t *GUI_GetNextSelectable(guiObject_t *origObj);
guiObject_t *GUI_GetPrevSelectable(guiObject_t *origObj);
void GUI_HandleButtons(u8 enable);
void GUI_HandleModalButtons(u8 enable);
u8 GUI_ObjButton(guiObject_t *obj, u32 button, unsigned int flags);
void GUI_TouchRelease();
void GUI_HandleInput(int source, int value);
u8 GUI_CheckTouch(struct touch *coords, u8 long_press);
u16 GUI_ButtonWidth(enum ButtonType type);
u16 GUI_ButtonHeight(enum ButtonType type);

// ---- Labels (label.cpp) ----

typedef struct guiLabel {
    struct guiHeader header;
    struct LabelDesc desc;
    const char *(*strCallback)(guiObject_t *obj, const void *data);
    void (*pressCallback)(guiObject_t *obj, s8 press_type, const void *data);
    const void *cb_data;
} guiLabel_t;

guiObject_t *GUI_CreateLabelBox(guiLabel_t *label, u16 x, u16 y, u16 width, u16 height,
                                const struct LabelDesc *desc,
                                const char *(*strCallback)(guiObject_t *, const void *),
                                void (*pressCallback)(guiObject_t *obj, s8 press_type, const void *data),
                                const void *data);
#define GUI_CreateLabel(obj, x, y, cb, desc, data) GUI_CreateLabelBox(obj, x, y, 0, 0, &desc, cb, NULL, data)
void GUI_DrawLabel(guiObject_t *obj);
void GUI_DrawLabelHelper(u16 obj_x, u16 obj_y, u16 obj_w, u16 obj_h, const char *str,
                         const struct LabelDesc *desc, u8 is_selected);
void GUI_SetLabelDesc(guiLabel_t *label, const struct LabelDesc *desc);
u8 GUI_TouchLabel(guiObject_t *obj, struct touch *coords, s8 press_type);

// ---- Text selectors (textsel.cpp) ----

enum TextSelectType {
    TEXTSELECT_224 = 0,
    TEXTSELECT_128 = 1,
    TEXTSELECT_64 = 2,
    TEXTSELECT_96 = 3,
    TEXTSELECT_VARO10 = 4,
};

typedef struct guiTextSelect {
    struct guiHeader header;
    const struct ImageMap *button;
    u8 state;
    enum TextSelectType type;
    u16 fontColor;
    const char *(*ValueCB)(guiObject_t *obj, int dir, void *data);
    void (*SelectCB)(guiObject_t *obj, void *data);
    const char *(*InputValueCB)(guiObject_t *obj, int src, int value, void *data);
    void *cb_data;
    struct LabelDesc desc;
    u8 enable; // bit 0: stepping, bit 1: pressing
} guiTextSelect_t;

guiObject_t *GUI_CreateTextSelectPlate(guiTextSelect_t *select, u16 x, u16 y, u16 width, u16 height,
                                       const struct LabelDesc *desc,
                                       void (*select_cb)(guiObject_t *obj, void *data),
                                       const char *(*value_cb)(guiObject_t *obj, int dir, void *data),
                                       void *cb_data);
guiObject_t *
GUI_CreateTextSourcePlate(guiTextSelect_t *select, u16 x, u16 y, u16 width, u16 height,
                          const struct LabelDesc *desc, void (*select_cb)(guiObject_t *obj, void *data),
                          const char *(*value_cb)(guiObject_t *obj, int dir, void *data),
                          const char *(*input_value_cb)(guiObject_t *obj, int src, int value, void *data),
                          void *cb_data);
void GUI_DrawTextSelect(guiObject_t *obj);
void GUI_TextSelectEnable(guiTextSelect_t *select, u8 enable);
void GUI_TextSelectEnablePress(guiTextSelect_t *select, u8 enable);
u8 GUI_IsTextSelectEnabled(guiObject_t *obj);
void GUI_PressTextSelect(guiObject_t *obj, u32 button, s8 press_type);
// The stepping rule of value selectors: dir +-1 a short step, +-2 a long one, 0 none. The result
// stays within min..max and, for short steps of 2 or more, on a multiple of the short step.
s32 GUI_TextSelectHelper(s32 value, s32 min, s32 max, s8 dir, u32 shortstep, u32 longstep, u8 *_changed);

// ---- Scroll bars (scrollbar.cpp) ----

typedef struct guiScrollbar {
    struct guiHeader header;
    u8 state;
    u8 num_items;
    u8 cur_pos;
    buttonAction_t action;
    struct guiHeader *parent;
    int (*callback)(struct guiHeader *obj, u8 pos, s8 direction, void *data);
    void *cb_data;
} guiScrollbar_t;

guiObject_t *GUI_CreateScrollbar(guiScrollbar_t *scrollbar, u16 x, u16 y, u16 height, u8 num_items,
                                 guiObject_t *parent,
                                 int (*press_cb)(guiObject_t *parent, u8 pos, s8 direction, void *data),
                                 void *data);
void GUI_DrawScrollbar(guiObject_t *obj);
void GUI_SetScrollbar(guiScrollbar_t *scrollbar, u8 pos);

// ---- Scrollable lists (scrollable.cpp) ----

// Pages keep widget storage for this many list rows; a list never builds more.
constexpr int MAX_VISIBLE_ROWS = 7;
constexpr int SCROLLBAR_WIDTH = 4;

typedef struct guiScrollable {
    struct guiHeader header;
    u8 item_count;
    u8 row_height;
    u8 selectable_rows;
    u8 cur_row;
    u8 visible_rows;
    u8 max_visible_rows;
    guiObject_t *head;
    struct guiScrollbar scrollbar;
    int (*row_cb)(int absrow, int relrow, int y, void *data);
    guiObject_t *(*getobj_cb)(int relrow, int col, void *data);
    int (*size_cb)(int absrow, void *data);
    void *cb_data;
} guiScrollable_t;

guiObject_t *GUI_CreateScrollable(guiScrollable_t *scrollable, u16 x, u16 y, u16 width, u16 height,
                                  u8 row_height, u8 item_count,
                                  int (*row_cb)(int absrow, int relrow, int y, void *data),
                                  guiObject_t *(*getobj_cb)(int relrow, int col, void *data),
                                  int (*size_cb)(int absrow, void *data), void *data);
void GUI_DrawScrollable(guiObject_t *obj);
void GUI_RemoveScrollableObjs(guiObject_t *obj);
guiObject_t *GUI_ScrollableGetNextSelectable(guiScrollable_t *scrollable, guiObject_t *obj);
guiObject_t *GUI_ScrollableGetPrevSelectable(guiScrollable_t *scrollable, guiObject_t *obj);
guiScrollable_t *GUI_FindScrollableParent(guiObject_t *obj);
guiObject_t *GUI_GetScrollableObj(guiScrollable_t *scrollable, int row, int col);
guiObject_t *GUI_ShowScrollableRowCol(guiScrollable_t *scrollable, int absrow, int col);
int GUI_ScrollableGetObjRowOffset(guiScrollable_t *scrollable, guiObject_t *obj);
guiObject_t *GUI_ShowScrollableRowOffset(guiScrollable_t *scrollable, int row_idx);
int GUI_ScrollableCurrentRow(guiScrollable_t *scrollable);
int GUI_ScrollableVisibleRows(guiScrollable_t *scrollable);

// ---- Push buttons (button.cpp) ----

enum ButtonFlagBits : u8 {
    FLAG_ENABLE = 0x01,    // outline shown
    FLAG_LONGPRESS = 0x02, // the current press has become a long press
};

typedef struct guiButton {
    struct guiHeader header;
    struct LabelDesc desc;
    const struct ImageMap *image;
    const char *(*strCallback)(struct guiHeader *obj, const void *data);
    void (*CallBack)(struct guiHeader *obj, const void *data);
    const void *cb_data;
    u16 fontColor;
    u8 flags;
} guiButton_t;

guiObject_t *GUI_CreateButton(guiButton_t *button, u16 x, u16 y, enum ButtonType type,
                              const char *(*strCallback)(guiObject_t *, const void *), u16 fontColor,
                              void (*CallBack)(guiObject_t *obj, const void *data), const void *cb_data);
guiObject_t *GUI_CreateButtonPlateText(guiButton_t *button, u16 x, u16 y, u16 width, u16 height,
                                       const struct LabelDesc *desc,
                                       const char *(*strCallback)(guiObject_t *, const void *), u16 fontColor,
                                       void (*CallBack)(guiObject_t *obj, const void *data),
                                       const void *cb_data);
void GUI_DrawButton(guiObject_t *obj);
void GUI_ButtonEnable(guiObject_t *obj, u8 enable);
u8 GUI_IsButtonEnabled(guiObject_t *obj);
u8 GUI_IsButtonLongPress(guiObject_t *obj);
u8 GUI_TouchButton(guiObject_t *obj, int press_type);

// ---- Bar graphs and trims (bargraph.cpp) ----

enum BarGraphDirection {
    BAR_HORIZONTAL = 0,
    BAR_VERTICAL = 1,
    TRIM_HORIZONTAL = 2,
    TRIM_INVHORIZONTAL = 3,
    TRIM_VERTICAL = 4,
};

typedef struct guiBarGraph {
    struct guiHeader header;
    s16 min;
    s16 max;
    u8 direction;
    s32 (*CallBack)(void *data);
    void *cb_data;
} guiBarGraph_t;

guiObject_t *GUI_CreateBarGraph(guiBarGraph_t *graph, u16 x, u16 y, u16 width, u16 height, s16 min, s16 max,
                                u8 direction, s32 (*Callback)(void *data), void *cb_data);
void GUI_DrawBarGraph(guiObject_t *obj);

// ---- XY graphs (xygraph.cpp) ----

typedef struct guiXYGraph {
    struct guiHeader header;
    s16 min_x;
    s16 min_y;
    s16 max_x;
    s16 max_y;
    u16 grid_x;
    u16 grid_y;
    s32 (*CallBack)(s32 xval, void *data);
    u8 (*point_cb)(s16 *x, s16 *y, u8 pos, void *data);
    u8 (*touch_cb)(s16 x, s16 y, void *data);
    void *cb_data;
} guiXYGraph_t;

guiObject_t *GUI_CreateXYGraph(guiXYGraph_t *graph, u16 x, u16 y, u16 width, u16 height, s16 min_x, s16 min_y,
                               s16 max_x, s16 max_y, u16 gridx, u16 gridy, s32 (*Callback)(s32, void *),
                               u8 (*point_cb)(s16 *x, s16 *y, u8 pos, void *data),
                               u8 (*touch_cb)(s16 x, s16 y, void *data), void *cb_data);
void GUI_DrawXYGraph(guiObject_t *obj);

// ---- Rectangles (rect.cpp) ----

typedef struct guiRect {
    struct guiHeader header;
    struct LabelDesc desc;
    void (*CallBack)(guiObject_t *obj, const void *data);
    const void *cbData;
} guiRect_t;

guiObject_t *GUI_CreateRect(guiRect_t *rect, u16 x, u16 y, u16 width, u16 height,
                            const struct LabelDesc *desc);
void GUI_DrawRect(guiObject_t *obj);

// ---- Pictures (image.cpp) ----

typedef struct guiImage {
    struct guiHeader header;
    const char *file;
    u16 x_off;
    u16 y_off;
    u32 crc;
    void (*callback)(struct guiHeader *obj, s8 press_type, const void *data);
    const void *cb_data;
} guiImage_t;

guiObject_t *GUI_CreateImageOffset(guiImage_t *image, u16 x, u16 y, u16 width, u16 height, u16 x_off,
                                   u16 y_off, const char *file,
                                   void (*CallBack)(guiObject_t *obj, s8 press_type, const void *data),
                                   const void *cb_data);
#define GUI_CreateImage(image, x, y, w, h, file)                                                             \
    GUI_CreateImageOffset(image, x, y, w, h, 0, 0, file, NULL, NULL)
void GUI_DrawImage(guiObject_t *obj);
u8 GUI_TouchImage(guiObject_t *obj, struct touch *coords, s8 press_type);
void GUI_ChangeImage(guiImage_t *image, const char *file, u16 x_off, u16 y_off);
void GUI_ReplaceImage(guiImage_t *image, const char *file, u16 x_off, u16 y_off);

// ---- On-screen keyboard (keyboard.cpp) ----

enum KeyboardType {
    KEYBOARD_ALPHA = 0,
    KEYBOARD_NUM = 1,
    KEYBOARD_SPECIAL = 2,
};

// Key codes of the keys that do not type themselves.
enum KeyCode : u8 {
    KEY_SYMBOLS = 1, // ".?12": to the symbol layout
    KEY_LETTERS = 2, // "ABC": to the letter layout
    KEY_DONE = 6,
    KEY_DEL = 8,
    KEY_CAPS = 9,
};

typedef struct guiKeyboard {
    struct guiHeader header;
    u8 last_row;
    u8 last_col;
    u8 lastchar;
    char *text;
    s32 max_size;
    u8 flags; // bit 0: capitals on, bit 1: cursor active
    enum KeyboardType type;
    buttonAction_t action;
    void (*CallBack)(struct guiHeader *obj, void *data);
    void *cb_data;
} guiKeyboard_t;

guiObject_t *GUI_CreateKeyboard(guiKeyboard_t *keyboard, enum KeyboardType type, char *text, s32 max_size,
                                void (*CallBack)(guiObject_t *obj, void *data), void *cb_data);
void GUI_DrawKeyboard(guiObject_t *obj);

// ---- Dialogs (dialog.cpp) ----

enum DialogType {
    dtOk = 0,
    dtCancel = 1,
    dtOkCancel = 2,
    dtNone = 3,
};

typedef struct guiDialog {
    struct guiHeader header;
    struct guiBox txtbox;
    guiButton_t but1;
    guiButton_t but2;
    const char *title;
    const char *(*string_cb)(guiObject_t *obj, void *data);
    void (*CallBack)(u8 state, void *data);
    void *cbData;
} guiDialog_t;

guiObject_t *GUI_CreateDialog(guiDialog_t *dialog, u16 x, u16 y, u16 width, u16 height, const char *title,
                              const char *(*string_cb)(guiObject_t *obj, void *data),
                              void (*CallBack)(u8 state, void *data), enum DialogType dgType, void *data);
void GUI_DrawDialog(guiObject_t *obj);
void DialogClose(guiObject_t *obj, u8 state);
void GUI_DialogDrawBackground(u16 x, u16 y, u16 w, u16 h);
