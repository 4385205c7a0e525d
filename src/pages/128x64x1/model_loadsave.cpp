// The file chooser: load or copy models, apply templates and layouts, pick the model's icon.
// One selectable row per file; ENTER acts on the focused row and goes back.
#include "pages/128x64x1/pages.h"

#include "config/ini.h"
#include "config/language.h"
#include "config/tx.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "target.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace {
// The widgets behind gui live in gui_objs, which PAGE_RemoveAllObjects zeroes, so no pointer to
// them may be kept past the next page change.
struct modelload_obj *const gui = &gui_objs.u.modelload;
// The model setup page uses the same record. There file_state is the chosen file operation; here
// it is the number of layout files, so both pages set it again when they are built.
struct model_page *const mp = &pagemem.u.model_page;

constexpr int MAX_MODELS = 255;
constexpr int ICON_X = 75;
constexpr int ICON_Y = 20;
constexpr int ICON_W = 52;
constexpr int ICON_H = 36;

// PAGE_ChangeByID reads this after the init to focus a row, and writes it back when the chooser is
// left; current_row() replaces that value at the next opening.
u16 selected;
// Each visible row's file: the row text is built from it.
char row_file[MAX_VISIBLE_ROWS][40];
// text_cb hands out pointers into this array, so the text has to outlive the row_cb call that
// wrote it.
char row_text[MAX_VISIBLE_ROWS][40];

// Model files are numbered from 1 without gaps: the count ends at the first missing number, so
// with model1, model2 and model4 present it is 2.
int count_models() {
    int n = 0;
    char file[32];
    while (n < MAX_MODELS) {
        tfp_snprintf(file, sizeof file, "models/model%d.ini", n + 1);
        if (!fexists(file)) break;
        n++;
    }
    return n;
}

bool has_ext(const char *name, const char *ext) {
    size_t n = strlen(name), e = strlen(ext);
    // Requires at least one character before the extension, so a file named just ".ini" does not
    // count. Case is ignored.
    return n > e && strcasecmp(name + n - e, ext) == 0;
}

// The idx-th (0-based) file of dir ending in ext, into name; 0 when there is none.
int nth_file(const char *dir, const char *ext, int idx, char *name) {
    // Rescans the folder from its start on every call, so an index keeps its meaning only while
    // the folder's contents and reading order stay the same.
    if (!FS_OpenDir(dir)) return 0;
    int found = 0;
    while (FS_ReadDir(name)) {
        if (!has_ext(name, ext)) continue;
        // The test uses the count before this match: for idx 1, the first match compares 0 and is
        // passed over, the second compares 1 and is returned.
        if (found++ == idx) {
            FS_CloseDir();
            return 1;
        }
    }
    FS_CloseDir();
    return 0;
}

// Asks for index 0, 1, 2 and so on until one is missing; three files therefore cost four scans of
// the folder.
int count_files(const char *dir, const char *ext) {
    char name[40];
    int n = 0;
    while (nth_file(dir, ext, n, name))
        n++;
    return n;
}

// The top-level "name" or "template" value of an INI file.
int name_handler(void *user, const char *section, const char *name, const char *value) {
    char *out = (char *)user;
    if (section[0] == '\0' && (strcasecmp(name, "name") == 0 || strcasecmp(name, "template") == 0)) {
        // The caller's buffer must hold at least 24 bytes; longer names are cut to 23 characters.
        strlcpy(out, value, 24);
        return -1; // stop at the first one
    }
    return 1;
}

void read_name(const char *file, char *out) {
    // Emptied first, so a file with neither key gives "", which describe_row shows as NONE for a
    // model.
    out[0] = '\0';
    CONFIG_IniParse(file, name_handler, out);
}

