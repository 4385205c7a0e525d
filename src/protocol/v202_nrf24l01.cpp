// V202 on the nRF24L01: 16-byte packets every 4 ms at 1 Mbit/s (or 250 kbit/s) to fixed
// addresses, two packets per RF channel over 16 channels chosen by the ID. A packet waits until
// the chip has sent the previous one. Binds on BIND, or on INIT with "Re-bind".
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "mixer.h"
#include "music.h"

#include <cstring>

namespace {
// The entry function resets the state below and programs the chip, then a timer callback does the
// sending as a small state machine: it powers the transmitter up, sends a short run of bind
// packets if asked, and streams control packets from then on. The callback returns the delay to
// its next run. A packet is built only once the chip is free, so the hop position, the bind
// countdown and the LED timing count packets handed over, not callbacks.
enum { V202_INIT2 = 0, V202_INIT2_NO_BIND, V202_BIND1, V202_BIND2, V202_DATA };
enum { OPT_FORMAT, OPT_REBIND, OPT_250K };
enum { FORMAT_V202, FORMAT_JXD506 };

constexpr int PACKET_SIZE = 16;
constexpr int NUM_RF_CHANNELS = 16;
constexpr u16 FIRST_DELAY = 50000;
constexpr u16 INIT2_DELAY = 150;
constexpr u16 PACKET_PERIOD = 4000;
constexpr u16 RETRY_DELAY = 100;
constexpr u16 BIND_PACKETS = 5;
// Five bind packets at 4 ms make 20 ms.
constexpr u32 BIND_TIME_MS = 20;

// clang-format off
const char *const v202_opts[] = {
    _tr_noop("Format"), "V202", "JXD-506", nullptr,
    _tr_noop("Re-bind"), _tr_noop("No"), _tr_noop("Yes"), nullptr,
    "250kbps", _tr_noop("No"), _tr_noop("Yes"), nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {12, 6, 0, v202_opts};

constexpr u8 TX_ADDR[5] = {0x66, 0x88, 0x68, 0x68, 0x68};
constexpr u8 RX_P1_ADDR[5] = {0x88, 0x66, 0x86, 0x86, 0x86};

constexpr u8 freq_hopping[4][NUM_RF_CHANNELS] = {
    {0x27, 0x1B, 0x39, 0x28, 0x24, 0x22, 0x2E, 0x36, 0x19, 0x21, 0x29, 0x14, 0x1E, 0x12, 0x2D, 0x18},
    {0x2E, 0x33, 0x25, 0x38, 0x19, 0x12, 0x18, 0x16, 0x2A, 0x1C, 0x1F, 0x37, 0x2F, 0x23, 0x34, 0x10},
    {0x11, 0x1A, 0x35, 0x24, 0x28, 0x18, 0x25, 0x2A, 0x32, 0x2C, 0x14, 0x27, 0x36, 0x34, 0x1C, 0x17},
    {0x22, 0x27, 0x17, 0x39, 0x34, 0x28, 0x2B, 0x1D, 0x18, 0x2A, 0x21, 0x38, 0x10, 0x26, 0x20, 0x1F},
};

// The low byte goes out in packet byte 14 and the high byte in byte 10, so FLAG_BIND lands
// entirely in byte 14.
enum : u16 {
    FLAG_CAMERA = 0x01,
    FLAG_VIDEO = 0x02,
    FLAG_FLIP = 0x04,
    FLAG_LED = 0x10,
    FLAG_HEADLESS = 0x200,
    FLAG_MAG_CAL_X = 0x800,
    FLAG_MAG_CAL_Y = 0x2000,
    FLAG_JXD_ROTATE = 0x8000,
    FLAG_BIND = 0x00C0,
};
// Both values lie just outside the blinking range 0x40..0x200, which is how update_led tells
// steady from blinking.
constexpr u16 BLINK_STEADY_ON = 0x201;
constexpr u16 BLINK_STEADY_OFF = 0x3F;

u8 phase;
u8 packet[PACKET_SIZE];
u8 tx_id[3];
u8 rf_channels[NUM_RF_CHANNELS];
u8 rf_ch_num; // five bits: channel rf_ch_num >> 1
u8 tx_power;
u16 counter;
u16 flags;
u16 led_blink_count;
bool led_on;
// Set once a payload has been written. Before that TX_DS is clear, and waiting for it would block
// the first packet for good.
bool packet_outstanding;
u32 packet_count;
u8 throttle, rudder, elevator, aileron;

u8 format() {
    return (u8)Model.proto_opts[OPT_FORMAT];
}

bool has_channel(int n) {
    return Model.num_channels >= n;
}

// 0..255 centred on 128; the three centred sticks fold their lower half to count up from 0.
u8 stick(int ch) {
    // At -FULL this is 1 >> 1 = 0, at zero 256 >> 1 = 128, at +FULL 511 >> 1 = 255.
    return (u8)(((nrf::channel(ch) * 255 / nrf::FULL) + 256) >> 1);
}
// Bit 7 becomes the direction and the low seven bits the distance from centre: 127 turns into 0, 0
// into 127, and 128..255 pass unchanged.
u8 centred_stick(int ch) {
    u8 b = stick(ch);
    return b < 128 ? (u8)(127 - b) : b;
}

// Derives the hop set from the low 24 bits of the ID. For bytes 12 34 56 (hex) the sum is 0x9C:
// its low two bits pick row 0, and (0x9C & 0x1E) >> 2 gives offset 7, so the first channel is 0x27
// + 7 = 0x2E.
void set_tx_id() {
    u32 s = nrf::id_state();
    tx_id[0] = (u8)(s >> 16);
    tx_id[1] = (u8)(s >> 8);
    tx_id[2] = (u8)s;
    u8 sum = (u8)(tx_id[0] + tx_id[1] + tx_id[2]);
    const u8 *row = freq_hopping[sum & 3];
    u8 offset = (u8)((sum & 0x1E) >> 2);
    for (int i = 0; i < NUM_RF_CHANNELS; i++) {
        u8 ch = (u8)(row[i] + offset);
        // A channel whose low nibble is zero moves down three: 0x39 + 7 = 0x40 becomes 0x3D.
        rf_channels[i] = (ch & 0x0F) ? ch : (u8)(ch - 3);
    }
}

void v202_init() {
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0C);
    // With acknowledgements off, TX_DS means that the packet has left, whether or not anyone heard
    // it.
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x3F);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0xFF);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, 0x08);
    NRF24L01_SetBitrate(Model.proto_opts[OPT_250K] ? NRF24L01_BR_250K : NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_0C_RX_ADDR_P2, 0xC3);
    NRF24L01_WriteReg(NRF24L01_0D_RX_ADDR_P3, 0xC4);
    NRF24L01_WriteReg(NRF24L01_0E_RX_ADDR_P4, 0xC5);
    NRF24L01_WriteReg(NRF24L01_0F_RX_ADDR_P5, 0xC6);
    for (u8 reg = NRF24L01_11_RX_PW_P0; reg <= NRF24L01_16_RX_PW_P5; reg++)
        NRF24L01_WriteReg(reg, PACKET_SIZE);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, TX_ADDR, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0B_RX_ADDR_P1, RX_P1_ADDR, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, TX_ADDR, 5);
    nrf::probe_bk2421_reg14();
}

