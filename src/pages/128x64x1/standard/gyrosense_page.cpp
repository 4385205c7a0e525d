// Gyro sense: the gyro gain of each gyro-switch position and the channel that carries it.
#include "pages/128x64x1/standard/standard.h"

#include "config/language.h"
#include "mixer.h"

#include <cstring>

namespace {
// Edits the gain of each gyro-switch position and moves the gyro mixers between two output
// channels. PAGE_GyroSenseInit fetches the mixer pointers, checks their count against the switch
// positions and fills output, the gains the selectors show. From then on gain_cb writes each edit
// back to its mixer, while channel_cb passes a channel change to move_to, which stores changed
// copies, fetches the pointers again and reloads the gains.
constexpr int MAX_GYRO = 3;

GyroOutputChannel gyro_output;
u8 output[MAX_GYRO];
int num_positions;

// The stored scale -125..125 as a gain of 0-100 %; a scale beyond -100..100 is shown at the end.
u8 gain_of(const struct Mixer *m) {
    // Inverse of the 2 * gain - 100 in gain_cb: a scale of 0 reads as 50. Halving drops the odd
    // step, so 25 reads as 62, which would be stored as 24.
    int v = (m->scalar + 100) / 2;
    return (u8)(v < 0 ? 0 : v > 100 ? 100 : v);
}

void load_outputs() {
    for (int i = 0; i < MAX_GYRO; i++)
        output[i] = i < num_positions && std_page->mixer_ptr[i] ? gain_of(std_page->mixer_ptr[i]) : 0;
}

const char *text_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    return _tr((const char *)data);
}

const char *value_label_cb(guiObject_t *obj, const void *data) {
    (void)obj;
    tfp_snprintf(tempstring, sizeof tempstring, "%s %d", _tr("Value"), (int)(intptr_t)data);
    return tempstring;
}

// Moves the gyro mixers to the other gyro channel. The templates change only together with
// the mixers: without room for the copies both stay as they were.
void move_to(GyroOutputChannel to) {
    GyroOutputChannel from = to == GYROOUTPUT_GEAR ? GYROOUTPUT_AUX2 : GYROOUTPUT_GEAR;
    int n = 0;
    for (int i = 0; i < MAX_GYRO; i++) {
        if (!std_page->mixer_ptr[i]) continue;
        // The new destination goes into packed copies, so the mixers in use keep the old one if
        // the store is refused.
        std_page->mixer[n] = *std_page->mixer_ptr[i];
        std_page->mixer[n].dest = to;
        n++;
    }
    u8 templates[NUM_CHANNELS];
    // Must be taken before the two template changes below, since a refused store restores the
    // templates from it.
    memcpy(templates, Model.templates, sizeof templates);
    Model.templates[to] = MIXERTEMPLATE_EXPO_DR;
    Model.templates[from] = MIXERTEMPLATE_NONE;
    if (!STDMIX_SetMixers(std_page->mixer, n, templates)) {
        // gyro_output still names the old channel here, so this fetches the unmoved mixers again.
        STDMIX_GetMixers(std_page->mixer_ptr, (u8)gyro_output, MAX_GYRO);
        return;
    }
    // Set only once the store has succeeded, and before the fetch, which uses it as the
    // destination.
    gyro_output = to;
    STDMIX_GetMixers(std_page->mixer_ptr, (u8)gyro_output, MAX_GYRO);
    load_outputs();
    for (int i = 0; i < num_positions; i++)
        GUI_Redraw(&stdgui->value[i]);
}

const char *channel_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    (void)data;
    u8 changed = 0;
    // The two outputs are channels 5 and 7, so a step of 2 passes over the one between.
    int ch = GUI_TextSelectHelper(gyro_output, GYROOUTPUT_GEAR, GYROOUTPUT_AUX2, (s8)dir, 2, 2, &changed);
    if (changed) move_to((GyroOutputChannel)ch);
    if (gyro_output == GYROOUTPUT_GEAR)
        tfp_snprintf(tempstring, sizeof tempstring, "%s/%s5", _tr("GEAR"), _tr("Ch"));
    else
        tfp_snprintf(tempstring, sizeof tempstring, "%s/%s7", _tr("AUX2"), _tr("Ch"));
    return tempstring;
}

const char *gain_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    int i = (int)(intptr_t)data;
    u8 changed = 0;
    output[i] = (u8)GUI_TextSelectHelper(output[i], 0, 100, (s8)dir, 1, 2, &changed);
    // Storing only on a change keeps an odd or out-of-range scale as it was while the page is
    // merely drawn. A gain of 75 is stored as 50.
    if (changed && std_page->mixer_ptr[i]) std_page->mixer_ptr[i]->scalar = (s8)(2 * output[i] - 100);
    tfp_snprintf(tempstring, sizeof tempstring, "%d%%", output[i]);
    return tempstring;
}
} // namespace

void PAGE_GyroSenseInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    memset(std_page, 0, sizeof *std_page);
    num_positions = STDMIX_NumSwitchPos(mapped_std_channels.switches[SWITCHFUNC_GYROSENSE]);
    int found = STDMIX_GetMixers(std_page->mixer_ptr, mapped_std_channels.aux2, MAX_GYRO);
    // Gear is tried only when aux2 has no mixers at all; an incomplete set on aux2 fails the count
    // check below.
    if (!found) found = STDMIX_GetMixers(std_page->mixer_ptr, mapped_std_channels.gear, MAX_GYRO);
    // A switch without positions fits no mixers, not even none.
    if (num_positions <= 0 || num_positions > MAX_GYRO || found != num_positions) {
        STDMIX_ShowInvalid();
        return;
    }
    // The check above leaves at least one mixer, and the first one's destination tells which
    // channel is in use.
    gyro_output = (GyroOutputChannel)std_page->mixer_ptr[0]->dest;
    load_outputs();

    PAGE_ShowHeader(_tr("Gyro sense"));
    const struct LabelDesc *desc = &Display.font[STYLE_DEFAULT];
    u8 h = Display.metrics.line_height;
    u16 y = (u16)(Display.metrics.header_height + 1);
    GUI_CreateLabelBox(&stdgui->head_label[0], 0, y, 0, h, desc, text_cb, nullptr, "Channel");
    GUI_CreateTextSelectPlate(&stdgui->head_value[0], 63, y, 65, h, desc, nullptr, channel_cb, nullptr);
    for (int i = 0; i < num_positions; i++) {
        y = (u16)(y + Display.metrics.line_space);
        GUI_CreateLabelBox(&stdgui->label[i], 0, y, 0, h, desc, value_label_cb, nullptr,
                           (const void *)(intptr_t)i);
        GUI_CreateTextSelectPlate(&stdgui->value[i], 63, y, 40, h, desc, nullptr, gain_cb,
                                  (void *)(intptr_t)i);
    }
    GUI_Select1stSelectableObj();
}
