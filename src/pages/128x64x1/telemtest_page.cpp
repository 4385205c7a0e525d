// The telemetry monitor: the received values in a fixed arrangement per telemetry family, and a
// second screen for GPS. Alarmed values flash and values that stopped arriving are inverted.
// Also the telemetry alarm, which brings the monitor up.
#include "pages/128x64x1/pages.h"

#include "config/language.h"
#include "protocol/protocol.h"
#include "telemetry.h"

#include <cstdint>
#include <cstring>

namespace {
// Draws received telemetry from constant cell tables, with a screen of family values and a GPS
// screen. build picks the table for the telemetry family and creates the header and the list;
// row_cb then makes a label for each cell of a row and notes the cell in box_cell. The page event
// walks those labels to update their look and redraw changed values, comparing Telemetry with the
// copy kept in tp->telem. LEFT and RIGHT switch screens by rebuilding, so the labels and box_cell
// stay in step.
struct telemtest_obj *const gui = &gui_objs.u.telemtest1;
struct telemtest_page *const tp = &pagemem.u.telemtest_page;

// Multiples of 16 leave the low nibble free for the row. The value types are all 128 or more,
// which is_value relies on.
enum {
    TYPE_INDEX = 16,
    TYPE_HEADER = 32,
    TYPE_LABEL = 48,
    TYPE_LABEL3 = 64,
    TYPE_VALUE = 128,
    TYPE_VALUE2 = 144,
    TYPE_VALUE4 = 160,
};
// Kept outside the range of the header names, so header_text can tell it from a name index.
constexpr u8 ARROW = 255;

struct telem_layout {
    // A TYPE_VALUE2 cell in row 1 is 144 | 1 = 145. Rows must stay within 0 to 15 or they would
    // spill into the type.
    u8 row_type; // cell type in the high nibble, row in the low nibble
    u8 x;
    u8 width;
    // 0 marks the end of a table, so a cell that is to be shown needs a nonzero source.
    u8 source; // the value, the header label, or the index shown
};

struct telem_layout2 {
    const struct telem_layout *header;
    const struct telem_layout *layout;
    u8 num_items;
    // Height in text lines: the GPS screen has 3 rows of 4 lines, the family screens have rows of
    // 1 line.
    u8 row_height;
};

// Cells by kind: an index number, a value 35 wide, a fixed label, and the end of a table.
constexpr telem_layout IDX(int row, int n) {
    return {(u8)(TYPE_INDEX | row), 0, 8, (u8)n};
}
constexpr telem_layout VAL(int row, int x, int src) {
    return {(u8)(TYPE_VALUE | row), (u8)x, 35, (u8)src};
}
constexpr telem_layout HDR(int row, int x, int w, int id) {
    return {(u8)(TYPE_HEADER | row), (u8)x, (u8)w, (u8)id};
}
constexpr telem_layout END = {0, 0, 0, 0};

const struct telem_layout devo_header[] = {HDR(0, 8, 35, 1), HDR(0, 48, 35, 2), HDR(0, 87, 35, 3),
                                           HDR(0, 117, 10, ARROW), END};
const struct telem_layout devo_layout[] = {
    IDX(0, 1),     VAL(0, 8, 4), VAL(0, 48, 1), VAL(0, 87, 8), IDX(1, 2), VAL(1, 8, 5), VAL(1, 48, 2),
    VAL(1, 87, 9), IDX(2, 3),    VAL(2, 8, 6),  VAL(2, 48, 3), IDX(3, 4), VAL(3, 8, 7), END};

const struct telem_layout dsm_header[] = {HDR(0, 90, 35, 13), HDR(0, 117, 10, ARROW), END};
const struct telem_layout dsm_layout[] = {HDR(0, 0, 8, 5),   VAL(0, 7, 1),      HDR(0, 43, 8, 6),
                                          VAL(0, 50, 2),     HDR(0, 86, 8, 9),  VAL(0, 93, 5),
                                          HDR(1, 0, 8, 7),   VAL(1, 7, 3),      HDR(1, 43, 8, 8),
                                          VAL(1, 50, 4),     HDR(1, 86, 8, 10), VAL(1, 93, 6),
                                          HDR(2, 0, 25, 1),  VAL(2, 25, 10),    HDR(2, 61, 25, 11),
                                          VAL(2, 86, 7),     HDR(3, 0, 25, 12), VAL(3, 25, 8),
                                          HDR(3, 61, 25, 3), VAL(3, 86, 9),     END};

const struct telem_layout frsky_header[] = {HDR(0, 8, 35, 15), HDR(0, 48, 35, 12), HDR(0, 87, 35, 14),
                                            HDR(0, 117, 10, ARROW), END};
const struct telem_layout frsky_layout[] = {IDX(0, 1), VAL(0, 8, 1),  VAL(0, 48, 2),  VAL(0, 86, 13),
                                            IDX(1, 2), VAL(1, 8, 8),  VAL(1, 48, 3),  VAL(1, 86, 14),
                                            IDX(2, 3), VAL(2, 8, 9),  VAL(2, 48, 6),  VAL(2, 86, 15),
                                            IDX(3, 4), VAL(3, 8, 10), VAL(3, 48, 11), VAL(3, 86, 16),
                                            IDX(4, 5), VAL(4, 8, 19), VAL(4, 48, 12), VAL(4, 86, 17),
                                            IDX(5, 6), VAL(5, 8, 21), VAL(5, 48, 7),  VAL(5, 86, 18),
                                            IDX(6, 7), VAL(6, 8, 22), VAL(6, 48, 20), VAL(6, 86, 23),
                                            IDX(7, 8), VAL(7, 8, 4),  VAL(7, 48, 5),  END};

const struct telem_layout gps_header[] = {HDR(0, 90, 35, 4), HDR(0, 117, 10, ARROW), END};
// A name, its value a line lower, the next name two lines lower and its value three lines lower.
constexpr telem_layout CELL(int type, int row, int src) {
    return {(u8)(type | row), 0, 121, (u8)src};
}
// Rows 0 and 1 hold two name and value pairs each; row 2 holds the time alone and leaves its lower
// two lines empty.
const struct telem_layout gps_layout[] = {CELL(TYPE_LABEL, 0, TELEM_GPS_LAT),
                                          CELL(TYPE_VALUE2, 0, TELEM_GPS_LAT),
                                          CELL(TYPE_LABEL3, 0, TELEM_GPS_LONG),
                                          CELL(TYPE_VALUE4, 0, TELEM_GPS_LONG),
                                          CELL(TYPE_LABEL, 1, TELEM_GPS_ALT),
                                          CELL(TYPE_VALUE2, 1, TELEM_GPS_ALT),
                                          CELL(TYPE_LABEL3, 1, TELEM_GPS_SPEED),
                                          CELL(TYPE_VALUE4, 1, TELEM_GPS_SPEED),
                                          CELL(TYPE_LABEL, 2, TELEM_GPS_TIME),
                                          CELL(TYPE_VALUE2, 2, TELEM_GPS_TIME),
                                          END};

// Entry 0 is the family screen and entry 1 the GPS screen, so current_page can index the array
// directly.
const struct telem_layout2 devo_page[] = {{devo_header, devo_layout, 4, 1}, {gps_header, gps_layout, 3, 4}};
const struct telem_layout2 dsm_page[] = {{dsm_header, dsm_layout, 4, 1}, {gps_header, gps_layout, 3, 4}};
const struct telem_layout2 frsky_page[] = {{frsky_header, frsky_layout, 8, 1},
                                           {gps_header, gps_layout, 3, 4}};

// 0 for the family screen, 1 for GPS, and 2 while the message stands in for both. It keeps its
// value between visits, so the page reopens on the screen last shown.
u8 current_page;
u32 update_count;
char message[TELEM_STR_LEN * 2];
const struct telem_layout2 *screen;
// The cell each row-widget label shows; the row widgets are built as the list scrolls.
const struct telem_layout *box_cell[TELEM_ROW_CELLS];
// Number of valid entries at the start of box_cell and gui->box, which share their index.
int num_boxes;

int cell_type(const struct telem_layout *c) {
    return c->row_type & 0xF0;
}
int cell_row(const struct telem_layout *c) {
    return c->row_type & 0x0F;
}
bool is_value(const struct telem_layout *c) {
    return cell_type(c) >= TYPE_VALUE;
}

const char *header_text(int id) {
    static const char *const names[] = {"",  "Temp", "Volt", "RPM", "GPS", "A",   "B",     "L",
                                        "R", "F",    "H",    "RxV", "Bat", "DSM", "Cells", "Misc"};
    // The arrow points to the other screen: right from the family values, left from GPS.
    if (id == ARROW) return current_page ? "<-" : "->";
    if (id >= (int)(sizeof names / sizeof names[0])) return "";
    // Names 1 to 4 are translated; the others are shown as they stand.
    return id >= 1 && id <= 4 ? _tr(names[id]) : names[id];
}

const char *cell_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    // The data is the table entry itself. The tables are constant and outlive the labels, so the
    // pointer stays good.
    const struct telem_layout *c = (const struct telem_layout *)data;
    switch (cell_type(c)) {
    case TYPE_INDEX:
        tfp_snprintf(tempstring, sizeof tempstring, "%d", c->source);
        return tempstring;
    case TYPE_HEADER:
        return header_text(c->source);
    case TYPE_LABEL:
    case TYPE_LABEL3:
        TELEMETRY_ShortName(tempstring, c->source);
        // The name is already in tempstring, so the colon is added in place.
        strcat(tempstring, ":");
        return tempstring;
    default:
        return TELEMETRY_GetValueStr(tempstring, c->source);
    }
}

