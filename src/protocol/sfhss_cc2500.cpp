// S-FHSS on the CC2500: every channel calibrated once at the start, then two 13-byte packets
// of four channels each, ten bits a channel, per hop over 30 channels stepped by the hop code.
//
// The callback runs in the tick; the entry function on the main thread after the framework
// has stopped the callback.
#include "protocol/interface.h"

#include "mixer.h"
#include "protocol/frsky_common.h"

namespace {
constexpr int PKT_LEN = 13;
constexpr int NUM_RF_CHANNELS = 30;
constexpr u16 FIRST_DELAY = 10000;
constexpr u16 CAL_STEP = 2000;
constexpr u16 DATA1_STEP = 1650;
constexpr u16 DATA2_STEP = 2000;
constexpr u16 TUNE_STEP = 3150;
constexpr s32 FULL_SCALE = 10000;
constexpr int MAX_RUN = 6; // longer runs of equal bits in the ID are broken up

// The two data states double as payload: build_data_packet ORs the state into the last packet
// byte, so 0x02 and 0x0B go on air. Renumbering them changes the transmitted format; the other
// three values never reach a packet.
enum {
    SFHSS_START = 0x101,
    SFHSS_CAL = 0x102,
    SFHSS_TUNE = 0x103,
    SFHSS_DATA1 = 0x02,
    SFHSS_DATA2 = 0x0B,
};

enum { OPT_FINE, OPT_COARSE };

// clang-format off
const char *const sfhss_opts[] = {
    _tr_noop("Freq-Fine"), "-127", "127", nullptr,
    _tr_noop("Freq-Coarse"), "-127", "127", nullptr,
    nullptr,
};

// Registers 0x00..0x26.
constexpr u8 init_vals[] = {
    0x2F, 0x2E, 0x2F, 0x07, 0xD3, 0x91, 0x0D, 0x04, 0x0C, 0x29, 0x10, 0x06, 0x00, 0x5C, 0x4E, 0xC4,
    0x7C, 0x43, 0x83, 0x23, 0x3B, 0x44, 0x07, 0x0C, 0x08, 0x1D, 0x1C, 0x43, 0x40, 0x91, 0x57, 0x6B,
    0xF8, 0xB6, 0x10, 0xEA, 0x0A, 0x11, 0x11,
};
// clang-format on
static_assert(sizeof init_vals == 0x27);

u8 packet[PKT_LEN];
u16 state;
u8 rf_chan;
u8 fhss_code; // 0..27
u8 tx_id[2];
// Three calibration bytes per channel, stored as FSCAL3, FSCAL2, FSCAL1, the ascending register
// order in which tune_chan_fast writes them back as one burst.
u8 rf_cal[NUM_RF_CHANNELS][3];
s16 fine, coarse; // the option values last written

void calc_tx_id() {
    u32 r = get_tx_id();
    // Seeding with the inverse of bit 0 makes the first bit count as a change, so the run starts
    // at zero. The seed bit itself has been shifted out of the 16-bit word by the end.
    u16 w = (r & 1) ? 0 : 1;
    u8 prev = w & 1, run = 0;
    for (int i = 0; i < 16; i++) {
        u8 bit = (r >> i) & 1;
        if (bit == prev) {
            // The run counts repeats after the first bit, so seven equal bits pass and the eighth
            // is inverted. If the low 16 bits of r are all zero, bits 7 and 15 are flipped and the
            // ID becomes 0x0101.
            if (++run > MAX_RUN) {
                bit ^= 1;
                run = 0;
            }
        } else {
            run = 0;
        }
        w = (u16)(w << 1 | bit);
        prev = bit;
    }
    tx_id[0] = w >> 8;
    tx_id[1] = w & 0xFF;
}

void sfhss_init() {
    CC2500_Strobe(CC2500_SIDLE);
    for (u8 r = 0; r < sizeof init_vals; r++)
        CC2500_WriteReg(r, init_vals[r]);
    CC2500_SetTxRxMode(TX_EN);
    CC2500_SetPower(Model.tx_power);
}

void tune_chan() {
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, (u8)(rf_chan * 6 + 16));
    // This only starts the calibration. The result is read one CAL_STEP later, by the next
    // SFHSS_CAL step, before the following channel is tuned.
    CC2500_Strobe(CC2500_SCAL);
}

// Tuning with the stored calibration is quicker than calibrating again.
void tune_chan_fast() {
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(CC2500_0A_CHANNR, (u8)(rf_chan * 6 + 16));
    CC2500_WriteRegisterMulti(CC2500_23_FSCAL3, rf_cal[rf_chan], 3);
    _usleep(6);
}

u16 channel_value(int ch) {
    s32 v = Channels[ch];
    v = v > FULL_SCALE ? FULL_SCALE : v < -FULL_SCALE ? -FULL_SCALE : v;
    // The scale is reversed: 10000 gives 86, 0 gives 496 and -10000 gives 906. The clamp above
    // keeps the result within the ten bits the packet has for it.
    return (u16)(0x1F0 - v * 0x19A / FULL_SCALE);
}

