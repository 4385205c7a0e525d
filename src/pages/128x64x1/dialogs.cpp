// The system dialogs: messages put over whatever page is shown (start-up safety, binding, low
// battery, missing modules) and two confirmations. They share the dialog record of the page
// memory, so only one is open at a time and the page beneath stays as it is.
#include "pages/pages.h"

#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "gui/pagemem.h"
#include "inputs.h"
#include "mixer.h"
#include "protocol/protocol.h"
#include "timer.h"

#include <cstring>

namespace {
enum DialogKind : u8 {
    DLG_NONE,
    DLG_SAFETY,
    DLG_BINDING,
    DLG_WARNING,
    DLG_STDMIXER,
    DLG_PERMTIMER,
};

guiObject_t *dialog;
// Which of the dialogs `dialog` is: the owner of a dialog must never close or rewrite another's.
DialogKind dialog_kind;
u32 dialogcrc;
uint64_t safety_enabled = ~(uint64_t)0;

// The text of a warning; kept here so that a redraw never depends on what else used tempstring.
char warning_text[sizeof tempstring];

constexpr int MODEL_NAME_CHARS = 9;

u32 text_crc(const char *str) {
    return Crc(str, (u32)strlen(str));
}

void forget_dialog() {
    dialog = nullptr;
    dialog_kind = DLG_NONE;
}

// Whether this module's dialog is on screen. A page that rebuilt itself under the dialog (its
// widgets and the page memory wiped) took the dialog with it; then it is forgotten.
bool dialog_shown() {
    if (dialog && !(dialog->flags & GUIFLAG_IN_LIST)) forget_dialog();
    return dialog != nullptr;
}

void open_dialog(DialogKind kind, u16 x, u16 y, u16 w, u16 h, const char *title,
                 const char *(*string_cb)(guiObject_t *, void *), void (*close_cb)(u8, void *),
                 enum DialogType type, void *data) {
    dialog_kind = kind;
    dialog = GUI_CreateDialog(&gui_objs.dialog.dialog, x, y, w, h, title, string_cb, close_cb, type, data);
}

// Appends to tempstring, cut at its end.
void append(const char *str) {
    size_t len = strlen(tempstring);
    strlcpy(tempstring + len, str, sizeof tempstring - len);
}

// ---- Safety ----

uint64_t unsafe_sources() {
    return PROTOCOL_CheckSafe() & safety_enabled;
}

int first_bit(uint64_t bits) {
    return __builtin_ctzll(bits);
}

// Describes the first unsafe source in tempstring (empty when nothing is unsafe).
const char *safety_text() {
    tempstring[0] = '\0';
    uint64_t unsafe = unsafe_sources();
    if (!unsafe) return tempstring;
    int i = first_bit(unsafe);
    // Entry 0 guards the output channel that carries the throttle in the protocol's order.
    int s = i == 0 ? PROTOCOL_MapChannel(INP_THROTTLE, NUM_INPUTS + 2) : i - 1;
    s32 value = s >= NUM_INPUTS && s < NUM_INPUTS + NUM_OUT_CHANNELS
                    ? MIXER_GetChannel((unsigned)(s - NUM_INPUTS), APPLY_SAFETY)
                    : MIXER_GetInputs()[s + 1];
    int safe = 0;
    if (Model.safety[i] == SAFE_MIN)
        safe = -100;
    else if (Model.safety[i] == SAFE_MAX)
        safe = 100;
    char name[SOURCE_NAME_LEN];
    INPUT_SourceName(name, (unsigned)(s + 1));
    strlcpy(tempstring, name, sizeof tempstring);
    size_t len = strlen(tempstring);
    tfp_snprintf(tempstring + len, (int)(sizeof tempstring - len), _tr(" is %d%%,\nsafe value = %d%%"),
                 (int)(value / 100), safe);
    return tempstring;
}

// The text is rebuilt unless tempstring still holds what was shown last.
const char *safety_string_cb(guiObject_t *, void *) {
    if (dialogcrc && text_crc(tempstring) == dialogcrc) return tempstring;
    safety_text();
    dialogcrc = text_crc(tempstring);
    return tempstring;
}

void start_protocol_regardless() {
    safety_enabled = ~(uint64_t)0;
    PROTOCOL_Init(1);
}

// Ok (or EXIT) accepts the first unsafe source; the protocol starts once nothing else is unsafe.
void safety_ok_cb(u8, void *) {
    forget_dialog();
    uint64_t unsafe = unsafe_sources();
    if (unsafe) safety_enabled &= ~((uint64_t)1 << first_bit(unsafe));
    if (!unsafe_sources()) start_protocol_regardless();
}

// ---- Binding ----

// At most `chars` characters of str, never cutting one apart.
void copy_chars(char *dst, size_t size, const char *str, int chars) {
    const char *end = str;
    for (int n = 0; n < chars && *end; n++) {
        u32 ch;
        end = utf8_to_u32(end, &ch);
    }
    size_t len = (size_t)(end - str);
    if (len >= size) len = size - 1;
    memcpy(dst, str, len);
    dst[len] = '\0';
}

const char *binding_text() {
    char name[MODEL_NAME_CHARS * 4 + 1];
    copy_chars(name, sizeof name, Model.name, MODEL_NAME_CHARS);
    tfp_snprintf(tempstring, sizeof tempstring, _tr("Binding %s...\nPress ENT to stop"), name);
    u32 left = PROTOCOL_Binding();
    if (left != BIND_FOREVER) {
        size_t len = strlen(tempstring);
        tfp_snprintf(tempstring + len, (int)(sizeof tempstring - len), _tr("\n%d seconds left"),
                     (int)(left / 1000));
    }
    return tempstring;
}

const char *binding_string_cb(guiObject_t *, void *) {
    return binding_text();
}

void binding_ok_cb(u8, void *) {
    forget_dialog();
    PROTOCOL_SetBindState(0);
}

// ---- Warnings ----

const char *warning_string_cb(guiObject_t *, void *) {
    strlcpy(tempstring, warning_text, sizeof tempstring);
    return tempstring;
}

void warning_ok_cb(u8, void *) {
    forget_dialog();
}

// ---- Confirmations ----

const char *stdmixer_string_cb(guiObject_t *, void *) {
    strlcpy(tempstring, _tr("Model needs reset\nfor standard mixer"), sizeof tempstring);
    return tempstring;
}

// Ok starts the model over from the standard helicopter template; Cancel keeps it.
void stdmixer_ok_cb(u8 state, void *guiObj) {
    forget_dialog();
    if (state != 1) return;
    memset(Model.mixers, 0, sizeof Model.mixers);
    // Cleared to the default travel: a zero limit would hold the channel at 0.
    for (struct Limit &limit : Model.limits)
        MIXER_SetDefaultLimit(&limit);
    CONFIG_ReadTemplate("heli_std.ini");
    if (guiObj) GUI_Redraw((guiObject_t *)guiObj);
}

// The timer's index travels as the dialog's data.
int timer_of(void *data) {
    return (int)(intptr_t)data;
}

const char *permtimer_string_cb(guiObject_t *, void *data) {
    tfp_snprintf(tempstring, sizeof tempstring, _tr("Do you really want\nto reset the\n permanent timer %d?"),
                 timer_of(data) + 1);
    return tempstring;
}

void permtimer_ok_cb(u8 state, void *data) {
    forget_dialog();
    if (state != 1) return;
    Model.timer[timer_of(data)].val = 0;
    TIMER_Init();
}
} // namespace

