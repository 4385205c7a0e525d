// Devices the desktop lacks: they do nothing, or print what they would have done.
#include "common.h"

#include "target/common/emu/emu.h"

// Answers firmware calls for hardware the desktop does not have. Backlight and video settings are
// printed to the console, UART rates and data and HID packets are passed to hooks, and the other
// calls return without effect. The hook pointers start out null and are tested at each call, so
// that output is dropped until something sets them.
volatile s32 ppmChannels[8];
volatile u8 ppmin_num_channels;
volatile s32 ppmSync;

void BACKLIGHT_Init() {}
void BACKLIGHT_Brightness(unsigned brightness) {
    tfp_printf("Backlight: %d\n", brightness);
}
void VIBRATINGMOTOR_Init() {}
void VIBRATINGMOTOR_Start() {}
void VIBRATINGMOTOR_Stop() {}
void VIDEO_SetChannel(int ch) {
    tfp_printf("Video Channel: %d\n", ch);
}
void VIDEO_Enable(int on) {
    tfp_printf("Video Enable: %s\n", on ? "On" : "Off");
}
void VIDEO_Brightness(int brightness) {
    tfp_printf("Video Brightness: %d\n", brightness);
}
void VIDEO_Contrast(int contrast) {
    tfp_printf("Video Contrast: %d\n", contrast);
}
void UART_Initialize() {}
void (*emu_uart_rate_hook)(unsigned bps);
void (*emu_uart_send_hook)(const u8 *data, u16 len);
void UART_SetDataRate(unsigned bps) {
    if (emu_uart_rate_hook) emu_uart_rate_hook(bps);
}
// The result is 0 whether or not a hook took the data, so a caller cannot tell the two apart.
u8 UART_Send(u8 *data, u16 len) {
    if (emu_uart_send_hook) emu_uart_send_hook(data, len);
    return 0;
}
void USB_Enable(unsigned type, unsigned use_interrupt) {
    (void)type;
    (void)use_interrupt;
}
void USB_Disable() {}
void HID_Enable() {}
void HID_Disable() {}
void (*emu_hid_hook)(const s8 *pkt, u8 size);
void HID_Write(s8 *pkt, u8 size) {
    if (emu_hid_hook) emu_hid_hook(pkt, size);
}
void PPMin_Start() {}
void PPMin_Stop() {}
void PPMin_TIM_Init() {}
void Initialize_ButtonMatrix() {}
void CHAN_Init() {}
void SPIFlash_Init() {}
void SPI_FlashBlockWriteEnable(unsigned enable) {
    (void)enable;
}
void SPITouch_Init() {}
void SPI_ProtoInit() {}
void init_err_handler() {}
