// Who the emulated transmitter says it is: name, flash ID, battery and serial number.
#include "common.h"

#include "config/tx.h"

#include <cstring>

namespace {
constexpr char TX_NAME[] = "ZERI-10-Dar";
constexpr int TX_NAME_MAX = 12;
constexpr int BOOTLOADER_STR_LEN = 80;
constexpr int SERIAL_LEN = 12;

// The serial when no transmitter ID is set, and the generator start when one is. Radio IDs are
// derived from the serial, so changing either changes the IDs bound receivers know.
constexpr u8 FIXED_SERIAL[SERIAL_LEN] = {0x3C, 0x8A, 0x51, 0xE2, 0x07, 0x9D,
                                         0x64, 0xB3, 0x1F, 0xC8, 0x2E, 0x75};
constexpr u32 SERIAL_SEED = 0x2F6A1C53;
} // namespace

void TxName(u8 *var, int len) {
    if (len > TX_NAME_MAX) len = TX_NAME_MAX;
    if (len <= 0) return;
    strlcpy((char *)var, TX_NAME, len);
}

u8 *BOOTLOADER_Read(int idx) {
    static char name[BOOTLOADER_STR_LEN];
    static char empty[BOOTLOADER_STR_LEN];
    // Refilled on every call, so a caller that wrote into the last answer cannot change the next.
    if (idx == BL_ID) {
        strlcpy(name, TX_NAME, sizeof(name));
        return (u8 *)name;
    }
    empty[0] = 0;
    return (u8 *)empty;
}

u32 SPIFlash_ReadID() {
    return 0x12345678;
}

unsigned PWR_ReadVoltage() {
    return 9000;
}

void MCU_SerialNumber(u8 *var, int len) {
    u8 serial[SERIAL_LEN];
    if (Transmitter.txid == 0) {
        memcpy(serial, FIXED_SERIAL, SERIAL_LEN);
    } else {
        u32 state = SERIAL_SEED;
        for (int i = 0; i < 4; i++)
            rand32_r(&state, (u8)(Transmitter.txid >> (8 * i)));
        rand32_r(&state, 0); // the first word is not used
        for (int w = 0; w < 3; w++) {
            u32 word = rand32_r(&state, 0);
            for (int i = 0; i < 4; i++)
                serial[w * 4 + i] = (u8)(word >> (8 * i));
        }
    }
    if (len > SERIAL_LEN) len = SERIAL_LEN;
    if (len > 0) memcpy(var, serial, len);
}
