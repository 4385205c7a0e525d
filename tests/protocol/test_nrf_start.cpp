// What the twelve protocols from CX10 to Q303 share once started: the first callback's delay,
// the model's power reaching the chip after a packet, and the answers to DEINIT and RESET.
#include "protocol/nrf_test.h"

#include <algorithm>

namespace {
// Runs each listed protocol through one life: start, forty callbacks, a change of power, then
// RESET and DEINIT. The harness supplies the clock and records callbacks and frames, while the
// fake chip keeps the packets sent and the register contents. The commands go straight to the
// protocol's own handler, without the framework between.
struct StartCase {
    const char *name;
    enum Protocols protocol;
    u32 first_delay;
    intptr_t (*cmds)(enum ProtoCmds);
};

const StartCase start_cases[] = {
    {"CX10", PROTOCOL_CX10, 500, CX10_Cmds},       {"CG023", PROTOCOL_CG023, 500, CG023_Cmds},
    {"HonTai", PROTOCOL_HONTAI, 500, HonTai_Cmds}, {"FY326", PROTOCOL_FY326, 500, FY326_Cmds},
    {"Bayang", PROTOCOL_BAYANG, 500, Bayang_Cmds}, {"H8_3D", PROTOCOL_H8_3D, 500, H8_3D_Cmds},
    {"MJXq", PROTOCOL_MJXQ, 500, MJXq_Cmds},       {"MT99XX", PROTOCOL_MT99XX, 500, MT99XX_Cmds},
    {"ASSAN", PROTOCOL_ASSAN, 50000, ASSAN_Cmds},  {"FQ777", PROTOCOL_FQ777, 500, FQ777_Cmds},
    {"iNAV", PROTOCOL_INAV, 500, INAV_Cmds},       {"Q303", PROTOCOL_Q303, 500, Q303_Cmds},
};

class NrfStart : public ::testing::TestWithParam<StartCase> {
  protected:
    NrfStart() : h(GetParam().protocol) { Model.fixed_id = 4711; }
    ProtocolHarness h;
    FakeNrf chip;
};
} // namespace

TEST_P(NrfStart, FirstCallbackPowerAndReset) {
    const StartCase &c = GetParam();
    h.start();
    const u32 started = SIM_Now();
    ASSERT_TRUE(h.run_callbacks(40));
    EXPECT_EQ(h.callback_times()[0], started + c.first_delay);
    for (u16 d : h.delays())
        EXPECT_GT(d, 0) << "every wait lets time move";
    ASSERT_FALSE(chip.sent.empty()) << "sending";

    Model.tx_power = TXPOWER_150mW;
    h.clear();
    // h.clear() empties the recorded frames but not the chip's list of packets, so new packets are
    // counted from here.
    const size_t before = chip.sent.size();
    ASSERT_TRUE(h.run_callbacks(6));
    ASSERT_GT(chip.sent.size(), before);
    std::vector<std::string> o = nrf_ops(h.frames());
    auto tx = std::find_if(o.begin(), o.end(), [](const std::string &s) { return s.rfind("TX", 0) == 0; });
    auto power = std::find_if(o.begin(), o.end(), [](const std::string &s) { return s.rfind("W06", 0) == 0; });
    ASSERT_NE(power, o.end()) << "the new power is set";
    // Both iterators point to the first match since the clear, so this fails if the power is
    // written before the first packet.
    EXPECT_GT(power - o.begin(), tx - o.begin()) << "after a packet";
    // 0x06 masks the two power bits; both set is the chip's highest level.
    EXPECT_EQ(chip.regs[NRF24L01_06_RF_SETUP][0] & 0x06, 0x06);

    EXPECT_EQ(c.cmds(PROTOCMD_RESET), 1);
    // Forgets the earlier delays, so that any callback still running after RESET would show.
    h.clear();
    h.advance(100);
    EXPECT_TRUE(h.delays().empty()) << "stopped";
    EXPECT_EQ(c.cmds(PROTOCMD_DEINIT), 1);
}

INSTANTIATE_TEST_SUITE_P(Nrf, NrfStart, ::testing::ValuesIn(start_cases),
                         [](const ::testing::TestParamInfo<StartCase> &i) { return std::string(i.param.name); });
