// The model setup page: file operations, name, icon, type, power, PPM input, protocol and
// binding, fixed ID, channel count and mixer mode, all edited straight in the model record.
#include "pages/128x64x1/pages.h"

#include "config/language.h"
#include "mixer.h"
#include "mixer_standard.h"
#include "protocol/protocol.h"
#include "remap_channels.h"
#include "screen/lcd.h"
#include "target.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The list and the keyboard both live in this record, which is zeroed whenever the objects are
// removed; the two are never shown together.
struct modelpage_obj *const gui = &gui_objs.u.modelpage;
struct model_page *const mp = &pagemem.u.model_page;

constexpr int NUM_ROWS = 10;
// The one row with two controls: the protocol selector stands where the other rows have a label,
// and the bind button is in the right column.
constexpr int ROW_PROTOCOL = 6;
constexpr int LABEL_X = 0;
constexpr int CTRL_X = 63;
constexpr int CTRL_W = 60;
constexpr int NAME_LEN = 20;
constexpr s32 MAX_FIXED_ID = 999999;

// The list position, kept across visits.
u16 current_selected;
// The keyboard's answer: 1 for DONE.
s32 callback_result;
// What the keyboard edits; outlives the page memory that is wiped when the page is rebuilt.
char keyboard_text[sizeof Model.name];
// The keyboard edits the fixed ID, not the name.
bool editing_fixed_id;

// The control of a list row, or null when the row is not in the window.
guiObject_t *row_obj(int absrow) {
    // Column 1 of the protocol row is the bind button, so redraw_row(ROW_PROTOCOL) refreshes
    // "Bind" or "Re-Init" and not the selector. The other rows have a single control, found as
    // column 0.
    return GUI_GetScrollableObj(&gui->scrollable, absrow, absrow == ROW_PROTOCOL ? 1 : 0);
}

void redraw_row(int absrow) {
    guiObject_t *obj = row_obj(absrow);
    if (obj) GUI_Redraw(obj);
}

// Copies str into tempstring, shortened with ".." until it fits width less 2 pixels.
const char *shorten(const char *str, int width) {
    // The result lives in the shared tempstring and lasts only until the next use of that buffer.
    strlcpy(tempstring, str, sizeof tempstring);
    // Measuring goes by the font set on the LCD, so the button font must be chosen first; the
    // default font stands in when the button style has none.
    LCD_SetFont(Display.font[STYLE_BUTTON].font ? Display.font[STYLE_BUTTON].font
                                                : Display.font[STYLE_DEFAULT].font);
    size_t len = strlen(tempstring);
    u16 w, h;
    LCD_GetStringDimensions((const u8 *)tempstring, &w, &h);
    // Each pass drops one character and rewrites the last two as dots: "ABCDEF" becomes "ABC..",
    // then "AB..". For a width of 60 it stops once the text takes 58 pixels or less.
    while (w > width - 2 && len > 0) {
        len--;
        tempstring[len] = '\0';
        if (len >= 2) {
            tempstring[len - 2] = '.';
            tempstring[len - 1] = '.';
        }
        LCD_GetStringDimensions((const u8 *)tempstring, &w, &h);
    }
    return tempstring;
}

void show_page();

void fill_fixed_id() {
    // An ID of 0 means that none is set. The row's text is drawn from this copy, so it has to be
    // refilled after Model.fixed_id changes.
    if (Model.fixed_id)
        tfp_snprintf(mp->fixed_id, sizeof mp->fixed_id, "%d", (int)Model.fixed_id);
    else
        strlcpy(mp->fixed_id, _tr("None"), sizeof mp->fixed_id);
}

// ---- Keyboards ----

void keyboard_done_cb(guiObject_t *obj, void *data) {
    (void)data;
    GUI_RemoveObj(obj);
    // Any other answer leaves the model untouched; the page is rebuilt either way.
    if (callback_result == 1) {
        if (editing_fixed_id) {
            // An empty entry reads as 0, so confirming it removes the fixed ID.
            s32 id = atoi(keyboard_text);
            Model.fixed_id = (u32)(id < 0 ? 0 : id);
        } else {
            strlcpy(Model.name, keyboard_text, sizeof Model.name);
            // A new name is written to the model file at once; a new fixed ID only changes the
            // model in memory here.
            CONFIG_SaveModelIfNeeded();
        }
    }
    mp->file_state = 0;
    // The list is rebuilt without going through PAGE_ChangeByID, which would otherwise restore the
    // focus, so that is done by hand afterwards.
    show_page();
    // Back on the row that opened the keyboard.
    guiObject_t *sel = GUI_ShowScrollableRowOffset(&gui->scrollable, current_selected);
    if (sel) GUI_SetSelected(sel);
}

