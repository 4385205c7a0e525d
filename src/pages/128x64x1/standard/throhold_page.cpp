// Throttle hold: the safety switch and value of the throttle channel.
#include "pages/128x64x1/standard/standard.h"

#include "config/language.h"
#include "inputs.h"

namespace {
constexpr s16 HOLD_DEFAULT = -110;

struct Limit &throttle_limit() {
    return Model.limits[mapped_std_channels.throttle];
}

const char *text_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return _tr((const char *)data);
}

const char *hold_sw_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    struct Limit &limit = throttle_limit();
    u8 changed = 0;
    int on = GUI_TextSelectHelper(SRC_NUM(limit.safetysw) != 0, 0, 1, (s8)dir, 1, 1, &changed);
    if (changed) {
        if (on) {
            // On while the hold switch is away from its first position. Without a hold
            // switch there is nothing to hold with: the hold stays off.
            u8 sw = (u8)STDMIX_FirstSwitch(mapped_std_channels.switches[SWITCHFUNC_HOLD]);
            if (STDMIX_NumSwitchPos(sw) > 0) {
                limit.safetysw = (u8)(sw | SRC_INVERT);
                if (limit.safetyval == 0) limit.safetyval = HOLD_DEFAULT;
            }
        } else {
            limit.safetysw = 0;
        }
        on = SRC_NUM(limit.safetysw) != 0;
    }
    GUI_TextSelectEnable(&stdgui->head_value[1], (u8)on);
    return on ? _tr("On") : _tr("Off");
}

const char *hold_pos_cb(guiObject_t *obj, int dir, void *data) {
    (void)data;
    struct Limit &limit = throttle_limit();
    if (!GUI_IsTextSelectEnabled(obj) || !SRC_NUM(limit.safetysw)) return _tr("Off");
    // The range the model file keeps (and the limits page offers): a value past it would be cut
    // back when the file is next read.
    limit.safetyval = (s16)GUI_TextSelectHelper(limit.safetyval, -150, 150, (s8)dir, 1, 5, nullptr);
    tfp_snprintf(tempstring, sizeof tempstring, "%d", limit.safetyval);
    return tempstring;
}
} // namespace

void PAGE_ThroHoldInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("Throttle hold"));
    const struct LabelDesc *desc = &Display.font[STYLE_DEFAULT];
    u8 h = Display.metrics.line_height;
    u16 y = (u16)(Display.metrics.header_height + 1);
    GUI_CreateLabelBox(&stdgui->head_label[0], 0, y, 0, h, desc, text_cb, nullptr, "Thr hold");
    GUI_CreateTextSelectPlate(&stdgui->head_value[0], 75, y, 40, h, desc, nullptr, hold_sw_cb, nullptr);
    y = (u16)(y + Display.metrics.line_space);
    GUI_CreateLabelBox(&stdgui->head_label[1], 0, y, 0, h, desc, text_cb, nullptr, "Hold position");
    GUI_CreateTextSelectPlate(&stdgui->head_value[1], 75, y, 40, h, desc, nullptr, hold_pos_cb, nullptr);
    hold_sw_cb(nullptr, 0, nullptr);
    GUI_Select1stSelectableObj();
}
