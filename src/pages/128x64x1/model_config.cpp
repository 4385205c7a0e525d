// The model setup's sub-pages: swash settings of a helicopter, the protocol's options and the
// trainer / PPM-input settings. Each is a list of label and value rows.
#include "pages/128x64x1/pages.h"

#include "config/language.h"
#include "inputs.h"
#include "mixer.h"
#include "protocol/protocol.h"

#include <cstring>

namespace {
struct modelcfg_obj *const gui = &gui_objs.u.modelcfg;

constexpr int LABEL_X = 0;
constexpr int VALUE_X = 63;
constexpr int VALUE_W = 60;
constexpr int MAX_PROTO_ROWS = 4;

// The list positions of the three pages, kept across visits.
u16 type_selected, proto_selected, train_selected;

// The rows of the page shown: label text and value callbacks, by row number.
const char *(*row_label)(int absrow);

const char *label_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return row_label((int)(intptr_t)data);
}

// Each page's init function sets these before show_list, because row_cb hands them to every value
// field it creates. Press and input callbacks are null on pages that have no use for them.
const char *(*row_value_cb)(guiObject_t *obj, int dir, void *data);
void (*row_press_cb)(guiObject_t *obj, void *data);
const char *(*row_input_cb)(guiObject_t *obj, int src, int value, void *data);

// Builds one row in window slot relrow. Label and value both carry the absolute row number as
// data, and the callbacks tell from it which setting they serve.
int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    u8 h = Display.metrics.line_height;
    labelDesc.style = LABEL_LEFT;
    GUI_CreateLabelBox(&gui->label[relrow], LABEL_X, y, 0, h, &labelDesc, label_cb, nullptr,
                       (const void *)(intptr_t)absrow);
    GUI_CreateTextSourcePlate(&gui->value[relrow], VALUE_X, y, VALUE_W, h, &Display.font[STYLE_TEXTSEL],
                              row_press_cb, row_value_cb, row_input_cb, (void *)(intptr_t)absrow);
    return 1;
}

// The value field is the part of a row that takes the focus; slots outside the window give null.
guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)col;
    (void)data;
    return relrow >= 0 && relrow < MAX_VISIBLE_ROWS ? (guiObject_t *)&gui->value[relrow] : nullptr;
}

// Shared by the three pages. selected belongs to the calling page, which is how each list keeps
// its own position.
void show_list(const char *title, int rows, const char *(*label_of)(int), u16 *selected) {
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(title);
    // Set ahead of the rows, since label_cb calls through it whenever a label needs its text.
    row_label = label_of;
    // A page without settings shows just its header.
    if (rows <= 0) return;
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&gui->scrollable, 0, header, 128, 64 - header, Display.metrics.line_space, (u8)rows,
                         row_cb, getobj_cb, nullptr, nullptr);
    PAGE_SetScrollable(&gui->scrollable, selected);
}

int row_of(void *data) {
    return (int)(intptr_t)data;
}

// ---- Model type (swash) ----

const char *type_label(int row) {
    // The order here fixes the row numbers the callbacks rely on: 0 is the swash type, 1 to 3 are
    // the inversions, 4 to 6 the mixes.
    static const char *const names[] = {"SwashType", "ELE Inv", "AIL Inv", "COL Inv",
                                        "ELE Mix",   "AIL Mix", "COL Mix"};
    return _tr(names[row]);
}

// The entries of swashmix for the elevator, aileron and collective rows.
constexpr int MIX_IDX[3] = {1, 0, 2};

// Bits of swash_invert for the elevator, aileron and collective rows.
u8 invert_bit(int row) {
    static constexpr u8 bits[3] = {0x01, 0x02, 0x04};
    return bits[row - 1];
}

