// Swash: the swash type and the signed mix of each axis (a negative mix inverts the axis).
#include "pages/128x64x1/standard/standard.h"

#include "config/language.h"

namespace {
// Edits the swash type and one signed mix per axis, which the model keeps as a magnitude in
// Model.swashmix and a sign bit in Model.swash_invert. PAGE_SwashInit joins the two into swashmix,
// the selectors edit that signed copy, and mix_cb splits each change back into the model. type_cb
// writes the type directly and enables or disables the mix selectors to match.
s8 swashmix[3];

// Inversion bits of Model.swash_invert: aileron, elevator, collective.
constexpr u8 INVERT_BIT[3] = {0x02, 0x01, 0x04};

const char *text_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return _tr((const char *)data);
}

// A disabled selector makes mix_cb show None and skip editing, so the stored mixes survive a spell
// without a swash type.
void update_enabling() {
    u8 on = Model.swash_type != SWASH_TYPE_NONE;
    for (int row = 0; row < 3; row++)
        GUI_TextSelectEnable(&stdgui->value[row], on);
}

const char *type_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    u8 changed = 0;
    Model.swash_type = (enum SwashType)GUI_TextSelectHelper(Model.swash_type, 0, SWASH_TYPE_LAST - 1, (s8)dir,
                                                            1, 1, &changed);
    if (changed) update_enabling();
    static const char *const formats[] = {"1%s", "3%s 120", "3%s 120x", "3%s 140", "3%s 90"};
    // Being unsigned, t needs just one comparison to guard the table; a type beyond it shows the
    // plain servo word.
    unsigned t = Model.swash_type;
    tfp_snprintf(tempstring, sizeof tempstring, t < 5 ? formats[t] : "%s", _tr("Servo"));
    return tempstring;
}

const char *mix_cb(guiObject_t *obj, int dir, void *data) {
    int axis = (int)(intptr_t)data;
    if (!GUI_IsTextSelectEnabled(obj)) return _tr("None");
    u8 changed = 0;
    swashmix[axis] = (s8)GUI_TextSelectHelper(swashmix[axis], -100, 100, (s8)dir, 1, 5, &changed);
    // A mix that init cut to 100 stays as stored until it is edited. An edit to -40 stores 40 and
    // sets the axis's bit.
    if (changed) {
        if (swashmix[axis] < 0) {
            Model.swashmix[axis] = (u8)-swashmix[axis];
            Model.swash_invert |= INVERT_BIT[axis];
        } else {
            // Zero comes here too, so setting a mix to 0 also clears the axis's inversion.
            Model.swashmix[axis] = (u8)swashmix[axis];
            Model.swash_invert &= (u8)~INVERT_BIT[axis];
        }
    }
    tfp_snprintf(tempstring, sizeof tempstring, "%d", swashmix[axis]);
    return tempstring;
}
} // namespace

void PAGE_SwashInit(int page) {
    (void)page;
    for (int i = 0; i < 3; i++) {
        // A stored mix above 100 would not fit the signed field.
        int mix = Model.swashmix[i] > 100 ? 100 : Model.swashmix[i];
        swashmix[i] = (s8)((Model.swash_invert & INVERT_BIT[i]) ? -mix : mix);
    }
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("SwashType"));
    const struct LabelDesc *desc = &Display.font[STYLE_DEFAULT];
    GUI_CreateTextSelectPlate(&stdgui->head_value[0], 60, 0, 68, Display.metrics.header_widget_height, desc,
                              nullptr, type_cb, nullptr);
    // Rows are not in axis order: the first shows axis 1. The axis, not the row, is passed to
    // mix_cb as the index into swashmix and INVERT_BIT.
    static const struct {
        const char *name;
        int axis;
    } rows[3] = {{"ELE Mix", 1}, {"AIL Mix", 0}, {"PIT Mix", 2}};
    u8 h = Display.metrics.line_height;
    u16 y = (u16)(Display.metrics.header_height + 1);
    for (int r = 0; r < 3; r++) {
        GUI_CreateLabelBox(&stdgui->label[r], 0, y, 0, h, desc, text_cb, nullptr, rows[r].name);
        GUI_CreateTextSelectPlate(&stdgui->value[r], 63, y, 60, h, desc, nullptr, mix_cb,
                                  (void *)(intptr_t)rows[r].axis);
        y = (u16)(y + Display.metrics.line_space);
    }
    // Has to follow the loop, as it acts on the selectors created there.
    update_enabling();
    GUI_Select1stSelectableObj();
}
