// FQ777 on a fake nRF24L01: frames assembled in software checked against a bit-by-bit model of
// the receiver's frame (packet control field, whitened payload, CRC over address and all), the
// bind and data payloads, the four channels, three copies per frame.
#include "protocol/nrf_test.h"

namespace {
constexpr u32 FID = 0x0F0777AA;
const Bytes BIND_ADDR = {0xE7, 0xE7, 0xE7, 0xE7, 0x67};
const u8 XOR[10] = {0x80, 0x44, 0x64, 0x75, 0x6C, 0x71, 0x2A, 0x36, 0x7C, 0xF1};

// The frame one bit at a time: CRC from 0xFFFF over address (byte 4 first), 9-bit control
// field and payload; on air the control field, the whitened payload and the whitened CRC.
Bytes model_frame(const Bytes &addr, u8 pid, const Bytes &payload) {
    std::vector<int> bits;
    auto push = [&](u32 v, int n) {
        for (int i = n - 1; i >= 0; i--)
            bits.push_back((v >> i) & 1);
    };
    for (int i = 4; i >= 0; i--)
        push(addr[i], 8);
    const u32 pcf = (u32)(payload.size() << 3) | (u32)(pid << 1);
    push(pcf, 9);
    for (u8 b : payload)
        push(b, 8);
    u16 crc = 0xFFFF;
    for (int b : bits) {
        const bool top = ((crc >> 15) & 1) != (b != 0);
        crc = (u16)(crc << 1);
        if (top) crc ^= 0x1021;
    }
    std::vector<int> air;
    auto put = [&](u32 v, int n) {
        for (int i = n - 1; i >= 0; i--)
            air.push_back((v >> i) & 1);
    };
    put(pcf, 9);
    for (size_t i = 0; i < payload.size(); i++)
        put(payload[i] ^ XOR[i], 8);
    put((crc >> 8) ^ XOR[8], 8);
    put((crc & 0xFF) ^ XOR[9], 8);
    Bytes out(payload.size() + 4, 0);
    for (size_t i = 0; i < air.size(); i++)
        if (air[i]) out[i / 8] |= (u8)(0x80 >> (i % 8));
    return out;
}

Bytes data_addr(u32 fixed_id) {
    u32 s = family_state(fixed_id);
    return {(u8)(s >> 8), (u8)s, 0x00, 0xE7, 0x67};
}

class Fq777 : public NrfTest {
  protected:
    Fq777() : NrfTest(PROTOCOL_FQ777) { Model.fixed_id = FID; }
};
} // namespace

TEST_F(Fq777, BindFramesThenDataFramesThreeCopiesEach) {
    const Bytes da = data_addr(FID);
    start();
    EXPECT_EQ(chip.regs[NRF24L01_06_RF_SETUP][0] & 0x28, 0x20) << "250 kbit/s";
    EXPECT_EQ(chip.regs[NRF24L01_02_EN_RXADDR][0], 0x00);
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{40}));
    ASSERT_TRUE(h.run_callbacks(25));
    ASSERT_EQ(chip.sent.size(), 3u * 24);
    const Bytes bind = {0x20, 0x15, 0x05, 0x06, da[0], da[1], da[2], (u8)(da[0] + da[1] + da[2])};
    const u8 chans[4] = {0x4D, 0x43, 0x27, 0x07};
    for (size_t f = 0; f < 24; f++) {
        const u8 pid = f % 4;
        for (int copy = 0; copy < 3; copy++) {
            const FakeNrf::Packet &p = chip.sent[3 * f + copy];
            EXPECT_EQ(p.channel, chans[pid]);
            EXPECT_EQ(p.data.size(), 12u);
            EXPECT_EQ(p.data[0], 0x20 + pid) << "pcf >> 1";
            EXPECT_EQ(p.addr, f < 20 ? BIND_ADDR : da);
            if (f < 20) {
                EXPECT_EQ(p.data, model_frame(BIND_ADDR, pid, bind)) << f;
            }
        }
    }
    EXPECT_EQ(h.bind_calls, (std::vector<u32>{40, 0}));
    EXPECT_EQ(chip.regs[NRF24L01_00_CONFIG][0], 0x02) << "the chip's own CRC off";
    EXPECT_EQ(h.delays(), std::vector<u16>(25, 2000));
}

TEST_F(Fq777, DataPayloadOfKnownChannelsAndTrimModes) {
    const Bytes da = data_addr(FID);
    start();
    h.run_callbacks(21);
    set_channels({-10000, 10000, 10000, 0, 0, 1, 0, 0, 1, 1});
    h.run_callbacks(1);
    // Frame 20 overall: its counter (20) gives the trim mode 0x60.
    Bytes pl = {0x64, 0x32, 0x64, 0x64, 0x60, 0x85, 0x00};
    pl.push_back((u8)(0x64 + 0x32 + 0x64 + 0x64 + 0x60 + 0x85));
    EXPECT_EQ(chip.sent.back().data, model_frame(da, 0, pl));
    set_channels({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    h.run_callbacks(130);
    // The trim mode byte by counter mod 144, decoded from the frames.
    for (size_t f = 21; f < chip.sent.size() / 3; f++) {
        const u32 n = (u32)f % 144;
        const u8 mode = (n >= 36 && n <= 71) ? 0x20 : n >= 109 ? 0xA0 : 0x60;
        const Bytes &d = chip.sent[3 * f].data;
        const u8 b4 = (u8)(((d[5] << 1) | (d[6] >> 7)) ^ XOR[4]);
        EXPECT_EQ(b4, mode) << f;
    }
}

TEST_F(Fq777, Commands) {
    EXPECT_EQ(FQ777_Cmds(PROTOCMD_NUMCHAN), 10);
    EXPECT_EQ(option_texts(FQ777_Cmds(PROTOCMD_GETOPTIONS)), (std::vector<std::string>{"Format", "124 SSV", "|", "|"}));
}
