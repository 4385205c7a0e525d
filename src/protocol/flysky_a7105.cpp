// Flysky on the A7105: 21-byte packets of 8 channels, one packet per hop over a 16-channel
// sequence taken from a small table by the ID, three bind packets on channel 1 at every start
// without a fixed ID, and the extension flags of several toy-model families.
//
// The callback runs in the tick; the entry function on the main thread after the framework
// has stopped the callback.
#include "protocol/interface.h"

#include "mixer.h"

#include <array>

namespace {
// Loaded into the chip by flysky_init() whatever the model; the model's own ID travels in packet
// bytes 1 to 4.
constexpr u32 A7105_ID = 0x5475C52A;
constexpr int PKT_LEN = 21;
constexpr int NUM_HOPS = 16;
constexpr int PKT_CHANNELS = 8;
constexpr u8 BIND_CHANNEL = 1;
constexpr u16 BIND_PACKETS = 3;
constexpr u16 FIRST_DELAY = 2400;
constexpr u16 PERIOD = 1510;
constexpr u16 PERIOD_CX20 = 3984;
// A chip that never calibrates would otherwise hold the main thread for good.
constexpr int MAX_START_TRIES = 5;
constexpr u32 ID_MODULUS = 999999;

// Values of the option "WLToys ext.".
enum { WLTOYS_EXT_OFF, WLTOYS_EXT_V9X9, WLTOYS_EXT_V6X6, WLTOYS_EXT_V912, WLTOYS_EXT_CX20 };

enum {
    // V9x9: byte 12
    FLAG_V9X9_UNK = 0x10,
    FLAG_V9X9_LED = 0x20,
    // V9x9: byte 10
    FLAG_V9X9_VIDEO = 0x40,
    FLAG_V9X9_CAMERA = 0x80,
    // V6x6: byte 14
    FLAG_V6X6_VIDEO = 0x01,
    FLAG_V6X6_YCAL = 0x02,
    FLAG_V6X6_XCAL = 0x04,
    FLAG_V6X6_RTH = 0x08,
    FLAG_V6X6_CAMERA = 0x10,
    FLAG_V6X6_HLESS1 = 0x20,
    FLAG_V6X6_LED = 0x40,
    FLAG_V6X6_FLIP = 0x80,
    // V6x6: byte 13
    FLAG_V6X6_HLESS2 = 0x80,
    // V912: byte 14
    FLAG_V912_TOPBTN = 0x40,
    FLAG_V912_BTMBTN = 0x80,
};

// clang-format off
const char *const flysky_opts[] = {
    _tr_noop("WLToys ext."), _tr_noop("Off"), "V9x9", "V6x6", "V912", "CX20", nullptr,
    nullptr,
};

// Registers 0x00 upward; 0xFF is not written.
constexpr std::array<u8, 51> A7105_regs = {
    0xFF, 0x42, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21, 0x05, 0x00, 0x50,
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80, 0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F,
    0x13, 0xC3, 0x00, 0xFF, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00,
    0x01, 0x0F, 0xFF,
};
// clang-format on

// Each byte holds two 4-bit digits of the hop table; a digit d is channel 10 d (plus 80 on
// odd positions).
constexpr u8 tx_channels[8][4] = {
    {0x12, 0x34, 0x56, 0x78}, {0x18, 0x27, 0x36, 0x45}, {0x41, 0x82, 0x36, 0x57}, {0x84, 0x13, 0x65, 0x72},
    {0x87, 0x64, 0x15, 0x32}, {0x76, 0x84, 0x13, 0x52}, {0x71, 0x62, 0x84, 0x35}, {0x71, 0x86, 0x43, 0x52},
};

constexpr u8 v912_seq[10] = {0x14, 0x31, 0x40, 0x49, 0x49, 0x49, 0x49, 0x49, 0x49, 0x49};

u32 id;
u8 packet[PKT_LEN];
u16 counter; // bind packets left
u16 packet_period;
u8 hopping_frequency[NUM_HOPS];
u8 hopping_frequency_no; // only its low four bits index the table
u8 tx_power;
u8 v912_counter;

bool is_cx20() {
    return Model.proto_opts[0] == WLTOYS_EXT_CX20;
}

// Loads the registers, then calibrates the IF filter and the VCO from standby. It returns false as
// soon as one calibration fails; initialize() then resets the chip before another attempt, so
// nothing has to be undone here.
bool flysky_init() {
    A7105_WriteID(A7105_ID);
    for (size_t r = 0; r < A7105_regs.size(); r++) {
        u8 v = A7105_regs[r];
        if (is_cx20()) {
            if (r == A7105_0E_DATA_RATE) v = 0x01;
            if (r == A7105_1F_CODE_I) v = 0x1F;
            if (r == A7105_20_CODE_II) v = 0x1E;
        }
        if (v != 0xFF) A7105_WriteReg((u8)r, v);
    }
    A7105_Strobe(A7105_STANDBY);

    A7105_WriteReg(A7105_02_CALC, 0x01);
    A7105_ReadReg(A7105_02_CALC);
    if (!A7105_WaitCalc()) return false;
    if (A7105_ReadReg(A7105_22_IF_CALIB_I) & A7105_MASK_FBCF) return false;

    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_26_VCO_SBCAL_II, 0x3B);
    if (!A7105_CalibrateVCO(0x00)) return false;
    if (!A7105_CalibrateVCO(0xA0)) return false;

