// Fail-safe: the value each output channel holds when the link is lost, or Off.
#include "pages/128x64x1/standard/standard.h"

#include "config/language.h"

namespace {
// Shows one fail-safe value per output channel through the shared channel page; a toggle flips the
// channel's enable flag, and the selector edits the value only while that flag is set.
const char *failsafe_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    struct Limit &limit = Model.limits[(intptr_t)data];
    // Returning before the helper keeps the stored value while Off, so enabling the channel again
    // brings it back.
    if (!(limit.flags & CH_FAILSAFE_EN)) return _tr("Off");
    limit.failsafe = (s8)GUI_TextSelectHelper(limit.failsafe, -125, 125, (s8)dir, 1, 5, nullptr);
    tfp_snprintf(tempstring, sizeof tempstring, "%d", limit.failsafe);
    return tempstring;
}

void toggle_cb(guiObject_t *obj, void *data) {
    Model.limits[(intptr_t)data].flags ^= CH_FAILSAFE_EN;
    GUI_Redraw(obj);
}

const struct page_defs failsafe_defs = {"Fail-safe", failsafe_cb, toggle_cb};
} // namespace

void PAGE_FailSafeInit(int page) {
    (void)page;
    STANDARD_Init(&failsafe_defs);
}
