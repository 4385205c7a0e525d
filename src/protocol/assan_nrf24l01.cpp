// ASSAN on a plain nRF24L01: 20-byte packets of eight pulse widths at 250 kbit/s on two RF
// channels, each with its own 4-byte address. Binding is a handshake with the receiver, run
// only on request; a normal start goes straight to data.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include <cstring>

namespace {
// A normal start enters at DATA0. A bind enters at BIND0, listens in BIND1 and answers in BIND2
// before it reaches DATA0 too. From then on the cycle is DATA2, DATA3, DATA4, where DATA4 does the
// same work as DATA1. No state number may use bit 0x80, because WAIT is added to the state to
// resume.
enum {
    BIND0 = 0,
    BIND1,
    BIND2,
    DATA0,
    DATA1,
    DATA2,
    DATA3,
    DATA4,
    WAIT = 0x80, // waiting in steps of WAIT_STEP before going on to the state in the low bits
};

constexpr u16 FIRST_DELAY = 50000;
constexpr u16 POLL_PERIOD = 1000;
constexpr u16 WAIT_STEP = 10000;
constexpr u16 WAIT_BEFORE_ANSWER = 27;
constexpr u16 WAIT_AFTER_ANSWER = 217;
constexpr u16 ANSWER_PERIOD = 22520;
constexpr u16 ANSWER_COUNT = 20;
constexpr u16 SWITCH_DELAY = 2000;
constexpr u16 PACKET_GAP = 5000;
constexpr u8 BIND_RF_CHANNEL = 3;
constexpr int PACKET_SIZE = 20;
constexpr u8 BIND_MARK = 0x13;

constexpr nrf::Info INFO = {8, 8, 0, nullptr};

constexpr u8 BIND_ADDR[4] = {0x80, 0x80, 0x80, 0xB8};

u8 state;
u8 packet[PACKET_SIZE];
u8 id[4];
u8 addr2[4];
u8 chans[2];
u8 hop;
// Holds the steps left while WAIT is set and the answers sent in BIND2. BIND2 relies on the wait
// before it having run this down to 0.
u16 counter;
u8 tx_power;

void put_id_reversed() {
    for (int i = 0; i < 4; i++)
        packet[16 + i] = id[3 - i];
}

void send() {
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    nrf::follow_power(tx_power);
}

void send_data() {
    for (int i = 0; i < 8; i++) {
        // A channel at nrf::FULL gives (497 + 1497) * 8 = 15952, sent high byte first as 0x3E
        // 0x50; a channel at 0 gives 11976.
        const u16 v = (u16)((nrf::channel(i + 1) * 497 / nrf::FULL + 1497) * 8);
        packet[2 * i] = (u8)(v >> 8);
        packet[2 * i + 1] = (u8)v;
    }
    put_id_reversed();
    send();
}

void assan_init() {
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    // The value 0x02 selects 4-byte addresses, so BIND_ADDR, id and addr2 must keep that length.
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x02);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, BIND_ADDR, 4);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, BIND_ADDR, 4);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_SetPower(tx_power);
    nrf::probe_bk2421_full();
}

void initialize_id() {
    u32 s = nrf::id_state();
    for (int i = 0; i < 4; i++) {
        id[i] = (u8)(s >> (8 * i));
        // Each byte is raised on its own without a carry, so 0xFF becomes 0x00 and its neighbour
        // is unaffected.
        addr2[i] = (u8)(id[i] + 1);
    }
    // Gives an even number from 4 to 52. Where bit 1 is set the next line makes it odd: a
    // remainder of 1 gives 6, then 7.
    u8 ch0 = (u8)(((nrf::sum(id, 0, 3) % 25) + 2) * 2);
    if (ch0 & 0x02) ch0 |= 0x01;
    chans[0] = ch0;
    s32 f;
    // Draws again until the second channel lies above the first and is not exactly its double.
    // With ch0 at 7 the draws span 9 to 17, and 14 is refused.
    do {
        const u32 r = rand32_r(&s, 0);
        f = ch0 * 2 + (s32)(r % 9) - 5;
    } while (f > 118 || f <= ch0 || f == ch0 * 2);
    chans[1] = (u8)f;
}