void open_keyboard(enum KeyboardType type, s32 max) {
    // The position is read from the focused widget, so it must be saved before the objects are
    // removed.
    PAGE_SaveCurrentPos();
    // Keeps page changes refused while the keyboard is up; show_page releases the lock.
    PAGE_SetModal(1);
    PAGE_RemoveAllObjects();
    // Starts as "not confirmed", so closing the keyboard without DONE changes nothing.
    callback_result = 0;
    GUI_CreateKeyboard(&gui->keyboard, type, keyboard_text, max, keyboard_done_cb, &callback_result);
}

// ---- Row 0: file operations ----

const char *file_val_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    // Like the other value callbacks on this page, this one both applies the step in dir and
    // returns the text to show. The choice is held in page memory and returns to "Load..."
    // whenever the page is rebuilt.
    mp->file_state = (u8)GUI_TextSelectHelper(mp->file_state, 0, 3, (s8)dir, 1, 1, nullptr);
    static const char *const ops[] = {"Load...", "Copy To...", "Template..", "Reset"};
    return _tr(ops[mp->file_state]);
}

void file_press_cb(guiObject_t *obj, void *data) {
    (void)obj;
    (void)data;
    // The first three operations open the chooser in the mode at the same index: 1, "Copy To...",
    // opens SAVE_MODEL. Only "Reset" acts right here.
    if (mp->file_state < 3) {
        static const u8 modes[] = {LOAD_MODEL, SAVE_MODEL, LOAD_TEMPLATE};
        PAGE_PushByID(PAGEID_LOADSAVE, modes[mp->file_state]);
        return;
    }
    CONFIG_ResetModel();
    CONFIG_SaveModelIfNeeded();
    // The page stays open after a reset, so its copies of the power and of the fixed ID text must
    // be brought in line with the new model before the redraw.
    mp->last_txpower = (u8)Model.tx_power;
    fill_fixed_id();
    GUI_RedrawAllObjects();
}

// ---- Row 1: name ----

const char *name_str_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    return shorten(Model.name, CTRL_W);
}

void name_press_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    // Copies at most 20 characters and the terminator, matching the limit given to the keyboard.
    strlcpy(keyboard_text, Model.name, NAME_LEN + 1);
    editing_fixed_id = false;
    open_keyboard(KEYBOARD_ALPHA, NAME_LEN);
}

// ---- Row 2: icon ----

const char *icon_str_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    if (!Model.icon[0]) return _tr("Default");
    // Shows the bare name: "modelico/plane.bmp" becomes "plane". The cutting is done on a copy, so
    // the path in the model stays whole.
    const char *slash = strrchr(Model.icon, '/');
    strlcpy(tempstring, slash ? slash + 1 : Model.icon, sizeof tempstring);
    char *dot = strrchr(tempstring, '.');
    if (dot) *dot = '\0';
    return tempstring;
}

void icon_press_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_ICON);
}

// ---- Row 3: model type ----

const char *type_val_cb(guiObject_t *obj, int dir, void *data) {
    (void)data;
    u8 changed = 0;
    Model.type = (enum ModelType)GUI_TextSelectHelper(Model.type, MODELTYPE_HELI, MODELTYPE_MULTI, (s8)dir, 1,
                                                      1, &changed);
    if (changed) {
        // Only the helicopter type has a settings page behind it, so only then can the control be
        // pressed.
        GUI_TextSelectEnablePress((guiTextSelect_t *)obj, Model.type == MODELTYPE_HELI);
        // The standard mixer exists for helicopters only. Leaving that type must also leave that
        // mode, and the mixer row is redrawn if it is in the window.
        if (Model.type != MODELTYPE_HELI && Model.mixer_mode == MIXER_STANDARD) {
            Model.mixer_mode = MIXER_ADVANCED;
            redraw_row(9);
        }
    }
    static const char *const types[] = {"Heli", "Plane", "Multi"};
    // The unsigned comparison also catches negative values; anything outside the table shows the
    // first name.
    return _tr(types[(unsigned)Model.type <= MODELTYPE_MULTI ? Model.type : 0]);
}

void type_press_cb(guiObject_t *obj, void *data) {
    (void)obj;
    (void)data;
    if (Model.type == MODELTYPE_HELI) PAGE_PushByID(PAGEID_TYPECFG, 0);
}

// ---- Row 4: power ----