// The row's file (path) and text.
void describe_row(int absrow, char *file, size_t filelen, char *text, size_t textlen) {
    char name[40] = "";
    int model = -1;
    // Stays empty when a template or layout row has no file; press_cb then loads nothing.
    file[0] = '\0';
    switch (mp->menu_type) {
    case LOAD_TEMPLATE: {
        // The template reader adds the folder itself: the row keeps the bare file name.
        char path[48] = "";
        if (nth_file("template", ".ini", absrow, name)) {
            strlcpy(file, name, filelen);
            tfp_snprintf(path, sizeof path, "template/%s", name);
        }
        // name is reused here: it held the file name, now copied into file and path, and receives
        // the title from inside the file.
        read_name(path, name);
        tfp_snprintf(text, textlen, "%d: %s", absrow + 1, _tr(name));
        return;
    }
    case LOAD_ICON:
        // Row 0 is the default icon and has no file, which shifts the files by one: row 3 shows
        // the file with index 2.
        if (absrow == 0) {
            strlcpy(text, _tr("Default"), textlen);
            return;
        }
        nth_file("modelico", ".bmp", absrow - 1, name);
        strlcpy(file, name, filelen);
        strlcpy(text, name, textlen);
        return;
    case LOAD_LAYOUT:
        // Layout files come first and the models follow, since a model's layout can be taken too.
        // With 4 layout files, row 3 is the last file and row 4 becomes model 4 - 4 + 1 = 1.
        if (absrow < mp->file_state) {
            if (nth_file("layout", ".ini", absrow, name)) tfp_snprintf(file, filelen, "layout/%s", name);
            read_name(file, name);
            tfp_snprintf(text, textlen, "%d: %s", absrow + 1, name);
            return;
        }
        model = absrow - mp->file_state + 1;
        break;
    default:
        model = absrow + 1;
        break;
    }
    tfp_snprintf(file, filelen, "models/model%d.ini", model);
    const char *suffix = mp->menu_type == LOAD_LAYOUT ? " (M)" : "";
    // The current model's name comes from memory, because its file does not yet hold unsaved
    // edits.
    if (model == CONFIG_GetCurrentModel()) {
        tfp_snprintf(text, textlen, "%d: %s%s%s", model, Model.name,
                     CONFIG_IsModelChanged() ? _tr(" (unsaved)") : "", suffix);
        return;
    }
    read_name(file, name);
    if (name[0])
        tfp_snprintf(text, textlen, "%d: %s%s", model, name, suffix);
    else
        tfp_snprintf(text, textlen, "%d: NONE%s", model, suffix);
}

void preview(int absrow, int relrow) {
    if (mp->menu_type != LOAD_ICON) return;
    // Row 0 previews the icon belonging to the model type; the other rows preview their own file.
    const char *file = CONFIG_GetIcon(Model.type);
    if (absrow > 0) {
        CONFIG_ParseIconName(mp->iconstr, row_file[relrow]);
        file = mp->iconstr;
    } else {
        mp->iconstr[0] = '\0';
    }
    GUI_ReplaceImage(&gui->image, file, 0, 0);
}

void notify_cb(guiObject_t *obj) {
    // The widget's place in the window plus the scroll position gives the list row: with cur_row
    // 5, the third label is row 7.
    for (int r = 0; r < MAX_VISIBLE_ROWS; r++)
        if (obj == (guiObject_t *)&gui->name[r]) preview(gui->scrollable.cur_row + r, r);
}

void load_model(int model) {
    // Choosing the current model again must not read its file over unsaved edits.
    if (model == CONFIG_GetCurrentModel()) return;
    // The old model is saved before CONFIG_ReadModel replaces it in memory. The protocol is
    // stopped across the exchange and restarted after the mixer has calculated channels from the
    // new model.
    CONFIG_SaveModelIfNeeded();
    PROTOCOL_DeInit();
    CONFIG_ReadModel((u8)model);
    CONFIG_SaveTxIfNeeded();
    MIXER_Init();
    MIXER_CalcChannels();
    PROTOCOL_Init(0);
}

void press_cb(guiObject_t *obj, s8 press_type, const void *data) {
    (void)obj;
    if (press_type != -1) return;
    // row_cb stored the list row itself in the callback pointer; it is a number, not an address.
    int absrow = (int)(intptr_t)data;
    int relrow = absrow - gui->scrollable.cur_row;
    const char *file = relrow >= 0 && relrow < MAX_VISIBLE_ROWS ? row_file[relrow] : "";
    switch (mp->menu_type) {
    case LOAD_MODEL:
        load_model(absrow + 1);
        break;
    case SAVE_MODEL:
        // Only a successful write to another slot goes on to switch to that slot; otherwise the
        // current model stays as it is.
        if (absrow + 1 != CONFIG_GetCurrentModel() && CONFIG_WriteModel((u8)(absrow + 1))) {
            PROTOCOL_DeInit();
            CONFIG_ReadModel((u8)(absrow + 1));
            CONFIG_SaveTxIfNeeded();
            MIXER_Init();
            MIXER_CalcChannels();
            PROTOCOL_Init(0);
        }
        break;
    case LOAD_TEMPLATE:
        if (file[0]) CONFIG_ReadTemplate(file);
        break;
    case LOAD_ICON:
        if (absrow == 0)
            Model.icon[0] = '\0';
        else
            CONFIG_ParseIconName(Model.icon, file);
        break;
    case LOAD_LAYOUT:
        if (file[0]) CONFIG_ReadLayout(file);
        break;
    default:
        break;
    }
    // Going back rebuilds the page below, which is how it picks up the values loaded here.
    PAGE_Pop();
}