    A7105_WriteReg(A7105_25_VCO_SBCAL_I, 0x08);
    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return true;
}

// The low nibble of the ID picks the row and, by its bit 0, the direction; the next nibble is
// subtracted from the channels. A low byte of 0x23 means row 1, offset 2, reversed: the first
// digit, 1, gives 10 - 2 = 8 at index 15 and 90 - 2 = 88 at index 14. With offsets up to 9 the
// results stay within 1 to 160.
void build_hops() {
    u8 row = (id & 0x0F) >> 1;
    u8 offset = (id & 0xFF) >> 4;
    for (int i = 0; i < NUM_HOPS; i++) {
        u8 digits = tx_channels[row][i >> 2];
        u8 digit = (i & 2) ? digits & 0x0F : digits >> 4;
        u8 ch = digit * 10 + ((i & 1) ? 80 : 0);
        if (is_cx20()) {
            // On the CX20 the lowest and highest channels are replaced. What 160 becomes depends
            // on the offset: 55 for 0 to 3, 45 for 4 to 8 and 41 for 9, which leaves 52 to 55, 37
            // to 41 and 32 after the subtraction below.
            if (ch == 10)
                ch = 65;
            else if (ch == 160)
                ch = offset < 4 ? 55 : offset < 9 ? 45 : 41;
        }
        hopping_frequency[(id & 1) ? 15 - i : i] = ch - offset;
    }
}

bool positive(int ch) {
    return Channels[ch] > 0;
}

// Bytes 10 and 12 are the high bytes of the third and fourth channels. A full-throw value of 1994
// = 0x7CA leaves their upper bits free, so the flags are ORed in, and this has to run after the
// channel loop has written them.
void add_v9x9_flags() {
    if (positive(4)) packet[12] |= FLAG_V9X9_LED;
    if (positive(7)) packet[12] |= FLAG_V9X9_UNK;
    if (positive(5)) packet[10] |= FLAG_V9X9_VIDEO;
    if (positive(6)) packet[10] |= FLAG_V9X9_CAMERA;
}

// Replaces bytes 13 to 20, the places of the last four channels, so those channels reach the model
// as flags. Channels past the eighth count once the model has that many.
void add_v6x6_flags() {
    u8 flags = 0;
    packet[13] = 0x03;
    if (positive(4)) flags |= FLAG_V6X6_LED;
    if (positive(5)) flags |= FLAG_V6X6_FLIP;
    if (positive(6)) flags |= FLAG_V6X6_CAMERA;
    if (positive(7)) flags |= FLAG_V6X6_VIDEO;
    if (Model.num_channels > 8 && positive(8)) {
        packet[13] |= FLAG_V6X6_HLESS2;
        flags |= FLAG_V6X6_HLESS1;
    }
    if (Model.num_channels >= 10 && positive(9)) flags |= FLAG_V6X6_RTH;
    if (Model.num_channels >= 11 && positive(10)) flags |= FLAG_V6X6_XCAL;
    if (Model.num_channels >= 12 && positive(11)) flags |= FLAG_V6X6_YCAL;
    packet[14] = flags;
    constexpr u8 tail[6] = {0x10, 0x10, 0xAA, 0xAA, 0x60, 0x02};
    for (int i = 0; i < 6; i++)
        packet[15 + i] = tail[i];
}

void add_v912_flags() {
    // Advances before use, so the first packet after a start sends entry 1. The count runs from 0
    // to 9, and byte 18 is 2 in one packet out of ten.
    v912_counter = v912_counter >= 9 ? 0 : v912_counter + 1;
    packet[12] |= 0x20;
    packet[13] = 0x00;
    packet[14] = (positive(4) ? FLAG_V912_BTMBTN : 0) | (positive(5) ? FLAG_V912_TOPBTN : 0);
    packet[15] = 0x27;
    packet[16] = 0x03;
    packet[17] = v912_seq[v912_counter];
    packet[18] = v912_counter == 0 ? 0x02 : 0x00;
    packet[19] = 0x00;
    packet[20] = 0x00;
}