const char *power_val_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    // Without a power amplifier the stored power is neither stepped nor limited.
    if (!PROTOCOL_HasPowerAmp(Model.protocol)) return _tr("Default");
    Model.tx_power = (enum TxPower)GUI_TextSelectHelper(Model.tx_power, TXPOWER_100uW, TXPOWER_LAST - 1,
                                                        (s8)dir, 1, 1, nullptr);
    // Remembered so that change_protocol can bring the user's choice back after a protocol without
    // an amplifier has replaced it.
    mp->last_txpower = (u8)Model.tx_power;
    return RADIO_TX_POWER_VAL[Model.tx_power];
}

// ---- Row 5: PPM input ----

const char *ppmin_val_cb(guiObject_t *obj, int dir, void *data) {
    (void)data;
    int old = PPMin_Mode();
    u8 changed = 0;
    int mode = GUI_TextSelectHelper(old, PPM_IN_OFF, PPM_IN_SOURCE, (s8)dir, 1, 1, &changed);
    if (changed) {
        // The mode sits in the top two bits and the lower six are kept: a value of 0x06 with mode
        // 2 becomes 0x86.
        Model.num_ppmin = (u8)((Model.num_ppmin & 0x3F) | (mode << 6));
        if (mode == PPM_IN_TRAIN1) {
            // Each input channel feeds the model channel of the same number; inputs beyond the
            // model's channels get -1. With 6 channels the map is 0 to 5, then -1.
            for (int i = 0; i < NUM_PPM_CHANNELS; i++)
                Model.ppm_map[i] = (s8)(i < Model.num_channels ? i : -1);
        } else if (mode == PPM_IN_TRAIN2) {
            // The first four inputs map to 1 to 4, the rest to -1.
            for (int i = 0; i < NUM_PPM_CHANNELS; i++)
                Model.ppm_map[i] = (s8)(i < 4 ? i + 1 : -1);
        }
        // The input is started or stopped only when crossing "off"; a change between two active
        // modes leaves it running. The new mode and map are already stored by then.
        if (old == PPM_IN_OFF)
            PPMin_Start();
        else if (mode == PPM_IN_OFF)
            PPMin_Stop();
        GUI_TextSelectEnablePress((guiTextSelect_t *)obj, mode != PPM_IN_OFF);
    }
    // Indexed by the mode, so the order must follow the PPM_IN_ values.
    static const char *const modes[] = {"None", "Channel", "Stick", "Extend"};
    return _tr(modes[mode]);
}

void ppmin_press_cb(guiObject_t *obj, void *data) {
    (void)obj;
    (void)data;
    if (PPMin_Mode() != PPM_IN_OFF) PAGE_PushByID(PAGEID_TRAINCFG, 0);
}

// ---- Row 6: protocol and binding ----

void change_protocol(enum Protocols proto) {
    // Must be taken before Model.protocol changes: remapping below needs the channel order the
    // mixers were built for.
    const u8 *oldmap = ProtocolChannelMap[Model.protocol];
    // The old protocol is shut down while Model.protocol still names it; the new one is loaded
    // before its default channel count is asked for.
    PROTOCOL_DeInit();
    Model.protocol = proto;
    PROTOCOL_Load(1);
    Model.num_channels = (u8)PROTOCOL_DefaultNumChannels();
    // A protocol with an amplifier gets the last power chosen on this page; one without gets a
    // fixed setting.
    Model.tx_power = PROTOCOL_HasPowerAmp(Model.protocol) ? (enum TxPower)mp->last_txpower : TXPOWER_150mW;
    // Options belong to one protocol, and the old values would mean something else to the new one.
    memset(Model.proto_opts, 0, sizeof Model.proto_opts);
    // The power row may be scrolled out of the window; row_cb sets the same state when it builds
    // the row again.
    guiObject_t *power = row_obj(4);
    if (power) GUI_TextSelectEnable((guiTextSelect_t *)power, PROTOCOL_HasPowerAmp(Model.protocol));
    redraw_row(4);
    redraw_row(8);
    // The standard mixer lays out its channels from the protocol itself, while the advanced mixers
    // are moved from the old order to the new.
    if (Model.mixer_mode == MIXER_STANDARD)
        STDMIXER_SetChannelOrderByProtocol();
    else
        RemapChannelsForProtocol(oldmap);
    redraw_row(ROW_PROTOCOL);
}

