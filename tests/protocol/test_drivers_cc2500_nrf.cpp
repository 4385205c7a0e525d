// The CC2500 and nRF24L01 drivers and the XN297 emulation: the bytes of every operation, framed
// by the chip select of the right module, against the echoing bus or a scripted chip. The XN297
// frames are compared with frames worked out independently from the chip's frame layout (CRC
// by bitwise long division), not with the driver's own arithmetic.
#include "protocol/harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>

namespace {
using Bytes = std::vector<u8>;
using Frames = std::vector<Bytes>;

// The first byte of every chip-select frame answers `status` (what both chips clock out with a
// command byte); the bytes after it answer from `answers` while there are any, else echo.
class ScriptedChip : public SimChip {
  public:
    u8 status = 0x0E;
    std::deque<u8> answers;
    ScriptedChip() { SIM_SpiSetChip(this); }
    ~ScriptedChip() override { SIM_SpiSetChip(nullptr); }
    void select(int, bool selected) override {
        if (selected) first = true;
    }
    u8 xfer(int, u8 out) override {
        // The command byte gets the status and never takes an answer, so a script lists data bytes
        // only.
        if (first) {
            first = false;
            return status;
        }
        // Data bytes of writes take answers too, as the direction is not looked at. A test
        // therefore fills the queue right before the read it is meant for.
        if (answers.empty()) return out;
        u8 v = answers.front();
        answers.pop_front();
        return v;
    }

  private:
    bool first = false;
};

struct Case {
    const char *what;
    // A std::function rather than a plain pointer, so the operations can capture a test's local
    // buffers by reference. The buffers must outlive the call to run().
    std::function<void()> op;
    Frames frames;
};

class ChipDriver : public ::testing::Test {
  protected:
    ProtocolHarness h{PROTOCOL_NONE};
    // The bytes sent in each frame since the last take, all of which must belong to `module`.
    Frames take(int module) {
        // The module check does not stop the loop, so a frame from the wrong module is reported
        // and still compared.
        Frames v;
        for (const BusFrame &f : h.frames()) {
            EXPECT_EQ(f.module, module) << "framed by the chip select of the wrong module";
            v.push_back(f.out);
        }
        h.clear();
        return v;
    }
    void run(const std::vector<Case> &cases, int module) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            // Drops whatever was recorded before the operation, so the comparison sees its frames
            // alone.
            h.clear();
            c.op();
            EXPECT_EQ(take(module), c.frames) << dump(h.frames());
        }
    }
};

using Cc2500Driver = ChipDriver;
using Nrf24l01Driver = ChipDriver;

class Xn297 : public ChipDriver {
  protected:
    // The bytes all differ, so a reversed or shifted address shows up in the expected frames.
    const u8 addr5[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
    const u8 addr3[3] = {0xA1, 0xB2, 0xC3};
    const u8 addr4[4] = {0xCC, 0xCC, 0xCC, 0xCC};
    // The driver keeps its scrambling mode and RF setup outside the fixture, so they would carry
    // over from one test to the next. Initialising first gives each XN297 test the same start.
    void SetUp() override { NRF24L01_Initialize(); }
    // The one payload written since the last take, without its command byte.
    Bytes sent() {
        Frames f = take(NRF24L01);
        EXPECT_EQ(f.size(), 1u);
        // The expectation above does not leave the function, and ASSERT cannot be used where a
        // value is returned. Returning early keeps a missing or empty frame from being indexed.
        if (f.size() != 1 || f[0].empty()) return {};
        EXPECT_EQ(f[0][0], NRF24L01_A0_TX_PAYLOAD);
        return Bytes(f[0].begin() + 1, f[0].end());
    }
};
} // namespace

// ---- CC2500 ----

