// The console log: the newest lines of the console ring, newest first, numbered.
#include "pages/128x64x1/pages.h"

#include "debuglog.h"

#include <cstring>

namespace {
struct debuglog_obj *const gui = &gui_objs.u.debuglog;

constexpr int NUM_LINES = 20;
constexpr u8 NO_LINE = 255;

// The ring as text, oldest first, and where its newest lines start in it, newest first.
char text[DEBUGLOG_SIZE];
u8 line_pos[NUM_LINES];

void find_line_ends() {
    int len = DEBUGLOG_Text(text, sizeof(text));
    for (u8 &p : line_pos)
        p = NO_LINE;
    // The newest line is the one being written, or the last completed one.
    int end = len;
    if (end > 0 && text[end - 1] == '\n') end--;
    for (int n = 0; n < NUM_LINES && len > 0; n++) {
        int start = end;
        while (start > 0 && text[start - 1] != '\n')
            start--;
        line_pos[n] = (u8)start;
        if (start == 0) break;
        end = start - 1;
    }
}

const char *line_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    int r = (int)(intptr_t)data;
    if (line_pos[r] == NO_LINE) return "";
    tfp_snprintf(tempstring, sizeof(tempstring), "%d:", r);
    int len = (int)strlen(tempstring);
    for (const char *p = text + line_pos[r]; *p && *p != '\n' && len < (int)sizeof(tempstring) - 1; p++)
        tempstring[len++] = *p;
    tempstring[len] = 0;
    return tempstring;
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    GUI_CreateLabelBox(&gui->line[relrow], 5, y, 119, 16, &Display.font[STYLE_DEFAULT], line_cb, nullptr,
                       (const void *)(intptr_t)absrow);
    return 0;
}
} // namespace

void PAGE_DebuglogInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_DEBUGLOG));
    DEBUGLOG_TakeChanged();
    find_line_ends();
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, header, 128, 64 - header, Display.metrics.line_space, NUM_LINES,
                         row_cb, nullptr, nullptr, nullptr);
}

void PAGE_DebuglogEvent() {
    if (!DEBUGLOG_TakeChanged()) return;
    find_line_ends();
    int rows = GUI_ScrollableVisibleRows(&gui->scrollable);
    for (int i = 0; i < rows && i < MAX_VISIBLE_ROWS; i++)
        GUI_Redraw(&gui->line[i]);
}
