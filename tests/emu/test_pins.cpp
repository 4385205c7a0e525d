// Radio module enable pins: parsing, printed messages and names.
#include "common.h"
#include "scratch.h"
#include "config/tx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
class Pins : public ::testing::Test {
  protected:
    void SetUp() override { memset(&Transmitter, 0, sizeof Transmitter); }

    // MCU_SetPin on the CYRF6936 entry, returning its result and what it printed.
    int set(const char *name, std::string *out = nullptr) {
        int ok = 0;
        std::string printed =
            console_of([&] { ok = MCU_SetPin(&Transmitter.module_enable[CYRF6936], name); });
        if (out) *out = printed;
        return ok;
    }
};
} // namespace

// A letter, in either case, picks the port, and the decimal number after it is a bit position: B12
// gives 1 << 12 = 0x1000. After S or F the digits are the mask itself, so S1A gives 0x001A and f4
// gives 0x0004, not 1 << 4. None counts as success and clears both fields.
TEST_F(Pins, SetPinParsesEveryForm) {
    const struct {
        const char *name;
        int ok;
        u32 port;
        u16 pin;
    } cases[] = {
        {"B12", 1, 0xBBBBBBBB, 0x1000},
        {"b12", 1, 0xBBBBBBBB, 0x1000},
        {"A0", 1, 0xAAAAAAAA, 0x0001},
        {"C7", 1, 0xCCCCCCCC, 0x0080},
        {"d15", 1, 0xDDDDDDDD, 0x8000},
        {"E3", 1, 0xEEEEEEEE, 0x0008},
        {"G15", 1, 0xABCDEFAB, 0x8000},
        {"S1A", 1, 0xFFFFFFFF, 0x001A},
        {"f4", 1, 0xFFFFFFFF, 0x0004},
        {"SFFFF", 1, 0xFFFFFFFF, 0xFFFF},
        {"None", 1, 0, 0},
        {"NONE", 1, 0, 0},
        {"none", 1, 0, 0},
    };
    for (const auto &c : cases) {
        // The pin starts from values no case expects, so a call that returns 1 without storing
        // anything is caught. The None cases need this most, as SetUp leaves the very zeros they
        // look for.
        Transmitter.module_enable[CYRF6936] = {0x12345678, 0x4321};
        EXPECT_EQ(set(c.name), c.ok) << c.name;
        EXPECT_EQ(Transmitter.module_enable[CYRF6936].port, c.port) << c.name;
        EXPECT_EQ(Transmitter.module_enable[CYRF6936].pin, c.pin) << c.name;
    }
}

// The entry has to stay as it was and nothing may be printed. A16 is one past the last bit, S10000
// is one past the largest 16-bit mask, and "S1 " fails for its trailing space, so the whole text
// must parse.
TEST_F(Pins, SetPinRefusesBadNamesAndKeepsThePin) {
    const char *bad[] = {
        "A16", "B123", "H1",     "N1",  "",    "B",    "B-1", "B1x",
        "B 1", "S",    "S10000", "SXY", "S1 ", "0x10", "Non", "Nonee",
    };
    for (const char *name : bad) {
        Transmitter.module_enable[CYRF6936] = {0x12345678, 0x4321};
        std::string out;
        EXPECT_EQ(set(name, &out), 0) << "'" << name << "'";
        EXPECT_EQ(Transmitter.module_enable[CYRF6936].port, 0x12345678u) << name;
        EXPECT_EQ(Transmitter.module_enable[CYRF6936].pin, 0x4321) << name;
        EXPECT_EQ(out, "") << name;
    }
    EXPECT_EQ(MCU_SetPin(&Transmitter.module_enable[CYRF6936], nullptr), 0);
}

TEST_F(Pins, SetPinNamesTheModuleItSets) {
    const char *want[] = {
        "Set CYRF6936 Enable: B12 port: bbbbbbbb pin: 1000\n",
        "Set A7105 Enable: B12 port: bbbbbbbb pin: 1000\n",
        "Set CC2500 Enable: B12 port: bbbbbbbb pin: 1000\n",
        "Set NRF24L01 Enable: B12 port: bbbbbbbb pin: 1000\n",
    };
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(console_of(([&] { EXPECT_EQ(MCU_SetPin(&Transmitter.module_enable[i], "B12"), 1); })),
                  want[i]);
    }
    EXPECT_EQ(console_of(([&] { EXPECT_EQ(MCU_SetPin(&Transmitter.module_enable[CC2500], "s1a"), 1); })),
              "Set CC2500 Enable: s1a port: ffffffff pin: 001a\n");
    EXPECT_EQ(console_of(([&] { EXPECT_EQ(MCU_SetPin(&Transmitter.module_enable[A7105], "None"), 1); })), "")
        << "None is set silently";
}

