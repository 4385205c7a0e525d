// The transmit test: a 16-byte packet whose first byte counts up, sent at a fixed rate on a
// fixed channel and power by whichever of the four chips the options choose. The chips are
// reset before every start and at the end.
//
// The callback runs in the tick; the entry function on the main thread after the framework
// has stopped the callback.
#include "protocol/interface.h"

#include "protocol/skyartec_cc2500.h"

#include <array>

namespace {
// The transmit length and receive width values of 0x10 in the CYRF6936 and nRF24L01 tables below
// are this length; change them together.
constexpr int PKT_LEN = 16;
constexpr u16 FIRST_DELAY = 20000;
constexpr u32 A7105_ID = 0x5475C52A;

// Indexes into Model.proto_opts, in the order of the groups in testrf_opts.
enum { OPT_RADIO, OPT_POWER, OPT_CHANNEL, OPT_RATE };
// The same limits as the rate group in testrf_opts; next_delay enforces them.
enum { RATE_MIN = 5, RATE_MAX = 50 };

// clang-format off
const char *const testrf_opts[] = {
    _tr_noop("Radio"), "CYRF6936", "A7105", "CC2500", "NRF24L01", nullptr,
    _tr_noop("Tx Power"), "0", "7", nullptr,
    _tr_noop("RF Channel"), "1", "85", nullptr,
    _tr_noop("Rate(ms)"), "5", "50", nullptr,
    nullptr,
};

// Written from top to bottom. The order matters because CYRF_0F_XACT_CFG occurs twice, and the
// later 0x28 is the value that stays.
constexpr u8 cyrf_regs[][2] = {
    {CYRF_1D_MODE_OVERRIDE, 0x38}, {CYRF_03_TX_CFG, 0x08},         {CYRF_06_RX_CFG, 0x4A},
    {CYRF_0B_PWR_CTRL, 0x00},      {CYRF_10_FRAMING_CFG, 0xA4},    {CYRF_11_DATA32_THOLD, 0x05},
    {CYRF_12_DATA64_THOLD, 0x0E},  {CYRF_1B_TX_OFFSET_LSB, 0x55},  {CYRF_1C_TX_OFFSET_MSB, 0x05},
    {CYRF_32_AUTO_CAL_TIME, 0x3C}, {CYRF_35_AUTOCAL_OFFSET, 0x14}, {CYRF_39_ANALOG_CTRL, 0x01},
    {CYRF_1E_RX_OVERRIDE, 0x10},   {CYRF_1F_TX_OVERRIDE, 0x00},    {CYRF_01_TX_LENGTH, 0x10},
    {CYRF_0F_XACT_CFG, 0x10},      {CYRF_27_CLK_OVERRIDE, 0x02},   {CYRF_28_CLK_EN, 0x02},
    {CYRF_0F_XACT_CFG, 0x28},
};
constexpr u8 cyrf_sopcode[8] = {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91};

// The Flysky receiver's register set, 0x00 upward; 0xFF is not written.
constexpr std::array<u8, 51> a7105_regs = {
    0xFF, 0x42, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21, 0x05, 0x00, 0x50,
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80, 0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F,
    0x13, 0xC3, 0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00,
    0x01, 0x0F, 0xFF,
};

// RF channel and RF_SETUP are missing here because nrf24l01_init sets them from the options and
// the fixed bit rate. CONFIG is replaced at the end by NRF24L01_SetTxRxMode.
constexpr u8 nrf_regs[][2] = {
    {NRF24L01_00_CONFIG, 0x0A},      {NRF24L01_01_EN_AA, 0x3F},       {NRF24L01_02_EN_RXADDR, 0x3F},
    {NRF24L01_03_SETUP_AW, 0x03},    {NRF24L01_04_SETUP_RETR, 0x1A},  {NRF24L01_07_STATUS, 0x70},
    {NRF24L01_0C_RX_ADDR_P2, 0xC3},  {NRF24L01_0D_RX_ADDR_P3, 0xC4},  {NRF24L01_0E_RX_ADDR_P4, 0xC5},
    {NRF24L01_0F_RX_ADDR_P5, 0xC6},  {NRF24L01_11_RX_PW_P0, 0x10},    {NRF24L01_12_RX_PW_P1, 0x10},
    {NRF24L01_13_RX_PW_P2, 0x10},    {NRF24L01_14_RX_PW_P3, 0x10},    {NRF24L01_15_RX_PW_P4, 0x10},
    {NRF24L01_16_RX_PW_P5, 0x10},    {NRF24L01_17_FIFO_STATUS, 0x00}, {NRF24L01_1C_DYNPD, 0x3F},
};
// clang-format on

u8 packet[PKT_LEN];
// Module number of the chip under test, stored by initialize() after its checks. The switches
// below treat anything but the first three chips as NRF24L01.
u8 radio;
// Makes the callback apply the power option once, with the first packet after a start.
bool first_packet;

bool present(int module) {
    return Transmitter.module_enable[module].port != 0;
}

// The A7105 gets this with each packet; the other three chips get it once, when they are set up.
u8 rf_channel() {
    return (u8)Model.proto_opts[OPT_CHANNEL];
}

void cyrf_init() {
    for (const auto &rv : cyrf_regs)
        CYRF_WriteRegister(rv[0], rv[1]);
    CYRF_ConfigRFChannel(rf_channel());
    CYRF_ConfigCRCSeed(0x0000);
    CYRF_ConfigSOPCode(cyrf_sopcode);
    CYRF_SetTxRxMode(TX_EN);
}

void a7105_init() {
    A7105_WriteID(A7105_ID);
    // The array index is the register number. The entries for 0x00, 0x05, 0x06, 0x23 and 0x32 are
    // 0xFF and are skipped.
    for (size_t r = 0; r < a7105_regs.size(); r++)
        if (a7105_regs[r] != 0xFF) A7105_WriteReg((u8)r, a7105_regs[r]);
    A7105_Strobe(A7105_STANDBY);
    // From here on registers 0x02, 0x24, 0x25 and 0x26 are written again for the calibration, so
    // this part has to come after the table loop.
    A7105_WriteReg(A7105_02_CALC, 0x01);
    A7105_WaitCalc();
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_26_VCO_SBCAL_II, 0x3B);
    A7105_CalibrateVCO(0x00);
    A7105_CalibrateVCO(0xA0);
    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x08);
    A7105_SetTxRxMode(TX_EN);
    A7105_Strobe(A7105_STANDBY);
}

