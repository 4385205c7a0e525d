// Each nRF24L01 protocol chosen on the model page and started with its button, then run for a
// virtual minute: it keeps sending payloads to the chip and never stops its callback.
#include "scratch.h"
#include "gui/pagemem.h"
#include "pages/pages.h"
#include "pages_fixture.h"
#include "protocol/interface.h"

#include <ostream>
#include <string>

namespace {
// Picks a protocol on the model page, presses the button beside it and lets virtual time run while
// the simulator records SPI traffic. payloads() then goes through that record, and the test judges
// the protocol by how many payload writes it finds and how late the last one came. The cases
// differ in protocol and in the button's expected text. Recording and the protocol are global
// state, so a case switches both off at its end.
constexpr int ROW_PROTOCOL = 6;

struct RunCase {
    enum Protocols protocol;
    const char *button;
};

// GoogleTest finds this by argument lookup and prints the protocol's name for a parameter. It has
// to stay in the same namespace as RunCase.
void PrintTo(const RunCase &c, std::ostream *os) {
    *os << ProtocolNames[c.protocol];
}

class NrfRun : public PagesTest, public ::testing::WithParamInterface<RunCase> {
  protected:
    static guiObject_t *control(int row, int col = 0) {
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
    static std::string value(int row, int col = 0) {
        guiObject_t *obj = control(row, col);
        if (!obj) return "";
        if (obj->Type == TextSelect) {
            guiTextSelect_t *ts = (guiTextSelect_t *)obj;
            return ts->ValueCB(obj, 0, ts->cb_data);
        }
        guiButton_t *but = (guiButton_t *)obj;
        return but->strCallback(obj, but->cb_data);
    }
};

// Payload writes to the nRF24L01 among the recorded bus events, and the time of the last one.
int payloads(u32 *last) {
    int n = 0;
    // True only between the selection of the nRF24L01 and the first byte sent to it. That byte is
    // the command; a later data byte of equal value must not count. Selecting another module
    // clears the flag. *last is left alone when no payload is found, so the caller sets it
    // beforehand.
    bool fresh = false;
    for (const SimSpiEvent &e : SIM_SpiEvents()) {
        if (e.kind == SimSpiEvent::SELECT) fresh = e.module == NRF24L01;
        if (e.kind == SimSpiEvent::XFER && fresh) {
            if (e.out == NRF24L01_A0_TX_PAYLOAD) {
                n++;
                *last = e.time;
            }
            fresh = false;
        }
    }
    return n;
}
} // namespace

TEST_P(NrfRun, ChosenOnTheModelPageAndRunForAMinute) {
    const RunCase &c = GetParam();
    Transmitter.module_enable[NRF24L01].port = 1;
    // Starts one protocol further on, so that a single LEFT lands on the wanted one and the choice
    // really goes through the page.
    Model.protocol = (enum Protocols)(c.protocol + 1);
    PROTOCOL_Load(1);
    SIM_StartTicks();
    start();
    PAGE_PushByID(PAGEID_MODEL, 0);
    pass();
    ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);
    focus(ROW_PROTOCOL, 0);
    tap(BTN_LEFT);
    pass();
    ASSERT_EQ(Model.protocol, c.protocol);
    EXPECT_EQ(value(ROW_PROTOCOL), ProtocolNames[c.protocol]) << "no star: the module is fitted";
    focus(ROW_PROTOCOL, 1);
    EXPECT_EQ(value(ROW_PROTOCOL, 1), c.button);

    // Switched on just before the button is pressed, so earlier traffic is not counted.
    SIM_SpiRecord(true);
    u32 t0 = SIM_Now();
    console_of([&] {
        tap(BTN_ENTER);
        // 600 steps of 100 ms make the 60000 ms of the minute, with the pages given a turn after
        // each step.
        for (int i = 0; i < 600; i++) {
            SIM_Advance(100);
            pass();
        }
    });
    u32 last = 0;
    int n = payloads(&last);
    // Delays in microseconds count as milliseconds here, so a minute holds few of the slower
    // protocols' packets; the fastest send hundreds.
    EXPECT_GE(n, 1);
    // The last payload must fall within the final 15 of the 60 seconds. With none found, last is
    // still 0 and this fails too.
    EXPECT_GT(last, t0 + 45000) << "still sending near the end";
    SIM_SpiRecord(false);
    PROTOCOL_DeInit();
}

INSTANTIATE_TEST_SUITE_P(Nrf, NrfRun,
                         ::testing::Values(RunCase{PROTOCOL_V202, "Bind"}, RunCase{PROTOCOL_SLT, "Re-Init"},
                                           RunCase{PROTOCOL_HiSky, "Bind"},
                                           RunCase{PROTOCOL_YD717, "Re-Init"},
                                           RunCase{PROTOCOL_SymaX, "Re-Init"},
                                           RunCase{PROTOCOL_CFlie, "Bind"}, RunCase{PROTOCOL_H377, "Bind"},
                                           RunCase{PROTOCOL_HM830, "Re-Init"}, RunCase{PROTOCOL_KN, "Bind"},
                                           RunCase{PROTOCOL_ESKY150, "Bind"}, RunCase{PROTOCOL_ESKY, "Bind"},
                                           RunCase{PROTOCOL_BLUEFLY, "Bind"}),
                         [](const ::testing::TestParamInfo<RunCase> &i) {
                             // Test names may hold only letters, digits and underscores, so other
                             // characters are dropped. The shortened names must still differ from
                             // one another.
                             std::string n = ProtocolNames[i.param.protocol];
                             std::string out;
                             for (char ch : n)
                                 if (isalnum((unsigned char)ch)) out += ch;
                             return out;
                         });