void v202_init2() {
    NRF24L01_FlushTx();
    NRF24L01_SetTxRxMode(TX_EN);
    // Adds the power-up bit to the CRC settings v202_init wrote; until here the chip was
    // configured but powered down.
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
    packet_outstanding = false;
}

// The LED blinks faster the higher channel 5; at the ends it stays on (low) or off (high).
void update_led() {
    s32 v = nrf::channel(5);
    // Between the ends the interval runs from 0x200 packets down to 0x40. At centre it is 0x120 =
    // 288 packets, so the LED toggles about every 1.15 s.
    u16 interval = v <= -nrf::FULL  ? BLINK_STEADY_ON
                   : v >= nrf::FULL ? BLINK_STEADY_OFF
                                    : (u16)(0x120 - v * 0x1C0 / (2 * nrf::FULL));
    if (interval > 0x200) {
        led_on = true;
    } else if (interval < 0x40) {
        led_on = false;
    } else {
        // When the channel moves to a faster rate, the rest of a long wait is cut to the new
        // interval, so the change shows without waiting out the old one.
        if (led_blink_count > interval) led_blink_count = interval;
        if (led_blink_count <= 1) {
            led_on = !led_on;
            led_blink_count = interval;
        } else {
            led_blink_count--;
        }
    }
}

// Must run once per packet sent, because update_led counts its calls as time.
void read_controls() {
    throttle = stick(3);
    rudder = centred_stick(4);
    elevator = centred_stick(2);
    aileron = centred_stick(1);
    flags = 0;
    if (has_channel(6) && nrf::channel_on(6)) flags |= FLAG_FLIP;
    if (has_channel(7) && nrf::channel_on(7)) flags |= FLAG_CAMERA;
    if (has_channel(8) && nrf::channel_on(8)) flags |= FLAG_VIDEO;
    if (has_channel(9) && nrf::channel_on(9)) flags |= FLAG_HEADLESS;
    if (format() == FORMAT_V202) {
        if (has_channel(10) && nrf::channel_on(10)) flags |= FLAG_MAG_CAL_X;
        if (has_channel(11) && nrf::channel_on(11)) flags |= FLAG_MAG_CAL_Y;
    } else if (has_channel(11) && nrf::channel_on(11)) {
        flags |= FLAG_JXD_ROTATE;
    }
    update_led();
    if (led_on) flags |= FLAG_LED;
    // About once a second at 4 ms a packet.
    if (++packet_count % 256 == 0) {
        tfp_printf("Raw channels: %d, %d, %d, %d, %d, %d, %d, %d\n", (int)Channels[0], (int)Channels[1],
                   (int)Channels[2], (int)Channels[3], (int)Channels[4], (int)Channels[5], (int)Channels[6],
                   (int)Channels[7]);
        tfp_printf("Aileron %d, elevator %d, throttle %d, rudder %d, led_blink_count %d\n", aileron, elevator,
                   throttle, rudder, led_blink_count);
    }
}

