// The rules the nRF24L01 protocols share: stick scalings, IDs, the BK2421 probe.
#include "protocol/nrf_test.h"
#include "scratch.h"

#include <cstring>

namespace {
// Checks the helpers that turn stick values, IDs and transmit power into what the radio chip gets.
// The scaling table feeds one value per row through the scalings; the other tests set the global
// Model first, since the helpers read it when called. Where registers matter, a FakeNrf keeps what
// was written so that the test can compare it.
struct ScaleCase {
    const char *name;
    s32 value;
    u8 sign_magnitude;
    u8 throttle;
    s32 linear_0_1000;
    s32 pulse;
};
// Full scale is 10000. The sign-magnitude byte is value * 127 / 10000 with 0x80 as the sign, so 79
// gives 1 and -78 gives 0 with the sign kept. The throttle byte unfolds it around the middle: 0xBF
// is minus 0x3F, and 0x7F - 0x3F = 0x40. The linear column is (value + 10000) / 20, cut: 10079 /
// 20 = 503.
const ScaleCase scale_cases[] = {
    {"Centre", 0, 0x00, 0x80, 500, 1500},
    {"FullLow", -10000, 0xFF, 0x00, 0, 1000},
    {"FullHigh", 10000, 0x7F, 0xFF, 1000, 2000},
    {"BeyondHighClamps", 15000, 0x7F, 0xFF, 1000, 2000},
    {"BeyondLowClamps", -32000, 0xFF, 0x00, 0, 1000},
    {"HalfLow", -5000, 0xBF, 0x40, 250, 1250},
    {"Small", 79, 0x01, 0x81, 503, 1503},
    {"SmallNegativeTruncatesToZero", -78, 0x80, 0x7F, 496, 1497},
};

class Scalings : public ::testing::TestWithParam<ScaleCase> {
  protected:
    ProtocolHarness h{PROTOCOL_SymaX};
};
} // namespace

TEST_P(Scalings, AllFour) {
    const ScaleCase &c = GetParam();
    // The helpers count channels from 1, so their channel 1 is element 0 here.
    Channels[0] = c.value;
    EXPECT_EQ(nrf::sign_magnitude(c.value), c.sign_magnitude);
    EXPECT_EQ(nrf::throttle_from_sign_magnitude(nrf::sign_magnitude(c.value)), c.throttle);
    EXPECT_EQ(nrf::scale_channel(1, 0, 1000), c.linear_0_1000);
    EXPECT_EQ(nrf::scale_channel(1, 1000, 0), 1000 - c.linear_0_1000) << "min above max inverts";
    EXPECT_EQ(nrf::pulse_width(c.value), c.pulse);
    EXPECT_EQ(nrf::channel_on(1), c.value > 0);
}
INSTANTIATE_TEST_SUITE_P(Nrf, Scalings, ::testing::ValuesIn(scale_cases),
                         [](const ::testing::TestParamInfo<ScaleCase> &i) {
                             return std::string(i.param.name);
                         });

TEST(NrfFamily, IdFollowsTheFixedIdAndIsSharedWithout) {
    ProtocolHarness h{PROTOCOL_SymaX};
    u32 none = nrf::id_state();
    EXPECT_EQ(none, family_state(0));
    Model.fixed_id = 123456;
    u32 fixed = nrf::id_state();
    EXPECT_EQ(fixed, family_state(123456));
    EXPECT_NE(fixed, none);
    Model.fixed_id = 123457;
    EXPECT_NE(nrf::id_state(), fixed);
    EXPECT_EQ(nrf::id_state(nrf::ID_SEED2), family_state(123457, nrf::ID_SEED2));
}

TEST(NrfFamily, RecordsIdFromTheFixedIdOrBothRecords) {
    ProtocolHarness h{PROTOCOL_ESKY};
    Model.fixed_id = 0x01020304;
    // The fixed ID enters the CRC low byte first: 0x01020304 becomes 4, 3, 2, 1.
    const u8 id[4] = {4, 3, 2, 1};
    EXPECT_EQ(nrf::records_id(), Crc(id, 4));
    Model.fixed_id = 0;
    u32 both = Crc(&Model, sizeof Model) + Crc(&Transmitter, sizeof Transmitter);
    EXPECT_EQ(nrf::records_id(), both);
    Model.num_channels++;
    EXPECT_NE(nrf::records_id(), both) << "any change of the model changes the ID";
}

TEST(NrfFamily, Bk2421ProbeWritesBankOneOnlyOnTheClone) {
    ProtocolHarness h{PROTOCOL_SymaX};
    FakeNrf chip;
    EXPECT_EQ(console_of([&] { EXPECT_FALSE(nrf::probe_bk2421_reg14()); }),
              "Trying to switch banks\nnRF24L01 detected\n");
    EXPECT_TRUE(chip.bank1_writes.empty());

    chip.bk2421 = true;
    EXPECT_EQ(console_of([&] { EXPECT_TRUE(nrf::probe_bk2421_reg14()); }),
              "Trying to switch banks\nBK2421 detected\n");
    // One write only: the register number 14, then its eleven data bytes.
    EXPECT_EQ(chip.bank1_writes,
              (std::vector<Bytes>{{14, 0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF}}));
    // Back in bank 0: a register write lands in the registers again.
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0x22);
    EXPECT_EQ(chip.regs[NRF24L01_05_RF_CH][0], 0x22);
}

TEST(NrfFamily, PowerFollowsTheModelOnlyWhenItChanged) {
    ProtocolHarness h{PROTOCOL_SymaX};
    FakeNrf chip;
    NRF24L01_Initialize();
    u8 shadow = TXPOWER_100uW;
    Model.tx_power = TXPOWER_100uW;
    // Drops the frames of the initialisation, so an unchanged power must show as no traffic at
    // all.
    h.clear();
    nrf::follow_power(shadow);
    EXPECT_TRUE(h.frames().empty());
    Model.tx_power = TXPOWER_30mW;
    nrf::follow_power(shadow);
    EXPECT_EQ(shadow, TXPOWER_30mW);
    EXPECT_EQ(chip.regs[NRF24L01_06_RF_SETUP][0], 0x0D);
}
