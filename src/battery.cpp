// Battery supervision: a repeating alarm tune below the alarm level; at the critical level one
// save of everything, write protection of the flash and the low-battery dialog.
#include "battery.h"

#include "config/model.h"
#include "config/tx.h"
#include "music.h"
#include "pages/pages.h"

namespace {
u8 warned;
u32 next_battery_warning;

// A level counts as recovered only this far above its threshold, so a voltage hovering at
// the threshold does not toggle the state on every check.
constexpr unsigned HYSTERESIS_MV = 200;
} // namespace

u8 BATTERY_Check() {
    unsigned v = PWR_ReadVoltage();
    u32 ms = CLOCK_getms();

    if (v < Transmitter.batt_alarm && !(warned & BATTERY_LOW)) {
        warned |= BATTERY_LOW;
        next_battery_warning = ms;
    } else if (v > Transmitter.batt_alarm + HYSTERESIS_MV) {
        warned &= ~BATTERY_LOW;
    }
    if ((warned & BATTERY_LOW) && ms >= next_battery_warning) {
        MUSIC_Play(MUSIC_BATT_ALARM);
        next_battery_warning = ms + Transmitter.batt_warning_interval * 1000u;
    }

    if (v < Transmitter.batt_critical && !(warned & BATTERY_CRITICAL)) {
        PAGE_Test();
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
        SPI_FlashBlockWriteEnable(0);
        warned |= BATTERY_CRITICAL;
        PAGE_ShowLowBattDialog();
    } else if (v > Transmitter.batt_critical + HYSTERESIS_MV) {
        warned &= ~BATTERY_CRITICAL;
        SPI_FlashBlockWriteEnable(1);
    }
    return warned;
}