bool same_look(const struct LabelDesc &a, const struct LabelDesc &b) {
    // Compares the fields that affect the drawing one by one, so padding or other members of the
    // struct cannot cause a false difference.
    return a.font == b.font && a.style == b.style && a.font_color == b.font_color &&
           a.fill_color == b.fill_color && a.outline_color == b.outline_color;
}

int line_offset(const struct telem_layout *c) {
    // Places the four lines of a GPS row: with a line space of 9, the first name is at 0, its
    // value at 9, the second name at 18 and its value at 27.
    u8 L = Display.metrics.line_space;
    switch (cell_type(c)) {
    case TYPE_VALUE2:
        return L;
    case TYPE_LABEL3:
        return 2 * L;
    case TYPE_VALUE4:
        return 3 * L;
    default:
        return 0;
    }
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    // The first visible row starts the labels afresh, so box_cell describes what is on the screen
    // after a scroll. This needs the rows to be built from the top down.
    if (relrow == 0) num_boxes = 0;
    struct LabelDesc def = Display.font[STYLE_DEFAULT];
    def.style = LABEL_RIGHT;
    struct LabelDesc tiny = Display.font[STYLE_TINY];
    for (const struct telem_layout *c = screen->layout; c->source; c++) {
        // The whole table is searched for each row, so cells need not be sorted by row. The count
        // is checked here because box_cell and gui->box have room for TELEM_ROW_CELLS labels.
        if (cell_row(c) != absrow || num_boxes >= TELEM_ROW_CELLS) continue;
        // Values start with the boxed font prepared in build, so tp->font must be filled before
        // the list is created.
        const struct LabelDesc *desc = is_value(c) ? &tp->font : cell_type(c) == TYPE_INDEX ? &tiny : &def;
        box_cell[num_boxes] = c;
        GUI_CreateLabelBox(&gui->box[num_boxes], c->x, (u16)(y + line_offset(c)), c->width,
                           Display.metrics.line_height, desc, cell_cb, nullptr, c);
        num_boxes++;
    }
    return 0;
}

