// The CYRF6936 and A7105 drivers: the bytes of every operation, framed by the chip select of
// the right module, against the echoing bus or a scripted chip.
#include "protocol/harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

namespace {
using Bytes = std::vector<u8>;

// Answers the data bytes of CYRF6936 reads (address without the write bit) and three-wire
// reads from a script; everything else echoes.
class ScriptedChip : public SimChip {
  public:
    std::deque<u8> answers;
    std::deque<u8> three_wire;
    // Attached while the object is in scope and detached when it goes, so a test scripts the bus
    // by declaring one and earlier traffic is not affected.
    ScriptedChip() { SIM_SpiSetChip(this); }
    ~ScriptedChip() override { SIM_SpiSetChip(nullptr); }
    void select(int, bool selected) override {
        // Only the start of a frame arms the flag. A deselect changes nothing, so the first byte
        // after a select is taken as the address.
        if (selected) first = true;
    }
    u8 xfer(int, u8 out) override {
        // The direction is decided once, from the address byte, and holds until the next select:
        // 0x03 opens a read, 0x83 a write.
        if (first) reading = !(out & CYRF_WRITE);
        // Saved before the flag is cleared, so the address byte of a read echoes instead of using
        // up the first answer.
        bool addr = first;
        first = false;
        if (addr || !reading || answers.empty()) return out;
        u8 v = answers.front();
        answers.pop_front();
        return v;
    }
    u8 read3wire(int) override {
        if (three_wire.empty()) return 0;
        u8 v = three_wire.front();
        three_wire.pop_front();
        return v;
    }

  private:
    bool first = false;
    bool reading = false;
};

// Reduces frames to the bytes sent, so they compare directly with literal tables. The module check
// is not fatal: a frame from the wrong module is reported and still returned.
std::vector<Bytes> outs(const std::vector<BusFrame> &frames, int module) {
    std::vector<Bytes> v;
    for (const BusFrame &f : frames) {
        EXPECT_EQ(f.module, module) << "framed by the chip select of the wrong module";
        v.push_back(f.out);
    }
    return v;
}

class Drivers : public ::testing::Test {
  protected:
    ProtocolHarness h{PROTOCOL_NONE};
    // Emptying the record here means the next call returns only what was sent in between, so
    // consecutive operations need no explicit clear.
    std::vector<Bytes> take(int module) {
        std::vector<Bytes> v = outs(h.frames(), module);
        h.clear();
        return v;
    }
};
} // namespace

