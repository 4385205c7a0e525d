// HiSky on the nRF24L01: a nine-step cycle of 100 µs steps that sends one 10-byte packet of
// eight 10-bit channels per hop over 20 RF channels derived from the ID, with bind records
// sent in between while binding. "HK310 3Ch" sends three inverted pulse widths at 250 kbit/s,
// two packets per channel, with a fail-safe packet at the start of each hop round.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "config/model.h"

namespace {
enum { OPT_FORMAT };
enum { FORMAT_DEFAULT, FORMAT_HK310 };

constexpr int PACKET_SIZE = 10;
constexpr int NUM_RF_CHANNELS = 20;
constexpr u16 FIRST_DELAY = 1000;
constexpr u16 STEP_DELAY = 100;
constexpr u16 BIND_PACKETS = 5;
constexpr u32 BIND_TIME_MS = 8000;
constexpr u8 BIND_CHANNEL = 81;
constexpr u8 BIND_ADDR[5] = {0x12, 0x23, 0x23, 0x45, 0x78};
// The hop search accepts about one draw in four; this many always suffice in practice, and a
// list still short after them is completed with the lowest free channels.
constexpr int MAX_DRAWS = 10000;

// clang-format off
const char *const hisky_opts[] = {
    _tr_noop("Format"), _tr_noop("Default"), "HK310 3Ch", nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {7, 6, 0, hisky_opts};

// Holds the step the next callback runs, 1 to 9. hisky_cb increments it before entering the case,
// so a case that assigns it overrides that increment.
u8 step;
u8 packet[PACKET_SIZE];
// Record 0 carries the data address, records 1 to 3 the address sum and the hop list.
// send_bind_record() sends them in turn.
u8 bind_buf[4][PACKET_SIZE];
u8 bind_idx;
u8 rf_adr_buf[5];
u8 hopping_frequency[NUM_RF_CHANNELS];
u8 hop_index;
u16 counter; // bind packets still to send
u8 tx_power;
bool have_packet; // built since the start, so there is something to send twice

bool hk310() {
    return Model.proto_opts[OPT_FORMAT] == FORMAT_HK310;
}

// Splits the drawn range 2 to 74 into 2-26, 27-50 and 51-74. calc_fh_channels() takes at most 8
// from each, 24 places for 20 channels, so a list filled by draws alone has at least 4 in every
// band.
int band(u8 ch) {
    return ch < 27 ? 0 : ch <= 50 ? 1 : 2;
}

// Looks at the first n entries only, because the rest may still hold the list of an earlier start.
bool in_list(int n, u8 ch) {
    for (int i = 0; i < n; i++)
        if (hopping_frequency[i] == ch) return true;
    return false;
}

// HK310 takes 20 adjacent channels: seed 123 gives 23 to 42, and the highest possible channel is
// 49 + 19 = 68. The default format draws its channels pseudo-randomly, so the same seed gives the
// same list.
void calc_fh_channels(u32 seed) {
    if (hk310()) {
        for (int i = 0; i < NUM_RF_CHANNELS; i++)
            hopping_frequency[i] = (u8)(seed % 50 + i);
    } else {
        int n = 0;
        int per_band[3] = {};
        u32 r = seed;
        for (int draws = 0; n < NUM_RF_CHANNELS && draws < MAX_DRAWS; draws++) {
            // The u32 arithmetic wraps on purpose. The low bits of such a generator repeat
            // quickly, so the channel is taken from bit 8 upwards.
            r = r * 0x0019660D + 0x3C6EF35F;
            u8 ch = (u8)(((r >> 8) % 73) + 2);
            // The parity test keeps channels whose lowest bit differs from the seed's: an even
            // seed yields odd channels only. Drawn channels are therefore at least 2 apart.
            if (((ch ^ seed) & 1) && !in_list(n, ch) && per_band[band(ch)] < 8) {
                hopping_frequency[n++] = ch;
                per_band[band(ch)]++;
            }
        }
        // This completion ignores the parity and band rules. It ends by channel 21 at the latest,
        // since 2 to 21 are already 20 different values.
        for (u8 ch = 2; n < NUM_RF_CHANNELS; ch++)
            if (!in_list(n, ch)) hopping_frequency[n++] = ch;
    }
    tfp_printf("FH Seq: ");
    for (u8 f : hopping_frequency)
        tfp_printf("%d, ", f);
    tfp_printf("\n");
}

// Run set_ids() first, as the records copy its address and hop list. The sum of five bytes can
// reach 1275, so it takes two bytes, low byte first.
void build_binding_packet() {
    u16 sum = 0;
    for (u8 b : rf_adr_buf)
        sum = (u16)(sum + b);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < PACKET_SIZE; j++)
            bind_buf[i][j] = 0;
    bind_buf[0][0] = 0xFF;
    bind_buf[0][1] = 0xAA;
    bind_buf[0][2] = 0x55;
    for (int i = 0; i < 5; i++)
        bind_buf[0][3 + i] = rf_adr_buf[i];
    for (int r = 1; r < 4; r++) {
        bind_buf[r][0] = (u8)sum;
        bind_buf[r][1] = (u8)(sum >> 8);
        bind_buf[r][2] = (u8)(r - 1);
        // The three records take 7, 7 and 6 channels. The second condition stops the last one at
        // index 19, and its final byte stays zero.
        for (int k = 0; k < 7 && (r - 1) * 7 + k < NUM_RF_CHANNELS; k++)
            bind_buf[r][3 + k] = hopping_frequency[(r - 1) * 7 + k];
    }
}

// The call that fills the address also returns the seed of the hop list, so the two belong
// together.
void set_ids() {
    u32 s = nrf::address_from_seed2(rf_adr_buf);
    calc_fh_channels(s);
}

void hisky_init() {
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x01);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, 0x00);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rf_adr_buf, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, rf_adr_buf, 5);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, PACKET_SIZE);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0E);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    // The bitrate is written only here, while the callback reads hk310() each time, so a change of
    // format needs a new initialize() to reach the radio.
    NRF24L01_SetBitrate(hk310() ? NRF24L01_BR_250K : NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    // Writing ones to the three interrupt bits clears them.
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    nrf::probe_bk2421_full();
}