// Serves for display and for editing alike: dir 0 only returns the text, any other value changes
// the model first.
const char *type_value_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    int row = row_of(data);
    if (row == 0) {
        Model.swash_type = (enum SwashType)GUI_TextSelectHelper(Model.swash_type, SWASH_TYPE_NONE,
                                                                SWASH_TYPE_LAST - 1, (s8)dir, 1, 1, nullptr);
        return MIXER_SwashType(Model.swash_type);
    }
    if (row <= 3) {
        u8 bit = invert_bit(row);
        // With two states, a step in either direction does the same thing.
        if (dir) Model.swash_invert ^= bit;
        return (Model.swash_invert & bit) ? _tr("Inverted") : _tr("Normal");
    }
    // Rows and array entries are ordered differently: row 4, the elevator, uses swashmix[1], and
    // row 5, the aileron, uses swashmix[0].
    u8 &mix = Model.swashmix[MIX_IDX[row - 4]];
    mix = (u8)GUI_TextSelectHelper(mix, 0, 100, (s8)dir, 1, 5, nullptr);
    tfp_snprintf(tempstring, sizeof tempstring, "%d", mix);
    return tempstring;
}

// Pressing flips an inversion row; the swash type and the mixes change only through type_value_cb.
void type_press_cb(guiObject_t *obj, void *data) {
    int row = row_of(data);
    if (row < 1 || row > 3) return;
    Model.swash_invert ^= invert_bit(row);
    GUI_Redraw(obj);
}

// ---- Protocol options ----

const char *proto_label(int row) {
    struct ProtoOption opt;
    // A row the protocol has no option for gets an empty label, and proto_value_cb gives it an
    // empty value.
    if (!PROTOCOL_GetOption(PROTOCOL_GetOptions(), row, &opt)) return "";
    return _tr(opt.name);
}

// A numeric option stores the number itself, within its own limits and steps. Any other option
// stores an index from 0 into its list of values.
const char *proto_value_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    int row = row_of(data);
    struct ProtoOption opt;
    if (!PROTOCOL_GetOption(PROTOCOL_GetOptions(), row, &opt)) return "";
    s32 value = Model.proto_opts[row];
    u8 changed = 0;
    if (opt.numeric)
        value =
            GUI_TextSelectHelper(value, opt.min, opt.max, (s8)dir, opt.small_step, opt.large_step, &changed);
    else
        value = GUI_TextSelectHelper(value, 0, opt.num_values - 1, (s8)dir, 1, 1, &changed);
    // The protocol is told only about real changes, as this callback also runs just to get the
    // text. The value must be in the model before PROTOCOL_SetOptions is called.
    if (changed) {
        Model.proto_opts[row] = (s16)value;
        PROTOCOL_SetOptions();
    }
    return PROTOCOL_OptionValueStr(tempstring, sizeof tempstring, &opt, Model.proto_opts[row]);
}

// ---- Trainer / PPM input ----

const char *train_label(int row) {
    if (row == 0) return _tr("Center PW");
    if (row == 1) return _tr("Delta PW");
    if (row == 2) return PPMin_Mode() == PPM_IN_SOURCE ? _tr("Num Channels") : _tr("Trainer Sw");
    // Rows from 3 on are the input channels, counted from 1: row 3 reads "PPM1".
    tfp_snprintf(tempstring, sizeof tempstring, "PPM%d", row - 2);
    return tempstring;
}

