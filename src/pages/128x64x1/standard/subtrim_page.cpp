// Subtrim: the centre offset of each output channel, in tenths of a percent.
#include "pages/128x64x1/standard/standard.h"

#include "config/language.h"

namespace {
const char *subtrim_cb(guiObject_t *obj, int dir, void *data) {
    (void)obj;
    struct Limit &limit = Model.limits[(intptr_t)data];
    limit.subtrim = (s16)GUI_TextSelectHelper(limit.subtrim, -500, 500, (s8)dir, 1, 5, nullptr);
    int v = limit.subtrim, mag = v < 0 ? -v : v;
    tfp_snprintf(tempstring, sizeof tempstring, "%s%d.%d", v < 0 ? "-" : "", mag / 10, mag % 10);
    return tempstring;
}

const struct page_defs subtrim_defs = {"Subtrim", subtrim_cb, nullptr};
} // namespace

void PAGE_SubtrimInit(int page) {
    (void)page;
    STANDARD_Init(&subtrim_defs);
}
