// Transmitter-wide settings ("tx.ini") and the hardware description ("hardware.ini").
#pragma once

#include "common.h"

// Read from tx.ini without a range check, so every int must be a valid value.
enum Mode : int {
    MODE_1 = 1,
    MODE_2 = 2,
    MODE_3 = 3,
    MODE_4 = 4,
};

enum ExtraHardware {
    VIBRATING_MOTOR = 1,
    FORCE_MODULES = 2,
};

enum {
    TELEMUNIT_FEET = 0x40,
    TELEMUNIT_FAREN = 0x80,
};

enum TxModule {
    CYRF6936 = 0,
    A7105 = 1,
    CC2500 = 2,
    NRF24L01 = 3,
    MULTIMOD = 4,
    TX_MODULE_LAST = 5,
};

struct StickCalibration {
    u16 max;
    u16 min;
    u16 zero;
};

struct TouchCalibration {
    s32 xscale;
    s32 yscale;
    s32 xoffset;
    s32 yoffset;
};

struct AutoDimmer {
    u32 timer;
    u8 backlight_dim_value;
};

struct CountDownTimerSettings {
    u32 prealert_time;
    u16 prealert_interval;
    u16 timeup_interval;
};

#define NUM_STICK_CALIBRATIONS 6

struct Transmitter {
    u8 current_model;
    u8 language;
    u8 backlight;
    u8 contrast;
    u8 telem;
    u8 music_shutdown;
    u8 extra_hardware;
    enum Mode mode;
    u16 batt_alarm;
    u16 batt_critical;
    u16 batt_warning_interval;
    u8 power_alarm;
    u8 splash_delay;
    u8 volume;
    u8 module_poweramp;
    u8 vibration_state;
    u32 ignore_src;
    u32 ignore_buttons;
    struct mcu_pin module_enable[TX_MODULE_LAST];
    u8 module_config[TX_MODULE_LAST];
    u32 txid;
    struct StickCalibration calibration[NUM_STICK_CALIBRATIONS];
    struct TouchCalibration touch;
    struct AutoDimmer auto_dimmer;
    struct CountDownTimerSettings countdown_timer_settings;
};

extern struct Transmitter Transmitter;

void CONFIG_LoadTx();
// Writes tx.ini; returns 1 on success, 0 (with a console message, the old file kept) on failure.
int CONFIG_WriteTx();
// Writes tx.ini only when the record changed since it was last loaded or written.
void CONFIG_SaveTxIfNeeded();
// Reads hardware.ini over the module defaults; returns the reader's result (0, the first bad
// line, or -1 when the file is missing), which start-up ignores.
int CONFIG_LoadHardware();
