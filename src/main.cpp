// Entry point and the cooperative main loop.
//
// The time-critical work (channel computation, the radio protocol) runs in the clock's tick
// and only signals this loop through priority_ready; everything else is serviced here.
#include "common.h"

#include "autodimmer.h"
#include "battery.h"
#include "buttons.h"
#include "config/display.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "datalog.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "pages/pages.h"
#include "protocol/interface.h"
#include "screen/lcd.h"
#include "telemetry.h"
#include "timer.h"

// Brings up the hardware, loads the stored settings, starts the modules that use them and then
// sleeps between passes of EventLoop. Bits of this byte are numbered by callback: a set bit starts
// a pass that polls the power switch, buttons and inputs, while LOW_PRIORITY adds pages,
// telemetry, battery and screen. EventLoop clears a bit before doing its work, so a tick that
// arrives meanwhile brings another pass.
volatile u8 priority_ready;

namespace {
constexpr u32 ENTER_MASK = 1u << (BUT_ENTER - 1);
constexpr u32 SHUTDOWN_TUNE_MS = 700;

// Atomic because the tick may set a bit between the read and the write of a plain &=, which would
// then lose it.
void clear_ready_bit(int cb) {
    __atomic_fetch_and(&priority_ready, (u8) ~(1u << cb), __ATOMIC_SEQ_CST);
}
} // namespace

void Init() {
    PWR_Init();
    CLOCK_Init();
    UART_Initialize();
    tfp_printf("Start\n");
    Initialize_ButtonMatrix();
    SPIFlash_Init();
    LCD_Init();
    CHAN_Init();
    SPITouch_Init();
    SOUND_Init();
    BACKLIGHT_Init();
    BACKLIGHT_Brightness(1);
    AUTODIMMER_Init();
    SPI_FlashBlockWriteEnable(1);
    PPMin_TIM_Init();
}

void TOUCH_Handler() {}

void medium_priority_cb() {
    MIXER_CalcChannels();
}

void EventLoop() {
    CLOCK_ResetWatchdog();
    clear_ready_bit(MEDIUM_PRIORITY);

    if (PWR_CheckPowerSwitch()) {
        if (!(BATTERY_Check() & 0x01)) {
            PAGE_Test();
            CONFIG_SaveModelIfNeeded();
            CONFIG_SaveTxIfNeeded();
        }
        if (Transmitter.music_shutdown) {
            MUSIC_Play(MUSIC_SHUTDOWN);
            u32 start = CLOCK_getms();
            while (CLOCK_getms() - start < SHUTDOWN_TUNE_MS)
                CLOCK_Spin();
        }
        PWR_Shutdown();
    }
    BUTTON_Handler();
    TOUCH_Handler();
    INPUT_CheckChanges();

    if (priority_ready & (1 << LOW_PRIORITY)) {
        clear_ready_bit(LOW_PRIORITY);
        PAGE_Event();
        PROTOCOL_CheckDialogs();
        TIMER_Update();
        TELEMETRY_Alarm();
        BATTERY_Check();
        AUTODIMMER_Update();
        DATALOG_Update();
        GUI_RefreshScreen();
    }
}

int main(int argc, char **argv) {
    EMU_Args(argc, argv);
    Init();
    if (PWR_CheckPowerSwitch()) PWR_Shutdown();

    LCD_Clear(0x0000);

    u32 buttons = ScanButtons();
    // With ENTER held the mount is not even tried. USB_Connect waits for the power switch and then
    // calls PWR_Shutdown.
    if ((buttons & ENTER_MASK) || !FS_Mount(NULL, "")) {
        LCD_DrawUSBLogo(128, 64);
        USB_Connect();
    }

    // These settings come first: language, backlight and contrast are taken from them below.
    CONFIG_LoadTx();
    SPI_ProtoInit();
    CONFIG_ReadDisplay();
    CONFIG_ReadModel(CONFIG_GetCurrentModel());
    CONFIG_ReadLang(Transmitter.language);
    BACKLIGHT_Brightness(Transmitter.backlight);
    LCD_Contrast(Transmitter.contrast);
    LCD_SetFont(Display.font[0].font);
    LCD_SetFontColor(Display.font[0].font_color);
    MUSIC_Play(MUSIC_STARTUP);
    GUI_HandleButtons(1);
    MIXER_Init();
    PAGE_Init();
    CLOCK_StartWatchdog();
    DATALOG_Init();

    priority_ready = 0;
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    // The speed limit in MIXER_ApplyLimits is worked out per 5 ms evaluation, so the two must
    // agree.
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);

    // Lets about 20 MEDIUM_PRIORITY periods pass before the modules start. The bit stays set, so
    // the first EventLoop pass does the LOW_PRIORITY work.
    while (!(priority_ready & (1 << LOW_PRIORITY)))
        CLOCK_Spin();

    PROTOCOL_InitModules();
    GUI_DrawScreen();

    for (;;) {
        if (priority_ready) EventLoop();
        PWR_Sleep();
    }
}