const char *proto_val_cb(guiObject_t *obj, int dir, void *data) {
    (void)data;
    u8 changed = 0;
    int proto =
        GUI_TextSelectHelper(Model.protocol, PROTOCOL_NONE, PROTOCOL_COUNT - 1, (s8)dir, 1, 1, &changed);
    if (changed) {
        change_protocol((enum Protocols)proto);
        // Comes after change_protocol, so the question about options is answered for the new
        // protocol.
        GUI_TextSelectEnablePress((guiTextSelect_t *)obj, PROTOCOL_GetOptions() != nullptr);
    }
    if (Model.protocol == PROTOCOL_NONE) return _tr("None");
    // A leading "*" marks a protocol whose module is not present.
    tfp_snprintf(tempstring, sizeof tempstring, "%s%s", PROTOCOL_HasModule(Model.protocol) ? "" : "*",
                 ProtocolNames[Model.protocol]);
    return tempstring;
}

void proto_press_cb(guiObject_t *obj, void *data) {
    (void)obj;
    (void)data;
    if (PROTOCOL_GetOptions()) PAGE_PushByID(PAGEID_PROTOCFG, 0);
}

const char *bind_str_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    // bind_press_cb makes the same test; the two must agree, or the button would do something
    // other than its text says.
    return PROTOCOL_AutoBindEnabled() ? _tr("Re-Init") : _tr("Bind");
}

void bind_press_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    if (PROTOCOL_AutoBindEnabled())
        PROTOCOL_Init(0);
    else
        PROTOCOL_Bind();
}

// ---- Row 7: fixed ID ----

const char *fixedid_str_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    // An ID from a file may have more digits than the page's text holds: cut it visibly.
    char id[12];
    // Ten digits are enough for any 32-bit ID, so id holds the full number. If that would not fit
    // the page's text, it is shortened from id, so the dots show that digits are missing.
    if (Model.fixed_id) {
        tfp_snprintf(id, sizeof id, "%u", (unsigned)Model.fixed_id);
        return strlen(id) < sizeof mp->fixed_id ? shorten(mp->fixed_id, CTRL_W) : shorten(id, CTRL_W);
    }
    return shorten(mp->fixed_id, CTRL_W);
}

void fixedid_press_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    // With no fixed ID set, the entry starts from the ID the protocol is using now.
    u32 id = Model.fixed_id ? Model.fixed_id : PROTOCOL_CurrentID();
    // An ID the keyboard could not hold starts the entry empty rather than cut short.
    if (id > (u32)MAX_FIXED_ID)
        keyboard_text[0] = '\0';
    else
        tfp_snprintf(keyboard_text, sizeof keyboard_text, "%d", (int)id);
    editing_fixed_id = true;
    open_keyboard(KEYBOARD_NUM, MAX_FIXED_ID);
}

// ---- Row 8: channel count ----

const char *numchan_val_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    // The limit depends on the protocol, so it is asked for on every call.
    int max = PROTOCOL_NumChannels();
    Model.num_channels = (u8)GUI_TextSelectHelper(Model.num_channels, 1, max, (s8)dir, 1, 1, nullptr);
    tfp_snprintf(tempstring, sizeof tempstring, "%d", Model.num_channels);
    return tempstring;
}

// ---- Row 9: mixer mode ----

const char *mixermode_val_cb(guiObject_t *obj, int dir, void *data) {
    (void)data;
    // For other types both ends of the range are MIXER_ADVANCED, which leaves nothing to step to.
    int max = Model.type == MODELTYPE_HELI ? MIXER_STANDARD : MIXER_ADVANCED;
    u8 changed = 0;
    int mode = GUI_TextSelectHelper(Model.mixer_mode, MIXER_ADVANCED, max, (s8)dir, 1, 1, &changed);
    if (changed) {
        if (mode == MIXER_STANDARD) {
            // The model is switched only after it passes the check. On failure a dialog opens,
            // Model.mixer_mode keeps its value and the old mode name is returned.
            if (STDMIXER_ValidateTraditionModel()) {
                Model.mixer_mode = MIXER_STANDARD;
                STDMIXER_SetChannelOrderByProtocol();
                STDMIXER_SaveSwitches();
            } else {
                PAGE_ShowInvalidStandardMixerDialog(obj);
            }
        } else {
            Model.mixer_mode = (MixerMode)mode;
        }
    }
    return STDMIXER_ModeName(Model.mixer_mode);
}

// ---- The list ----