// A return of 0 has two meanings: for a bad name the pin keeps its value, while for a pin outside
// the four radio modules' entries the new value is stored all the same, without a message. C3
// becomes 1 << 3 = 0x0008 and A5 becomes 1 << 5 = 0x0020.
TEST_F(Pins, SetPinOnAnyOtherPinStoresButFails) {
    struct mcu_pin other = {};
    EXPECT_EQ(console_of(([&] {
                  EXPECT_EQ(MCU_SetPin(&Transmitter.module_enable[MULTIMOD], "C3"), 0);
                  EXPECT_EQ(MCU_SetPin(&other, "A5"), 0);
              })),
              "");
    EXPECT_EQ(Transmitter.module_enable[MULTIMOD].port, 0xCCCCCCCCu);
    EXPECT_EQ(Transmitter.module_enable[MULTIMOD].pin, 0x0008);
    EXPECT_EQ(other.port, 0xAAAAAAAAu);
    EXPECT_EQ(other.pin, 0x0020);
}

// Only a mask with exactly one bit set, on a known port, has a name: 0x0004 is bit 2, so on port
// 0xFFFFFFFF it reads F2. 0x0003 has two bits and 0x001A three, and both read None, as does an
// empty mask.
TEST_F(Pins, GetPinName) {
    const struct {
        u32 port;
        u16 pin;
        const char *want;
    } cases[] = {
        {0xBBBBBBBB, 0x1000, "B12"},
        {0xAAAAAAAA, 0x0001, "A0"},
        {0xABCDEFAB, 0x8000, "G15"},
        {0xFFFFFFFF, 0x0004, "F2"},
        {0xFFFFFFFF, 0x001A, "None"},
        {0xBBBBBBBB, 0, "None"},
        {0, 0, "None"},
        {0x12345678, 0x0001, "None"},
        {0xEEEEEEEE, 0x0003, "None"},
    };
    for (const auto &c : cases) {
        struct mcu_pin p = {c.port, c.pin};
        char str[8];
        // With the buffer full of Z, the name compares equal only if the call writes its own
        // terminating zero.
        memset(str, 'Z', sizeof str);
        EXPECT_EQ(MCU_GetPinName(str, &p), str);
        EXPECT_STREQ(str, c.want) << std::hex << c.port << " " << c.pin;
    }
}

TEST_F(Pins, NamesRoundTrip) {
    // "F" is left out: F<n> sets the mask n itself, while the name of a single-bit mask is F<bit>.
    for (const char *letter : {"A", "B", "C", "D", "E", "G"}) {
        for (int n = 0; n < 16; n++) {
            std::string name = letter + std::to_string(n);
            ASSERT_EQ(set(name.c_str()), 1) << name;
            char str[8];
            EXPECT_EQ(std::string(MCU_GetPinName(str, &Transmitter.module_enable[CYRF6936])), name);
        }
    }
}

TEST_F(Pins, InitModulesPresetsTheCyrfPin) {
    MCU_InitModules();
    EXPECT_EQ(Transmitter.module_enable[CYRF6936].port, 0xBBBBBBBBu);
    EXPECT_EQ(Transmitter.module_enable[CYRF6936].pin, 0x1000);
    EXPECT_EQ(Transmitter.module_poweramp, 1);
    char str[8];
    EXPECT_STREQ(MCU_GetPinName(str, &Transmitter.module_enable[CYRF6936]), "B12");
}

TEST(PpmOut, PrintsPulsesUpToTheTerminator) {
    volatile u16 pulses[] = {1500, 900, 2100, 0, 1234};
    // The 0 ends the list, so 1234 is not printed. Each width takes four digits and a space, which
    // is why 900 shows as 0900 and a space stands before the newline.
    EXPECT_EQ(console_of(([&] { PPM_Enable(400, pulses); })), "PPM: low=400 1500 0900 2100 \n");

    // Without a terminator it stops on its own rather than reading on.
    volatile u16 endless[40];
    for (auto &p : endless)
        p = 1000;
    std::string out = console_of([&] { PPM_Enable(300, endless); });
    EXPECT_EQ(out.rfind("PPM: low=300 1000 ", 0), 0u);
    // Forty pulses of five characters plus the newline would make 13 + 201 = 214 characters;
    // staying below that means printing stopped before the fortieth.
    EXPECT_LT(out.size(), std::string("PPM: low=300 ").size() + 40 * 5 + 1);
    EXPECT_EQ(out.back(), '\n');
}
