// The parts the standard-mode pages share.
#include "pages/128x64x1/standard/standard.h"

#include "config/language.h"
#include "curves.h"
#include "inputs.h"
#include "mixer.h"
#include "protocol/protocol.h"

#include <cstring>

struct standard_obj *const stdgui = &gui_objs.u.stdmix;
struct mixer_page *const std_page = &pagemem.u.mixer_page;

namespace {
constexpr int VALUE_X = 63;
constexpr int VALUE_W = 60;

// The definitions of the page now shown. row_cb reads them whenever it builds a row, so the
// structure must outlive the page's display.
const struct page_defs *cur_defs;

// relrow picks the widget and absrow the channel. The channel travels as the data pointer, so the
// page's callbacks must cast it back to an integer.
int row_cb(int absrow, int relrow, int y, void *data) {
    (void)data;
    if (relrow >= MAX_VISIBLE_ROWS) return 0;
    u8 h = Display.metrics.line_height;
    GUI_CreateLabelBox(&stdgui->label[relrow], 0, y, 0, h, &Display.font[STYLE_DEFAULT],
                       STDMIX_channelname_cb, nullptr, (const void *)(intptr_t)absrow);
    GUI_CreateTextSelectPlate(&stdgui->value[relrow], VALUE_X, y, VALUE_W, h, &Display.font[STYLE_DEFAULT],
                              cur_defs->tgl, cur_defs->value, (void *)(intptr_t)absrow);
    return 1;
}

// The value selector is the one widget of a row that can be selected, so the column does not
// matter.
guiObject_t *getobj_cb(int relrow, int col, void *data) {
    (void)col;
    (void)data;
    return relrow >= 0 && relrow < MAX_VISIBLE_ROWS ? (guiObject_t *)&stdgui->value[relrow] : nullptr;
}

const char *invalid_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    (void)data;
    return _tr("Invalid model ini!");
}

const char *point_label_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    static const char *const names[9] = {"L", "2", "3", "4", "M", "6", "7", "8", "H"};
    int i = (int)(intptr_t)data;
    return i >= 0 && i < 9 ? _tr(names[i]) : "";
}
} // namespace

// The text is built in the shared tempstring and holds only until the next use of that buffer.
// Channels past the protocol map get fixed names: index 5 is "6-" with the PIT text, and index 6
// becomes "7-AUX2".
const char *STDMIX_channelname_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    int ch = (int)(intptr_t)data;
    char name[SOURCE_NAME_LEN];
    if (ch < PROTO_MAP_LEN) {
        // The unsigned cast turns a negative protocol number into a huge one, so a single
        // comparison rejects both ends. Such a protocol, or one without a map, uses the EATRG
        // order.
        unsigned p = (unsigned)Model.protocol;
        const u8 *map = p < PROTOCOL_COUNT && ProtocolChannelMap[p] ? ProtocolChannelMap[p] : EATRG;
        tfp_snprintf(tempstring, sizeof tempstring, "%d-%s", ch + 1,
                     INPUT_SourceNameAbbrevSwitch(name, map[ch]));
    } else if (ch == 5) {
        tfp_snprintf(tempstring, sizeof tempstring, "%d-%s", 6, _tr("PIT"));
    } else {
        tfp_snprintf(tempstring, sizeof tempstring, "%d-%s%d", ch + 1, "AUX", ch - 4);
    }
    return tempstring;
}

// Collects up to count mixers of a channel in model order, skipping entries without a source. The
// pointers lead into Model.mixers, so writing through them changes the model at once. Further
// matches are left out.
int STDMIX_GetMixers(struct Mixer **mixers, u8 dest_channel, int count) {
    int n = 0;
    for (struct Mixer &m : Model.mixers) {
        if (n >= count) break;
        if (SRC_NUM(m.src) && m.dest == dest_channel) mixers[n++] = &m;
    }
    // Unfilled places become null, so callers can test each pointer: one match with a count of 3
    // gives a pointer and two nulls, and returns 1.
    for (int i = n; i < count; i++)
        mixers[i] = nullptr;
    return n;
}

const char *STDMIX_ModeName(PitThroMode pit_mode) {
    switch (pit_mode) {
    case PITTHROMODE_NORMAL:
        return _tr("Normal");
    case PITTHROMODE_IDLE1:
        return _tr("Idle Up 1");
    case PITTHROMODE_IDLE2:
        return _tr("Idle Up 2");
    // Any value other than the three named modes is shown as throttle hold.
    default:
        return _tr("Thr hold");
    }
}