// Maps full throw to 50-950 around 500 and clamps to 0-1000, which fits the 10 bits per channel
// that pack_10bit() packs: 8 x 10 bits fill the 10 bytes exactly.
void build_ch_data() {
    u16 v[8];
    for (int i = 0; i < 8; i++) {
        s32 x;
        // Channels the model does not have are sent as centre.
        if (i >= Model.num_channels) {
            x = 500;
        } else {
            x = nrf::channel(i + 1) * 450 / nrf::FULL + 500;
            // The third channel runs reversed, so 950 becomes 50. The seventh is a switch that
            // sends 3 or 0 instead of a position.
            if (i == 2) x = 1000 - x;
            if (i == 6) x = nrf::channel_on(7) ? 3 : 0;
            x = x < 0 ? 0 : x > 1000 ? 1000 : x;
        }
        v[i] = (u16)x;
    }
    nrf::pack_10bit(v, packet);
    for (int i = 0; i < 8; i++)
        tfp_printf("ch[%d]=%d,  payload[%d]=%d\n", i, v[i], i, packet[i]);
    tfp_printf("payload[8]=%d\n", packet[8]);
    tfp_printf("payload[9]=%d\n", packet[9]);
}

// A pulse of 1500 gives 1500 * 4 / 3 = 2000 = 0x07D0, inverted 0xF82F. That is the centre value
// build_hk310_data() uses where no fail-safe is set.
u16 hk310_value(s32 pulse) {
    return (u16) ~(u16)((pulse * 4) / 3);
}