// Edits the model in place and returns the text, with dir 0 for display only. What row 2 and the
// rows after it mean depends on the PPM input mode.
const char *train_value_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    int row = row_of(data);
    switch (row) {
    case 0:
        Model.ppmin_centerpw =
            (u16)GUI_TextSelectHelper(Model.ppmin_centerpw, 1000, 1800, (s8)dir, 10, 50, nullptr);
        tfp_snprintf(tempstring, sizeof tempstring, "%d", Model.ppmin_centerpw);
        return tempstring;
    case 1:
        Model.ppmin_deltapw =
            (u16)GUI_TextSelectHelper(Model.ppmin_deltapw, 100, 700, (s8)dir, 10, 50, nullptr);
        tfp_snprintf(tempstring, sizeof tempstring, "%d", Model.ppmin_deltapw);
        return tempstring;
    case 2:
        if (PPMin_Mode() == PPM_IN_SOURCE) {
            int n = GUI_TextSelectHelper(Model.num_ppmin & 0x3F, 1, NUM_PPM_CHANNELS, (s8)dir, 1, 1, nullptr);
            // The count takes the low six bits, and the upper two are carried over: going from 8
            // to 9 turns 0xC8 into 0xC9.
            Model.num_ppmin = (u8)((Model.num_ppmin & 0xC0) | n);
            tfp_snprintf(tempstring, sizeof tempstring, "%d", n);
            return tempstring;
        }
        Model.train_sw = (u8)INPUT_SelectSource(Model.train_sw, dir, nullptr);
        return INPUT_SourceName(tempstring, Model.train_sw);
    default:
        break;
    }
    // Reached only for rows 3 and up. PAGE_TrainConfigInit lists these in the trainer modes but
    // not when PPM serves as a source.
    s8 &map = Model.ppm_map[row - 3];
    if (PPMin_Mode() == PPM_IN_TRAIN1) {
        // Here the entry is a model channel counted from 0, with -1 for none; a stored 4 is shown
        // as channel 5.
        map = (s8)GUI_TextSelectHelper(map, -1, Model.num_channels - 1, (s8)dir, 1, 1, nullptr);
        if (map < 0) return _tr("None");
        tfp_snprintf(tempstring, sizeof tempstring, "%s%d", _tr("Ch"), map + 1);
        return tempstring;
    }
    // In this mode the entry is an input source, so a -1 left by the channel mode is replaced with
    // 0 before it is used as one.
    if (map < 0) map = 0;
    map = (s8)INPUT_SelectAbbrevSource(map, dir);
    return INPUT_SourceNameAbbrevSwitch(tempstring, (unsigned)map);
}

// Only the trainer switch reacts to a press, which toggles its inversion; when PPM is a source,
// row 2 is a channel count and has nothing to invert.
void train_press_cb(guiObject_t *obj, void *data) {
    if (row_of(data) != 2 || PPMin_Mode() == PPM_IN_SOURCE) return;
    Model.train_sw ^= SRC_INVERT;
    GUI_Redraw(obj);
}

// Lets the user choose the trainer switch by operating it. The text then comes from train_value_cb
// with dir 0, so that call steps nothing.
const char *train_input_cb(guiObject_t *obj, int src, int value, void *data) {
    (void)obj;
    (void)value;
    if (row_of(data) == 2 && PPMin_Mode() != PPM_IN_SOURCE) {
        u8 changed = 0;
        Model.train_sw = (u8)INPUT_SelectInput(Model.train_sw, src, &changed);
    }
    return train_value_cb(obj, 0, data);
}
} // namespace

void PAGE_ModelConfigInit(int page) {
    (void)page;
    static const char *const titles[] = {"Helicopter", "Airplane", "Multirotor"};
    // An unknown type falls back to the first title; the unsigned comparison catches negative
    // values too.
    unsigned type = (unsigned)Model.type <= MODELTYPE_MULTI ? Model.type : 0;
    row_value_cb = type_value_cb;
    row_press_cb = type_press_cb;
    row_input_cb = nullptr;
    // Only a helicopter has swash settings, so other types get a title with no rows.
    show_list(_tr(titles[type]), Model.type == MODELTYPE_HELI ? 7 : 0, type_label, &type_selected);
}

void PAGE_ModelProtoInit(int page) {
    (void)page;
    row_value_cb = proto_value_cb;
    row_press_cb = nullptr;
    row_input_cb = nullptr;
    int n = PROTOCOL_NumOptions(PROTOCOL_GetOptions());
    // Options beyond the fourth are not listed.
    if (n > MAX_PROTO_ROWS) n = MAX_PROTO_ROWS;
    show_list(ProtocolNames[Model.protocol], n, proto_label, &proto_selected);
}

void PAGE_TrainConfigInit(int page) {
    (void)page;
    static const char *const titles[] = {"Trainer Cfg (Channel)", "Trainer Cfg (Stick)",
                                         "PPMIn Cfg (Extend)"};
    int mode = PPMin_Mode();
    row_value_cb = train_value_cb;
    row_press_cb = train_press_cb;
    row_input_cb = train_input_cb;
    // The titles start at PPM_IN_TRAIN1, hence the mode less one, and a lower mode takes the
    // first. Eleven rows are the three settings plus "PPM1" to "PPM8"; as a source only the three
    // settings remain.
    show_list(_tr(titles[mode >= PPM_IN_TRAIN1 ? mode - 1 : 0]), mode == PPM_IN_SOURCE ? 3 : 11, train_label,
              &train_selected);
}