// A bind packet has zeroed control bytes and only the bind flag, but carries the same ID and check
// byte as a data packet. Data packets refresh the controls here, at the last moment before
// sending.
void build_packet(bool bind) {
    if (bind) {
        memset(packet, 0, 7);
        flags = FLAG_BIND;
    } else {
        read_controls();
        packet[0] = throttle;
        packet[1] = rudder;
        packet[2] = elevator;
        packet[3] = aileron;
        packet[4] = packet[5] = packet[6] = 0x40;
    }
    packet[7] = tx_id[0];
    packet[8] = tx_id[1];
    packet[9] = tx_id[2];
    packet[10] = (u8)(flags >> 8);
    packet[11] = 0;
    packet[12] = packet[13] = 0;
    if (format() == FORMAT_JXD506) {
        if (nrf::channel_on(10)) packet[11] = 0x40;
        if (has_channel(12)) {
            // A three-position control: -4999..4999 leaves both low bits clear. The OR keeps the
            // 0x40 that channel 10 may have set.
            s32 v = nrf::channel(12);
            if (v < -4999)
                packet[11] |= 0x02;
            else if (v > 4999)
                packet[11] |= 0x01;
        }
        packet[12] = packet[13] = 0x40;
    }
    packet[14] = (u8)flags;
    // Computed last, once the bytes before it are final.
    packet[15] = nrf::sum(packet, 0, 14);
}

// False when the chip has not finished the previous packet.
bool send_packet(bool bind) {
    // Leaving before build_packet keeps the LED count and hop position unchanged, so a retry sends
    // what this call would have sent, with fresh stick values.
    if (packet_outstanding && !(NRF24L01_ReadReg(NRF24L01_07_STATUS) & (1 << NRF24L01_07_TX_DS))) {
        tfp_printf("Packet not sent yet\n");
        return false;
    }
    build_packet(bind);
    // Clears the old TX_DS, so that the next check speaks of this packet and not the last one.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channels[rf_ch_num >> 1]);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_SIZE);
    packet_outstanding = true;
    // Counts 0..31, so the halved index uses a channel for two packets running: 0 and 1 give entry
    // 0, 30 and 31 give entry 15. A power change is picked up at the wrap, every 32 packets.
    rf_ch_num = (u8)((rf_ch_num + 1) & 0x1F);
    if (rf_ch_num == 0) nrf::follow_power(tx_power);
    return true;
}

u16 v202_callback() {
    switch (phase) {
    case V202_INIT2:
        v202_init2();
        MUSIC_Play(MUSIC_TELEMALARM1);
        phase = V202_BIND1;
        return INIT2_DELAY;
    case V202_INIT2_NO_BIND:
        v202_init2();
        phase = V202_DATA;
        return INIT2_DELAY;
    case V202_BIND1:
        if (!send_packet(true)) return RETRY_DELAY;
        // Reached after a successful send only, so a busy chip delays the end of binding but does
        // not shorten it.
        if (--counter == 0) {
            phase = V202_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
            led_blink_count = 0;
            flags = 0;
        }
        break;
    case V202_DATA:
        if (!send_packet(false)) return RETRY_DELAY;
        break;
    }
    return PACKET_PERIOD;
}

// The timer stops first because the callback shares this state. The ID must be set before the
// timer starts, as the first packet already needs the hop channels.
void initialize(bool bind) {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    rf_ch_num = 0;
    flags = 0;
    led_on = false;
    led_blink_count = 0;
    packet_count = 0;
    set_tx_id();
    v202_init();
    if (bind) {
        counter = BIND_PACKETS;
        phase = V202_INIT2;
        PROTOCOL_SetBindState(BIND_TIME_MS);
    } else {
        phase = V202_INIT2_NO_BIND;
    }
    CLOCK_StartTimer(FIRST_DELAY, v202_callback);
}
} // namespace

// BIND binds whatever the option says, while INIT follows it. The remaining commands are answered
// from INFO.
intptr_t V202_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize(Model.proto_opts[OPT_REBIND] != 0);
        return 0;
    case PROTOCMD_BIND:
        initialize(true);
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
