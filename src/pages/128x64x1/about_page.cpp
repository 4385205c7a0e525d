// The version information: where the project lives and which firmware build this is.
#include "pages/128x64x1/pages.h"

#include "common.h"

namespace {
// Builds a fixed page of three labels under the standard header, once on entry, with no callbacks
// and no state to keep.
struct about_obj *const gui = &gui_objs.u.about;
} // namespace

void PAGE_AboutInit(int page) {
    (void)page;
    // The previous page's objects go first, because the new labels are placed in the gui_objs
    // storage that pages share.
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_ABOUT));
    u8 h = Display.metrics.line_height;
    GUI_CreateLabelBox(&gui->label[0], 0, 15, 128, h, &Display.font[STYLE_DEFAULT], nullptr, nullptr,
                       "www.corvane.org");
    GUI_CreateLabelBox(&gui->label[1], 0, 30, 128, h, &Display.font[STYLE_DEFAULT], nullptr, nullptr,
                       _tr("Corvane FW version:"));
    GUI_CreateLabelBox(&gui->label[2], 0, 45, 128, h, &Display.font[STYLE_MICRO], nullptr, nullptr,
                       CorvaneVersion);
}