TEST_F(Cc2500Driver, Framing) {
    const u8 data[3] = {0x11, 0x22, 0x33};
    u8 buf[8];
    // The command byte is the address plus access bits: 0x80 for a single read (0x0E becomes
    // 0x8E), 0x40 for a burst write (0x23 becomes 0x63) and 0xC0 for a burst read (0xE3). Status
    // registers also need 0xC0, so 0x3B is read as 0xFB, while 0x3B by itself is the flush strobe.
    run(
        {
            {"write", [] { CC2500_WriteReg(CC2500_0A_CHANNR, 0x05); }, {{0x0A, 0x05}}},
            {"read", [] { CC2500_ReadReg(CC2500_0E_FREQ1); }, {{0x8E, 0x00}}},
            {"read a status register", [] { CC2500_ReadReg(CC2500_3B_RXBYTES); }, {{0xFB, 0x00}}},
            {"burst write",
             [&] { CC2500_WriteRegisterMulti(CC2500_23_FSCAL3, data, 3); },
             {{0x63, 0x11, 0x22, 0x33}}},
            {"burst read", [&] { CC2500_ReadRegisterMulti(CC2500_23_FSCAL3, buf, 3); }, {{0xE3, 0, 0, 0}}},
            {"strobe", [] { CC2500_Strobe(CC2500_SIDLE); }, {{0x36}}},
            {"flush, load and send",
             [&] { CC2500_WriteData(data, 3); },
             {{0x3B}, {0x7F, 0x11, 0x22, 0x33}, {0x35}}},
            {"read the fifo", [&] { CC2500_ReadData(buf, 4); }, {{0xFF, 0, 0, 0, 0}}},
            {"power", [] { CC2500_SetPower(TXPOWER_10mW); }, {{0x3E, 0xA9}}},
        },
        CC2500);
}

TEST_F(Cc2500Driver, ReadsAnswerTheChipAndStopAtTheFifo) {
    ScriptedChip chip;
    chip.answers = {0x42};
    EXPECT_EQ(CC2500_ReadReg(CC2500_35_MARCSTATE), 0x42);
    chip.answers = {1, 2, 3};
    u8 buf[3];
    CC2500_ReadData(buf, 3);
    EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{1, 2, 3}));
    // The reads above left frames on record, and the size check below expects exactly one.
    h.clear();

    // A count larger than the FIFO (a corrupt RXBYTES) reads the FIFO and no further.
    u8 big[300];
    memset(big, 0xEE, sizeof big);
    // With no answers left the chip echoes the 0x00 bytes the driver clocks out, which cannot be
    // mistaken for the 0xEE fill.
    chip.answers.clear();
    CC2500_ReadData(big, 300);
    Frames f = take(CC2500);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].size(), 1u + CC2500_FIFO_SIZE);
    EXPECT_EQ(big[CC2500_FIFO_SIZE], 0xEE) << "nothing stored beyond the FIFO's bytes";

    // For zero or a negative length the driver must not even send the command byte, so no frame at
    // all is expected.
    for (int len : {0, -1, -300}) {
        CC2500_ReadData(big, len);
        EXPECT_TRUE(take(CC2500).empty()) << "length " << len;
    }
}

TEST_F(Cc2500Driver, PowerTableClampsBothEnds) {
    const u8 want[] = {0xC6, 0x97, 0x6E, 0x7F, 0xA9, 0xBB, 0xFE, 0xFF};
    for (int p = 0; p < 8; p++) {
        CC2500_SetPower(p);
        EXPECT_EQ(take(CC2500), (Frames{{0x3E, want[p]}})) << "power " << p;
    }
    // Levels above 7 take the last table entry and negative ones the first, however far out they
    // are.
    for (auto [p, v] : {std::pair{8, 0xFF}, {9, 0xFF}, {1000, 0xFF}, {-1, 0xC6}, {-1000, 0xC6}}) {
        CC2500_SetPower(p);
        EXPECT_EQ(take(CC2500), (Frames{{0x3E, (u8)v}})) << "power " << p;
    }
}