void build_hk310_data() {
    for (int i = 0; i < PACKET_SIZE; i++)
        packet[i] = 0;
    // hop_index comes back to 0 every 20 hops, so one hop in 20 carries fail-safe values instead
    // of stick positions. Bytes 7 and 8 tell the two kinds apart.
    if (hop_index == 0) {
        // Fail-safe values; a third channel without one repeats the second's.
        bool any = false;
        u16 last = 0xF82F;
        for (int i = 0; i < 3; i++) {
            const Limit &l = Model.limits[i];
            u16 v;
            if (l.flags & CH_FAILSAFE_EN) {
                // A fail-safe of 100 gives a pulse of 1900, and -100 gives 1100, the same span as
                // a full stick throw.
                v = hk310_value(l.failsafe * 4 + 1500);
                any = true;
            } else {
                v = i < 2 ? 0xF82F : last;
            }
            last = v;
            packet[2 * i] = (u8)v;
            packet[2 * i + 1] = (u8)(v >> 8);
        }
        packet[7] = 0xAA;
        packet[8] = any ? 0x5A : 0x5B;
    } else {
        for (int i = 0; i < 3; i++) {
            u16 v = hk310_value(nrf::channel(i + 1) * 400 / nrf::FULL + 1500);
            packet[2 * i] = (u8)v;
            packet[2 * i + 1] = (u8)(v >> 8);
        }
        packet[7] = 0x55;
        packet[8] = 0x67;
    }
}

void bind_address() {
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, BIND_ADDR, 5);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, BIND_CHANNEL);
}

void send_bind_record() {
    NRF24L01_WritePayload(bind_buf[bind_idx], PACKET_SIZE);
    bind_idx = (u8)((bind_idx + 1) % 4);
    // Call this only while counter is above zero, otherwise the decrement wraps to 65535 and
    // binding goes on.
    if (--counter == 0) PROTOCOL_SetBindState(0);
}

void data_address() {
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, rf_adr_buf, 5);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, hopping_frequency[hop_index]);
}

// The default format runs all steps 1 to 9, while HK310 jumps through 1, 3, 4, 7 and 9. Data
// packets go out during binding too, because step 9 does not look at counter.
u16 hisky_cb() {
    bool hk = hk310();
    switch (step++) {
    case 1:
        if (!hk) {
            NRF24L01_FlushTx();
            break;
        }
        nrf::follow_power(tx_power);
        step = 3;
        [[fallthrough]];
    case 2:
        if (counter) bind_address();
        break;
    case 3:
        // While binding, the bind record takes the place of HK310's second copy. That copy needs
        // no channel write, since the radio stays on the last hop channel until step 4.
        if (counter)
            send_bind_record();
        else if (hk && have_packet) // the second copy on this hop channel
            NRF24L01_WritePayload(packet, PACKET_SIZE);
        break;
    case 4:
        if (!hk) {
            // Empties the FIFO so that no bind record is left over when step 6 switches to the
            // data address.
            if (counter) NRF24L01_FlushTx();
            break;
        }
        step = 7;
        data_address();
        break;
    case 5:
        nrf::follow_power(tx_power);
        break;
    case 6:
        data_address();
        break;
    case 7:
        if (hk) {
            build_hk310_data();
            step = 9;
        } else {
            build_ch_data();
        }
        break;
    case 9:
        NRF24L01_WritePayload(packet, PACKET_SIZE);
        have_packet = true;
        // Advance only after the write: the address step and the packet builder must see the same
        // index, or the fail-safe packet would leave its place at index 0.
        hop_index = (u8)((hop_index + 1) % NUM_RF_CHANNELS);
        step = 1;
        break;
    default:
        break;
    }
    return STEP_DELAY;
}

// The timer stops first because the callback shares all this state. The IDs come next, since both
// the bind records and the radio setup copy the address. Clearing have_packet keeps HK310 from
// repeating a packet of the previous run.
void initialize(bool bind) {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    set_ids();
    build_binding_packet();
    hisky_init();
    step = 1;
    hop_index = 0;
    bind_idx = 0;
    have_packet = false;
    counter = bind ? BIND_PACKETS : 0;
    if (bind) PROTOCOL_SetBindState(BIND_TIME_MS);
    CLOCK_StartTimer(FIRST_DELAY, hisky_cb);
}
} // namespace

intptr_t HiSky_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
        // A model without a fixed ID binds at every start, one with a fixed ID goes straight to
        // data.
        initialize(Model.fixed_id == 0);
        return 0;
    case PROTOCMD_BIND:
        initialize(true);
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