// Waits `steps` times WAIT_STEP (the callback delay cannot hold it all), then goes to `next`.
u16 wait_then(u16 steps, u8 next) {
    // The delay returned here is already the first step, hence the minus 1: 27 steps leave 26 in
    // counter and last 270 ms. steps must be at least 1, as 0 would wrap to 65535.
    counter = (u16)(steps - 1);
    state = (u8)(WAIT | next);
    return WAIT_STEP;
}

u16 assan_callback() {
    if (state & WAIT) {
        if (counter > 0) {
            counter--;
            return WAIT_STEP;
        }
        state &= (u8)~WAIT; // the answer counter starts again from 0
    }
    switch (state) {
    case BIND0:
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_RF_CHANNEL);
        NRF24L01_SetBitrate(NRF24L01_BR_1M);
        NRF24L01_SetTxRxMode(RX_EN);
        NRF24L01_FlushRx();
        state = BIND1;
        return POLL_PERIOD;
    case BIND1:
        if (NRF24L01_ReadReg(NRF24L01_07_STATUS) & nrf::bv(NRF24L01_07_RX_DR)) {
            NRF24L01_ReadPayload(packet, PACKET_SIZE);
            NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
            NRF24L01_FlushRx();
            if (packet[19] == BIND_MARK) {
                // The answers still use the bind channel, bind address and 1 Mbit/s, since only
                // DATA0 and DATA1 change these. They are built over the received payload in the
                // same buffer.
                NRF24L01_SetTxRxMode(TX_EN);
                memset(packet, 0x05, 15);
                packet[15] = 0x99;
                put_id_reversed();
                return wait_then(WAIT_BEFORE_ANSWER, BIND2);
            }
        }
        if (nrf::bind_dialog_closed()) {
            state = DATA0;
            return 1;
        }
        return POLL_PERIOD;
    case BIND2:
        // Answers 1 to 19 carry 0x99 in byte 15 and the twentieth carries BIND_MARK. Data starts
        // 2.17 s after that one.
        if (++counter == ANSWER_COUNT) packet[15] = BIND_MARK;
        send();
        if (counter == ANSWER_COUNT) return wait_then(WAIT_AFTER_ANSWER, DATA0);
        return ANSWER_PERIOD;
    case DATA0:
        PROTOCOL_SetBindState(0);
        NRF24L01_SetBitrate(NRF24L01_BR_250K);
        NRF24L01_SetTxRxMode(TX_EN);
        // DATA1 flips hop before using it, so 1 here makes the first data packets go out with id
        // on chans[0].
        hop = 1;
        state = DATA1;
        [[fallthrough]];
    case DATA1:
    case DATA4:
        hop ^= 1;
        // The same hop picks address and channel, so the pairs stay matched. Two packets follow
        // each switch: 2 + 5 + 5 ms per channel, 24 ms for both.
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, hop ? addr2 : id, 4);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, chans[hop]);
        state = DATA2;
        return SWITCH_DELAY;
    case DATA2:
        send_data();
        state = DATA3;
        return PACKET_GAP;
    case DATA3:
        send_data();
        state = DATA4;
        return PACKET_GAP;
    }
    return PACKET_GAP;
}

void initialize(bool bind) {
    // The callback shares all this state, so the timer stops before anything is rewritten and
    // starts last. tx_power has to be set before assan_init hands it to the radio.
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    initialize_id();
    assan_init();
    if (bind) {
        state = BIND0;
        PROTOCOL_SetBindState(0xFFFFFFFF);
    } else {
        state = DATA0;
    }
    CLOCK_StartTimer(FIRST_DELAY, assan_callback);
}
} // namespace

intptr_t ASSAN_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize(false);
        return 0;
    case PROTOCMD_BIND:
        initialize(true);
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
