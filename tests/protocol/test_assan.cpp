// ASSAN on a fake nRF24L01: the ID, second address and two hop channels, the data cycle of a
// normal start, the pulse-width packet, and the bind handshake with its waits, its answer and
// its end when the dialog is closed.
#include "protocol/nrf_test.h"

namespace {
constexpr u32 FID = 0x0A55A111;

struct AssanId {
    Bytes id, addr2;
    u8 ch0, ch1;
};
// Works out the expected ID, addresses and channels apart from the driver. Everything comes from
// one generator state, so the number and order of draws matter.
AssanId assan_id(u32 fixed_id) {
    u32 s = family_state(fixed_id);
    AssanId a;
    u8 sum = 0;
    for (int i = 0; i < 4; i++) {
        a.id.push_back((u8)(s >> (8 * i)));
        a.addr2.push_back((u8)(a.id[i] + 1));
        sum = (u8)(sum + a.id[i]);
    }
    // Gives 4 to 52: sum 0 makes 4, which stays, while sum 1 makes 6, which has bit 1 set and
    // becomes 7.
    a.ch0 = (u8)(((sum % 25) + 2) * 2);
    if (a.ch0 & 2) a.ch0 |= 1;
    int f;
    // The candidate lies 5 below to 3 above twice ch0, and a rejected one costs another draw. For
    // ch0 = 4 the range is 3 to 11, of which 3, 4 and 8 are refused.
    do {
        u32 r = rand32_r(&s, 0);
        f = a.ch0 * 2 + (int)(r % 9) - 5;
    } while (f > 118 || f <= a.ch0 || f == a.ch0 * 2);
    a.ch1 = (u8)f;
    return a;
}

Bytes reversed(const Bytes &b) {
    return Bytes(b.rbegin(), b.rend());
}

class Assan : public NrfTest {
  protected:
    // The harness clears Model while the base is built, so the ID can only be set here, before
    // start().
    Assan() : NrfTest(PROTOCOL_ASSAN) { Model.fixed_id = FID; }
};
} // namespace

TEST_F(Assan, StartsWithDataOnTwoChannelsAndAddresses) {
    const AssanId a = assan_id(FID);
    start();
    EXPECT_EQ(chip.regs[NRF24L01_03_SETUP_AW][0], 0x02) << "4-byte addresses";
    EXPECT_EQ(chip.regs[NRF24L01_11_RX_PW_P0][0], 20);
    set_channels({0, 10000, -10000, 20000, 0, 0, 0, -5000});
    ASSERT_TRUE(h.run_callbacks(12));
    std::vector<u16> d = h.delays();
    EXPECT_EQ(d, (std::vector<u16>{2000, 5000, 5000, 2000, 5000, 5000, 2000, 5000, 5000, 2000, 5000, 5000}));
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{0}));
    ASSERT_EQ(chip.sent.size(), 8u);
    EXPECT_EQ(chip.regs[NRF24L01_06_RF_SETUP][0] & 0x28, 0x20) << "250 kbit/s";
    for (size_t i = 0; i < 8; i++) {
        // Packets go out in pairs: 0 and 1 on the first address and channel, 2 and 3 on the
        // second, 4 and 5 on the first again.
        const bool second = (i / 2) % 2;
        EXPECT_EQ(chip.sent[i].addr, second ? a.addr2 : a.id);
        EXPECT_EQ(chip.sent[i].channel, second ? a.ch1 : a.ch0);
    }
    // Two bytes per channel, high byte first: 0 is 0x2EC8 (11976), -10000 is 8000 and 10000 is
    // 15952. 20000 gives the same as 10000, so it is clipped. Sixteen bytes plus the four of the
    // ID make the payload width of 20.
    Bytes want = {0x2E, 0xC8, 0x3E, 0x50, 0x1F, 0x40, 0x3E, 0x50, 0x2E, 0xC8, 0x2E, 0xC8, 0x2E, 0xC8, 0x27, 0x08};
    Bytes rid = reversed(a.id);
    want.insert(want.end(), rid.begin(), rid.end());
    EXPECT_EQ(chip.sent[0].data, want);
    EXPECT_EQ(ASSAN_Cmds(PROTOCMD_CHECK_AUTOBIND), 0);
}

TEST_F(Assan, BindHandshakeAnswersTheReceiver) {
    const AssanId a = assan_id(FID);
    h.start();
    h.clear();
    PROTOCOL_Bind();
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{0xFFFFFFFF}));
    ASSERT_TRUE(h.run_callbacks(6));
    EXPECT_EQ(chip.regs[NRF24L01_05_RF_CH][0], 3);
    EXPECT_EQ(chip.regs[NRF24L01_00_CONFIG][0] & 1, 1) << "receiving";
    EXPECT_EQ(h.delays(), std::vector<u16>(6, 1000));
    Bytes hello(20, 0);
    hello[19] = 0x12; // not the bind mark
    chip.receive(hello);
    h.run_callbacks(2);
    EXPECT_TRUE(chip.sent.empty());
    hello[19] = 0x13;
    chip.receive(hello);
    h.clear();
    h.run_callbacks(27 + 20 + 217);
    std::vector<u16> d = h.delays();
    // One delay per callback: 27 + 19 + 217 + 1 = 264, as many as were run. Twenty answers have
    // nineteen gaps of 22520 between them.
    std::vector<u16> want(27, 10000);
    want.insert(want.end(), 19, 22520);
    want.insert(want.end(), 217, 10000);
    want.push_back(2000); // data begins
    // The range taken from d below would run past its end if fewer delays had been recorded.
    ASSERT_GE(d.size(), want.size());
    EXPECT_EQ(std::vector<u16>(d.begin(), d.begin() + (long)want.size()), want);
    ASSERT_EQ(chip.sent.size(), 20u);
    Bytes answer(15, 5);
    answer.push_back(0x99);
    Bytes rid = reversed(a.id);
    answer.insert(answer.end(), rid.begin(), rid.end());
    for (int i = 0; i < 19; i++)
        EXPECT_EQ(chip.sent[i].data, answer);
    // Only the last of the twenty answers carries 0x13, the mark the receiver itself sent.
    answer[15] = 0x13;
    EXPECT_EQ(chip.sent[19].data, answer);
    EXPECT_EQ(chip.sent[0].channel, 3);
    EXPECT_EQ(chip.sent[0].addr, (Bytes{0x80, 0x80, 0x80, 0xB8}));
    h.run_callbacks(3);
    EXPECT_EQ(h.bind_calls.back(), 0u);
    EXPECT_EQ(chip.sent.back().channel, a.ch0) << "data";
}

TEST_F(Assan, BindStopsWaitingWhenTheDialogIsClosed) {
    h.start();
    PROTOCOL_Bind();
    h.run_callbacks(10);
    // No receiver has answered, so this call alone ends the wait; four callbacks later the 20-byte
    // data packets and their 5000 delay are there.
    PROTOCOL_SetBindState(0);
    h.run_callbacks(4);
    EXPECT_FALSE(chip.sent.empty());
    EXPECT_EQ(chip.sent.back().data.size(), 20u);
    EXPECT_EQ(h.delays().back(), 5000);
}

TEST_F(Assan, Commands) {
    EXPECT_EQ(ASSAN_Cmds(PROTOCMD_NUMCHAN), 8);
    EXPECT_EQ(ASSAN_Cmds(PROTOCMD_GETOPTIONS), 0);
    EXPECT_EQ(ASSAN_Cmds(PROTOCMD_CURRENT_ID), FID);
}