void flysky_build_packet(bool bind) {
    packet[0] = bind ? 0xAA : 0x55;
    packet[1] = id & 0xFF;
    packet[2] = (id >> 8) & 0xFF;
    packet[3] = (id >> 16) & 0xFF;
    packet[4] = (id >> 24) & 0xFF;
    for (int i = 0; i < PKT_CHANNELS; i++) {
        s32 value = 0;
        // One channel past the model's count is still sent.
        if (i <= Model.num_channels) {
            // Full throw maps to 1000 and 1994 and the centre to 1497; the product is taken in 64
            // bits so that a large channel value cannot overflow it. The result goes out low byte
            // first, 1497 = 0x5D9 as D9 05.
            value = (s32)((int64_t)Channels[i] * 497 / 10000 + 1497);
            if (i == 1 && is_cx20()) value = 3000 - value;
            if (value < 0) value = 0;
        }
        packet[5 + 2 * i] = value & 0xFF;
        packet[6 + 2 * i] = (value >> 8) & 0xFF;
    }
    switch (Model.proto_opts[0]) {
    case WLTOYS_EXT_V9X9:
        add_v9x9_flags();
        break;
    case WLTOYS_EXT_V6X6:
        add_v6x6_flags();
        break;
    case WLTOYS_EXT_V912:
        add_v912_flags();
        break;
    case WLTOYS_EXT_CX20:
        packet[19] = 0x00;
        // The low four bits of the hop number land in the high nibble: 0x13 gives 0x3A. The
        // callback increments the number after sending, so in a data packet this names the hop it
        // goes out on.
        packet[20] = (u8)((hopping_frequency_no << 4) | 0x0A);
        break;
    default:
        break;
    }
}

u16 flysky_cb() {
    if (counter == 0) {
        flysky_build_packet(false);
        A7105_WriteData(packet, PKT_LEN, hopping_frequency[hopping_frequency_no & 0x0F]);
        if (tx_power != Model.tx_power) {
            tx_power = Model.tx_power;
            A7105_SetPower(tx_power);
        }
    } else {
        flysky_build_packet(true);
        A7105_WriteData(packet, PKT_LEN, BIND_CHANNEL);
        counter--;
        if (counter == 0) PROTOCOL_SetBindState(0);
    }
    // Bind packets count too, so the first data packet after three of them uses index 3. The byte
    // wraps at 256, a multiple of 16, so the sequence continues without a jump.
    hopping_frequency_no++;
    return packet_period;
}

void initialize(bool bind) {
    CLOCK_StopTimer();
    packet_period = is_cx20() ? PERIOD_CX20 : PERIOD;
    bool started = false;
    for (int i = 0; i < MAX_START_TRIES && !started; i++) {
        A7105_Reset();
        CLOCK_ResetWatchdog();
        started = flysky_init();
    }
    if (!started) {
        tfp_printf("Flysky: the A7105 did not start\n");
        // No callback is scheduled, so nothing is sent until a later INIT or BIND succeeds.
        return;
    }

    if (Model.fixed_id) {
        id = Model.fixed_id;
    } else {
        // The checksums cover the whole model and transmitter settings, so an edit can change the
        // ID. This is why a start without a fixed ID goes through binding below.
        id = (Crc(&Model, sizeof Model) + Crc(&Transmitter, sizeof Transmitter)) % ID_MODULUS;
    }
    // A nibble of A to F becomes 3 to 8, so 0xA5 turns into 0x35. This has to precede
    // build_hops(), and the changed ID is also the one the packets carry.
    if ((id & 0xF0) > 0x90) id -= 0x70; // the offset below stays a single decimal digit
    build_hops();

    tx_power = Model.tx_power;
    A7105_SetPower(tx_power);
    hopping_frequency_no = 0;
    v912_counter = 0;
    if (bind || !Model.fixed_id) {
        counter = BIND_PACKETS;
        PROTOCOL_SetBindState((u32)packet_period * 2500 / 1000);
    } else {
        counter = 0;
    }
    CLOCK_StartTimer(FIRST_DELAY, flysky_cb);
}
} // namespace

intptr_t FLYSKY_Cmds(enum ProtoCmds cmd) {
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
        return A7105_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        // Matches initialize(), which also binds on INIT when there is no fixed ID.
        return Model.fixed_id ? 0 : 1;
    case PROTOCMD_NUMCHAN:
        return 12;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 8;
    case PROTOCMD_CURRENT_ID:
        return id;
    case PROTOCMD_GETOPTIONS:
        return reinterpret_cast<intptr_t>(flysky_opts);
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