const char *label_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return _tr((const char *)data);
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    // The protocol row has no label, because its selector takes that place.
    static const char *const labels[NUM_ROWS] = {"File",       "Model name", "Icon",  "Model type",
                                                 "Tx power",   "PPM In",     nullptr, "Fixed ID",
                                                 "# Channels", "Mixer GUI"};
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    u8 h = Display.metrics.line_height;
    const struct LabelDesc *ts = &Display.font[STYLE_TEXTSEL];
    const struct LabelDesc *bt = &Display.font[STYLE_BUTTON];
    if (labels[absrow]) {
        labelDesc.style = LABEL_LEFT;
        GUI_CreateLabelBox(&gui->col1[relrow].label, LABEL_X, y, 0, h, &labelDesc, label_cb, nullptr,
                           labels[absrow]);
    }
    guiTextSelect_t *sel = &gui->col2[relrow].ts;
    guiButton_t *but = &gui->col2[relrow].but;
    switch (absrow) {
    case 0:
        GUI_CreateTextSelectPlate(sel, CTRL_X, y, CTRL_W, h, ts, file_press_cb, file_val_cb, nullptr);
        break;
    case 1:
        GUI_CreateButtonPlateText(but, CTRL_X, y, CTRL_W, h, bt, name_str_cb, 0, name_press_cb, nullptr);
        break;
    case 2:
        GUI_CreateButtonPlateText(but, CTRL_X, y, CTRL_W, h, bt, icon_str_cb, 0, icon_press_cb, nullptr);
        break;
    case 3:
        GUI_CreateTextSelectPlate(sel, CTRL_X, y, CTRL_W, h, ts, type_press_cb, type_val_cb, nullptr);
        // Rows are created anew when they come into the window, so the pressable state is set here
        // as well as in type_val_cb; the two conditions must match. The same goes for the PPM and
        // protocol rows.
        GUI_TextSelectEnablePress(sel, Model.type == MODELTYPE_HELI);
        break;
    case 4:
        GUI_CreateTextSelectPlate(sel, CTRL_X, y, CTRL_W, h, ts, nullptr, power_val_cb, nullptr);
        GUI_TextSelectEnable(sel, PROTOCOL_HasPowerAmp(Model.protocol));
        break;
    case 5:
        GUI_CreateTextSelectPlate(sel, CTRL_X, y, CTRL_W, h, ts, ppmin_press_cb, ppmin_val_cb, nullptr);
        GUI_TextSelectEnablePress(sel, PPMin_Mode() != PPM_IN_OFF);
        break;
    case ROW_PROTOCOL:
        GUI_CreateTextSelectPlate(&gui->col1[relrow].ts, LABEL_X, y, CTRL_W, h, ts, proto_press_cb,
                                  proto_val_cb, nullptr);
        GUI_TextSelectEnablePress(&gui->col1[relrow].ts, PROTOCOL_GetOptions() != nullptr);
        GUI_CreateButtonPlateText(but, CTRL_X, y, CTRL_W, h, bt, bind_str_cb, 0, bind_press_cb, nullptr);
        // Tells the list that this row has two selectable controls.
        return 2;
    case 7:
        GUI_CreateButtonPlateText(but, CTRL_X, y, CTRL_W, h, bt, fixedid_str_cb, 0, fixedid_press_cb,
                                  nullptr);
        break;
    case 8:
        GUI_CreateTextSelectPlate(sel, CTRL_X, y, CTRL_W, h, ts, nullptr, numchan_val_cb, nullptr);
        break;
    default:
        GUI_CreateTextSelectPlate(sel, CTRL_X, y, CTRL_W, h, ts, nullptr, mixermode_val_cb, nullptr);
        break;
    }
    return 1;
}

guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)data;
    if (relrow < 0 || relrow >= MAX_VISIBLE_ROWS) return nullptr;
    // The window index alone does not say which row it is; the scroll position is added to
    // recognise the protocol row.
    int absrow = gui->scrollable.cur_row + relrow;
    if (absrow == ROW_PROTOCOL) {
        if (col == 0) return (guiObject_t *)&gui->col1[relrow];
        if (col == 1) return (guiObject_t *)&gui->col2[relrow];
        return nullptr;
    }
    // Both columns lead to the one control in the right column; the label is not selectable.
    return col <= 1 ? (guiObject_t *)&gui->col2[relrow] : nullptr;
}

// Builds the list from scratch, both on entry and after the keyboard closes. The lock left by
// open_keyboard is released first.
void show_page() {
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    mp->file_state = 0;
    fill_fixed_id();
    PAGE_ShowHeader(_tr("Model setup"));
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, header, 128, 64 - header, Display.metrics.line_space, NUM_ROWS,
                         row_cb, getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}
} // namespace

void PAGE_ModelInit(int page) {
    (void)page;
    // Set on entry and not in show_page, so a visit to the keyboard does not lose the remembered
    // power.
    mp->last_txpower = (u8)Model.tx_power;
    show_page();
}

void PAGE_ModelEvent() {}
