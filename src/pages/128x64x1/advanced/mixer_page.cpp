// The mixer list: one row per output and virtual channel with its title, its template and the
// source of its first mixer; the rows open the limits page, the keyboard that renames a virtual
// channel and the template editor. A long RIGHT reorders the channels.
#include "pages/128x64x1/advanced/mixer_page.h"

#include "config/language.h"
#include "inputs.h"
#include "mixer.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"

#include <cstring>

namespace {
// Rows are numbered by position and row_dest turns a position into a destination, which then
// travels through the callbacks as their data pointer. row_cb and getobj_cb must agree on which
// cells of a row can be selected, and both ask MIXPAGE_IsSwashInput. Renaming replaces the list
// with a keyboard, and keyboard_done_cb rebuilds it with show_page at the saved position.
// Reordering hands a list of old channel numbers to MIXPAGE_ReorderDestinations, which rewrites
// mixers, limits and templates together so that they stay in step.
struct advmixer_obj *const gui = &gui_objs.u.advmixer;
struct mixer_page *const mp = &pagemem.u.mixer_page;

constexpr int NAME_X = 0, NAME_W = 35;
constexpr int TMPL_X = 36, TMPL_W = 46;
constexpr int SRC_X = 85, SRC_W = 45;
// Leaves room for the terminating zero.
constexpr int VIRTNAME_MAX = VIRTNAME_LEN - 1;

u16 current_selected;
// Written by the keyboard through the pointer given in rename_cb; only 1 makes keyboard_done_cb
// take the text.
s32 keyboard_result;
// What the keyboard edits; outlives the page memory that is wiped while the keyboard is shown.
char keyboard_text[VIRTNAME_LEN];
// A destination number, so NUM_OUT_CHANNELS is subtracted to index Model.virtname.
u8 renamed_channel;

void show_page();

// The destination shown in list row r: the protocol's outputs, then the virtual channels.
int row_dest(int absrow) {
    // Unused outputs are skipped: with 8 of 12 outputs in use, row 7 is destination 7 and row 8 is
    // destination 12, the first virtual channel.
    return absrow < Model.num_channels ? absrow : absrow + NUM_OUT_CHANNELS - Model.num_channels;
}

int dest_of(const void *data) {
    return (int)(intptr_t)data;
}

// True when one of the outputs in use has a cyclic template, since only then do the first virtual
// channels feed a swash mix.
bool heli_has_cyclic() {
    if (Model.type != MODELTYPE_HELI) return false;
    for (int ch = 0; ch < Model.num_channels && ch < NUM_OUT_CHANNELS; ch++) {
        int t = Model.templates[ch];
        if (t >= MIXERTEMPLATE_CYC1 && t <= MIXERTEMPLATE_CYC3) return true;
    }
    return false;
}

// ---- Renaming a virtual channel ----

void keyboard_done_cb(guiObject_t *obj, void *data) {
    (void)data;
    GUI_RemoveObj(obj);
    if (keyboard_result == 1)
        strlcpy(Model.virtname[renamed_channel - NUM_OUT_CHANNELS], keyboard_text, VIRTNAME_LEN);
    // rename_cb removed the whole list, so it is built again before the saved row can be shown and
    // selected.
    show_page();
    guiObject_t *sel = GUI_ShowScrollableRowOffset(&gui->scrollable, current_selected);
    if (sel) GUI_SetSelected(sel);
}

void rename_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    int ch = dest_of(data);
    renamed_channel = (u8)ch;
    const char *name = Model.virtname[ch - NUM_OUT_CHANNELS];
    // A channel without a name starts from a default: destination 12 gives "Virt1".
    if (name[0])
        strlcpy(keyboard_text, name, sizeof keyboard_text);
    else
        tfp_snprintf(keyboard_text, sizeof keyboard_text, "Virt%d", ch - NUM_OUT_CHANNELS + 1);
    // The position is saved while the list still exists, for keyboard_done_cb to return to.
    PAGE_SaveCurrentPos();
    PAGE_SetModal(1);
    PAGE_RemoveAllObjects();
    // Cleared so that the result of an earlier renaming cannot count for this one.
    keyboard_result = 0;
    GUI_CreateKeyboard(&gui->keyboard, KEYBOARD_ALPHA, keyboard_text, VIRTNAME_MAX, keyboard_done_cb,
                       &keyboard_result);
}

// ---- Rows ----

void limits_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    PAGE_PushByID(PAGEID_EDITLIMIT, dest_of(data));
}

const char *template_name_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return MIXER_TemplateName(MIXER_GetTemplate(dest_of(data)));
}

