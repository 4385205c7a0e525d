// The on-screen keyboard: a cursor on a drawn key layout, moved by the arrows; ENTER types.
#include "gui/gui.h"
#include "music.h"
#include "screen/lcd.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int NUM_ROWS = 4;
constexpr int KEY_W = 11;
constexpr int KEY_H = 12;
// Rows start at y 14, 26, 38 and 50, so the last ends at 61, and the text field fits above them.
constexpr int KEYS_TOP = 14;

// Rows of each layout by key code: printable characters type themselves.
constexpr const char *alpha[NUM_ROWS] = {"QWERTYUIOP", "ASDFGHJKL", "\x09ZXCVBNM\x08", "\x01 \x06"};
// A \x escape swallows all hex digits that follow it, so a key code in these strings must not
// stand directly before 0-9 or A-F.
constexpr const char *numpad[NUM_ROWS] = {"123", "456", "789\x08", "0\x06"};
constexpr const char *mixed[NUM_ROWS] = {"1234567890", "-/:#()$&@\"", ".,?!'\x08", "\x02 \x06"};
// Indexed by enum KeyboardType.
constexpr const char *const *array[] = {alpha, numpad, mixed};

constexpr u32 KEYBOARD_BUTTONS = CHAN_ButtonMask(BUT_LEFT) | CHAN_ButtonMask(BUT_RIGHT) |
                                 CHAN_ButtonMask(BUT_DOWN) | CHAN_ButtonMask(BUT_UP) |
                                 CHAN_ButtonMask(BUT_ENTER) | CHAN_ButtonMask(BUT_EXIT);

constexpr u8 FLAG_CAPS = 0x01;
constexpr u8 FLAG_CURSOR = 0x02;

// Keys with a place and a name of their own.
bool is_special(char c) {
    return c == ' ' || c == KEY_SYMBOLS || c == KEY_LETTERS || c == KEY_DONE || c == KEY_DEL || c == KEY_CAPS;
}

struct KeyBox {
    int x, y, w, h; // the cell; the key is drawn one pixel smaller
};

// Named keys have fixed cells that ignore row and idx, so they must stay in the rows those cells
// belong to: CAP and DEL in row 2, the others in row 3.
KeyBox key_box(const char *row_keys, int row, int idx) {
    switch (row_keys[idx]) {
    case KEY_CAPS:
        return {0, 38, 23, 12};
    case KEY_DEL:
        return {104, 38, 23, 12};
    case KEY_SYMBOLS:
    case KEY_LETTERS:
        return {0, 50, 29, 12};
    case ' ':
        return {29, 50, 69, 12};
    case KEY_DONE:
        return {98, 50, 29, 12};
    default:
        break;
    }
    // Printable keys of a row are centred on the display.
    int len = (int)strlen(row_keys), first = 0, last = len - 1;
    // Named keys at the ends don't count towards the centring. In the row with CAP, Z..M and DEL,
    // n is 7, so Z starts at (128 - 77) / 2 = 25, just right of CAP.
    while (first < len && is_special(row_keys[first]))
        first++;
    while (last > first && is_special(row_keys[last]))
        last--;
    int n = last - first + 1;
    return {(idx - first) * KEY_W + (GUI_LCD_WIDTH - n * KEY_W) / 2, KEYS_TOP + KEY_H * row, KEY_W, KEY_H};
}

