// The processor pins that enable the radio modules, and the other radio board services.
#include "common.h"

#include "config/tx.h"
#include "target/common/emu/emu.h"

#include <strings.h>

#include <iterator>

namespace {
struct PortCode {
    char letter;
    u32 code;
};
constexpr PortCode PORTS[] = {
    {'A', 0xAAAAAAAA}, {'B', 0xBBBBBBBB}, {'C', 0xCCCCCCCC}, {'D', 0xDDDDDDDD},
    {'E', 0xEEEEEEEE}, {'G', 0xABCDEFAB}, {'F', 0xFFFFFFFF},
};
constexpr u32 RAW_PORT = 0xFFFFFFFF; // "F" and "S": the rest of the name is the mask itself
constexpr unsigned MAX_PIN = 15;
// Printed names of the modules whose enable pins can be set.
constexpr const char *MODULE_NAMES[] = {"CYRF6936", "A7105", "CC2500", "NRF24L01"};
static_assert(std::size(MODULE_NAMES) == NRF24L01 + 1);
// No caller builds a pulse train longer than this; a missing terminator must not run away.
constexpr int PPM_MAX_PULSES = 32;

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
}

// The decimal pin number of a letter name: digits and nothing else, at most 15.
bool parse_pin_number(const char *s, unsigned *n) {
    if (!*s) return false;
    unsigned v = 0;
    for (; *s; s++) {
        if (*s < '0' || *s > '9') return false;
        v = v * 10 + (unsigned)(*s - '0');
        if (v > MAX_PIN) return false;
    }
    *n = v;
    return true;
}

// The hexadecimal mask of an "F"/"S" name: hex digits only, fitting 16 bits.
bool parse_pin_mask(const char *s, u16 *mask) {
    if (!*s) return false;
    u32 v = 0;
    for (; *s; s++) {
        char c = upper(*s);
        unsigned d;
        if (c >= '0' && c <= '9')
            d = (unsigned)(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = (unsigned)(c - 'A' + 10);
        else
            return false;
        v = (v << 4) | d;
        if (v > 0xFFFF) return false;
    }
    *mask = (u16)v;
    return true;
}
} // namespace

void MCU_InitModules() {
    Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBB;
    Transmitter.module_enable[CYRF6936].pin = 1 << 12;
    Transmitter.module_poweramp = 1;
}

int MCU_SetPin(struct mcu_pin *port, const char *name) {
    if (!name || !*name) return 0;
    if (strcasecmp(name, "None") == 0) {
        port->port = 0;
        port->pin = 0;
        return 1;
    }
    char first = upper(name[0]);
    struct mcu_pin value;
    if (first == 'F' || first == 'S') {
        value.port = RAW_PORT;
        if (!parse_pin_mask(name + 1, &value.pin)) return 0;
    } else {
        const PortCode *pc = nullptr;
        for (const PortCode &p : PORTS)
            if (p.letter == first && p.code != RAW_PORT) pc = &p;
        unsigned n;
        if (!pc || !parse_pin_number(name + 1, &n)) return 0;
        value.port = pc->code;
        value.pin = (u16)(1u << n);
    }
    *port = value;
    for (size_t i = 0; i < std::size(MODULE_NAMES); i++) {
        if (port == &Transmitter.module_enable[i]) {
            tfp_printf("Set %s Enable: %s ", MODULE_NAMES[i], name);
            tfp_printf("port: %08x pin: %04x\n", port->port, port->pin);
            return 1;
        }
    }
    return 0;
}

const char *MCU_GetPinName(char *str, struct mcu_pin *port) {
    for (const PortCode &p : PORTS) {
        if (p.code != port->port) continue;
        for (unsigned n = 0; n <= MAX_PIN; n++) {
            if (port->pin == (1u << n)) {
                tfp_sprintf(str, "%c%u", p.letter, n);
                return str;
            }
        }
        break;
    }
    tfp_sprintf(str, "None");
    return str;
}

int SPI_ConfigSwitch(unsigned csn_high, unsigned csn_low) {
    (void)csn_high;
    (void)csn_low;
    return 1;
}

int SPI_ProtoGetPinConfig(int module, int state) {
    (void)module;
    (void)state;
    return 0;
}

void SPI_AVRProgramInit() {}
void PWM_Initialize() {}
void PWM_Stop() {}

void (*emu_ppm_hook)(unsigned low_time, const volatile u16 *pulses);
void PPM_Enable(unsigned low_time, volatile u16 *pulses) {
    if (emu_ppm_hook) emu_ppm_hook(low_time, pulses);
    tfp_printf("PPM: low=%d ", low_time);
    for (int i = 0; i < PPM_MAX_PULSES && pulses[i]; i++)
        tfp_printf("%04d ", pulses[i]);
    tfp_printf("\n");
}