void template_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    MIXPAGE_EditTemplate(dest_of(data));
}

const char *first_source_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    struct Mixer first;
    // A fixed curve does not depend on its source, so the cell stays empty, as it does for a
    // channel without mixers.
    if (MIXER_GetMixers(dest_of(data), &first, 1) == 0 || CURVE_TYPE(&first.curve) == CURVE_FIXED) return "";
    return INPUT_SourceName(tempstring, first.src);
}

int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    int ch = row_dest(absrow);
    void *cd = (void *)(intptr_t)ch;
    u8 h = Display.metrics.line_height;
    const struct LabelDesc *bt = &Display.font[STYLE_BUTTON];
    // The name cell depends on the channel: outputs open their limits, swash inputs have a fixed
    // name in a plain label, and other virtual channels can be renamed.
    if (ch < NUM_OUT_CHANNELS) {
        GUI_CreateButtonPlateText(&gui->name[relrow].but, NAME_X, y, NAME_W, h, bt, MIXPAGE_ChanNameProtoCB,
                                  0, limits_cb, cd);
    } else if (MIXPAGE_IsSwashInput(ch)) {
        labelDesc.style = LABEL_LEFT;
        GUI_CreateLabelBox(&gui->name[relrow].label, NAME_X, y, NAME_W, h, &labelDesc,
                           MIXPAGE_ChanNameProtoCB, nullptr, cd);
    } else {
        GUI_CreateButtonPlateText(&gui->name[relrow].but, NAME_X, y, NAME_W, h, bt, MIXPAGE_ChanNameProtoCB,
                                  0, rename_cb, cd);
    }
    GUI_CreateButtonPlateText(&gui->tmpl[relrow], TMPL_X, y, TMPL_W, h, bt, template_name_cb, 0, template_cb,
                              cd);
    labelDesc.style = LABEL_LEFT;
    GUI_CreateLabelBox(&gui->src[relrow], SRC_X, y, SRC_W, h, &labelDesc, first_source_cb, nullptr, cd);
    return 2;
}

guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)data;
    if (relrow < 0 || relrow >= MAX_VISIBLE_ROWS) return nullptr;
    // relrow counts from the top of the visible part, so the scroll position is added to find the
    // channel.
    int ch = row_dest(gui->scrollable.cur_row + relrow);
    bool has_name_button = ch < NUM_OUT_CHANNELS || !MIXPAGE_IsSwashInput(ch);
    if (has_name_button && col == 0) return (guiObject_t *)&gui->name[relrow].but;
    // On a swash input the name is a label that cannot be selected, so the template button moves
    // from column 1 to column 0.
    if (col == (has_name_button ? 1 : 0)) return (guiObject_t *)&gui->tmpl[relrow];
    return nullptr;
}

// ---- Reordering the channels ----

const char *reorder_name_cb(u8 idx) {
    // List entries count from 1 and 0 is an empty slot, so entry 1 names channel 0.
    if (idx == 0 || idx > NUM_CHANNELS) return "";
    return MIXPAGE_ChanNameProtoCB(nullptr, (const void *)(intptr_t)(idx - 1));
}

void reorder_return_cb(u8 *list) {
    // A null list leaves the model as it is.
    if (!list) return;
    MIXPAGE_ReorderDestinations(list);
}

unsigned action_cb(u32 buttons, unsigned flags, void *data) {
    if ((buttons & CHAN_ButtonMask(BUT_RIGHT)) && (flags & BUTTON_LONGPRESS)) {
        // The held press is ended before the list opens, so that it does not carry on there.
        BUTTON_InterruptLongPress();
        PAGE_ShowReorderList(mp->list, NUM_CHANNELS, 0, 0, reorder_name_cb, reorder_return_cb);
        return 1;
    }
    return PAGE_DefaultAction(buttons, flags, data);
}

// Shared by page entry and the return from the keyboard, so it leaves current_selected alone.
void show_page() {
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(action_cb);
    PAGE_ShowHeader(_tr("Mixer    Reorder:Hold R+"));
    u8 header = Display.metrics.header_height;
    // The row count has to match row_dest: the outputs in use, then all virtual channels.
    GUI_CreateScrollable(&gui->scrollable, 0, header, GUI_LCD_WIDTH, GUI_LCD_HEIGHT - header,
                         Display.metrics.line_space, Model.num_channels + NUM_VIRT_CHANNELS, row_cb,
                         getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}
} // namespace