// The result is either a literal or buf, so it is valid no longer than buf, which needs two bytes.
// Layouts store capitals; they are lowered here for display and again in type_key for input, and
// the two must agree.
const char *key_label(char c, bool caps, char *buf) {
    switch (c) {
    case KEY_SYMBOLS:
        return ".?12";
    case KEY_LETTERS:
        return "ABC";
    case KEY_DONE:
        return "DONE";
    case KEY_DEL:
        return "DEL";
    case KEY_CAPS:
        return "CAP";
    default:
        break;
    }
    buf[0] = (!caps && c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    buf[1] = '\0';
    return buf;
}

u8 font_of_keys() {
    return Display.keyboard.font ? Display.keyboard.font : Display.font[STYLE_DEFAULT].font;
}

void draw_key(guiKeyboard_t *keyboard, int row, int idx, bool pressed) {
    const char *row_keys = array[keyboard->type][row];
    char c = row_keys[idx];
    KeyBox k = key_box(row_keys, row, idx);
    u16 w = (u16)(k.w - 1), h = (u16)(k.h - 1);
    if (pressed) {
        LCD_FillRoundRect((u16)k.x, (u16)k.y, w, h, 1, GUI_INK);
    } else {
        LCD_FillRoundRect((u16)k.x, (u16)k.y, w, h, 1, GUI_BACKGROUND);
        LCD_DrawRoundRect((u16)k.x, (u16)k.y, w, h, 1, GUI_INK);
    }
    const struct disp_keyboard &disp = Display.keyboard;
    // The colours come in three groups: typing keys, DONE, and the remaining named keys. Under the
    // cursor the key is filled with ink, so its label takes the background colour.
    u16 fg = disp.fg_key1, bg = disp.bg_key1;
    if (c == KEY_DONE) {
        fg = disp.fg_key3;
        bg = disp.bg_key3;
    } else if (c == KEY_CAPS || c == KEY_DEL || c == KEY_SYMBOLS || c == KEY_LETTERS) {
        fg = disp.fg_key2;
        bg = disp.bg_key2;
    }
    char buf[2];
    const char *label = key_label(c, keyboard->flags & FLAG_CAPS, buf);
    LCD_SetFont(font_of_keys());
    u16 tw, th;
    LCD_GetStringDimensions((const u8 *)label, &tw, &th);
    // tw counts the gap after the last glyph; centre the ink.
    int tx = k.x + (w - (tw - 1)) / 2, ty = k.y + (h - th) / 2;
    LCD_SetFontColor(pressed ? bg : fg);
    LCD_PrintStringXY((unsigned)tx, (unsigned)ty, label);
}

void draw_text(guiKeyboard_t *keyboard) {
    LCD_FillRect(1, 1, 126, 11, GUI_BACKGROUND);
    LCD_DrawRoundRect(1, 1, 126, 11, 1, GUI_INK);
    LCD_SetFont(font_of_keys());
    u16 tw, th;
    // Just the font height matters here: a 7-pixel font puts the text at y 3 inside the field.
    LCD_GetStringDimensions((const u8 *)"", &tw, &th);
    LCD_SetFontColor(GUI_INK);
    LCD_PrintStringXY(3, (unsigned)((11 - th) / 2 + 1), keyboard->text);
}

int row_len(guiKeyboard_t *keyboard, int row) {
    return (int)strlen(array[keyboard->type][row]);
}

// Row 3 of the text layouts keeps its own place (the key code) and leaves the remembered
// column of the rows above alone; everywhere else the column is the place.
bool own_place(guiKeyboard_t *keyboard, int row) {
    return row == NUM_ROWS - 1 && keyboard->type != KEYBOARD_NUM;
}

int cursor_index(guiKeyboard_t *keyboard) {
    int row = keyboard->last_row, len = row_len(keyboard, row);
    if (own_place(keyboard, row)) {
        // Looks the key up by its code. The test for a zero lastchar is needed because strchr
        // would then find the string's terminator, an index past the last key.
        const char *found = strchr(array[keyboard->type][row], keyboard->lastchar);
        if (found && keyboard->lastchar) return (int)(found - array[keyboard->type][row]);
    }
    return keyboard->last_col < len ? keyboard->last_col : len - 1;
}

// idx must be a valid place in the row. In the bottom row of a text layout just lastchar records
// it, so last_col survives the visit.
void set_cursor(guiKeyboard_t *keyboard, int row, int idx) {
    keyboard->last_row = (u8)row;
    if (!own_place(keyboard, row)) keyboard->last_col = (u8)idx;
    keyboard->lastchar = (u8)array[keyboard->type][row][idx];
}

// One of right and down is zero. Adding the length before the modulo keeps a step back from 0
// positive: left from Q gives (0 - 1 + 10) % 10 = 9, which is P.
void navigate(guiKeyboard_t *keyboard, int right, int down) {
    int row = keyboard->last_row, idx = cursor_index(keyboard);
    if (right) {
        int len = row_len(keyboard, row);
        idx = (idx + right + len) % len;
    } else {
        row = (row + down + NUM_ROWS) % NUM_ROWS;
        int len = row_len(keyboard, row);
        // The column is kept, cut to the row's last key.
        idx = keyboard->last_col < len ? keyboard->last_col : len - 1;
    }
    set_cursor(keyboard, row, idx);
    MUSIC_Play(MUSIC_KEY_PRESSING);
    _GUI_Redraw(&keyboard->header);
}

// Removes the last character, all bytes of it.
void delete_char(char *text) {
    size_t len = strlen(text);
    // Steps back over UTF-8 continuation bytes (10xxxxxx); the lead byte goes in the next step.
    // Empty text stays empty.
    while (len > 0 && ((u8)text[len - 1] & 0xC0) == 0x80)
        len--;
    if (len > 0) len--;
    text[len] = '\0';
}

void type_key(guiKeyboard_t *keyboard, char c) {
    if (c == KEY_DEL) {
        delete_char(keyboard->text);
    } else if (keyboard->type == KEYBOARD_NUM) {
        // On the number pad max_size limits the value, not the length. "12" and key 3 give 123; a
        // result above the limit leaves the text alone. The sum is made in 64 bits so that it can
        // be compared before it is narrowed to int. Empty text counts as 0, and leading zeros
        // vanish.
        long long value = (long long)atoll(keyboard->text) * 10 + (c - '0');
        if (value > keyboard->max_size) return;
        tfp_sprintf(keyboard->text, "%d", (int)value);
    } else {
        size_t len = strlen(keyboard->text);
        // Here max_size counts bytes, so the caller's buffer needs max_size + 1 for the
        // terminator.
        if ((s32)len >= keyboard->max_size) {
            MUSIC_Play(MUSIC_MAXLEN);
            return;
        }
        if (!(keyboard->flags & FLAG_CAPS) && c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        keyboard->text[len] = c;
        keyboard->text[len + 1] = '\0';
    }
    _GUI_Redraw(&keyboard->header);
}

// Without a callback nothing happens and the keyboard stays active. Otherwise cb_data must be null
// or point to an s32: EXIT stores 0 there, while DONE stores 1 unless the value is already
// positive, so a preset 5 survives DONE.
void finish(guiKeyboard_t *keyboard, s32 result) {
    if (!keyboard->CallBack) return;
    s32 *res = (s32 *)keyboard->cb_data;
    if (res && (result == 0 || *res <= 0)) *res = result;
    // The action lives inside the keyboard record, so it is unregistered before the callback,
    // which may give that memory to another page.
    BUTTON_UnregisterCallback(&keyboard->action);
    keyboard->CallBack(&keyboard->header, keyboard->cb_data);
}

unsigned press_cb(u32 button, unsigned flags, void *data) {
    guiKeyboard_t *keyboard = (guiKeyboard_t *)data;
    bool long_press = flags & BUTTON_LONGPRESS;
    // Read before any move, so ENTER acts on the key under the cursor. The arrows ignore
    // long_press and move again on each long-press event.
    char c = array[keyboard->type][keyboard->last_row][cursor_index(keyboard)];
    if (button & CHAN_ButtonMask(BUT_LEFT)) {
        navigate(keyboard, -1, 0);
    } else if (button & CHAN_ButtonMask(BUT_RIGHT)) {
        navigate(keyboard, 1, 0);
    } else if (button & CHAN_ButtonMask(BUT_UP)) {
        navigate(keyboard, 0, -1);
    } else if (button & CHAN_ButtonMask(BUT_DOWN)) {
        navigate(keyboard, 0, 1);
    } else if (button & CHAN_ButtonMask(BUT_EXIT)) {
        if (!long_press) finish(keyboard, 0);
    } else if (button & CHAN_ButtonMask(BUT_ENTER)) {
        // A long ENTER on DEL empties the text at once. On typing keys a long press types the
        // character again through type_key.
        if (long_press && c == KEY_DEL) {
            keyboard->text[0] = '\0';
            _GUI_Redraw(&keyboard->header);
        } else if (c == KEY_CAPS || c == KEY_SYMBOLS || c == KEY_LETTERS || c == KEY_DONE) {
            // These act once per press; holding them repeats nothing.
            if (long_press) return 1;
            if (c == KEY_CAPS) {
                keyboard->flags ^= FLAG_CAPS;
            } else if (c == KEY_DONE) {
                finish(keyboard, 1);
                // Returns straight away, since the callback may have disposed of the keyboard and
                // a redraw would touch it.
                return 1;
            } else {
                keyboard->type = c == KEY_SYMBOLS ? KEYBOARD_SPECIAL : KEYBOARD_ALPHA;
                // The two layouts hold opposite switch keys in the same place. Naming the new one
                // keeps the cursor there, so a second ENTER switches back.
                keyboard->lastchar = c == KEY_SYMBOLS ? KEY_LETTERS : KEY_SYMBOLS;
            }
            _GUI_Redraw(&keyboard->header);
        } else {
            type_key(keyboard, c);
        }
    }
    return 1;
}
} // namespace

guiObject_t *GUI_CreateKeyboard(guiKeyboard_t *keyboard, enum KeyboardType type, char *text, s32 max_size,
                                void (*CallBack)(guiObject_t *obj, void *data), void *cb_data) {
    guiObject_t *obj = &keyboard->header;
    obj->box = {0, 0, GUI_LCD_WIDTH, GUI_LCD_HEIGHT};
    obj->Type = Keyboard;
    obj->flags = GUIFLAG_MODAL;
    connect_object(obj);
    // The type indexes the layout table, so a value beyond the last layout falls back to letters.
    keyboard->type = type <= KEYBOARD_SPECIAL ? type : KEYBOARD_ALPHA;
    keyboard->text = text;
    keyboard->max_size = max_size;
    keyboard->CallBack = CallBack;
    keyboard->cb_data = cb_data;
    keyboard->flags = FLAG_CURSOR;
    keyboard->last_row = 0;
    keyboard->last_col = 0;
    keyboard->lastchar = (u8)array[keyboard->type][0][0];
    // Registered last, once the fields press_cb reads are set. The text is edited in place, so the
    // caller's buffer must outlive the keyboard.
    BUTTON_RegisterCallback(&keyboard->action, KEYBOARD_BUTTONS,
                            BUTTON_PRESS | BUTTON_LONGPRESS | BUTTON_PRIORITY, press_cb, keyboard);
    return obj;
}

// Repaints the whole display on each change; there is no partial redraw of a single key. The
// cursor's place is worked out once, before the loops compare each key with it.
void GUI_DrawKeyboard(guiObject_t *obj) {
    guiKeyboard_t *keyboard = (guiKeyboard_t *)obj;
    LCD_FillRect(0, 0, GUI_LCD_WIDTH, GUI_LCD_HEIGHT, GUI_BACKGROUND);
    int cur_row = keyboard->last_row, cur_idx = cursor_index(keyboard);
    for (int row = 0; row < NUM_ROWS; row++) {
        int len = row_len(keyboard, row);
        for (int idx = 0; idx < len; idx++)
            draw_key(keyboard, row, idx, (keyboard->flags & FLAG_CURSOR) && row == cur_row && idx == cur_idx);
    }
    draw_text(keyboard);
}
