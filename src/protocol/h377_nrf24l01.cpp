// H377 on the nRF24L01: the HiSky nine-step cycle with one of nine fixed identities (address,
// first hop channel, bind bytes) chosen by the fixed ID, hopping in steps of 3.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

namespace {
constexpr int PACKET_SIZE = 10;
// With steps of 3 the last hop lies 57 above the first; the highest first channel in the table,
// 0x1D (29), ends at 86.
constexpr int NUM_RF_CHANNELS = 20;
constexpr int NUM_IDS = 9;
constexpr u16 FIRST_DELAY = 1000;
constexpr u16 STEP_DELAY = 100;
constexpr u16 BIND_PACKETS = 5;
constexpr u32 BIND_TIME_MS = 8000;
constexpr u8 BIND_CHANNEL = 0x50;
constexpr u8 BIND_ADDR[5] = {0x32, 0xAA, 0x45, 0x45, 0x78};
// Fixed IDs of this range ask INIT to bind, as a BIND would.
constexpr u32 BIND_ID_FIRST = 100, BIND_ID_LAST = 108;

constexpr nrf::Info INFO = {6, 6, 0, nullptr};

// The fields add up to 10 bytes, which is exactly one bind packet, laid out in this order by
// set_ids.
struct Identity {
    u8 addr[5];
    u8 first_channel;
    u8 bind[4];
};
// As the receivers know them; rows 2 and 7 are the same identity.
constexpr Identity identities[NUM_IDS] = {
    {{0xAD, 0x9A, 0xA6, 0x69, 0xB2}, 0x1C, {0xCF, 0x1C, 0x19, 0x1A}},
    {{0x92, 0x9A, 0x9D, 0x69, 0x99}, 0x1B, {0xFF, 0x48, 0x19, 0x19}},
    {{0x92, 0xB2, 0x9D, 0x69, 0x9A}, 0x1D, {0xF3, 0x4D, 0x19, 0x19}},
    {{0xAD, 0x9A, 0x5A, 0x69, 0x96}, 0x11, {0x9E, 0x1F, 0x19, 0x19}},
    {{0x95, 0x9A, 0x52, 0x69, 0x99}, 0x0E, {0x8D, 0x3D, 0x19, 0x19}},
    {{0x52, 0x52, 0x52, 0x69, 0xB9}, 0x0D, {0xBD, 0x23, 0x19, 0x19}},
    {{0x52, 0x52, 0x52, 0x52, 0x55}, 0x01, {0xF3, 0x28, 0x19, 0x19}},
    {{0x92, 0xB2, 0x9D, 0x69, 0x9A}, 0x1D, {0xF3, 0x4D, 0x19, 0x19}},
    {{0x96, 0x9A, 0x45, 0x69, 0xB2}, 0x15, {0x82, 0x8D, 0x19, 0x19}},
};

u8 step;
u8 packet[PACKET_SIZE];
u8 bind_buf[PACKET_SIZE];
u8 rf_adr_buf[5];
u8 hopping_frequency[NUM_RF_CHANNELS];
u8 hop_index;
// Bind packets still to send. Zero makes steps 2 to 4 of the cycle do nothing.
u16 counter;
u8 tx_power;

u8 select_id() {
    // A fixed ID of 0 counts as none. The bind range 100..108 reaches each row once: 100 gives row
    // 1, 107 row 8 and 108 row 0.
    if (Model.fixed_id) return (u8)(Model.fixed_id % NUM_IDS);
    u32 s = nrf::ID_SEED2;
    // Shifts 40 bits, the numbers 0 to 4 with the low bit first, into a feedback register. Nothing
    // from the model enters, so the row depends on ID_SEED2 alone.
    for (u32 in = 0; in < 5; in++)
        for (int k = 0; k < 8; k++) {
            u32 bit = (in >> k) & 1;
            bool lsb = s & 1;
            s = (s >> 1) ^ ~(bit << 31) ^ (lsb ? 0x80200003u : 0u);
        }
    return (u8)(s % NUM_IDS);
}

void set_ids() {
    u8 sel = select_id();
    tfp_printf("=>H377 : select_ch_id = %d \n", sel);
    const Identity &id = identities[sel];
    for (int i = 0; i < 5; i++)
        rf_adr_buf[i] = bind_buf[i] = id.addr[i];
    bind_buf[5] = id.first_channel;
    for (int i = 0; i < 4; i++)
        bind_buf[6 + i] = id.bind[i];
    // Row 0 starts at 28 and gives 28, 31, 34 and so on up to 85.
    for (int i = 0; i < NUM_RF_CHANNELS; i++)
        hopping_frequency[i] = (u8)(id.first_channel + 3 * i);
}

void h377_init() {
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rf_adr_buf, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rf_adr_buf, 5);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetTxRxMode(TX_EN);
    // Powers up in transmit mode with a two-byte CRC. It comes after SetTxRxMode, so this value is
    // the one that stands.
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    nrf::probe_bk2421_full();
}

