// What the standard-mode pages share: channel titles, the mixers of one destination, the
// flight-mode names, the preview of one mixer, the one-value-per-channel page and the grid of
// a curve's nine points.
#pragma once

#include "gui/gui.h"
#include "gui/pagemem.h"
#include "mixer_standard.h"
#include "pages/128x64x1/pages.h"

// The flight-mode rows of the curve and rate pages.
typedef enum {
    PITTHROMODE_NORMAL = 0,
    PITTHROMODE_IDLE1,
    PITTHROMODE_IDLE2,
    PITTHROMODE_HOLD,
} PitThroMode;

// A page with one value per output channel.
struct page_defs {
    const char *title; // untranslated
    const char *(*value)(guiObject_t *obj, int dir, void *data);
    void (*tgl)(guiObject_t *obj, void *data);
};

// The widgets and the state of the standard pages.
extern struct standard_obj *const stdgui;
extern struct mixer_page *const std_page;

const char *STDMIX_channelname_cb(guiObject_t *obj, const void *data);
int STDMIX_GetMixers(struct Mixer **mixers, u8 dest_channel, int count);
const char *STDMIX_ModeName(PitThroMode pit_mode);
s32 STDMIX_EvalMixerCb(s32 xval, struct Mixer *mix, s32 max_value, s32 min_value);
void STANDARD_Init(const struct page_defs *page_defs);
void STANDARD_DrawCurvePoints(guiLabel_t vallbl[], guiTextSelect_t val[], u8 selectable_bitmap,
                              void (*press_cb)(guiObject_t *obj, void *data),
                              const char *(*set_pointval_cb)(guiObject_t *obj, int dir, void *data));

// What the curve and rate pages keep between visits, as at start-up: Normal mode, no point
// set by the user, the aileron and its first row.
void STANDARD_ResetPages();
void CURVES_ResetPage();
void DREXP_ResetPage();

// ---- Helpers of these pages ----
constexpr u16 STD_PAGE_WIDTH = 128;
// The number of positions of a switch assignment; the inversion bit names the same switch,
// and anything that is no switch has none.
int STDMIX_NumSwitchPos(u8 sw);
// The first position of a switch assignment, without the inversion bit.
int STDMIX_FirstSwitch(u8 sw);
// "Invalid model ini!" at (0, 10): what a page shows when the model does not fit its layout.
void STDMIX_ShowInvalid();
// Stores the mixers of one destination; when there is no room for them the model is left as
// it was (templates included, restored from `templates`, a copy taken before they were
// changed; none when they were not) and the user is told. 1 when stored.
int STDMIX_SetMixers(struct Mixer *mixers, int count, const u8 *templates);