void cc2500_init() {
    for (const auto &rv : SKYARTEC_REGS)
        CC2500_WriteReg(rv[0], rv[1]);
    // Written after the table, so the chosen channel holds whatever the shared register set
    // contains.
    CC2500_WriteReg(CC2500_0A_CHANNR, rf_channel());
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.proto_opts[OPT_POWER]);
    CC2500_Strobe(CC2500_SFTX);
    CC2500_Strobe(CC2500_SFRX);
    CC2500_Strobe(CC2500_SXOFF);
    CC2500_Strobe(CC2500_SIDLE);
}

void nrf24l01_init() {
    NRF24L01_Initialize();
    for (const auto &rv : nrf_regs)
        NRF24L01_WriteReg(rv[0], rv[1]);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    // The nRF24L01 accepts DYNPD and FEATURE after this unlock command, so DYNPD is written again
    // although the table already has it.
    NRF24L01_Activate(0x73);
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    // Meant for the BK2421, a compatible chip with a second register bank, which reports the
    // active bank in bit 7 of STATUS. On the nRF24L01 that bit reads 0, which tells the two apart.
    NRF24L01_Activate(0x53);
    tfp_printf("Trying to switch banks\n");
    if (NRF24L01_ReadReg(NRF24L01_07_STATUS) & 0x80)
        tfp_printf("BK2421 detected\n");
    else
        tfp_printf("nRF24L01 detected\n");
    // Switches a BK2421 back to the first bank, where the channel, power and mode registers
    // written next are found.
    NRF24L01_Activate(0x53);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channel());
    NRF24L01_SetPower((u8)Model.proto_opts[OPT_POWER]);
    NRF24L01_SetTxRxMode(TX_EN);
}

