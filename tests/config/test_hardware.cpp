// The hardware description: transmitter ID and the radio modules' pins, amplifiers and options.
#include "config/tx.h"

#include "config_dir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Loads small hardware.ini texts through CONFIG_LoadTx and checks the global Transmitter record,
// the console text and the reader's result. That result is 0 for a clean file, the number of the
// first bad line, or -1 when the file is missing. Expected values often rest on defaults that a
// load puts in place before the file's keys are applied.
class Hardware : public ConfigDir {
  protected:
    // Loads the settings with the given hardware.ini; returns the reader's result for the file.
    int load(const char *hardware_ini, std::string *console = nullptr) {
        write("hardware.ini", hardware_ini);
        std::string out = console_of([&] { CONFIG_LoadTx(); });
        if (console) *console = out;
        // Read once more to learn which line the reader objected to, then put the record back.
        struct Transmitter loaded = Transmitter;
        int result = 0;
        // The second read's console text is dropped, as it would repeat messages already
        // collected.
        console_of([&] { result = CONFIG_LoadHardware(); });
        Transmitter = loaded;
        return result;
    }
};
} // namespace

TEST_F(Hardware, KeysOfTheModulesSection) {
    std::string console;
    // Section and key names match in any letter case, and the unknown key other, placed before any
    // section, is ignored without affecting the result.
    EXPECT_EQ(load("txid=1a2b\nother=1\n[Modules]\nenable-A7105=A13\nENABLE_cc2500=c2\nhas_pa-cyrf6936=0\n"
                   "has_pa-nrf24l01=1\nconfig-cc2500=1\nconfig-a7105=ff\nforce=1\n",
                   &console),
              0);
    const struct Transmitter &t = Transmitter;
    EXPECT_EQ(t.txid, 0x1A2Bu);
    // The letter selects the port and the number a bit in the pin mask: A13 gives 1 << 13 =
    // 0x2000, the value printed on the console.
    EXPECT_EQ(t.module_enable[A7105].port, 0xAAAAAAAAu);
    EXPECT_EQ(t.module_enable[A7105].pin, 1 << 13);
    EXPECT_EQ(t.module_enable[CC2500].port, 0xCCCCCCCCu);
    EXPECT_EQ(t.module_enable[CC2500].pin, 1 << 2);
    EXPECT_EQ(t.module_enable[CYRF6936].port, 0xBBBBBBBBu) << "kept from the defaults";
    // The defaults start with one amplifier bit set; has_pa-cyrf6936=0 clears it and
    // has_pa-nrf24l01=1 adds its own.
    EXPECT_EQ(t.module_poweramp, 1 << NRF24L01);
    EXPECT_EQ(t.module_config[CC2500], 1);
    EXPECT_EQ(t.module_config[A7105], 0xFF);
    EXPECT_EQ(t.extra_hardware, FORCE_MODULES);
    EXPECT_EQ(console, "Set A7105 Enable: A13 port: aaaaaaaa pin: 2000\n"
                       "Set CC2500 Enable: c2 port: cccccccc pin: 0004\n");
}

// Hexadecimal numbers too wide for their fields are kept at the nearest end, not cut to their
// low bits, and said on the console.
TEST_F(Hardware, OutOfRangeNumbersAreClampedAndReported) {
    std::string console;
    load("txid=1ffffffff\n[modules]\nconfig-a7105=1fe\nconfig-cc2500=-3\n", &console);
    EXPECT_EQ(Transmitter.txid, 0xFFFFFFFFu);
    // Cutting 1fe to eight bits would store FE, so FF proves the clamp. Input is hexadecimal, but
    // the messages give the limit in decimal.
    EXPECT_EQ(Transmitter.module_config[A7105], 0xFF);
    EXPECT_EQ(Transmitter.module_config[CC2500], 0);
    EXPECT_EQ(console, "hardware.ini: txid=1ffffffff is out of range, using 4294967295\n"
                       "hardware.ini: [modules] config-a7105=1fe is out of range, using 255\n"
                       "hardware.ini: [modules] config-cc2500=-3 is out of range, using 0\n");
    // Exactly the largest value: accepted without a message.
    load("txid=ffffffff\n", &console);
    EXPECT_EQ(Transmitter.txid, 0xFFFFFFFFu);
    EXPECT_EQ(console, "");
}