TEST_F(Cc2500Driver, AmplifierPinsFollowTheModuleConfiguration) {
    // GDO0 (IOCFG0, 0x02) drives the transmit amplifier and GDO2 (IOCFG2, 0x00) the receive path,
    // unless the board says they are reversed; the pin that goes off is written first.
    struct {
        u8 config;
        TXRX_State mode;
        // 0x2F switches a pin off and 0x6F switches it on. Writing the off value first means both
        // amplifier paths are never on together during a change of mode; TXRX_OFF writes 0x2F to
        // both.
        Frames frames;
    } cases[] = {
        {0, TX_EN, {{0x00, 0x2F}, {0x02, 0x6F}}},
        {0, RX_EN, {{0x02, 0x2F}, {0x00, 0x6F}}},
        {0, TXRX_OFF, {{0x02, 0x2F}, {0x00, 0x2F}}},
        {CC2500_REVERSE_GD02, TX_EN, {{0x02, 0x2F}, {0x00, 0x6F}}},
        {CC2500_REVERSE_GD02, RX_EN, {{0x00, 0x2F}, {0x02, 0x6F}}},
        {CC2500_REVERSE_GD02, TXRX_OFF, {{0x00, 0x2F}, {0x02, 0x2F}}},
        {2, TX_EN, {{0x00, 0x2F}, {0x02, 0x6F}}}, // only the one value reverses
    };
    for (const auto &c : cases) {
        Transmitter.module_config[CC2500] = c.config;
        CC2500_SetTxRxMode(c.mode);
        EXPECT_EQ(take(CC2500), c.frames) << "config " << (int)c.config << " mode " << c.mode;
    }
    // Another module's configuration byte does not matter.
    Transmitter.module_config[CC2500] = 0;
    // With the reversing value moved to the nRF24L01's slot, the CC2500 must go back to the order
    // of an unreversed board.
    Transmitter.module_config[NRF24L01] = CC2500_REVERSE_GD02;
    CC2500_SetTxRxMode(TX_EN);
    EXPECT_EQ(take(CC2500), (Frames{{0x00, 0x2F}, {0x02, 0x6F}}));
}

// ---- nRF24L01 ----