const char *message_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    return message;
}

void build() {
    PAGE_RemoveAllObjects();
    // Cleared before the check, so no label from the former screen is left for the page event to
    // touch.
    num_boxes = 0;
    if (!PAGE_TelemStateCheck(message)) {
        // Makes the page event return at once and lets LEFT and RIGHT through to the default
        // action.
        current_page = 2;
        GUI_CreateLabelBox(&gui->msg, 20, 10, 0, 0, &Display.font[STYLE_DEFAULT], message_cb, nullptr,
                           nullptr);
        return;
    }
    // Coming from the message screen, 2 would index past the two entries, so the family screen is
    // chosen instead.
    if (current_page > 1) current_page = 0;
    int type = TELEMETRY_Type();
    // A family other than DEVO or DSM gets the FrSky arrangement.
    const struct telem_layout2 *pages2 = type == TELEM_DEVO  ? devo_page
                                         : type == TELEM_DSM ? dsm_page
                                                             : frsky_page;
    screen = &pages2[current_page];
    // The DEVO and FrSky family screens fill the header with column names from x 8 on, so the page
    // title is left blank. The DSM and GPS headers start at x 90 and leave room for it.
    bool own_title = current_page == 0 && type != TELEM_DSM;
    PAGE_ShowHeader(own_title ? "" : _tr("Telemetry monitor"));

    tp->font = Display.font[STYLE_TINY];
    tp->font.style = LABEL_SQUAREBOX;
    tp->font.font_color = GUI_INK;
    tp->font.fill_color = GUI_BACKGROUND;
    tp->font.outline_color = GUI_INK;

    struct LabelDesc centre = Display.font[STYLE_DEFAULT];
    centre.style = LABEL_CENTER;
    struct LabelDesc arrow = Display.font[STYLE_NARROW];
    arrow.style = LABEL_CENTER;
    int n = 0;
    // Stops at the end mark or when the header widgets run out, whichever comes first.
    for (const struct telem_layout *c = screen->header; c->source && n < TELEM_HEADER_CELLS; c++, n++)
        GUI_CreateLabelBox(&gui->header[n], c->x, 0, c->width, Display.metrics.header_height,
                           c->source == ARROW ? &arrow : &centre, cell_cb, nullptr, c);

    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, header, 128, 64 - header,
                         (u8)(screen->row_height * Display.metrics.line_space), screen->num_items, row_cb,
                         nullptr, nullptr, nullptr);
    // Starting point for the comparison in PAGE_TelemtestEvent: the labels have just been created
    // for these values.
    tp->telem = Telemetry;
}