int PAGE_DialogVisible() {
    return dialog_shown();
}

void PAGE_ShowSafetyDialog() {
    bool shown = dialog_shown();
    if (!unsafe_sources()) {
        if (shown && dialog_kind == DLG_SAFETY)
            DialogClose(dialog, 0); // its close callback starts the protocol
        else
            start_protocol_regardless(); // put right before there was a message to give
        return;
    }
    if (shown && dialog_kind != DLG_SAFETY) return; // after the message that is up
    if (shown) {
        safety_text();
        u32 crc = text_crc(tempstring);
        if (crc != dialogcrc) {
            GUI_Redraw(dialog);
            dialogcrc = crc;
        }
        return;
    }
    tempstring[0] = '\0';
    dialogcrc = 0;
    open_dialog(DLG_SAFETY, 2, 5, 124, 54, nullptr, safety_string_cb, safety_ok_cb, dtOk, nullptr);
}

void PAGE_ShowBindingDialog(u8 update) {
    bool shown = dialog_shown();
    if (update && !shown) return;
    if (shown && dialog_kind != DLG_BINDING) return; // only one message at a time
    u32 crc = text_crc(binding_text());
    if (!shown) {
        dialogcrc = crc;
        open_dialog(DLG_BINDING, 2, 2, 124, 60, nullptr, binding_string_cb, binding_ok_cb, dtOk, nullptr);
    } else if (crc != dialogcrc) {
        dialogcrc = crc;
        GUI_Redraw(dialog);
    }
}

void PAGE_CloseBindingDialog() {
    if (dialog_shown() && dialog_kind == DLG_BINDING) DialogClose(dialog, 0);
}

void PAGE_ShowWarning(const char *title, const char *str) {
    if (dialog_shown()) return;
    if (str != tempstring) strlcpy(tempstring, str, sizeof tempstring);
    strlcpy(warning_text, tempstring, sizeof warning_text);
    open_dialog(DLG_WARNING, 5, 5, 118, 54, title, warning_string_cb, warning_ok_cb, dtOk, nullptr);
}

void PAGE_ShowLowBattDialog() {
    PAGE_ShowWarning(nullptr, _tr("Battery too low,\ncan't save!"));
}

void PAGE_ShowModuleDialog(const char **missing) {
    if (dialog_shown()) return;
    strlcpy(tempstring, _tr("Missing Modules:\n"), sizeof tempstring);
    if (missing[MULTIMOD] && missing[MULTIMOD][0]) {
        // Without the switch no module can be told apart: it is named alone.
        append(missing[MULTIMOD]);
    } else {
        int count = 0;
        for (int m = 0; m < MULTIMOD; m++) {
            if (!missing[m] || !missing[m][0]) continue;
            if (count == 0) {
                append(" ");
                append(missing[m]);
            } else {
                append(" ...");
                break;
            }
            count++;
        }
    }
    PAGE_ShowWarning(nullptr, tempstring);
}

void PAGE_ShowInvalidStandardMixerDialog(void *guiObj) {
    if (dialog_shown()) return;
    open_dialog(DLG_STDMIXER, 2, 2, 124, 60, nullptr, stdmixer_string_cb, stdmixer_ok_cb, dtOkCancel, guiObj);
}

void PAGE_ShowResetPermTimerDialog(const void *, int data) {
    if (dialog_shown() || data < 0 || data >= NUM_TIMERS) return;
    open_dialog(DLG_PERMTIMER, 2, 2, 124, 60, nullptr, permtimer_string_cb, permtimer_ok_cb, dtOkCancel,
                (void *)(intptr_t)data);
}
