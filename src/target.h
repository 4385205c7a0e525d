// The seam between the firmware and the host it runs on.
//
// Everything the firmware needs from the outside world is declared here and implemented by
// the emulation layer under target/: once for what both hosts share (pixel store, input
// decoding, file system, device stubs) and once per host (the fltk window and the headless
// sim host) for the clock, the window system and the sound device.
#pragma once

// Included from common.h, which defines the fixed-width types.
//
// The build holds firmware code to this header: host headers, the window toolkit, the sound
// library, threads and host time do not compile in it (target/seam/guard.h).
//
// Upcalls: everything of the firmware that the host reaches, and what for.
//
//   medium_priority_cb(), priority_ready  (common.h)     the tick runs the 5 ms class, sets bits
//   Channels, NUM_OUT_CHANNELS            (mixer.h)      channel panel, the sim script's print
//   CONFIG_SaveModelIfNeeded              (config/model.h) closing the window saves
//   CONFIG_SaveTxIfNeeded                 (config/tx.h)  closing the window saves
//   Transmitter .mode .txid .module_enable .module_poweramp, TX_MODULE_*  (config/tx.h)
//                                                        stick start, serial number, pins, bus
//   _tr, DEBUGLOG_Putc                    (common.h)     dialog labels, the console printer
//   INPUT_SourceName, INP_*               (inputs.h)     panel labels, input decoding
//   BUT_*                                 (buttons.h)    the key map

// ---- Clock, scheduling and power ----
void CLOCK_Init();
u32 CLOCK_getms();
void CLOCK_SetMsecCallback(int cb, u32 msec);
void CLOCK_ClearMsecCallback(int cb);
void CLOCK_StartTimer(unsigned us, u16 (*cb)(void));
void CLOCK_StopTimer();
void CLOCK_StartWatchdog();
void CLOCK_ResetWatchdog();
// One turn of a busy wait in firmware code. Ticks may run here: the window host lets the tick
// thread in, the sim host advances virtual time by a millisecond.
void CLOCK_Spin();

int PWR_CheckPowerSwitch();
void PWR_Sleep();
[[noreturn]] void PWR_Shutdown();
void PWR_Init();
void PWR_JumpToProgrammer();
unsigned PWR_ReadVoltage();
void _usleep(u32 usec);
void Delay(u32 count);

// Host entry hook, called first by main() with the command line (the sim host reads its
// script from it; the window host ignores it).
void EMU_Args(int argc, char **argv);

// ---- Display pixel sink ----
enum DrawDir {
    DRAW_NWSE = 0,
    DRAW_SWNE = 1,
};
void LCD_Init();
void LCD_Clear(unsigned color);
void LCD_DrawStart(unsigned x0, unsigned y0, unsigned x1, unsigned y1, enum DrawDir dir);
void LCD_DrawPixel(unsigned color);
// `count` pixels of one colour, exactly as `count` calls of LCD_DrawPixel would write them, but
// a row of the window at a time (filled rectangles and straight lines).
void LCD_DrawPixels(unsigned color, u32 count);
// The set bits of `bits`, bit 0 at (x, y) and bit r at (x, y + r) for r < `rows` (at most 8),
// exactly as LCD_DrawPixelXY would draw each of them from the top; clear bits draw nothing.
void LCD_DrawPixelBits(unsigned x, unsigned y, u8 bits, unsigned rows, unsigned color);
// A glyph in one call: `width` columns of `height` rows from (x, y), each column
// (height - 1) / 8 + 1 bytes of `cols`, bit 0 of its first byte at the top. The set bits are
// drawn exactly as LCD_DrawPixelXY would draw each of them, column by column from the top;
// clear bits draw nothing.
void LCD_DrawColumns(unsigned x, unsigned y, const u8 *cols, unsigned width, unsigned height, unsigned color);
void LCD_DrawPixelXY(unsigned x, unsigned y, unsigned color);
void LCD_DrawStop();
void LCD_ForceUpdate();
void LCD_Contrast(unsigned contrast);