TEST_F(Nrf24l01Driver, Framing) {
    const u8 data[3] = {0x11, 0x22, 0x33};
    u8 buf[8];
    // A write adds 0x20 to the register number and a read adds nothing, with the number cut to
    // five bits first: 0xE7 becomes 0x07 and goes out as 0x27, and 0x3D is read as 0x1D. Without
    // that cut, a bad number could turn into another command. Reads clock out 0xFF, which the
    // echoing bus returns.
    run(
        {
            {"write", [] { NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0x28); }, {{0x25, 0x28}}},
            {"write keeps to the register space", [] { NRF24L01_WriteReg(0xE7, 1); }, {{0x27, 1}}},
            {"write several",
             [&] { NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, data, 3); },
             {{0x30, 0x11, 0x22, 0x33}}},
            {"payload", [&] { NRF24L01_WritePayload(data, 3); }, {{0xA0, 0x11, 0x22, 0x33}}},
            {"read", [] { NRF24L01_ReadReg(NRF24L01_07_STATUS); }, {{0x07, 0xFF}}},
            {"read keeps to the register space", [] { NRF24L01_ReadReg(0x3D); }, {{0x1D, 0xFF}}},
            {"read several",
             [&] { NRF24L01_ReadRegisterMulti(NRF24L01_0A_RX_ADDR_P0, buf, 5); },
             {{0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
            {"read payload", [&] { NRF24L01_ReadPayload(buf, 2); }, {{0x61, 0xFF, 0xFF}}},
            {"flush tx", [] { NRF24L01_FlushTx(); }, {{0xE1}}},
            {"flush rx", [] { NRF24L01_FlushRx(); }, {{0xE2}}},
            {"status", [] { NRF24L01_GetStatus(); }, {{0xFF}}},
            {"payload width", [] { NRF24L01_GetDynamicPayloadSize(); }, {{0x60, 0xFF}}},
            {"activate", [] { NRF24L01_Activate(0x73); }, {{0x50, 0x73}}},
            {"transmit", [] { NRF24L01_SetTxRxMode(TX_EN); }, {{0x27, 0x70}, {0x20, 0x0E}}},
            {"receive",
             [] { NRF24L01_SetTxRxMode(RX_EN); },
             {{0x27, 0x70}, {0x20, 0x0F}, {0x27, 0x70}, {0x20, 0x0F}}},
            {"off", [] { NRF24L01_SetTxRxMode(TXRX_OFF); }, {{0x20, 0x08}}},
            {"reset", [] { NRF24L01_Reset(); }, {{0xE1}, {0xE2}, {0xFF}, {0x07, 0xFF}, {0x20, 0x08}}},
        },
        NRF24L01);
}

TEST_F(Nrf24l01Driver, AnswersStatusOrValue) {
    ScriptedChip chip;
    chip.status = 0x2E;
    u8 data[2] = {1, 2}, buf[2];
    // The driver returns what was clocked in with the command byte. The answer queue is still
    // empty here, so the data bytes just echo.
    EXPECT_EQ(NRF24L01_WriteReg(NRF24L01_05_RF_CH, 1), 0x2E);
    EXPECT_EQ(NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, data, 2), 0x2E);
    EXPECT_EQ(NRF24L01_WritePayload(data, 2), 0x2E);
    EXPECT_EQ(NRF24L01_FlushTx(), 0x2E);
    EXPECT_EQ(NRF24L01_FlushRx(), 0x2E);
    EXPECT_EQ(NRF24L01_GetStatus(), 0x2E);
    EXPECT_EQ(NRF24L01_Activate(0x53), 0x2E);
    chip.answers = {0x09, 0x0A};
    EXPECT_EQ(NRF24L01_ReadRegisterMulti(NRF24L01_0A_RX_ADDR_P0, buf, 2), 0x2E);
    EXPECT_EQ(Bytes(buf, buf + 2), (Bytes{0x09, 0x0A}));
    chip.answers = {0x07, 0x08};
    EXPECT_EQ(NRF24L01_ReadPayload(buf, 2), 0x2E);
    EXPECT_EQ(Bytes(buf, buf + 2), (Bytes{0x07, 0x08}));

    // These answer the byte after the command instead.
    chip.answers = {0x3F};
    // The status is still 0x2E, so getting 0x3F proves that the result is the second byte of the
    // frame.
    EXPECT_EQ(NRF24L01_ReadReg(NRF24L01_1C_DYNPD), 0x3F);
    chip.answers = {0x21};
    EXPECT_EQ(NRF24L01_GetDynamicPayloadSize(), 0x21);
    EXPECT_EQ(NRF24L01_Reset(), 1) << "nothing to check the chip by";
}

// Each call sends a single write and never reads the register back, so the driver has to merge bit
// rate and power from its own copy. Changing one must leave the other's bits alone.
TEST_F(Nrf24l01Driver, BitRateAndPowerShareTheRfSetupShadow) {
    // The copy starts at 0x0F. For 250K, 0x08 is cleared and 0x20 set, giving 0x27; 30 mW then
    // puts 2 in bits 1 and 2, giving 0x25; 2M swaps 0x20 for 0x08, giving 0x0D.
    NRF24L01_Initialize();
    NRF24L01_SetBitrate(NRF24L01_BR_250K);
    EXPECT_EQ(take(NRF24L01), (Frames{{0x26, 0x27}}));
    NRF24L01_SetPower(TXPOWER_30mW);
    EXPECT_EQ(take(NRF24L01), (Frames{{0x26, 0x25}}));
    NRF24L01_SetBitrate(NRF24L01_BR_2M);
    EXPECT_EQ(take(NRF24L01), (Frames{{0x26, 0x0D}})) << "power kept, RF_DR_LOW off, RF_DR_HIGH on";
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    EXPECT_EQ(take(NRF24L01), (Frames{{0x26, 0x05}}));

    // Eight power levels share a two-bit field, so neighbours repeat. Level 5 maps to 2, which
    // gives 0x01 | 2 << 1 = 0x05.
    const u8 rf_pwr[] = {0, 0, 0, 1, 1, 2, 3, 3};
    for (int p = 0; p < 8; p++) {
        NRF24L01_SetPower(p);
        EXPECT_EQ(take(NRF24L01), (Frames{{0x26, (u8)(0x01 | rf_pwr[p] << 1)}})) << "power " << p;
    }
    NRF24L01_SetPower(200);
    EXPECT_EQ(take(NRF24L01), (Frames{{0x26, 0x07}})) << "beyond the table: the highest setting";

    NRF24L01_Initialize();
    EXPECT_TRUE(take(NRF24L01).empty()) << "initialising touches no bus";
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    EXPECT_EQ(take(NRF24L01), (Frames{{0x26, 0x07}})) << "the shadow starts again at 0x0F";
}