const char *text_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    for (int r = 0; r < MAX_VISIBLE_ROWS; r++)
        if (obj == (guiObject_t *)&gui->name[r]) return row_text[r];
    return "";
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    // The texts must be ready before the label exists, because text_cb only returns what is stored
    // in row_text.
    describe_row(absrow, row_file[relrow], sizeof row_file[relrow], row_text[relrow],
                 sizeof row_text[relrow]);
    labelDesc.style = LABEL_LEFT;
    u16 width = mp->menu_type == LOAD_ICON ? ICON_X - SCROLLBAR_WIDTH : 128 - SCROLLBAR_WIDTH;
    GUI_CreateLabelBox(&gui->name[relrow], 0, y, width, Display.metrics.line_height, &labelDesc, text_cb,
                       press_cb, (const void *)(intptr_t)absrow);
    return 1;
}

guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)col;
    (void)data;
    return relrow >= 0 && relrow < MAX_VISIBLE_ROWS ? (guiObject_t *)&gui->name[relrow] : nullptr;
}

// The row shown focused when the chooser opens.
int current_row() {
    switch (mp->menu_type) {
    case LOAD_MODEL:
    case SAVE_MODEL:
        return CONFIG_GetCurrentModel() > 0 ? CONFIG_GetCurrentModel() - 1 : 0;
    case LOAD_ICON: {
        char name[40];
        for (int i = 0; Model.icon[0] && nth_file("modelico", ".bmp", i, name); i++) {
            char path[sizeof Model.icon];
            // The file name is put through the same conversion as the stored icon, so that both
            // sides of the comparison have the same form.
            CONFIG_ParseIconName(path, name);
            // One is added to step over the Default row.
            if (strncmp(path, Model.icon, 13) == 0) return i + 1;
        }
        return 0;
    }
    case LOAD_LAYOUT: {
        char name[40];
        for (int i = 0; nth_file("layout", ".ini", i, name); i++)
            if (strcasecmp(name, "default.ini") == 0) return i;
        return 0;
    }
    default:
        return 0;
    }
}
} // namespace

void PAGE_LoadSaveInit(int page) {
    // An argument outside the chooser modes falls back to loading a model. The check relies on
    // LOAD_MODEL and LOAD_LAYOUT being the ends of the range.
    mp->menu_type = (u8)(page >= LOAD_MODEL && page <= LOAD_LAYOUT ? page : LOAD_MODEL);
    mp->file_state = 0;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(mp->menu_type == SAVE_MODEL ? _tr("Press ENT to copy to") : _tr("Press ENT to load"));
    int rows;
    switch (mp->menu_type) {
    case LOAD_TEMPLATE:
        rows = count_files("template", ".ini");
        break;
    case LOAD_ICON:
        rows = 1 + count_files("modelico", ".bmp");
        break;
    case LOAD_LAYOUT:
        // Needed before any row is built, as describe_row uses it to tell layout files from
        // models.
        mp->file_state = (u8)count_files("layout", ".ini");
        rows = mp->file_state + count_models();
        break;
    default:
        rows = count_models();
        break;
    }
    // The list takes its row count as a u8: 256 rows would become 0.
    if (rows > 255) rows = 255;
    mp->total_items = (u16)rows;
    u8 header = Display.metrics.header_height;
    u16 width = 128;
    if (mp->menu_type == LOAD_ICON) {
        width = ICON_X;
        GUI_CreateImage(&gui->image, ICON_X, ICON_Y, ICON_W, ICON_H, CONFIG_GetCurrentIcon());
    }
    GUI_CreateScrollable(&gui->scrollable, 0, header, width, 64 - header, Display.metrics.line_space,
                         (u8)rows, row_cb, getobj_cb, nullptr, nullptr);
    selected = (u16)current_row();
    PAGE_SetScrollable(&gui->scrollable, &selected);
    // PAGE_ChangeByID clears the notifier before this init, so it has to be registered on each
    // opening. Outside the icon mode preview() ignores it.
    GUI_SelectionNotify(notify_cb);
}
