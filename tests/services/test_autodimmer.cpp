// The backlight dimmer on the virtual clock.
#include "autodimmer.h"
#include "services_fixture.h"

#include <string>

namespace {
class DimmerTest : public ServicesTest {
  protected:
    // Runs the dimmer's 100 ms update for `ms` and returns what it printed.
    static std::string run(u32 ms) {
        // The clock moves before each update, so the last update sees the full time: run(19900)
        // makes 199 updates, the last one 19900 ms on.
        return console_of([&] {
            for (u32 t = 0; t < ms; t += 100) {
                SIM_Advance(100);
                AUTODIMMER_Update();
            }
            // Flushed while output is still captured; buffered text could otherwise appear after
            // the capture has ended.
            fflush(stdout);
        });
    }
    static std::string press() {
        return console_of([&] {
            AUTODIMMER_Check();
            fflush(stdout);
        });
    }
};
} // namespace

TEST_F(DimmerTest, DimsAfterTheDelayAndRestoresAtTheNextPress) {
    Transmitter.backlight = 5;
    Transmitter.auto_dimmer.timer = 20000;
    Transmitter.auto_dimmer.backlight_dim_value = 0;
    AUTODIMMER_Init();
    EXPECT_EQ(run(19900), "");
    EXPECT_EQ(run(100), "Backlight: 0\n");
    EXPECT_EQ(run(60000), "") << "dimmed once";
    EXPECT_EQ(press(), "Backlight: 5\n");
    EXPECT_EQ(press(), "") << "already bright";

    // Every press starts the delay again.
    EXPECT_EQ(run(15000), "");
    // Silent because the light is still on, yet it restarts the delay: without that, dimming would
    // come 5000 ms into the next run instead of at 20000.
    EXPECT_EQ(press(), "");
    EXPECT_EQ(run(19900), "");
    EXPECT_EQ(run(100), "Backlight: 0\n");
}

TEST_F(DimmerTest, NeverActsWhenOffOrWhenTheDimLevelIsNotLower) {
    // In turn: a delay of 0 turns dimming off, a dim level equal to the normal one, and one above
    // it.
    struct {
        u32 timer;
        u8 backlight, dim;
    } cases[] = {{0, 5, 0}, {20000, 5, 5}, {20000, 3, 7}};
    for (auto &c : cases) {
        Transmitter.backlight = c.backlight;
        Transmitter.auto_dimmer.timer = c.timer;
        Transmitter.auto_dimmer.backlight_dim_value = c.dim;
        AUTODIMMER_Init();
        // Three times the 20000 ms delay, so a late dimming would show too.
        EXPECT_EQ(run(60000), "") << c.timer << " " << (int)c.backlight << " " << (int)c.dim;
        EXPECT_EQ(press(), "");
    }
}