// ---- XN297 ----

TEST_F(Xn297, ConfigureKeepsTheCrcToTheEmulation) {
    // The emulation computes its own CRC in software, so the chip's must stay off: 0x0E loses bits
    // 2 and 3 and becomes 0x02, and 0x7F becomes 0x73.
    XN297_Configure(0x0E);
    EXPECT_EQ(take(NRF24L01), (Frames{{0x20, 0x02}})) << "EN_CRC and CRCO cleared";
    XN297_Configure(0x7F);
    EXPECT_EQ(take(NRF24L01), (Frames{{0x20, 0x73}}));
    XN297_SetTXAddr(addr3, 3);
    h.clear();
    const u8 one = 0x1E;
    XN297_WritePayload(&one, 1);
    // One preamble byte, three address bytes, one payload byte and two CRC bytes. The driver
    // remembers the CRC bit from the last Configure call although it never reaches the chip.
    EXPECT_EQ(sent().size(), 1u + 3 + 1 + 2) << "CRC appended";
    XN297_Configure(0x02);
    h.clear();
    XN297_WritePayload(&one, 1);
    EXPECT_EQ(sent().size(), 1u + 3 + 1) << "no CRC";
}

TEST_F(Xn297, TransmitAddressProgramsThePreamble) {
    struct {
        // Lengths are clamped to 3 to 5, and the width register takes the length minus 2. A 3-byte
        // address leaves out the leading 0x55 from the register, because the payload carries it
        // instead.
        int len;
        Frames frames;
    } cases[] = {
        {2, {{0x23, 0x01}, {0x30, 0x0F, 0x71, 0x0C, 0x00, 0x00}}},
        {3, {{0x23, 0x01}, {0x30, 0x0F, 0x71, 0x0C, 0x00, 0x00}}},
        {4, {{0x23, 0x02}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}}},
        {5, {{0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}}},
        {6, {{0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}}},
        {-4, {{0x23, 0x01}, {0x30, 0x0F, 0x71, 0x0C, 0x00, 0x00}}},
    };
    const u8 addr[6] = {1, 2, 3, 4, 5, 6};
    for (const auto &c : cases) {
        XN297_SetTXAddr(addr, c.len);
        EXPECT_EQ(take(NRF24L01), c.frames) << "length " << c.len;
    }
    // The clamped length is the one the frame uses: 2 sends a 3-byte address, 6 a 5-byte one.
    XN297_Configure(0x02);
    XN297_SetScrambledMode(XN297_UNSCRAMBLED);
    XN297_SetTXAddr(addr, 2);
    h.clear();
    // With an empty payload and no CRC the frame is the address alone, last byte first, which
    // makes the clamped length visible.
    XN297_WritePayload(addr, 0);
    EXPECT_EQ(sent(), (Bytes{0x55, 3, 2, 1}));
    XN297_SetTXAddr(addr, 6);
    h.clear();
    XN297_WritePayload(addr, 0);
    EXPECT_EQ(sent(), (Bytes{5, 4, 3, 2, 1}));
}

