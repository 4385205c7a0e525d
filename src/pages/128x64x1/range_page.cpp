// The range test: the radio's power drops to the lowest step until ENTER again or the page is
// left, so that the model's range can be walked off.
#include "pages/128x64x1/pages.h"

#include "protocol/protocol.h"

namespace {
struct range_obj *const gui = &gui_objs.u.range;
struct range_page *const rp = &pagemem.u.range_page;

char text[160];

const char *power_name(enum TxPower p) {
    return (unsigned)p < TXPOWER_LAST ? RADIO_TX_POWER_VAL[p] : "";
}

bool test_possible() {
    // While testing the model's power is the lowest step itself.
    return PROTOCOL_HasPowerAmp(Model.protocol) && (rp->testing || Model.tx_power != TXPOWER_100uW);
}

unsigned range_cb(u32 buttons, unsigned flags, void *data) {
    if (!(buttons & CHAN_ButtonMask(BUT_ENTER))) return PAGE_DefaultAction(buttons, flags, data);
    if (flags & BUTTON_RELEASE) RANGE_test(!rp->testing);
    return 1;
}

void draw() {
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_RANGE));
    if (test_possible()) {
        PAGE_SetActionCB(range_cb);
        if (rp->testing)
            tfp_snprintf(text, sizeof(text), "%s %s\n%s %s\n%s", _tr("Power reduced to"),
                         power_name(Model.tx_power), _tr("from"), power_name(rp->old_power),
                         _tr("Press ENT to stop test."));
        else
            tfp_snprintf(text, sizeof(text), "%s", _tr("Press ENT to start test."));
    } else {
        tfp_snprintf(text, sizeof(text), "%s", _tr("No range test possible."));
    }
    GUI_CreateLabelBox(&gui->label, 0, 15, 128, 49, &Display.font[STYLE_DEFAULT], nullptr, nullptr, text);
}
} // namespace

namespace {
// Sets the power for the test or back; the page is drawn by the caller.
bool set_testing(int start) {
    if (start == rp->testing) return false;
    if (start) {
        rp->old_power = Model.tx_power;
        Model.tx_power = TXPOWER_100uW;
    } else {
        Model.tx_power = rp->old_power;
    }
    rp->testing = start;
    return true;
}
} // namespace

void RANGE_test(int start) {
    if (set_testing(start)) draw();
}

void PAGE_RangeInit(int page) {
    (void)page;
    PAGE_SetModal(0);
    rp->testing = 0;
    rp->old_power = Model.tx_power;
    draw();
}

void PAGE_RangeExit() {
    // The page is going: only the power comes back.
    set_testing(0);
}
