// J6Pro on the CYRF6936: a bind handshake on request (our ID out, the receiver's answer back,
// the confirmation six times), then 16-byte packets of twelve channel slots sent four times a
// frame over the three quietest channels, with SOP code and CRC seed from the chip's ID.
//
// The callback runs in the tick; the entry function on the main thread after the framework
// has stopped the callback.
#include "protocol/interface.h"

#include "mixer.h"

namespace {
// One state machine in the callback runs both the bind handshake and the data frames, and each
// state returns the delay to the next. Binding sends the ID, listens for the echo and starts over
// until it comes, then sends the confirmations and falls into channel selection, where a normal
// start begins directly. The handshake and the data frames share one packet buffer, so its
// contents carry over between states. SOP code and CRC seed are fixed while binding and are
// derived from the ID afterwards.
constexpr int PKT_LEN = 16;
constexpr int BIND_PKT_LEN = 9;
constexpr int ANSWER_LEN = 15;
constexpr int NUM_HOPS = 4; // three channels, the first used twice
constexpr int NUM_SLOTS = 12;
constexpr int NUM_SENT = 8; // channels sent, whatever the model's count
constexpr u16 FIRST_DELAY = 2400;
constexpr int TX_POLLS = 21;
constexpr s32 FULL_SCALE = 10000;

// The order is part of the logic: state++ walks through the six confirmations into J6PRO_CHANSEL,
// and the distance from J6PRO_CHAN_1 is the index into radio_ch.
enum PktState {
    J6PRO_BIND,
    J6PRO_BIND_01,
    J6PRO_BIND_03_START,
    J6PRO_BIND_03_CHECK,
    J6PRO_BIND_05_1,
    J6PRO_BIND_05_2,
    J6PRO_BIND_05_3,
    J6PRO_BIND_05_4,
    J6PRO_BIND_05_5,
    J6PRO_BIND_05_6,
    J6PRO_CHANSEL,
    J6PRO_CHAN_1,
    J6PRO_CHAN_2,
    J6PRO_CHAN_3,
    J6PRO_CHAN_4,
};

constexpr u8 init_vals[][2] = {
    {CYRF_28_CLK_EN, 0x02},        {CYRF_32_AUTO_CAL_TIME, 0x3C}, {CYRF_35_AUTOCAL_OFFSET, 0x14},
    {CYRF_1C_TX_OFFSET_MSB, 0x05}, {CYRF_1B_TX_OFFSET_LSB, 0x55}, {CYRF_06_RX_CFG, 0x4A},
    {CYRF_03_TX_CFG, 0x2F},        {CYRF_12_DATA64_THOLD, 0x0E},  {CYRF_10_FRAMING_CFG, 0xEE},
    {CYRF_1F_TX_OVERRIDE, 0x00},   {CYRF_1E_RX_OVERRIDE, 0x00},
};
constexpr u8 data_code[16] = {0x02, 0xF9, 0x93, 0x97, 0x02, 0xFA, 0x5C, 0xE3,
                              0x01, 0x2B, 0xF1, 0xDB, 0x01, 0x32, 0xBE, 0x6F};
constexpr u32 PREAMBLE = 0x333302;
constexpr u8 bind_sop_code[8] = {0x62, 0xDF, 0xC1, 0x49, 0xDF, 0xB1, 0xC0, 0x49};

constexpr u8 sopcodes[19][8] = {
    {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91}, {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F},
    {0xEF, 0x64, 0xB0, 0x2A, 0xD2, 0x8F, 0xB1, 0x2A}, {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50},
    {0x5C, 0xE1, 0xF6, 0x44, 0xAD, 0x16, 0xF6, 0x44}, {0x5A, 0xCC, 0xAE, 0x46, 0xB6, 0x31, 0xAE, 0x46},
    {0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C}, {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74},
    {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49}, {0x97, 0xE5, 0x14, 0x72, 0x7F, 0x1A, 0x14, 0x72},
    {0x82, 0xC7, 0x90, 0x36, 0x21, 0x03, 0xFF, 0x17}, {0xE2, 0xF8, 0xCC, 0x91, 0x3C, 0x37, 0xCC, 0x91},
    {0xAD, 0x39, 0xA2, 0x0F, 0x9B, 0xC5, 0xA1, 0x0F}, {0xD2, 0x8F, 0xB1, 0x2A, 0xEF, 0x64, 0xB0, 0x2A},
    {0xDD, 0x26, 0x7C, 0x50, 0x66, 0xCD, 0x7C, 0x50}, {0xAD, 0x16, 0xF6, 0x44, 0x5C, 0xE1, 0xF6, 0x44},
    {0xB6, 0x31, 0xAE, 0x46, 0x5A, 0xCC, 0xAE, 0x46}, {0x9E, 0x82, 0xDC, 0x3C, 0xA1, 0x78, 0xDC, 0x3C},
    {0x6F, 0x65, 0x18, 0x74, 0xB9, 0x8E, 0x19, 0x74},
};

u8 packet[PKT_LEN];
u8 state;
u8 radio_ch[NUM_HOPS];
u8 cyrfmfg_id[6];

void j6pro_init() {
    for (const auto &rv : init_vals)
        CYRF_WriteRegister(rv[0], rv[1]);
    CYRF_ConfigDataCode(data_code, sizeof data_code);
    CYRF_WritePreamble(PREAMBLE);
    CYRF_GetMfgData(cyrfmfg_id);
    // Only the first four of the six ID bytes change, lowest first: 0x12345678 XORs 0x78 into byte
    // 0 and 0x12 into byte 3.
    if (Model.fixed_id)
        for (int i = 0; i < 4; i++)
            cyrfmfg_id[i] ^= (u8)(Model.fixed_id >> (8 * i));
}

void bind_init() {
    // Binding has no time limit; choose_channels() ends this state once an answer was accepted.
    PROTOCOL_SetBindState(BIND_FOREVER);
    // Applies to the bind only; the data states set the model's power at the start of each frame.
    CYRF_SetPower(TXPOWER_150mW);
    CYRF_ConfigSOPCode(bind_sop_code);
    CYRF_ConfigCRCSeed(0x0000);
}

void build_bind_pkt() {
    packet[0] = 0x01;
    packet[1] = 0x01;
    packet[2] = 0x56;
    for (int i = 0; i < 6; i++)
        packet[3 + i] = cyrfmfg_id[i];
}

void choose_channels() {
    PROTOCOL_SetBindState(0);
    CYRF_FindBestChannels(radio_ch, 3, 5, 8, 77);
    // The fourth packet of a frame repeats the first channel, so the order is a, b, c, a.
    radio_ch[3] = radio_ch[0];
    const u8 *m = cyrfmfg_id;
    // The cast to a byte comes before the remainder, so a negative sum still gives a valid row: 1
    // + 2 + 3 + 4 - 20 = -10 becomes 246, and 246 % 19 is row 18, the last one.
    u8 row = (u8)(m[0] + m[1] + m[2] + m[3] - m[5]) % 19;
    CYRF_ConfigSOPCode(sopcodes[row]);
    // Each part is taken as a byte: a sum that goes below zero wraps instead of reaching the
    // shift as a negative number.
    u8 hi = (u8)(m[2] + m[3] - m[4] + m[5]);
    u8 lo = (u8)(m[1] - m[4] + m[5]);
    CYRF_ConfigCRCSeed((u16)(hi << 8 | lo));
}

// The receiver answered with its byte 0 = 3 and our ID echoed, status registers all clear.
bool answer_ok() {
    // All three bits of the mask must be set, and length and count must both be 15, before the
    // buffer is read.
    if ((CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS) & 0x1A) != 0x1A) return false;
    if (CYRF_ReadRegister(CYRF_0A_RX_LENGTH) != 0x0F) return false;
    if (CYRF_ReadRegister(CYRF_09_RX_COUNT) != 0x0F) return false;
    // Overwrites the bind request in packet. After success the answer stays there for the
    // confirmation.
    CYRF_ReadDataPacketLen(packet, ANSWER_LEN);
    if (packet[0] != 0x03) return false;
    for (int i = 0; i < 6; i++)
        if (packet[3 + i] != cyrfmfg_id[i]) return false;
    return true;
}