TEST_F(Xn297, ReceiveAddressIsWhitenedInRegisterOrder) {
    XN297_SetTXAddr(addr5, 5);
    h.clear();
    XN297_SetRXAddr(addr5, 5);
    // The same five whitened bytes open the scrambled 5-byte frame in FramesOnTheAir, there as
    // 0xB6 to 0x94. The receive register wants them in the opposite order, and shorter addresses
    // are padded with zeros.
    EXPECT_EQ(take(NRF24L01), (Frames{{0x23, 0x03}, {0x2A, 0x94, 0xC8, 0x78, 0xF5, 0xB6}}));
    XN297_SetTXAddr(addr3, 3);
    h.clear();
    XN297_SetRXAddr(addr3, 3);
    EXPECT_EQ(take(NRF24L01), (Frames{{0x23, 0x01}, {0x2A, 0xEA, 0x03, 0x20, 0x00, 0x00}}));
    XN297_SetScrambledMode(XN297_UNSCRAMBLED);
    XN297_SetRXAddr(addr3, 3);
    // Without scrambling the address goes into the register just as it was passed.
    EXPECT_EQ(take(NRF24L01), (Frames{{0x23, 0x01}, {0x2A, 0xA1, 0xB2, 0xC3, 0x00, 0x00}}));
}

