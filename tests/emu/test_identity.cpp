// The transmitter's name and serial number as the stubs report them.
#include "common.h"
#include "config/tx.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

// The length includes the terminator: 5 leaves room for "ZERI", and the full name of 11 characters
// needs 12. The 'Z' fill makes a missing terminator or a write past the limit visible.
TEST(Identity, TxNameCutsToTheBuffer) {
    const struct {
        int len;
        const char *want;
    } cases[] = {{5, "ZERI"}, {1, ""}, {12, "ZERI-10-Dar"}, {11, "ZERI-10-Da"}};
    for (const auto &c : cases) {
        u8 buf[16];
        memset(buf, 'Z', sizeof buf);
        TxName(buf, c.len);
        EXPECT_STREQ((char *)buf, c.want) << "len " << c.len;
    }
    u8 buf[20];
    memset(buf, 'Z', sizeof buf);
    TxName(buf, 20); // more than 12 is taken as 12
    EXPECT_STREQ((char *)buf, "ZERI-10-Dar");
    EXPECT_EQ(buf[12], 'Z');
    memset(buf, 'Z', sizeof buf);
    TxName(buf, 0);
    // With length 0 not even a terminator is written.
    EXPECT_EQ(buf[0], 'Z');
}

TEST(Identity, BootloaderStrings) {
    EXPECT_STREQ((char *)BOOTLOADER_Read(BL_ID), "ZERI-10-Dar");
    // Numbers without a string answer with an empty string, not a null pointer, so callers can
    // read the result directly.
    EXPECT_STREQ((char *)BOOTLOADER_Read(3), "");
    EXPECT_STREQ((char *)BOOTLOADER_Read(-1), "");
    // A caller that wrote into the answer does not change the next one.
    u8 *s = BOOTLOADER_Read(BL_ID);
    s[0] = 'X';
    EXPECT_STREQ((char *)BOOTLOADER_Read(BL_ID), "ZERI-10-Dar");
    EXPECT_EQ(SPIFlash_ReadID(), 0x12345678u);
    EXPECT_EQ(PWR_ReadVoltage(), 9000u);
}

namespace {
// Sets the global txid and reads the serial number into an array filled with 0xEE, so bytes that
// were not written can be recognised. The array holds 12 bytes whatever len says.
std::array<u8, 12> serial(u32 txid, int len = 12) {
    Transmitter.txid = txid;
    std::array<u8, 12> s;
    s.fill(0xEE);
    MCU_SerialNumber(s.data(), len);
    return s;
}
} // namespace

TEST(Identity, SerialNumberIsFixedPerTxid) {
    // Radio IDs are derived from these bytes: receivers bound to the emulator know them.
    const std::array<u8, 12> fixed = {0x3C, 0x8A, 0x51, 0xE2, 0x07, 0x9D, 0x64, 0xB3, 0x1F, 0xC8, 0x2E, 0x75};
    EXPECT_EQ(serial(0), fixed);
    // Asking twice shows that the bytes depend on the txid alone and not on earlier calls.
    EXPECT_EQ(serial(0), fixed);
    const std::array<u8, 12> of_12345678 = {0xAE, 0x1F, 0x40, 0x18, 0x1E, 0x40,
                                            0x03, 0xC6, 0x40, 0x03, 0xC9, 0x96};
    EXPECT_EQ(serial(0x12345678), of_12345678);
    EXPECT_EQ(serial(0x12345678), of_12345678);
    const std::array<u8, 12> of_1 = {0x59, 0x89, 0x79, 0xB2, 0x8B, 0x39, 0x8D, 0x57, 0x3A, 0x4D, 0x79, 0x11};
    EXPECT_EQ(serial(1), of_1);
    EXPECT_NE(serial(2), of_1);
    // The default random state is not touched.
    u32 before = rand32_r(nullptr, 0);
    (void)serial(7);
    u32 seed = before;
    // A returned number serves as the generator's state, so continuing from the copy must give the
    // same next number as the default generator. A draw made inside serial(7) would put the two
    // out of step.
    EXPECT_EQ(rand32_r(nullptr, 0), rand32_r(&seed, 0));
}

TEST(Identity, SerialNumberCopiesOnlyLenBytes) {
    std::array<u8, 12> full = serial(0x12345678);
    for (int len : {4, 6}) {
        std::array<u8, 12> part = serial(0x12345678, len);
        // A shorter request gives the leading bytes of the full number: for length 4, bytes 0 to 3
        // match and 4 to 11 keep the fill.
        for (int i = 0; i < 12; i++)
            EXPECT_EQ(part[i], i < len ? full[i] : 0xEE) << "len " << len << " byte " << i;
    }
    // A separate 16-byte buffer is needed because the helper's array has no room to show a write
    // past byte 11.
    u8 big[16];
    memset(big, 0xEE, sizeof big);
    Transmitter.txid = 0x12345678;
    MCU_SerialNumber(big, 16);
    EXPECT_EQ(memcmp(big, full.data(), 12), 0);
    EXPECT_EQ(big[12], 0xEE) << "at most 12 bytes";
}
