// The main-page configuration: what each element of the layout shows.
#include "pages/128x64x1/pages.h"

#include "inputs.h"
#include "telemetry.h"
#include "timer.h"

namespace {
// Boxes from 63 on show source src - 42: the output and virtual channels.
constexpr int BOX_SOURCE_OFFSET = BOX_CHAN_FIRST - SRC_CHANNEL_BASE;

const char *box_source(char *str, int src, const char *(*source_name)(char *, unsigned)) {
    if (src >= 1 && src <= NUM_TIMERS) return TIMER_Name(str, src - 1);
    if (src >= BOX_TELEM_FIRST && src <= BOX_TELEM_LAST)
        return TELEMETRY_Name(str, src - (BOX_TELEM_FIRST - 1));
    int s = src >= BOX_CHAN_FIRST && src - BOX_SOURCE_OFFSET <= NUM_SOURCES ? src - BOX_SOURCE_OFFSET : 0;
    return source_name(str, s);
}
} // namespace

const char *GetBoxSource(char *str, int src) {
    return box_source(str, src, INPUT_SourceName);
}

const char *GetBoxSourceReal(char *str, int src) {
    return box_source(str, src, INPUT_SourceNameReal);
}
