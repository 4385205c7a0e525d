// The choice of language: English and every translation file, each by the name its file gives
// on its first line.
#include "pages/128x64x1/pages.h"

#include "config/language.h"
#include "config/tx.h"
#include "target.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
// Lists the languages in a scrollable and loads the one pressed. A row number is the language
// number: 0 is English, and n is the n-th matching file in the order the directory is read. No
// list is kept, so string_cb searches the directory and opens the file again whenever it is asked
// for a row's text. count_languages and language_file must therefore accept the same entries,
// which is_language_file ensures.
struct lang_obj *const gui = &gui_objs.u.lang;

constexpr unsigned FILE_ENTRY = 1;

bool is_language_file(const char *name, int type) {
    return type == (int)FILE_ENTRY && strncasecmp(name, "lang", 4) == 0;
}

int count_languages() {
    // English has no file but is counted, so the list has one row even when the directory cannot
    // be opened.
    int n = 1;
    if (!FS_OpenDir("language")) return n;
    char name[13];
    int type;
    while ((type = FS_ReadDir(name)) != 0)
        n += is_language_file(name, type);
    FS_CloseDir();
    return n;
}

// The name of the idx-th language file (from 1), or false.
bool language_file(int idx, char *name) {
    // Counts idx down at each matching entry; the type and name test comes first, so other entries
    // do not use up a step. With idx 2 the first match leaves 1 and the second reaches 0. The name
    // buffer is overwritten by every entry read, so it is meaningful only on true.
    if (!FS_OpenDir("language")) return false;
    int type;
    bool found = false;
    while ((type = FS_ReadDir(name)) != 0)
        if (is_language_file(name, type) && --idx == 0) {
            found = true;
            break;
        }
    FS_CloseDir();
    return found;
}

const char *string_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    int idx = (int)(intptr_t)data;
    if (idx == 0) return "English";
    char name[13];
    if (!language_file(idx, name)) return _tr("Unknown");
    char path[32];
    tfp_snprintf(path, sizeof(path), "language/%s", name);
    FILE *fh = fopen(path, "r");
    if (!fh) return _tr("Unknown");
    bool got = fgets(tempstring, sizeof(tempstring), fh) != nullptr;
    fclose(fh);
    if (!got) return _tr("Unknown");
    // The line end goes (a last line without one keeps all its characters).
    size_t len = strlen(tempstring);
    if (len && tempstring[len - 1] == '\n') tempstring[--len] = 0;
    // Files with CR LF line ends leave a carriage return once the newline is gone.
    if (len && tempstring[len - 1] == '\r') tempstring[--len] = 0;
    if (tempstring[0] == 0 || tempstring[0] == ':') return _tr("Unknown");
    // Drops a UTF-8 byte order mark, which would otherwise become part of the name. The ranges
    // overlap, hence memmove, and the extra byte carries the terminating zero.
    if ((u8)tempstring[0] == 0xEF && (u8)tempstring[1] == 0xBB && (u8)tempstring[2] == 0xBF)
        memmove(tempstring, tempstring + 3, strlen(tempstring + 3) + 1);
    return tempstring;
}

void press_cb(guiObject_t *obj, s8 press_type, const void *data) {
    (void)obj;
    if (press_type != 0) return;
    // The row number goes on as the language number, then the page closes.
    CONFIG_ReadLang((u8)(intptr_t)data);
    PAGE_Pop();
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    GUI_CreateLabelBox(&gui->label[relrow], 0, y, 0, Display.metrics.line_height,
                       &Display.font[STYLE_DEFAULT], string_cb, press_cb, (const void *)(intptr_t)absrow);
    return 1;
}

guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)col;
    (void)data;
    return relrow >= 0 && relrow < MAX_VISIBLE_ROWS ? (guiObject_t *)&gui->label[relrow] : nullptr;
}
} // namespace

void PAGE_LanguageInit(int page) {
    (void)page;
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("Press ENT to change"));
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, header, 128, 64 - header, Display.metrics.line_space,
                         (u8)count_languages(), row_cb, getobj_cb, nullptr, nullptr);
    // Opens the list at the language in use instead of at the top.
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&gui->scrollable, Transmitter.language));
}
