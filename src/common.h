// Types and helpers shared by every firmware module.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

typedef uint8_t u8;
typedef int8_t s8;
typedef uint16_t u16;
typedef int16_t s16;
typedef uint32_t u32;
typedef int32_t s32;

#include "target.h"

// Scheduling classes of the millisecond clock; one bit each in priority_ready.
enum MsecCallback {
    MEDIUM_PRIORITY = 0,
    LOW_PRIORITY = 1,
    LAST_PRIORITY = 2,
};
extern volatile u8 priority_ready;

// Start-up and main loop (main.cpp).
void Init();
void EventLoop();
void medium_priority_cb();
void TOUCH_Handler();

// Formatted printer (target/common/filesystems/printf.cpp).
// tfp_format emits at most buffer_len - 1 characters; a buffer_len of 0 means no limit.
typedef void (*putcf)(void *p, char c);
void tfp_format(void *putp, putcf putf, int buffer_len, const char *fmt, va_list va);
void tfp_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void tfp_sprintf(char *s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void tfp_snprintf(char *s, int len, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void tfp_fprintf(FILE *fh, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// The console ring shown by the debug-log page.
void DEBUGLOG_Putc(char c);

// Small helpers (misc.cpp).
extern char tempstring[400];
u32 Crc(const void *buffer, u32 size);
const char *utf8_to_u32(const char *str, u32 *ch);
size_t strlcpy(char *dst, const char *src, size_t bufsize);
void tempstring_cpy(const char *src);
int exact_atoi(const char *str);
void update_lfsr(uint32_t *lfsr, uint8_t b);
u32 rand32_r(u32 *seed, u8 update);
u32 rand32();
int fexists(const char *file);
void USB_Connect();
void wait_press();
void wait_release();

// Translation of displayed texts (config/language.cpp).
const char *_tr(const char *str);
#define _tr_noop(x) x