// ---- Inputs ----
s32 CHAN_ReadInput(int channel);
// Every input at once: values[i] = CHAN_ReadInput(i) for i = 0 to 20 (21 entries). The mixer and
// the change detection read all inputs on every pass.
void CHAN_ReadInputs(s32 *values);
s32 CHAN_ReadRawInput(int channel);
void CHAN_Init();
u32 ScanButtons();
void Initialize_ButtonMatrix();

// ---- Sound device ----
void SOUND_Init();
void SOUND_SetFrequency(unsigned freq, unsigned volume);
void SOUND_Start(unsigned msec, u16 (*next_note_cb)(void));
void SOUND_StartWithoutVibrating(unsigned msec, u16 (*next_note_cb)(void));
void SOUND_Stop();

// ---- File system ----
int FS_Mount(void *FAT, const char *drive);
int FS_OpenDir(const char *path);
int FS_ReadDir(char *path);
void FS_CloseDir();
void fempty(FILE *fh);
// Replaces the file `path` by what `fill` writes into `fh`, safely: into a temporary file beside
// it, every write, the sync and the close checked, then renamed over the old file and the folder
// synced, so that a failure or a power cut leaves the old file or the new one. Returns 1; 0 when
// the temporary file could not be created, -1 when a later step failed (the old file stays, the
// temporary file is removed); either failure prints the reason. Temporary files left by an
// interrupted save are removed when the file system is mounted.
int FS_SaveFile(const char *path, void (*fill)(FILE *fh, void *ctx), void *ctx);
void printstr(char *ptr, int len);

// ---- Identity and power ----
enum { BL_ID = 0 };
void TxName(u8 *var, int len);
u8 *BOOTLOADER_Read(int idx);
u32 SPIFlash_ReadID();
void SPIFlash_Init();
void SPI_FlashBlockWriteEnable(unsigned enable);
void MCU_SerialNumber(u8 *var, int len);

// ---- Radio hardware ----
struct mcu_pin {
    u32 port;
    u16 pin;
};
void SPI_ProtoInit();
void MCU_InitModules();
int MCU_SetPin(struct mcu_pin *port, const char *name);
const char *MCU_GetPinName(char *str, struct mcu_pin *port);
int SPI_ConfigSwitch(unsigned csn_high, unsigned csn_low);
int SPI_ProtoGetPinConfig(int module, int state);
u8 PROTOSPI_xfer(u8 byte);
u8 PROTOSPI_read3wire();
// Chip select of radio module `module` (enum TxModule), raised (set) or lowered (clear) on
// `pin`: its own enable pin, or the multi-module switch's. The bus log frames transfers by these.
void PROTOSPI_pin_set(int module, struct mcu_pin pin);
void PROTOSPI_pin_clear(int module, struct mcu_pin pin);
int A7105_Reset();
int CC2500_Reset();
int CYRF_Reset();
void SPI_AVRProgramInit();
void PWM_Initialize();
void PWM_Stop();
void PPM_Enable(unsigned low_time, volatile u16 *pulses);

// Trainer input; no trainer signal exists on the desktop, so these stay zero.
extern volatile s32 ppmChannels[8];
extern volatile u8 ppmin_num_channels;
extern volatile s32 ppmSync;
void PPMin_Start();
void PPMin_Stop();
void PPMin_TIM_Init();

// ---- Other devices ----
void BACKLIGHT_Init();
void BACKLIGHT_Brightness(unsigned brightness);
void VIBRATINGMOTOR_Init();
void VIBRATINGMOTOR_Start();
void VIBRATINGMOTOR_Stop();
void VIDEO_SetChannel(int ch);
void VIDEO_Enable(int on);
void VIDEO_Brightness(int brightness);
void VIDEO_Contrast(int contrast);
void UART_Initialize();
void UART_SetDataRate(unsigned bps);
u8 UART_Send(u8 *data, u16 len);
void USB_Enable(unsigned type, unsigned use_interrupt);
void USB_Disable();
void HID_Enable();
void HID_Disable();
void HID_Write(s8 *pkt, u8 size);
void SPITouch_Init();
void init_err_handler();