TEST_F(Hardware, RejectedLinesChangeNothing) {
    struct Row {
        const char *text;
        int result;
    };
    // Each result is the line number of the first rejected line. The [radio] row gives 3 because
    // txid is known only outside that section, and the last row gives 2 although all four of its
    // keys are bad. A16 fails because pins end at 15.
    const Row rows[] = {
        {"[modules]\nforce=0\n", 0},
        {"txid=0\n[radio]\ntxid=5\n", 3},
        {"[modules]\nenable=A1\n", 2},
        {"[modules]\nenable-=A1\n", 2},
        {"[modules]\nenablecc2500=A1\n", 2},
        {"[modules]\nenable-cc2501=A1\n", 2},
        {"[modules]\nenable-cc2500=A16\n", 2},
        {"[modules]\nenable-cc2500=Q1\n", 2},
        {"[modules]\nenable-multimod=A1\n", 2},
        {"[modules]\nhas_pa=1\nhas_pa-x=1\nconfig-foo=1\nfrequency=2400\n", 2},
    };
    // An empty file yields the plain defaults, the baseline every row is compared with.
    write("hardware.ini", "");
    CONFIG_LoadTx();
    struct Transmitter base = Transmitter;
    for (const Row &row : rows) {
        EXPECT_EQ(load(row.text), row.result) << row.text;
        // Works on a copy so that the multi-module field can be evened out before the whole record
        // is compared.
        struct Transmitter t = Transmitter;
        // The multi-module switch's pin is stored before it is refused.
        t.module_enable[MULTIMOD] = base.module_enable[MULTIMOD];
        EXPECT_EQ(memcmp(&t, &base, sizeof t), 0) << row.text;
    }
}

TEST_F(Hardware, MissingFileKeepsTheDefaults) {
    EXPECT_EQ(console_of([&] { CONFIG_LoadTx(); }), "");
    // A missing file is told apart from an empty one, which returns 0.
    EXPECT_EQ(CONFIG_LoadHardware(), -1);
    // 0x1000 is 1 << 12, the same pin that the shipped file's B12 names.
    EXPECT_EQ(Transmitter.module_enable[CYRF6936].pin, 0x1000);
    EXPECT_EQ(Transmitter.module_poweramp, 1);
    EXPECT_EQ(Transmitter.txid, 0u);
}

TEST_F(Hardware, ShippedFileFitsEveryModule) {
    std::string console;
    EXPECT_EQ(load(read(CORVANE_SOURCE_DIR "/filesystem/varo10/hardware.ini").c_str(), &console), 0);
    const struct Transmitter &t = Transmitter;
    for (int m = CYRF6936; m <= NRF24L01; m++) {
        EXPECT_NE(t.module_enable[m].port, 0u) << "module " << m;
        // Starting below m compares each pair once; two modules clash only if port and pin both
        // match.
        for (int n = 0; n < m; n++)
            EXPECT_FALSE(t.module_enable[m].port == t.module_enable[n].port &&
                         t.module_enable[m].pin == t.module_enable[n].pin)
                << "modules " << n << " and " << m << " share a pin";
    }
    EXPECT_EQ(t.module_enable[MULTIMOD].port, 0u);
    EXPECT_EQ(t.module_poweramp, 1 << CYRF6936);
    EXPECT_EQ(t.extra_hardware, 0);
    // Position 0 requires this message to be the very first console output, so no complaint may
    // precede it.
    EXPECT_EQ(console.find("Set CYRF6936 Enable: B12 port: bbbbbbbb pin: 1000\n"), 0u) << console;
}
