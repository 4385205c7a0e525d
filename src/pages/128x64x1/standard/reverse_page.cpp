// Reverse: the direction of each output channel.
#include "pages/128x64x1/standard/standard.h"

#include "config/language.h"

namespace {
// Sets a channel's direction by the way the selector is turned, not by toggling: up sets
// CH_REVERSE, down clears it, and a dir of 0 just reads the flag for display.
const char *reverse_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    struct Limit &limit = Model.limits[(intptr_t)data];
    if (dir > 0)
        limit.flags |= CH_REVERSE;
    else if (dir < 0)
        limit.flags &= ~CH_REVERSE;
    return (limit.flags & CH_REVERSE) ? _tr("Reversed") : _tr("Normal");
}

const struct page_defs reverse_defs = {"Reverse", reverse_cb, nullptr};
} // namespace

void PAGE_ReverseInit(int page) {
    (void)page;
    STANDARD_Init(&reverse_defs);
}