void build_ch_data() {
    u16 v[8];
    for (int i = 0; i < 8; i++) {
        s32 x = 500;
        if (i < Model.num_channels) {
            // Maps -FULL to 50, centre to 500 and +FULL to 950. Slots beyond the model's channels
            // keep 500.
            x = nrf::channel(i + 1) * 450 / nrf::FULL + 500;
            // The third channel is mirrored, so 950 becomes 50. Clamping follows, which keeps each
            // value within 10 bits; eight of them fill the 10-byte packet.
            if (i == 2) x = 1000 - x;
            x = x < 0 ? 0 : x > 1000 ? 1000 : x;
        }
        v[i] = (u16)x;
    }
    nrf::pack_10bit(v, packet);
}

u16 h377_cb() {
    // The switch sees the step before the increment. Step 8 falls to default and only passes time,
    // so a full cycle takes nine calls.
    switch (step++) {
    case 1:
        NRF24L01_FlushTx();
        break;
    case 2:
        // While binding, each cycle sends a bind packet and then a normal data packet, so the
        // address and channel change twice per cycle.
        if (counter) {
            NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, BIND_ADDR, 5);
            NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
        }
        break;
    case 3:
        if (counter) {
            NRF24L01_WritePayload(bind_buf, PACKET_SIZE);
            counter--;
            tfp_printf("=>H377 : counter = %d\n", counter);
            // Reached in the fifth cycle of a bind. Data goes on without a break, since its steps
            // don't depend on the counter.
            if (counter == 0) PROTOCOL_SetBindState(0);
        }
        break;
    case 4:
        if (counter) NRF24L01_FlushTx();
        break;
    case 5:
        nrf::follow_power(tx_power);
        break;
    case 6:
        // Undoes the bind address and channel from step 2, and so must come before the data
        // payload is written in step 9.
        NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rf_adr_buf, 5);
        NRF24L01_WriteReg(NRF24L01_05_RF_CH, hopping_frequency[hop_index]);
        break;
    case 7:
        // The sticks are read here, two steps before the packet is sent.
        build_ch_data();
        break;
    case 9:
        NRF24L01_WritePayload(packet, PACKET_SIZE);
        hop_index = (u8)((hop_index + 1) % NUM_RF_CHANNELS);
        // Overrides the increment made in the switch, so the next call starts the cycle again.
        step = 1;
        break;
    default:
        break;
    }
    return STEP_DELAY;
}

void initialize(bool bind) {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    // Must run before h377_init, which loads rf_adr_buf into the radio.
    set_ids();
    h377_init();
    step = 1;
    hop_index = 0;
    counter = bind ? BIND_PACKETS : 0;
    if (bind) PROTOCOL_SetBindState(BIND_TIME_MS);
    CLOCK_StartTimer(FIRST_DELAY, h377_cb);
}
} // namespace

intptr_t H377_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        tfp_printf("=>H377 : cmd %d PROTOCMD_INIT\n", cmd);
        // With any other ID, or none, the counter starts at 0 and the first cycle already sends
        // data alone.
        initialize(Model.fixed_id >= BIND_ID_FIRST && Model.fixed_id <= BIND_ID_LAST);
        return 0;
    case PROTOCMD_BIND:
        tfp_printf("=>H377 : cmd %d PROTOCMD_BIND\n", cmd);
        initialize(true);
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