TEST_F(Drivers, CyrfRegisterAndFifoFraming) {
    const u8 sop[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    u8 codes[16];
    for (int i = 0; i < 16; i++)
        codes[i] = 0xF0 + i;
    const u8 pkt[3] = {0xAA, 0xBB, 0xCC};
    u8 buf[5];
    struct Case {
        const char *what;
        void (*op)();
        std::vector<Bytes> frames;
    };
    // The operations are plain function pointers, which only lambdas without captures convert to.
    // Statics can be named without a capture, so they carry the local arrays into the lambdas.
    static const u8 *s_sop = sop;
    static const u8 *s_codes = codes;
    static const u8 *s_pkt = pkt;
    static u8 *s_buf = buf;
    // Bit 7 of the address marks a write, so register 0x05 goes out as 0x85. Multi-byte values go
    // low byte first: seed 0x1234 is sent as 0x34 then 0x12, and preamble 0x333304 as 0x04, 0x33,
    // 0x33.
    const Case cases[] = {
        {"write", [] { CYRF_WriteRegister(0x05, 0x80); }, {{0x85, 0x80}}},
        {"read", [] { CYRF_ReadRegister(0x13); }, {{0x13, 0x00}}},
        {"channel", [] { CYRF_ConfigRFChannel(42); }, {{0x80, 42}}},
        {"crc seed", [] { CYRF_ConfigCRCSeed(0x1234); }, {{0x95, 0x34}, {0x96, 0x12}}},
        {"sop code", [] { CYRF_ConfigSOPCode(s_sop); }, {{0xA2, 1, 2, 3, 4, 5, 6, 7, 8}}},
        {"data code", [] { CYRF_ConfigDataCode(s_codes, 4); }, {{0xA3, 0xF0, 0xF1, 0xF2, 0xF3}}},
        {"preamble", [] { CYRF_WritePreamble(0x333304); }, {{0xA4, 0x04, 0x33, 0x33}}},
        {"start receive", [] { CYRF_StartReceive(); }, {{0x85, 0x80}}},
        {"read packet", [] { CYRF_ReadDataPacketLen(s_buf, 5); }, {{0x21, 0, 0, 0, 0, 0}}},
        {"write packet",
         [] { CYRF_WriteDataPacketLen(s_pkt, 3); },
         {{0x81, 0x03}, {0x82, 0x40}, {0xA0, 0xAA, 0xBB, 0xCC}, {0x82, 0x80}}},
        {"mode off", [] { CYRF_SetTxRxMode(TXRX_OFF); }, {{0x8F, 0x24}, {0x8E, 0x00}}},
        {"mode tx", [] { CYRF_SetTxRxMode(TX_EN); }, {{0x8F, 0x28}, {0x8E, 0x80}}},
        {"mode rx", [] { CYRF_SetTxRxMode(RX_EN); }, {{0x8F, 0x2C}, {0x8E, 0x20}}},
        {"rssi", [] { CYRF_ReadRSSI(0); }, {{0x13, 0x00}}},
        {"rssi after a dummy read", [] { CYRF_ReadRSSI(1); }, {{0x13, 0x00}, {0x13, 0x00}}},
        {"mfg id",
         [] {
             // The id is read between two writes to the same register, 0xFF before and 0x00 after;
             // the order of the three frames is part of the expectation.
             u8 id[6];
             CYRF_GetMfgData(id);
         },
         {{0xA5, 0xFF}, {0x25, 0, 0, 0, 0, 0, 0}, {0xA5, 0x00}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        h.clear();
        c.op();
        EXPECT_EQ(take(CYRF6936), c.frames) << dump(h.frames());
    }
    // The call without a length sends 16 bytes: the length register gets 16 and the FIFO frame is
    // 1 address byte plus 16 data bytes, 17 in all.
    CYRF_WriteDataPacket(codes);
    std::vector<Bytes> f = take(CYRF6936);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0], (Bytes{0x81, 16}));
    EXPECT_EQ(f[2].size(), 17u);
}

TEST_F(Drivers, CyrfReadsAndThePowerBits) {
    ScriptedChip chip;
    chip.answers = {0x5A};
    EXPECT_EQ(CYRF_ReadRegister(0x10), 0x5A);

    // Power replaces the low three bits of TX_CFG only.
    chip.answers = {0xA8};
    h.clear();
    // A read-modify-write: the chip answers 0xA8, the low three bits are replaced by 7, and 0xAF
    // goes back. The 0xFF case below shows the upper five bits surviving as 0xF8.
    CYRF_SetPower(7);
    EXPECT_EQ(take(CYRF6936), (std::vector<Bytes>{{0x03, 0x00}, {0x83, 0xAF}}));
    chip.answers = {0xFF};
    CYRF_SetPower(TXPOWER_100uW);
    EXPECT_EQ(take(CYRF6936)[1], (Bytes{0x83, 0xF8}));

    // A reading with bit 7 set (still settling) is read once more; the level is 5 bits.
    chip.answers = {0x9F, 0x3E};
    // 0x9F has bit 7 set, so it is dropped and 0x3E is read; masked with 0x1F that gives 0x1E.
    EXPECT_EQ(CYRF_ReadRSSI(0), 0x1E);
    EXPECT_EQ(take(CYRF6936).size(), 2u);
    chip.answers = {0x11, 0x85, 0x05};
    EXPECT_EQ(CYRF_ReadRSSI(1), 0x05) << "dummy read, settling read, final read";

    // The write that comes before the id read takes nothing from the script, so all six answers
    // reach the id bytes.
    chip.answers = {1, 2, 3, 4, 5, 6};
    u8 id[6];
    CYRF_GetMfgData(id);
    EXPECT_EQ(Bytes(id, id + 6), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST_F(Drivers, CyrfIdFromTheSerialWhenTheTransmitterHasOne) {
    // A nonzero txid makes the driver take the id from the MCU serial number, where the tests
    // above get it from the chip.
    Transmitter.txid = 0xCAFE;
    u8 id[6], serial[6];
    CYRF_GetMfgData(id);
    MCU_SerialNumber(serial, 6);
    EXPECT_TRUE(h.frames().empty()) << "no bus transfers";
    EXPECT_EQ(Bytes(id, id + 6), Bytes(serial, serial + 6));
}

TEST_F(Drivers, CyrfBoardVariantsOnTheSwitch) {
    Transmitter.module_enable[MULTIMOD] = mcu_pin{SWITCH_ADDRESS, 0x0F};
    struct Case {
        // The high byte holds the board variant and the low byte is 1 throughout, so differences
        // between rows come from the variant and the mode alone.
        u16 pin;
        TXRX_State mode;
        // The first frame is the same for all variants in a given mode. The second differs: AWA24S
        // writes register 0x0D instead of 0x0E, and BUYCHINA swaps the 0x80 and 0x20 that DEVO
        // wiring uses for transmit and receive.
        std::vector<Bytes> frames;
    } cases[] = {
        {CYRF6936_AWA24S << 8 | 1, TX_EN, {{0x8F, 0x28}, {0x8D, 0x40}}},
        {CYRF6936_AWA24S << 8 | 1, RX_EN, {{0x8F, 0x2C}, {0x8D, 0x00}}},
        {CYRF6936_BUYCHINA << 8 | 1, TX_EN, {{0x8F, 0x28}, {0x8E, 0x20}}},
        {CYRF6936_BUYCHINA << 8 | 1, RX_EN, {{0x8F, 0x2C}, {0x8E, 0x80}}},
        {CYRF6936_BUYCHINA << 8 | 1, TXRX_OFF, {{0x8F, 0x24}, {0x8E, 0x00}}},
        {CYRF6936_DEVO << 8 | 1, TX_EN, {{0x8F, 0x28}, {0x8E, 0x80}}},
    };
    for (const Case &c : cases) {
        Transmitter.module_enable[CYRF6936] = mcu_pin{SWITCH_ADDRESS, c.pin};
        h.clear();
        CYRF_SetTxRxMode(c.mode);
        EXPECT_EQ(take(CYRF6936), c.frames) << "pin " << c.pin << " mode " << c.mode;
    }
    // The variant is only read for a chip on the switch; a direct pin is the own wiring.
    Transmitter.module_enable[CYRF6936] = mcu_pin{0xBBBBBBBB, CYRF6936_BUYCHINA << 8};
    // The pin still carries the BUYCHINA value in its high byte, which on the switch would give
    // 0x20; the expected 0x80 shows it being ignored.
    CYRF_SetTxRxMode(TX_EN);
    EXPECT_EQ(take(CYRF6936)[1], (Bytes{0x8E, 0x80}));
}

TEST_F(Drivers, CyrfQuietestChannels) {
    FakeCyrf chip;
    u8 ch[4];
    // All equally quiet: each choice keeps 4 channels from the one before.
    CYRF_FindBestChannels(ch, 3, 4, 4, 80);
    // Ties go to the lowest channel, starting at the lower limit of 4. A distance of exactly 4 is
    // allowed, hence 8 and then 12.
    EXPECT_EQ(Bytes(ch, ch + 3), (Bytes{4, 8, 12}));
    // The scan runs over all 80 channels whatever the limits.
    int tuned = 0;
    for (auto [reg, val] : cyrf_writes(h.frames()))
        tuned += reg == CYRF_00_CHANNEL;
    EXPECT_EQ(tuned, 80);

    // A lower level is quieter. With 20 as the background, the few channels set below stand out,
    // and the third pick falls back to the first channel at 20 inside the limits, which is 4.
    for (int c = 0; c < 80; c++)
        chip.rssi[c] = 20;
    chip.rssi[2] = 0; // below the lower limit
    chip.rssi[40] = 3;
    chip.rssi[42] = 3; // too close to 40
    chip.rssi[79] = 1; // beyond an upper limit of 79
    chip.rssi[60] = 5;
    CYRF_FindBestChannels(ch, 3, 4, 0, 79);
    EXPECT_EQ(Bytes(ch, ch + 3), (Bytes{40, 60, 4})) << "min 0 is raised to 4";
    // With the upper limit lowered to 80, channel 79 comes into range and its level of 1 beats the
    // 3 of channel 40.
    CYRF_FindBestChannels(ch, 2, 4, 4, 200);
    EXPECT_EQ(Bytes(ch, ch + 2), (Bytes{79, 40})) << "max above 80 is lowered to 80";
    // A lower limit beyond the band must not read past the channel levels.
    CYRF_FindBestChannels(ch, 1, 4, 200, 80);
    EXPECT_EQ(ch[0], 79);
}

TEST_F(Drivers, A7105Framing) {
    // Static storage lets the lambdas below use the array without a capture, which their
    // conversion to a plain function pointer requires.
    static const u8 data[3] = {0x11, 0x22, 0x33};
    struct Case {
        const char *what;
        void (*op)();
        // These hold only the bytes the driver sends. A7105 replies arrive on the three-wire line,
        // so a read shows just its address with 0x40 added: 0x10 becomes 0x50. The FIFO read sends
        // 0xF0 once, then one 0x45 frame per byte.
        std::vector<Bytes> frames;
    } cases[] = {
        {"write", [] { A7105_WriteReg(0x0F, 0x55); }, {{0x0F, 0x55}}},
        {"read", [] { A7105_ReadReg(0x10); }, {{0x50}}},
        {"strobe", [] { A7105_Strobe(A7105_STANDBY); }, {{0xA0}}},
        {"load, tune and send",
         [] { A7105_WriteData(data, 3, 0x40); },
         {{0xE0, 0x05, 0x11, 0x22, 0x33}, {0x0F, 0x40}, {0xD0}}},
        {"read fifo",
         [] {
             u8 b[2];
             A7105_ReadData(b, 2);
         },
         {{0xF0}, {0x45}, {0x45}}},
        {"id", [] { A7105_WriteID(0x5475C52A); }, {{0x06, 0x54, 0x75, 0xC5, 0x2A}}},
        {"mode tx", [] { A7105_SetTxRxMode(TX_EN); }, {{0x0B, 0x33}, {0x0C, 0x31}}},
        {"mode rx", [] { A7105_SetTxRxMode(RX_EN); }, {{0x0B, 0x31}, {0x0C, 0x33}}},
        {"mode off", [] { A7105_SetTxRxMode(TXRX_OFF); }, {{0x0B, 0x33}, {0x0C, 0x33}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        h.clear();
        c.op();
        EXPECT_EQ(take(A7105), c.frames) << dump(h.frames());
    }
}

TEST_F(Drivers, A7105ReadsOnTheThreeWireLine) {
    EXPECT_EQ(A7105_ReadReg(0x10), 0) << "the desktop's three-wire read gives 0";
    ScriptedChip chip;
    // One queue serves both calls in order: the register read takes 0x9E and the FIFO read the
    // remaining three.
    chip.three_wire = {0x9E, 1, 2, 3};
    h.clear();
    EXPECT_EQ(A7105_ReadReg(0x10), 0x9E);
    u8 b[3];
    A7105_ReadData(b, 3);
    EXPECT_EQ(Bytes(b, b + 3), (Bytes{1, 2, 3}));
    std::vector<BusFrame> f = h.frames();
    // One frame for the register read, one for the 0xF0 strobe and three for the data bytes.
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0].read3, Bytes{0x9E}) << "read inside the chip select";
}

TEST_F(Drivers, A7105PowerTable) {
    const u8 want[] = {0x00, 0x01, 0x02, 0x04, 0x0D, 0x17, 0x1F, 0x1F};
    for (int p = 0; p < 8; p++) {
        A7105_SetPower(p);
        EXPECT_EQ(take(A7105), (std::vector<Bytes>{{0x28, want[p]}})) << "power " << p;
    }
    // Out-of-range levels on either side fall to the lowest setting, 0x00; a level above 7 is not
    // clamped to 0x1F.
    for (int p : {-1, 8, 99}) {
        A7105_SetPower(p);
        EXPECT_EQ(take(A7105), (std::vector<Bytes>{{0x28, 0x00}})) << "power " << p;
    }
}

TEST_F(Drivers, ResetsAreTheBoardsAndTouchNoBus) {
    EXPECT_EQ(CYRF_Reset(), 1);
    EXPECT_EQ(A7105_Reset(), 1);
    EXPECT_EQ(CC2500_Reset(), 1);
    // Sets the reset result for one module; the CYRF6936 check that follows shows the others keep
    // theirs.
    SIM_SetChipReset(A7105, 0);
    EXPECT_EQ(A7105_Reset(), 0);
    EXPECT_EQ(CYRF_Reset(), 1);
    EXPECT_TRUE(h.frames().empty());
}

TEST_F(Drivers, MultiModuleSwitch) {
    EXPECT_EQ(PROTOCOL_SetSwitch(CYRF6936), 0) << "no switch fitted";
    Transmitter.module_enable[MULTIMOD] = mcu_pin{SWITCH_ADDRESS, 0x0F};
    EXPECT_EQ(PROTOCOL_SetSwitch(CYRF6936), 1);
    EXPECT_EQ(PROTOCOL_SetSwitch(TX_MODULE_LAST), 1);
    // A chip on the switch is still selected as itself.
    Transmitter.module_enable[A7105] = mcu_pin{SWITCH_ADDRESS, 2};
    A7105_Strobe(A7105_IDLE);
    EXPECT_EQ(take(A7105), (std::vector<Bytes>{{0x90}}));
}
