// Small shared helpers: scratch string, CRC-32, UTF-8 decoding, safe copy, strict number
// parsing, the LFSR random generator, and the USB-mode waits.
#include "common.h"

#include "buttons.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

char tempstring[400];

namespace {
constexpr u32 LFSR_FEEDBACK = 0x80200003;
constexpr int LFSR_INTAP = 31;
// Any non-zero start serves; protocol IDs drawn from the default state follow from it.
u32 rand_seed = 0x7D2E91B3;

constexpr u32 REPLACEMENT_CHAR = 0xFFFD;
constexpr u32 ENTER_MASK = CHAN_ButtonMask(BUT_ENTER);

constexpr std::array<u32, 256> make_crc_table() {
    std::array<u32, 256> t{};
    for (u32 i = 0; i < 256; i++) {
        u32 c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<u32, 256> crc_table = make_crc_table();
static_assert(crc_table[1] == 0x77073096 && crc_table[255] == 0x2D02EF8D);

void wait_press_release(u32 press) {
    const char *word = press ? "Press" : "Release";
    tfp_printf("Wait %s\n", word);
    for (;;) {
        CLOCK_ResetWatchdog();
        u32 buttons = ScanButtons();
        if (PWR_CheckPowerSwitch()) PWR_Shutdown();
        if ((buttons & ENTER_MASK) == press) break;
        CLOCK_Spin();
    }
    tfp_printf("%sed\n", word);
}
} // namespace

void tempstring_cpy(const char *src) {
    strlcpy(tempstring, src, sizeof(tempstring));
}

u32 Crc(const void *buffer, u32 size) {
    const u8 *b = static_cast<const u8 *>(buffer);
    u32 crc = 0xFFFFFFFF;
    for (u32 i = 0; i < size; i++)
        crc = crc_table[(crc ^ b[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

const char *utf8_to_u32(const char *str, u32 *ch) {
    u8 lead = (u8)*str++;
    if (lead < 0x80) {
        *ch = lead;
        return str;
    }
    int follow;
    u32 value;
    if ((lead & 0xE0) == 0xC0) {
        follow = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        follow = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        follow = 3;
        value = lead & 0x07;
    } else if ((lead & 0xFC) == 0xF8) {
        follow = 4;
        value = lead & 0x03;
    } else if ((lead & 0xFE) == 0xFC) {
        follow = 5;
        value = lead & 0x01;
    } else {
        // A continuation byte, 0xFE or 0xFF: starts nothing, so it goes alone.
        *ch = REPLACEMENT_CHAR;
        return str;
    }
    for (int i = 0; i < follow; i++) {
        if (!*str) {
            // Cut short by the end of the text: stop at the terminator, so callers see it next.
            *ch = REPLACEMENT_CHAR;
            return str;
        }
        value = (value << 6) | ((u8)*str++ & 0x3F);
    }
    *ch = value;
    return str;
}

size_t strlcpy(char *dst, const char *src, size_t bufsize) {
    size_t len = strlen(src);
    if (bufsize) {
        size_t n = len < bufsize - 1 ? len : bufsize - 1;
        memcpy(dst, src, n);
        dst[n] = 0;
    }
    return len;
}

int exact_atoi(const char *str) {
    if (!str || !*str) return 0;
    char *end;
    errno = 0;
    long v = strtol(str, &end, 10);
    // Trailing text, no digits at all, or a number no int can hold.
    if (*end || end == str || errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
    return (int)v;
}

void update_lfsr(uint32_t *lfsr, uint8_t b) {
    for (int i = 0; i < 8; i++) {
        u32 bit = (b >> i) & 1;
        *lfsr = (*lfsr >> 1) ^ ((*lfsr & 1) ? LFSR_FEEDBACK : 0) ^ ~(bit << LFSR_INTAP);
    }
}

u32 rand32_r(u32 *seed, u8 update) {
    if (!seed) seed = &rand_seed;
    update_lfsr(seed, update);
    return *seed;
}

u32 rand32() {
    return rand32_r(nullptr, 0);
}

int fexists(const char *file) {
    FILE *fh = fopen(file, "r");
    if (!fh) return 0;
    fclose(fh);
    return 1;
}

void USB_Connect() {
    USB_Enable(0, 1);
    while (!PWR_CheckPowerSwitch())
        CLOCK_Spin();
    PWR_Shutdown();
}

void wait_press() {
    wait_press_release(ENTER_MASK);
}
void wait_release() {
    wait_press_release(0);
}