void build_data_pkt() {
    packet[0] = 0xAA;
    u32 upper = 0;
    for (int i = 0; i < NUM_SLOTS; i++) {
        // Slots 8 to 11 keep this value, all ten bits set, so byte 15 is constantly 0xFF.
        s32 v = 0x3FF;
        if (i < NUM_SENT) {
            // Centre gives 512 and -10000 gives 0, while +10000 gives 1024 and needs the clamp to
            // fit ten bits.
            v = (s32)((int64_t)Channels[i] * 512 / FULL_SCALE + 512);
            v = v < 0 ? 0 : v > 1023 ? 1023 : v;
        }
        packet[1 + i] = v & 0xFF;
        // The low eight bits have a byte per slot; the top two bits of the twelve slots share 24
        // bits, slot 0 lowest. A value of 512 in slot 1 leaves byte 2 at zero and adds 2 << 2
        // here.
        upper |= (u32)((v >> 8) & 0x03) << (2 * i);
    }
    packet[13] = upper & 0xFF;
    packet[14] = (upper >> 8) & 0xFF;
    packet[15] = (upper >> 16) & 0xFF;
}

u16 j6pro_cb() {
    switch (state) {
    case J6PRO_BIND:
        // Done once per bind: a failed attempt goes back to J6PRO_BIND_01, past this setup.
        bind_init();
        state = J6PRO_BIND_01;
        [[fallthrough]];
    case J6PRO_BIND_01:
        build_bind_pkt(); // a failed answer overwrote it
        CYRF_ConfigRFChannel(0x52);
        CYRF_SetTxRxMode(TX_EN);
        CYRF_WriteDataPacketLen(packet, BIND_PKT_LEN);
        state = J6PRO_BIND_03_START;
        return 3000;
    case J6PRO_BIND_03_START:
        // Waits for the request to leave before the radio is retuned. The polls are bounded
        // because this runs in the tick; after the last one it goes on regardless.
        for (int i = 0; i < TX_POLLS; i++)
            if (CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS) & 0x06) break;
        CYRF_ConfigRFChannel(0x53);
        CYRF_SetTxRxMode(RX_EN);
        CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
        state = J6PRO_BIND_03_CHECK;
        // The time given to the receiver to answer. With the other two delays a failed attempt
        // takes 33.5 ms.
        return 30000;
    case J6PRO_BIND_03_CHECK:
        if (!answer_ok()) {
            state = J6PRO_BIND_01;
            return 500;
        }
        // The rest of the buffer is still the receiver's answer, so the confirmation is that
        // answer with its first byte changed from 3 to 5.
        packet[0] = 0x05;
        CYRF_ConfigRFChannel(0x54);
        CYRF_SetTxRxMode(TX_EN);
        state = J6PRO_BIND_05_1;
        return 2000;
    case J6PRO_BIND_05_1:
    case J6PRO_BIND_05_2:
    case J6PRO_BIND_05_3:
    case J6PRO_BIND_05_4:
    case J6PRO_BIND_05_5:
    case J6PRO_BIND_05_6:
        CYRF_WriteDataPacketLen(packet, ANSWER_LEN);
        // After the sixth confirmation this lands on J6PRO_CHANSEL.
        state++;
        return 4600;
    case J6PRO_CHANSEL:
        choose_channels();
        state = J6PRO_CHAN_1;
        [[fallthrough]];
    case J6PRO_CHAN_1:
        CYRF_SetPower(Model.tx_power);
        // Built once per frame: the next three states resend the same bytes on their channels, and
        // a stick movement waits for the next frame.
        build_data_pkt();
        [[fallthrough]];
    case J6PRO_CHAN_2:
    case J6PRO_CHAN_3:
    case J6PRO_CHAN_4:
        CYRF_ConfigRFChannel(radio_ch[state - J6PRO_CHAN_1]);
        CYRF_WriteDataPacket(packet);
        if (state == J6PRO_CHAN_4) {
            state = J6PRO_CHAN_1;
            // The long gap completes the frame: 3 * 3550 + 13900 = 24550 us.
            return 13900;
        }
        state++;
        return 3550;
    default:
        state = J6PRO_CHANSEL;
        return 3550;
    }
}

void initialize(bool bind) {
    CLOCK_StopTimer();
    CYRF_Reset();
    j6pro_init();
    // Without a bind the handshake is skipped, and the channels are searched anew at each start.
    state = bind ? J6PRO_BIND : J6PRO_CHANSEL;
    CLOCK_StartTimer(FIRST_DELAY, j6pro_cb);
}
} // namespace

intptr_t J6PRO_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize(false);
        return 0;
    case PROTOCMD_BIND:
        initialize(true);
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CYRF_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
        return 12;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 6;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
