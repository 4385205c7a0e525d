// Every protocol of the table in turn, chosen on the model page with the four transceivers
// fitted and started with its Re-Init or Bind button, then left to run for a virtual minute:
// none may crash, hang or stop the emulator, and each one's callback runs and keeps running.
#include "scratch.h"
#include "gui/pagemem.h"
#include "pages/pages.h"
#include "pages/pages_fixture.h"
#include "protocol/protocol.h"
#include "target/common/emu/sim/sim.h"

#include <algorithm>
#include <string>

namespace {
constexpr int ROW_PROTOCOL = 6;
constexpr u32 MINUTE_MS = 60000;

class AllProtocols : public PagesTest {
  protected:
    static guiObject_t *control(int row, int col) {
        return GUI_GetScrollableObj(&gui_objs.u.modelpage.scrollable, row, col);
    }
    void focus(int row, int col) {
        for (int i = 0; i < 30; i++) {
            guiObject_t *obj = control(row, col);
            if (obj && GUI_GetSelected() == obj) return;
            tap(BTN_DOWN);
            pass();
        }
        FAIL() << "row " << row << " never got the focus";
    }
    std::string protocol_shown() {
        guiTextSelect_t *ts = (guiTextSelect_t *)control(ROW_PROTOCOL, 0);
        return ts ? ts->ValueCB((guiObject_t *)ts, 0, ts->cb_data) : "";
    }
    void TearDown() override {
        PROTOCOL_DeInit();
        SIM_SpiRecord(false);
        PagesTest::TearDown();
    }
};

} // namespace

TEST_F(AllProtocols, EachRunsForAVirtualMinuteFromTheModelPage) {
    const u32 ports[4] = {0xBBBBBBBB, 0xAAAAAAAA, 0xCCCCCCCC, 0xDDDDDDDD};
    for (int m = 0; m < 4; m++)
        Transmitter.module_enable[m] = mcu_pin{ports[m], (u16)(1u << (12 - m))};
    SIM_StartTicks(); // the tick runs the protocol callbacks
    SIM_SpiRecord(true);
    start();
    PAGE_PushByID(PAGEID_MODEL, 0);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);

    for (int p = PROTOCOL_NONE + 1; p < PROTOCOL_COUNT; p++) {
        SCOPED_TRACE(ProtocolNames[p]);
        focus(ROW_PROTOCOL, 0);
        tap(BTN_RIGHT);
        pass();
        ASSERT_EQ(Model.protocol, p) << "the selector moves one protocol on";
        EXPECT_EQ(protocol_shown(), ProtocolNames[p]) << "shown without a star: its module is fitted";

        focus(ROW_PROTOCOL, 1);
        SIM_SpiClear();
        u32 started = SIM_Now();
        console_of([&] { // the protocols' own console lines
            tap(BTN_ENTER);
            for (u32 t = 0; t < MINUTE_MS; t += 100) {
                SIM_Advance(100);
                pass();
            }
        });
        EXPECT_GE(SIM_Now() - started, MINUTE_MS) << "virtual time moved on";
        ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL) << "the page is still up";

        const std::vector<SimTimerRun> &runs = SIM_ProtoTimerRuns();
        EXPECT_FALSE(runs.empty()) << "its callback runs";
        if (!runs.empty()) {
            // Its next run is still to come: nothing stopped it during the minute.
            EXPECT_GE(runs.back().time + runs.back().delay, SIM_Now()) << runs.size() << " runs";
        }
    }
    EXPECT_EQ(Model.protocol, PROTOCOL_TESTRF) << "the last of the table";
}