unsigned action_cb(u32 buttons, unsigned flags, void *data) {
    bool left = buttons & CHAN_ButtonMask(BUT_LEFT), right = buttons & CHAN_ButtonMask(BUT_RIGHT);
    // LEFT and RIGHT are consumed in each phase, even where there is no further screen, so the
    // default action does not see them. The switch itself waits for the release, which gives one
    // step per key press.
    if ((left || right) && current_page != 2) {
        if (flags & BUTTON_RELEASE) {
            if (right && current_page == 0) {
                current_page = 1;
                build();
            } else if (left && current_page == 1) {
                current_page = 0;
                build();
            }
        }
        return 1;
    }
    // Muting does not use up the press: ENTER or EXIT still goes on to the default action below.
    if ((flags & BUTTON_PRESS) && (buttons & (CHAN_ButtonMask(BUT_ENTER) | CHAN_ButtonMask(BUT_EXIT))))
        TELEMETRY_MuteAlarm();
    return PAGE_DefaultAction(buttons, flags, data);
}
} // namespace

void PAGE_TelemtestInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    PAGE_SetActionCB(action_cb);
    build();
}

void PAGE_TelemtestEvent() {
    if (current_page == 2 || PROTOCOL_GetTelemetryState() != PROTO_TELEM_ON) return;
    // True on calls 4, 8, 12 and so on, so an alarmed value is inverted for one call in four.
    bool flash = ++update_count % 4 == 0;
    for (int i = 0; i < num_boxes; i++) {
        const struct telem_layout *c = box_cell[i];
        if (!is_value(c)) continue;
        guiLabel_t *label = &gui->box[i];
        // A value that stopped arriving stays inverted without flashing, whether or not it has an
        // alarm.
        bool neg = (TELEMETRY_HasAlarm(c->source) && flash) || !TELEMETRY_IsUpdated(c->source);
        const struct LabelDesc *look = &Display.font[neg ? STYLE_NORMALBOXNEG : STYLE_NORMALBOX];
        // The look is set only when it differs, which spares setting it again on each call.
        if (!same_look(label->desc, *look)) GUI_SetLabelDesc(label, look);
        // Compared with the copy from the previous call, so a steady value is not redrawn.
        if (!neg && _TELEMETRY_GetValue(&Telemetry, c->source) != _TELEMETRY_GetValue(&tp->telem, c->source))
            GUI_Redraw(label);
    }
    tp->telem = Telemetry;
}

void PAGE_ShowTelemetryAlarm() {
    int id = PAGE_GetID();
    // The monitor is already up, or the user is setting the alarms; pushing the monitor would add
    // a second one or interrupt the editing.
    if (id == PAGEID_TELEMMON || id == PAGEID_TELEMCFG) return;
    PAGE_PushByID(PAGEID_TELEMMON, 0);
}
