// The shared page memory: the widget records and the state of whichever page is shown.
//
// Every page keeps its widgets in gui_objs, which is wiped when the page changes, so the memory
// of all pages together is that of the largest. The page framework owns these records and adds
// one member per page family to each union; the toolkit only relies on the dialog record (so
// that a dialog can open over any page) and on lists keeping widgets for at most
// MAX_VISIBLE_ROWS rows.
#pragma once

#include "gui/gui.h"

struct dialog_obj {
    guiDialog_t dialog;
};

struct gui_objs {
    struct dialog_obj dialog;
    union {
        u8 none; // page families add their widget records here
    } u;
};

struct pagemem {
    union {
        u8 none; // page families add their state here
    } u;
    u8 modal_page; // always 0 on this display
};

extern struct gui_objs gui_objs;
extern struct pagemem pagemem;