TEST_F(Xn297, FramesOnTheAir) {
    const u8 four[] = {0x01, 0x02, 0x03, 0x04};
    const u8 nine[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
    const u8 three[] = {0x80, 0x7F, 0x00};
    const u8 two[] = {0xF0, 0x0F};
    const u8 one[] = {0x1E};
    struct {
        const char *what;
        const u8 *addr;
        int addr_len;
        u8 mode, config;
        const u8 *msg;
        int len;
        // Payload bytes are bit-reversed and then whitened; address bytes are only whitened. In
        // the no-CRC scrambled row, 0xF0 reverses to 0x0F and XOR 0xBC gives 0xB3. The leading
        // 0x55 of a 3-byte address is not whitened, and the whitening sequence starts at the first
        // address byte.
        Bytes frame;
    } cases[] = {
        // clang-format off
        {"5-byte address, scrambled, CRC", addr5, 5, XN297_SCRAMBLED, 0x0E, four, 4,
         {0xB6, 0xF5, 0x78, 0xC8, 0x94, 0x3C, 0xA5, 0xA6, 0x2D, 0xA8, 0xB8}},
        // 1 + 3 + 9 + 2 bytes; the CRC starts after the leading 0x55.
        {"3-byte address, scrambled, CRC", addr3, 3, XN297_SCRAMBLED, 0x0E, nine, 9,
         {0x55, 0x20, 0x03, 0xEA, 0xE2, 0x0D, 0xF4, 0x2D, 0x4E, 0xA5, 0xC6, 0x64, 0x90, 0x15, 0x60}},
        {"4-byte address, unscrambled, CRC", addr4, 4, XN297_UNSCRAMBLED, 0x0E, three, 3,
         {0xCC, 0xCC, 0xCC, 0xCC, 0x01, 0xFE, 0x00, 0xDC, 0x67}},
        {"5-byte address, scrambled, no CRC", addr5, 5, XN297_SCRAMBLED, 0x02, two, 2,
         {0xB6, 0xF5, 0x78, 0xC8, 0x94, 0xB3, 0x15}},
        {"3-byte address, unscrambled, no CRC", addr3, 3, XN297_UNSCRAMBLED, 0x02, one, 1,
         {0x55, 0xC3, 0xB2, 0xA1, 0x78}},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        XN297_SetScrambledMode(c.mode);
        XN297_SetTXAddr(c.addr, c.addr_len);
        XN297_Configure(c.config);
        // The three setup calls write registers, and sent() accepts just one frame.
        h.clear();
        // Declared inside the loop so that each case has a fresh chip, detached before the next
        // case sets up its registers.
        ScriptedChip chip;
        chip.status = 0x2E;
        EXPECT_EQ(XN297_WritePayload(c.msg, c.len), 0x2E) << "answers STATUS";
        EXPECT_EQ(sent(), c.frame);
    }
}

TEST_F(Xn297, ReadingUndoesTheFrame) {
    const u8 nine[] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98};
    for (u8 mode : {XN297_SCRAMBLED, XN297_UNSCRAMBLED}) {
        for (int alen : {3, 4, 5}) {
            SCOPED_TRACE(testing::Message() << "mode " << (int)mode << " address " << alen);
            XN297_SetScrambledMode(mode);
            // Writing and reading share this address length: the receiver must start unwhitening
            // the payload at the position right after the address.
            XN297_SetTXAddr(addr5, alen);
            XN297_Configure(0x0E);
            h.clear();
            XN297_WritePayload(nine, 9);
            Bytes frame = sent();
            // The nRF24L01 hands over what follows the address it matched.
            size_t skip = (alen == 3 ? 1 : 0) + alen;
            ASSERT_EQ(frame.size(), skip + 9 + 2);
            ScriptedChip chip;
            chip.status = 0x40;
            // The two CRC bytes are scripted as well, but the read stops after nine bytes and
            // leaves them in the queue.
            chip.answers.assign(frame.begin() + skip, frame.end());
            u8 got[9] = {};
            EXPECT_EQ(XN297_ReadPayload(got, 9), 0x40);
            EXPECT_EQ(Bytes(got, got + 9), Bytes(nine, nine + 9));
            // The command and nine filler bytes: the driver neither fetches nor checks the CRC.
            EXPECT_EQ(take(NRF24L01).at(0),
                      (Bytes{0x61, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
        }
    }
}

TEST_F(Xn297, PayloadLengthsStayWithinTheFrame) {
    u8 msg[64];
    for (int i = 0; i < 64; i++)
        msg[i] = (u8)i;
    // Longest payloads: one nRF24L01 payload of 32 bytes holds preamble byte, address,
    // payload and CRC.
    struct {
        int addr_len;
        u8 mode, config;
        int len;
        size_t frame;
    } cases[] = {
        {5, XN297_SCRAMBLED, 0x0E, 25, 32}, {5, XN297_SCRAMBLED, 0x0E, 26, 32},
        {5, XN297_SCRAMBLED, 0x0E, 64, 32}, {4, XN297_SCRAMBLED, 0x0E, 40, 32},
        {3, XN297_SCRAMBLED, 0x0E, 40, 32}, {3, XN297_UNSCRAMBLED, 0x0E, 40, 32},
        {5, XN297_SCRAMBLED, 0x02, 40, 32}, {3, XN297_UNSCRAMBLED, 0x02, 40, 32},
        {5, XN297_SCRAMBLED, 0x0E, 0, 7},   {5, XN297_SCRAMBLED, 0x0E, -5, 7},
        {3, XN297_SCRAMBLED, 0x02, -1, 4},
    };
    for (const auto &c : cases) {
        XN297_SetScrambledMode(c.mode);
        XN297_SetTXAddr(addr5, c.addr_len);
        XN297_Configure(c.config);
        h.clear();
        XN297_WritePayload(msg, c.len);
        EXPECT_EQ(sent().size(), c.frame) << "address " << c.addr_len << " mode " << (int)c.mode << " config "
                                          << (int)c.config << " length " << c.len;
    }
    // A cut payload is the frame of the longest payload that fits, CRC included.
    XN297_SetScrambledMode(XN297_SCRAMBLED);
    XN297_SetTXAddr(addr5, 5);
    XN297_Configure(0x0E);
    h.clear();
    // The CRC covers the payload, so equal frames mean the cut is made before the CRC is worked
    // out, not by chopping a finished frame.
    XN297_WritePayload(msg, 25);
    Bytes longest = sent();
    XN297_WritePayload(msg, 64);
    EXPECT_EQ(sent(), longest);

    // An empty payload under CRC uses the first XOR value (0): the CRC over the address alone.
    XN297_SetScrambledMode(XN297_UNSCRAMBLED);
    XN297_SetTXAddr(addr3, 3);
    XN297_Configure(0x0E);
    h.clear();
    XN297_WritePayload(msg, 0);
    Bytes f = sent();
    u16 crc = 0xB5D2;
    // The address enters in the order it is sent, without the leading 0x55. As the XOR value is 0,
    // the result appears unchanged in the frame, high byte first.
    for (u8 b : {0xC3, 0xB2, 0xA1})
        crc = crc16_update(crc, b);
    EXPECT_EQ(f, (Bytes{0x55, 0xC3, 0xB2, 0xA1, (u8)(crc >> 8), (u8)crc}));

    // Reads stop where the whitening ends (35 bytes of address and payload) or at 32 bytes.
    struct {
        int addr_len;
        u8 mode;
        int len;
        // Counts data bytes without the command. Whitening allows 35 - 5 = 30 or 35 - 4 = 31
        // bytes; with a 3-byte address both limits meet at 32. Unscrambled reads have only the
        // 32-byte limit.
        size_t read;
    } reads[] = {
        {5, XN297_SCRAMBLED, 40, 30},   {4, XN297_SCRAMBLED, 40, 31}, {3, XN297_SCRAMBLED, 40, 32},
        {5, XN297_UNSCRAMBLED, 40, 32}, {5, XN297_SCRAMBLED, 30, 30}, {5, XN297_SCRAMBLED, -3, 0},
    };
    for (const auto &r : reads) {
        XN297_SetScrambledMode(r.mode);
        XN297_SetTXAddr(addr5, r.addr_len);
        h.clear();
        u8 buf[64];
        memset(buf, 0xEE, sizeof buf);
        XN297_ReadPayload(buf, r.len);
        Frames fr = take(NRF24L01);
        // Fatal, because the next check indexes the first frame. Even a negative length sends the
        // command byte, unlike the CC2500 read.
        ASSERT_EQ(fr.size(), 1u);
        EXPECT_EQ(fr[0].size(), 1 + r.read) << "address " << r.addr_len << " length " << r.len;
        EXPECT_EQ(buf[r.read], 0xEE) << "nothing stored beyond the bytes read";
    }
}

TEST_F(Xn297, InitialiseTurnsScramblingBackOn) {
    // Set to the opposite of what initialising should leave, so the whitened address below can
    // only come from the reset. The address is set before it as well and must survive.
    XN297_SetScrambledMode(XN297_UNSCRAMBLED);
    XN297_Configure(0x02);
    XN297_SetTXAddr(addr5, 5);
    NRF24L01_Initialize();
    h.clear();
    XN297_WritePayload(addr5, 0);
    // Five bytes and nothing after them: the CRC that Configure turned off stays off.
    EXPECT_EQ(sent(), (Bytes{0xB6, 0xF5, 0x78, 0xC8, 0x94}));
}

// A plain TEST, as both helpers work on their arguments alone and need no bus or driver state.
TEST(Xn297Helpers, BitReverseAndCrc) {
    struct {
        // Mostly asymmetric values, such as 0x12 (00010010) to 0x48 (01001000), since 0x00 and
        // 0xA5 read the same in both directions and would pass without any reversal.
        u8 in, out;
    } rev[] = {{0x00, 0x00}, {0x01, 0x80}, {0x80, 0x01}, {0x12, 0x48},
               {0xF0, 0x0F}, {0xA5, 0xA5}, {0x1E, 0x78}};
    for (auto [in, out] : rev)
        EXPECT_EQ(bit_reverse(in), out) << (int)in;
    // The published check value of CRC-16 with this polynomial, unreflected, from 0xFFFF.
    u16 crc = 0xFFFF;
    for (const char *p = "123456789"; *p; p++)
        crc = crc16_update(crc, (u8)*p);
    EXPECT_EQ(crc, 0x29B1);
    // A single low bit from a zero start is shifted out on the last of the eight steps, so the
    // result is the polynomial itself.
    EXPECT_EQ(crc16_update(0, 0x01), 0x1021);
}