void set_power() {
    int p = Model.proto_opts[OPT_POWER];
    switch (radio) {
    case CYRF6936:
        CYRF_SetPower((u8)p);
        break;
    case A7105:
        A7105_SetPower(p);
        break;
    case CC2500:
        CC2500_SetPower(p);
        break;
    default:
        NRF24L01_SetPower((u8)p);
        break;
    }
}

u16 next_delay() {
    // A rate from a model file outside the option's range would make a delay of 0, which runs
    // the callback again at once.
    s32 rate = Model.proto_opts[OPT_RATE];
    rate = rate < RATE_MIN ? RATE_MIN : rate > RATE_MAX ? RATE_MAX : rate;
    // Turns milliseconds into timer microseconds: a rate of 5 gives 625 * 8 = 5000, and 50 gives
    // 6250 * 8 = 50000. Within the clamped range the mask cuts nothing off, and the result fits 16
    // bits.
    return (u16)(((rate * 125) & 0x1FFF) * 8);
}

u16 testrf_cb() {
    // The first packet after a start carries 1, and the count wraps from 255 to 0. The other 15
    // bytes stay 0.
    packet[0]++;
    if (first_packet) {
        set_power();
        first_packet = false;
    }
    switch (radio) {
    case CYRF6936:
        CYRF_WriteDataPacketLen(packet, PKT_LEN);
        break;
    case A7105:
        A7105_WriteData(packet, PKT_LEN, rf_channel());
        break;
    case CC2500:
        CC2500_WriteData(packet, PKT_LEN);
        break;
    default:
        // Clears TX_DS and MAX_RT. The register table turns on acknowledgement and retries, so
        // without a receiver MAX_RT gets set, and the chip sends nothing more until it is cleared.
        NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x30);
        // A payload that was never acknowledged stays in the FIFO and would be sent again in place
        // of the new one.
        NRF24L01_FlushTx();
        NRF24L01_WritePayload(packet, PKT_LEN);
        break;
    }
    return next_delay();
}

// Stops the callback before touching the chips, then resets each module that is present, not just
// the one under test, so that none is left transmitting after the radio option changes.
void deinit() {
    CLOCK_StopTimer();
    if (present(CYRF6936)) CYRF_Reset();
    if (present(NRF24L01)) NRF24L01_Reset();
    if (present(A7105)) A7105_Reset();
    if (present(CC2500)) CC2500_Reset();
}

void initialize() {
    deinit();
    int r = Model.proto_opts[OPT_RADIO];
    // The range check comes first because present() uses the number as an array index. On a bad
    // choice or an absent module the function ends with the timer stopped and the chips reset.
    if (r < CYRF6936 || r > NRF24L01 || !present(r)) return;
    radio = (u8)r;
    tfp_printf("TestRF: Proto: %d\n", r);
    switch (radio) {
    case CYRF6936:
        cyrf_init();
        break;
    case A7105:
        a7105_init();
        break;
    case CC2500:
        cc2500_init();
        break;
    default:
        nrf24l01_init();
        break;
    }
    for (u8 &b : packet)
        b = 0;
    // Must be set before the timer starts, since the callback reads it and clears it.
    first_packet = true;
    CLOCK_StartTimer(FIRST_DELAY, testrf_cb);
}
} // namespace

intptr_t TESTRF_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
    // A changed option restarts the whole test, so a new radio, channel or power is applied
    // through the normal setup.
    case PROTOCMD_SETOPTIONS:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
        deinit();
        return 0;
    case PROTOCMD_CHECK_AUTOBIND:
        return 1;
    case PROTOCMD_NUMCHAN:
        return 12;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 6;
    case PROTOCMD_GETOPTIONS:
        return reinterpret_cast<intptr_t>(testrf_opts);
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