void build_data_packet() {
    // The state selects the channel group, so the callback must send before it moves the state on.
    int base = state == SFHSS_DATA1 ? 0 : 4;
    u16 a = channel_value(base), b = channel_value(base + 1), c = channel_value(base + 2),
        d = channel_value(base + 3);
    packet[0] = 0x81;
    packet[1] = tx_id[0];
    packet[2] = tx_id[1];
    packet[3] = 0;
    packet[4] = 0;
    // Each value straddles bytes: a has bit 9 here, bits 8..1 in the next byte and bit 0 at the
    // top of packet[7]. A centred 496 gives 0, 0xF8 and 0. The hop channel, at most 29, fits the
    // five bits above.
    packet[5] = (u8)(((a >> 9) & 1) | (rf_chan << 3) | 0x02);
    packet[6] = (u8)(a >> 1);
    packet[7] = (u8)(((b >> 5) & 0x1F) | (a & 1) << 7 | 0x20);
    packet[8] = (u8)(((c >> 9) & 1) | (b << 3) | 0x02);
    packet[9] = (u8)(c >> 1);
    packet[10] = (u8)(((d >> 5) & 0x1F) | (c & 1) << 7 | 0x20);
    // The five-bit hop code is split: its upper three bits sit here below the low five of d, its
    // lower two at the top of packet[12]. Code 13 gives 3 here and 0x40 there.
    packet[11] = (u8)(((fhss_code >> 2) & 7) | (d << 3));
    packet[12] = (u8)(state | (fhss_code << 6));
}

void send_packet() {
    tune_chan_fast();
    build_data_packet();
    CC2500_WriteData(packet, PKT_LEN);
}

void next_chan() {
    // Hopping is addition modulo 31 with the unused value 30 stepped over. With code 5 the step is
    // 7, so 28 goes to 35 and then 4, while 23 lands on 30, moves on to 37 and becomes 6. As 31 is
    // prime, every code visits all 30 channels before repeating.
    rf_chan += fhss_code + 2;
    if (rf_chan > NUM_RF_CHANNELS - 1) {
        if (rf_chan == NUM_RF_CHANNELS) rf_chan += fhss_code + 2;
        rf_chan -= NUM_RF_CHANNELS + 1;
    }
}

u16 sfhss_cb() {
    switch (state) {
    case SFHSS_START:
        rf_chan = 0;
        tune_chan();
        state = SFHSS_CAL;
        return CAL_STEP;
    case SFHSS_CAL:
        rf_cal[rf_chan][0] = CC2500_ReadReg(CC2500_23_FSCAL3);
        rf_cal[rf_chan][1] = CC2500_ReadReg(CC2500_24_FSCAL2);
        rf_cal[rf_chan][2] = CC2500_ReadReg(CC2500_25_FSCAL1);
        if (++rf_chan < NUM_RF_CHANNELS) {
            tune_chan();
            return CAL_STEP;
        }
        rf_chan = 0;
        state = SFHSS_DATA1;
        return CAL_STEP;
    case SFHSS_DATA1:
        send_packet();
        state = SFHSS_DATA2;
        return DATA1_STEP;
    case SFHSS_DATA2:
        send_packet();
        // The hop comes after the second packet, so both packets of a pair share one frequency and
        // carry the same channel number.
        next_chan();
        state = SFHSS_TUNE;
        return DATA2_STEP;
    case SFHSS_TUNE:
    default:
        // Options are compared with the last written values, so the registers are touched only on
        // a change. This step closes the hop, which lasts 1650 + 2000 + 3150 = 6800 us.
        if (Model.proto_opts[OPT_FINE] != fine) {
            fine = Model.proto_opts[OPT_FINE];
            CC2500_WriteReg(CC2500_0C_FSCTRL0, (u8)fine);
        }
        if (Model.proto_opts[OPT_COARSE] != coarse) {
            coarse = Model.proto_opts[OPT_COARSE];
            CC2500_WriteReg(CC2500_0F_FREQ0, (u8)(0xC4 + coarse));
        }
        CC2500_SetPower(Model.tx_power);
        state = SFHSS_DATA1;
        return TUNE_STEP;
    }
}

void initialize() {
    // The timer stops first because everything below rewrites state the callback uses; it starts
    // again only once the ID, hop code, chip and state are ready.
    CLOCK_StopTimer();
    calc_tx_id();
    fhss_code = rand32() % 28;
    fine = coarse = 0; // what the register table holds
    CC2500_Reset();
    sfhss_init();
    state = SFHSS_START;
    CLOCK_StartTimer(FIRST_DELAY, sfhss_cb);
}
} // namespace

intptr_t SFHSS_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        CLOCK_StopTimer();
        return CC2500_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 8;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_GETOPTIONS:
        return reinterpret_cast<intptr_t>(sfhss_opts);
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
