// The battery check against the emulated 9000 mV: alarm and critical levels with their
// hysteresis, and the one save at the critical level.
#include "battery.h"
#include "services_fixture.h"
#include "target/emu_varo10/gui.h"
#include "tunes.h"

namespace {
class BatteryTest : public ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        CONFIG_LoadTx(); // defaults, with the checksum that tells whether to save
        check();         // a healthy battery clears what an earlier test left
    }
    static u8 check() {
        u8 warned = 0;
        console_of([&] { warned = BATTERY_Check(); });
        return warned;
    }
    static bool exists(const char *path) { return access(path, F_OK) == 0; }
};
} // namespace

TEST_F(BatteryTest, LevelsAndHysteresis) {
    struct {
        u16 alarm, critical;
        u8 warned;
    } steps[] = {
        {8000, 7500, 0},                // the defaults: a healthy battery
        {8900, 7500, 0},                // 9000 is not below 8900
        {9500, 7500, BATTERY_LOW},      // below the alarm level
        {8900, 7500, BATTERY_LOW},      // not 200 mV above it yet
        {8799, 7500, 0},                // 201 mV above
        {8000, 9001, BATTERY_CRITICAL}, // below the critical level
        {8000, 8800, BATTERY_CRITICAL}, // 9000 is not above 8800 + 200
        {8000, 8799, 0},                // recovered
        {9500, 9500, BATTERY_LOW | BATTERY_CRITICAL},
    };
    for (auto &s : steps) {
        Transmitter.batt_alarm = s.alarm;
        Transmitter.batt_critical = s.critical;
        EXPECT_EQ(check(), s.warned) << s.alarm << " " << s.critical;
    }
}

TEST_F(BatteryTest, CriticalLevelSavesOnceAndShutdownThenSkipsSaving) {
    Transmitter.batt_critical = 9500; // a change, so the settings need saving
    ASSERT_FALSE(exists("tx.ini"));
    check();
    EXPECT_TRUE(exists("tx.ini")) << "saved at the critical level";
    ASSERT_EQ(remove("tx.ini"), 0);

    Transmitter.contrast = 9;
    for (int i = 0; i < 50; i++) {
        SIM_Advance(100);
        EXPECT_EQ(check() & BATTERY_CRITICAL, BATTERY_CRITICAL);
    }
    EXPECT_FALSE(exists("tx.ini")) << "only once";

    gui.powerdown = 1;
    EXPECT_EXIT(EventLoop(), testing::ExitedWithCode(0), "");
    EXPECT_FALSE(exists("tx.ini")) << "shutdown after the critical level does not save again";
}

TEST_F(BatteryTest, ShutdownSavesWhenTheBatteryIsFine) {
    Transmitter.contrast = 9;
    gui.powerdown = 1;
    EXPECT_EXIT(EventLoop(), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(exists("tx.ini"));
}

TEST_F(BatteryTest, AlarmTuneAtOnceThenEveryWarningInterval) {
    write_test_tunes();
    SIM_ClearTones();
    Transmitter.batt_warning_interval = 30;
    struct {
        u16 alarm;
        std::vector<u32> at; // ms after the first check
    } cases[] = {{9500, {0, 30000, 60000}}, {8900, {}}, {8000, {}}};
    for (auto &c : cases) {
        Transmitter.batt_alarm = c.alarm;
        u32 start = SIM_Now();
        std::vector<Played> expect;
        for (u32 at : c.at)
            expect.push_back({start + at, "batt_alarm"});
        for (int i = 0; i < 700; i++) {
            check();
            SIM_Advance(100);
        }
        EXPECT_EQ(played(), expect) << c.alarm;
        Transmitter.batt_alarm = 0; // recover before the next case
        check();
    }
}