int MIXPAGE_IsSwashInput(int ch) {
    // The three inputs are the first virtual channels, destinations 12 to 14, and they count as
    // such only while a cyclic template is in use.
    return ch >= NUM_OUT_CHANNELS && ch < NUM_OUT_CHANNELS + 3 && heli_has_cyclic();
}

// Returns the text in tempstring, so it holds only until the next use of that buffer. Swash inputs
// get a fixed name such as "CYC-AIL", channels in the protocol's map get their number and mapped
// input, and the rest get their source name. A leading "!" marks a reversed output.
const char *MIXPAGE_ChanNameProtoCB(guiObject_t *obj, const void *data) {
    (void)obj;
    int ch = dest_of(data);
    char name[SOURCE_NAME_LEN];
    if (MIXPAGE_IsSwashInput(ch)) {
        static const char *const cyc[] = {_tr_noop("AIL"), _tr_noop("ELE"), _tr_noop("COL")};
        tfp_snprintf(tempstring, sizeof tempstring, "%s-%s", _tr("CYC"), _tr(cyc[ch - NUM_OUT_CHANNELS]));
        return tempstring;
    }
    // The range test comes first because virtual channels have no entry in Model.limits.
    bool reversed = ch < NUM_OUT_CHANNELS && (Model.limits[ch].flags & CH_REVERSE);
    const u8 *map = ProtocolChannelMap[Model.protocol];
    if (map && ch < PROTO_MAP_LEN) {
        tfp_snprintf(tempstring, sizeof tempstring, "%s%d-%s", reversed ? "!" : "", ch + 1,
                     INPUT_SourceNameAbbrevSwitch(name, map[ch]));
        return tempstring;
    }
    if (ch >= Model.num_channels) reversed = false;
    tfp_snprintf(tempstring, sizeof tempstring, "%s%s", reversed ? "!" : "",
                 INPUT_SourceName(name, ch + SRC_CHANNEL_BASE));
    return tempstring;
}

const char *MIXPAGE_ChannelNameCB(guiObject_t *obj, const void *data) {
    (void)obj;
    return INPUT_SourceName(tempstring, dest_of(data) + SRC_CHANNEL_BASE);
}

// list holds NUM_CHANNELS entries: list[j] is the old channel, counted from 1, that moves to slot
// j. With a list starting 2, 1, the mixers of old channel 1 get destination 0 and those of channel
// 0 get destination 1. A channel that is not listed loses its mixers.
void MIXPAGE_ReorderDestinations(const u8 *list) {
    // Built from copies, so that moving a destination never reads one already moved.
    static struct Mixer old_mixers[NUM_MIXERS];
    struct Limit old_limits[NUM_OUT_CHANNELS];
    u8 old_templates[NUM_CHANNELS];
    memcpy(old_mixers, Model.mixers, sizeof old_mixers);
    memcpy(old_limits, Model.limits, sizeof old_limits);
    memcpy(old_templates, Model.templates, sizeof old_templates);

    int pos = 0;
    // Cleared first, so that slots past the last mixer written have source 0 and count as empty.
    memset(Model.mixers, 0, sizeof Model.mixers);
    for (int j = 0; j < NUM_CHANNELS; j++) {
        int old = list[j] - 1;
        if (old < 0 || old >= NUM_CHANNELS) continue;
        // Going through the old mixers in order for each slot groups them by new destination and
        // keeps their order within a channel.
        for (const struct Mixer &m : old_mixers) {
            if (SRC_NUM(m.src) == 0 || m.dest != old || pos >= NUM_MIXERS) continue;
            Model.mixers[pos] = m;
            Model.mixers[pos].dest = (u8)j;
            pos++;
        }
    }
    for (int j = 0; j < NUM_CHANNELS; j++) {
        int old = list[j] - 1;
        bool known = old >= 0 && old < NUM_CHANNELS;
        if (j < NUM_OUT_CHANNELS) {
            if (known && old < NUM_OUT_CHANNELS) {
                Model.limits[j] = old_limits[old];
            } else {
                // A slot filled from a virtual channel or from nothing has no old limits to take,
                // so it starts from zero plus the defaults.
                memset(&Model.limits[j], 0, sizeof Model.limits[j]);
                MIXER_SetDefaultLimit(&Model.limits[j]);
            }
        }
        Model.templates[j] = known ? old_templates[old] : (u8)MIXERTEMPLATE_NONE;
    }
    // Comes last, when mixers, limits and templates all describe the new order.
    MIXER_SetMixers(nullptr, 0);
}

void PAGE_MixerInit(int page) {
    (void)page;
    // The page memory is shared with other pages and may hold their data, so it is cleared on
    // entry.
    memset(mp, 0, sizeof *mp);
    show_page();
}