// Applies inversion, curve, scale, offset and limits in that order. A missing mixer yields 0
// without regard to the limits.
s32 STDMIX_EvalMixerCb(s32 xval, struct Mixer *mix, s32 max_value, s32 min_value) {
    if (!mix) return 0;
    if (SRC_IS_INVERTED(mix->src)) xval = -xval;
    s32 y = CURVE_Evaluate(xval, &mix->curve);
    // Scalar is a percentage, and multiplying before the division keeps the precision. A curve
    // result of 8000 with scalar 50 and offset 10 gives 4000 + 1000 = 5000.
    y = y * mix->scalar / 100 + mix->offset * 100;
    if (y > max_value) y = max_value;
    if (y < min_value) y = min_value;
    return y;
}

void STANDARD_Init(const struct page_defs *page_defs) {
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr(page_defs->title));
    // This has to be set before the scrollable is created, since row_cb takes its callbacks from
    // it.
    cur_defs = page_defs;
    u8 header = Display.metrics.header_height;
    GUI_CreateScrollable(&stdgui->scrollable, 0, header, STD_PAGE_WIDTH, 64 - header,
                         Display.metrics.line_space, Model.num_channels, row_cb, getobj_cb, nullptr, nullptr);
    guiObject_t *first = GUI_GetScrollableObj(&stdgui->scrollable, 0, 0);
    // With no rows there is no first object to select.
    if (first) GUI_SetSelected(first);
}

// Draws all nine points. The bitmap covers the seven inner ones, bit 0 for point 1 up to bit 6 for
// point 7; the two end points are not in it.
void STANDARD_DrawCurvePoints(guiLabel_t vallbl[], guiTextSelect_t val[], u8 selectable_bitmap,
                              void (*press_cb)(guiObject_t *obj, void *data),
                              const char *(*set_pointval_cb)(guiObject_t *obj, int dir, void *data)) {
    // Point, label x, line; the selector sits 5 to the right of its label.
    static const struct {
        u8 point, x, line;
    } grid[9] = {
        {0, 0, 0}, {8, 39, 0}, {4, 20, 1}, {1, 0, 2},  {2, 39, 2},
        {3, 0, 3}, {5, 39, 3}, {6, 0, 4},  {7, 39, 4},
    };
    const struct LabelDesc *tiny = &Display.font[STYLE_TINY];
    for (const auto &g : grid) {
        int i = g.point;
        u16 y = (u16)(Display.metrics.line_space + g.line * 10);
        GUI_CreateLabelBox(&vallbl[i], g.x, y, 5, 9, tiny, point_label_cb, nullptr,
                           (const void *)(intptr_t)i);
        // The end points get no press callback and are never disabled here, so they stay editable
        // whatever the bitmap says.
        bool inner = i != 0 && i != 8;
        GUI_CreateTextSelectPlate(&val[i], (u16)(g.x + 5), y, 32, 9, tiny, inner ? press_cb : nullptr,
                                  set_pointval_cb, (void *)(intptr_t)i);
        // A bitmap of 0x08 enables only point 4 among the inner ones, as 4 - 1 selects bit 3.
        if (inner) GUI_TextSelectEnable(&val[i], (selectable_bitmap >> (i - 1)) & 1);
    }
}

int STDMIX_NumSwitchPos(u8 sw) {
    return INPUT_NumSwitchPos(SRC_NUM(sw));
}

int STDMIX_FirstSwitch(u8 sw) {
    return INPUT_GetFirstSwitch(SRC_NUM(sw));
}

void STDMIX_ShowInvalid() {
    GUI_CreateLabelBox(&stdgui->msg, 0, 10, 0, Display.metrics.line_height, &Display.font[STYLE_DEFAULT],
                       invalid_cb, nullptr, nullptr);
}

// Returns 1 when the mixers were stored and 0 when they did not fit. A caller that has already
// changed Model.templates passes its earlier copy, of the full array size, to have it put back on
// failure; null leaves the templates as they are.
int STDMIX_SetMixers(struct Mixer *mixers, int count, const u8 *templates) {
    if (MIXER_SetMixers(mixers, count)) return 1;
    if (templates) memcpy(Model.templates, templates, sizeof Model.templates);
    PAGE_ShowWarning(nullptr, _tr("Not enough free mixers!"));
    return 0;
}

void STANDARD_ResetPages() {
    CURVES_ResetPage();
    DREXP_ResetPage();
}
