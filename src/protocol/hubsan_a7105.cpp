// Hubsan4 on the A7105: a bind handshake on one channel chosen by the session ID, then one
// 16-byte packet every 10 ms with the sticks and the model's flags in one of three formats, the
// video-transmitter frequency announced when it changes, and the battery voltage received in
// between when telemetry is on.
//
// The callback runs in the tick (it writes Telemetry); the entry function on the main thread
// after the framework has stopped the callback. The chip start runs on the main thread.
#include "protocol/interface.h"

#include "mixer.h"
#include "protocol/nrf24l01_common.h"
#include "telemetry.h"

namespace {
constexpr int PKT_LEN = 16;
constexpr u16 FIRST_DELAY = 10000;
constexpr u32 ID_NORMAL = 0x55201041;
constexpr u32 ID_PLUS = 0xAA201041; // the other receiver generation
// A chip that never calibrates would otherwise hold the main thread for good.
constexpr int MAX_START_TRIES = 5;
constexpr int BIND_TX_POLLS = 20;
constexpr int TELEM_POLLS = 10;
// Lies above all state numbers, so it can be added to a bind state and removed again without
// losing it.
constexpr u8 WAIT_WRITE = 0x80; // a packet written, its end awaited
constexpr int START_PACKETS = 100;
constexpr s16 DEFAULT_VTX = 5885;
constexpr s32 FULL_SCALE = 10000;
constexpr u8 MODE_TRER = 0x01; // A7105_00_MODE: transmission or reception still running

enum {
    BIND_1,
    BIND_2,
    BIND_3,
    BIND_4,
    BIND_5,
    BIND_6,
    BIND_7,
    BIND_8,
    DATA_1,
    DATA_2,
    DATA_3,
    DATA_4,
    DATA_5,
};

enum { OPT_FORMAT, OPT_VTX, OPT_TELEM };
enum { FORMAT_H107, FORMAT_H301, FORMAT_H501 };
enum { TELEM_ON, TELEM_OFF };

// Values repeat because the groups belong to different formats or different packet bytes. Use a
// flag only with the byte named above its group.
enum {
    // H107 under the normal ID: byte 9
    FLAG_VIDEO = 0x01,
    FLAG_LED = 0x04,
    FLAG_FLIP = 0x08,
    // the other generation: byte 13
    FLAG_SNAPSHOT = 0x01,
    FLAG_FLIP_PLUS = 0x80,
    // H301: byte 9
    FLAG_H301_VIDEO = 0x01,
    FLAG_H301_STAB = 0x02,
    FLAG_H301_LED = 0x10,
    FLAG_H301_RTH = 0x40,
    // H501: byte 9
    FLAG_H501_VIDEO = 0x01,
    FLAG_H501_LED = 0x04,
    FLAG_H501_RTH = 0x20,
    FLAG_H501_HEADLESS1 = 0x40,
    FLAG_H501_GPS_HOLD = 0x80,
    // H501: byte 13
    FLAG_H501_SNAPSHOT = 0x01,
    FLAG_H501_HEADLESS2 = 0x02,
    FLAG_H501_ALT_HOLD = 0x08,
};

// clang-format off
const char *const hubsan_opts[] = {
    _tr_noop("Format"), "H107", "H301", "H501", nullptr,
    _tr_noop("vTX MHz"), "5645", "5945", "5", nullptr,
    _tr_noop("Telemetry"), _tr_noop("On"), _tr_noop("Off"), nullptr,
    nullptr,
};
// clang-format on

constexpr u8 allowed_ch[12] = {0x14, 0x1E, 0x28, 0x32, 0x3C, 0x46, 0x50, 0x5A, 0x64, 0x6E, 0x78, 0x82};
constexpr u8 bind_tail[9] = {0x08, 0xE4, 0xEA, 0x9E, 0x50, 0xDB, 0x04, 0x26, 0x79};
constexpr u8 data_tail[5] = {0x64, 0xDB, 0x04, 0x26, 0x79};

// Shared by sending and receiving: a reply overwrites the packet just sent, so both builders clear
// it first.
u8 packet[PKT_LEN];
u8 channel;
u32 sessionid;
// Besides being written to the chip, it selects the packet layout through plus_format().
u32 id_data; // the receiver generation's ID word
u8 state;
u16 bind_passes;  // passes through BIND_1
u8 handshake;     // the counter the other generation's bind packets carry
u32 packet_count; // data packets sent
s16 vtx_sent;     // the frequency last announced
u8 sub_step;      // 0..7 within the 10 ms of one packet
bool receiving;

u8 format() {
    return (u8)Model.proto_opts[OPT_FORMAT];
}

// Returns false as soon as one calibration fails, and the caller then resets the chip and starts
// over. The chip is put in standby before calibration and left there at the end.
bool hubsan_init() {
    constexpr u8 regs[][2] = {
        {A7105_01_MODE_CONTROL, 0x63}, {A7105_03_FIFOI, 0x0F},         {A7105_0D_CLOCK, 0x05},
        {A7105_0E_DATA_RATE, 0x04},    {A7105_15_TX_II, 0x2B},         {A7105_18_RX, 0x62},
        {A7105_19_RX_GAIN_I, 0x80},    {A7105_1C_RX_GAIN_IV, 0x0A},    {A7105_1F_CODE_I, 0x07},
        {A7105_20_CODE_II, 0x17},      {A7105_29_RX_DEM_TEST_I, 0x47},
    };
    A7105_WriteID(ID_NORMAL);
    for (const auto &rv : regs)
        A7105_WriteReg(rv[0], rv[1]);
    A7105_Strobe(A7105_STANDBY);

    A7105_WriteReg(A7105_02_CALC, 0x01);
    if (!A7105_WaitCalc()) return false;
    // The chip sets this bit when its filter calibration has failed, even though the calibration
    // itself has finished.
    if (A7105_ReadReg(A7105_22_IF_CALIB_I) & A7105_MASK_FBCF) return false;
    if (!A7105_CalibrateVCO(0x00)) return false;
    if (!A7105_CalibrateVCO(0xA0)) return false;

    A7105_SetTxRxMode(TX_EN);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(A7105_STANDBY);
    return true;
}

// Chooses the last byte so that all 16 add up to 0 modulo 256, which is what checksum_ok() tests.
// If the first 15 add up to 0x120, the byte is 0xE0.
void add_checksum() {
    u8 sum = 0;
    for (int i = 0; i < PKT_LEN - 1; i++)
        sum += packet[i];
    packet[PKT_LEN - 1] = (u8)-sum;
}

bool checksum_ok() {
    u8 sum = 0;
    for (u8 b : packet)
        sum += b;
    return sum == 0;
}

bool plus_format() {
    return format() == FORMAT_H501 || id_data == ID_PLUS;
}

// Reads state as well as step, so call it before WAIT_WRITE is added, or the comparisons with
// BIND_3 and BIND_7 go wrong.
void build_bind_packet(u8 step) {
    for (u8 &b : packet)
        b = 0;
    packet[0] = step;
    packet[1] = channel;
    packet[2] = (sessionid >> 24) & 0xFF;
    packet[3] = (sessionid >> 16) & 0xFF;
    packet[4] = (sessionid >> 8) & 0xFF;
    packet[5] = sessionid & 0xFF;
    if (!plus_format()) {
        // The nine bytes fill 6 to 14, just up to the checksum.
        for (int i = 0; i < 9; i++)
            packet[6 + i] = bind_tail[i];
    } else {
        if (state >= BIND_3) {
            packet[7] = 0x62;
            packet[8] = 0x16;
        }
        // Overwrites the top byte of the session ID with a counter that starts at 1. bind_cb()
        // looks for the value 9 in this byte.
        if (state == BIND_7) packet[2] = handshake++;
    }
    add_checksum();
}

// Takes a channel index from 0, whereas on() counts from 1. Centre gives 128 and full negative 0.
// Full positive would give 256 and is held at 255. The 64-bit product can't overflow.
u8 stick(int ch) {
    s32 v = (s32)((int64_t)Channels[ch] * 128 / FULL_SCALE + 128);
    return (u8)(v < 0 ? 0 : v > 255 ? 255 : v);
}

bool on(int ch) {
    return Channels[ch - 1] > 0;
}

// The first 100 packets, about one second, carry fixed flags. In the plus layout the sticks are
// held at 0x80 as well.
void build_data_packet() {
    for (u8 &b : packet)
        b = 0;
    bool start = packet_count < START_PACKETS;
    // Test 20 before 10: packet 19 also satisfies the second condition. H501 thus sends 0xE8 at 9,
    // 29, 49 and 0xE9 at 19, 39, 59, with all bytes but the checksum zero.
    if (format() == FORMAT_H501 && packet_count % 20 == 19) {
        packet[0] = 0xE9;
    } else if (format() == FORMAT_H501 && packet_count % 10 == 9) {
        packet[0] = 0xE8;
    } else {
        s16 vtx = Model.proto_opts[OPT_VTX];
        // vtx_sent starts equal to the model's setting, so without a change the frequency is first
        // announced at packet 100.
        bool announce = vtx != vtx_sent || packet_count == START_PACKETS;
        if (announce) {
            packet[0] = 0x40;
            // High byte first: 5885 = 0x16FD is sent as 0x16, 0xFD. The low byte takes the place
            // of stick(2), which is missing from this one packet.
            packet[1] = (u8)((u16)vtx >> 8);
            packet[2] = (u8)(vtx & 0xFF);
            packet[3] = 0x82;
            vtx_sent = vtx;
        } else {
            packet[0] = 0x20;
            packet[2] = stick(2);
        }
        // Inverting reverses the direction: 0 becomes 255, and centre 128 becomes 127.
        packet[4] = (u8)~stick(3);
        packet[6] = (u8)~stick(1);
        packet[8] = stick(0);
        if (format() == FORMAT_H301) {
            packet[9] = start ? 0x02
                              : (u8)((on(5) ? FLAG_H301_LED : 0) | (on(6) ? FLAG_H301_STAB : 0) |
                                     (on(8) ? FLAG_H301_VIDEO : 0) | (on(10) ? FLAG_H301_RTH : 0));
            packet[10] = 0x18;
            packet[12] = 0x5C;
            packet[14] = 0xF6;
        } else if (plus_format()) {
            bool h501 = format() == FORMAT_H501;
            u8 pad = h501 ? 0 : 100;
            // Keeps the 0x82 of an announcement, which the padding would otherwise overwrite.
            packet[3] = announce ? packet[3] : pad;
            packet[5] = pad;
            packet[7] = pad;
            if (h501) {
                packet[9] = (u8)(0x02 | (on(5) ? FLAG_H501_LED : 0) | (on(8) ? FLAG_H501_VIDEO : 0) |
                                 (on(10) ? FLAG_H501_RTH : 0) | (on(11) ? FLAG_H501_GPS_HOLD : 0) |
                                 (on(9) ? FLAG_H501_HEADLESS1 : 0));
                packet[13] = (u8)((on(7) ? FLAG_H501_SNAPSHOT : 0) | (on(9) ? FLAG_H501_HEADLESS2 : 0) |
                                  (on(6) ? FLAG_H501_ALT_HOLD : 0));
            } else {
                packet[9] = (u8)(0x06 | (on(8) ? 0x01 : 0) | (on(9) ? 0x08 : 0));
                packet[13] = (u8)((on(7) ? FLAG_SNAPSHOT : 0) | (on(6) ? FLAG_FLIP_PLUS : 0));
            }
            packet[10] = h501 ? 0x1A : 0x19;
            packet[12] = 0x5C;
            packet[14] = 0x49;
            if (start) {
                // Byte 2 of an announcement is part of the frequency and must not be set to
                // centre.
                if (!announce) packet[2] = 0x80;
                packet[4] = 0x80;
                packet[6] = 0x80;
                packet[8] = 0x80;
                packet[9] = 0x06;
                packet[13] = 0x00;
            }
        } else {
            packet[9] = start ? 0x0E
                              : (u8)(0x02 | (on(5) ? FLAG_LED : 0) | (on(6) ? FLAG_FLIP : 0) |
                                     (on(8) ? FLAG_VIDEO : 0));
            for (int i = 0; i < 5; i++)
                packet[10 + i] = data_tail[i];
        }
    }
    add_checksum();
    packet_count++;
}

// Polls the chip until the transmission or reception running has ended.
bool wait_done(int polls) {
    for (int i = 0; i < polls; i++)
        if (!(A7105_ReadReg(A7105_00_MODE) & MODE_TRER)) return true;
    return false;
}

// The register holds 0x07 while binding and 0x0F for data. initialize() writes the same value when
// it skips binding.
void end_binding() {
    A7105_WriteReg(A7105_1F_CODE_I, 0x0F);
    PROTOCOL_SetBindState(0);
    state = DATA_1;
    sub_step = 0;
}

// Takes the voltage only from packets with a correct checksum and one of two types. Anything else
// leaves the last value in place.
void update_telemetry() {
    if (!checksum_ok() || (packet[0] != 0xE1 && packet[0] != 0xE7)) return;
    Telemetry.value[TELEM_DEVO_VOLT1] = packet[13];
    TELEMETRY_SetUpdated(TELEM_DEVO_VOLT1);
}

// Each odd-numbered bind state sends a packet, and the call after it switches to reception. The
// even-numbered state that follows then checks for a reply. Missing replies lead back to BIND_1,
// or from BIND_8 to BIND_7.
u16 bind_cb() {
    if (state & WAIT_WRITE) {
        state &= ~WAIT_WRITE;
        wait_done(BIND_TX_POLLS);
        if (state == BIND_7 && id_data == ID_PLUS) {
            // This generation answers nothing: the counter read back from the FIFO ends it.
            A7105_ReadData(packet, PKT_LEN);
            // The counter starts at 1 and grows with every BIND_7 packet, so the ninth one ends
            // the binding.
            if (packet[2] == 9) {
                end_binding();
                return 4500;
            }
        }
        A7105_SetTxRxMode(RX_EN);
        A7105_Strobe(A7105_RX);
        state++;
        return 4500;
    }
    switch (state) {
    case BIND_1:
        // Changes the ID on every 20th pass: passes 1-19 use the normal one, 20-39 the other, and
        // so on until a receiver answers. H501 stays with the normal ID.
        if (++bind_passes % 20 == 0 && format() != FORMAT_H501) {
            id_data = id_data == ID_NORMAL ? ID_PLUS : ID_NORMAL;
            A7105_WriteID(id_data);
        }
        [[fallthrough]];
    case BIND_3:
    case BIND_5:
    case BIND_7: {
        // Indexed by state. Only the entries for the sending states 0, 2, 4 and 6 are read.
        static constexpr u8 step_code[8] = {1, 0, 3, 0, 1, 0, 9, 0};
        A7105_Strobe(A7105_STANDBY);
        A7105_SetTxRxMode(TX_EN);
        build_bind_packet(step_code[state]);
        A7105_WriteData(packet, PKT_LEN, channel);
        state |= WAIT_WRITE;
        return 3000;
    }
    case BIND_2:
    case BIND_4:
    case BIND_6:
        // A reception still running means that no reply came, so the handshake starts again.
        if (A7105_ReadReg(A7105_00_MODE) & MODE_TRER) {
            state = BIND_1;
            return 4500;
        }
        A7105_ReadData(packet, PKT_LEN);
        if (state == BIND_4)
            A7105_WriteID((u32)packet[2] << 24 | (u32)packet[3] << 16 | (u32)packet[4] << 8 | packet[5]);
        state++;
        return 500;
    case BIND_8:
    default:
        if (A7105_ReadReg(A7105_00_MODE) & MODE_TRER) {
            state = BIND_7;
            return 15000;
        }
        A7105_ReadData(packet, PKT_LEN);
        // Under the normal ID a 9 in byte 1 of the reply ends the binding. Any other reply sends
        // BIND_7 again.
        if (packet[1] == 9 && id_data == ID_NORMAL) {
            end_binding();
            return 28000;
        }
        state = BIND_7;
        return 15000;
    }
}

// One packet takes eight calls: 3 ms after sending, then seven steps of 1 ms, together 10 ms.
// Power is refreshed at DATA_1, so every 50 ms.
u16 data_cb() {
    if (sub_step == 0) {
        if (state == DATA_1) A7105_SetPower(Model.tx_power);
        build_data_packet();
        A7105_Strobe(A7105_STANDBY);
        u8 ch = channel;
        // Every fifth packet goes 0x23 channels higher. The highest result is 0x82 + 0x23 = 0xA5,
        // which still fits the byte.
        if (state == DATA_5 && format() == FORMAT_H107 && id_data == ID_NORMAL) ch += 0x23;
        A7105_WriteData(packet, PKT_LEN, ch);
        state = state == DATA_5 ? DATA_1 : state + 1;
        receiving = false;
        sub_step = 1;
        return 3000;
    }
    if (Model.proto_opts[OPT_TELEM] == TELEM_ON) {
        // Reception may start only after the packet has left the chip. If it is still being sent,
        // the next step tries again.
        if (!receiving) {
            if (wait_done(TELEM_POLLS)) {
                A7105_SetTxRxMode(RX_EN);
                A7105_Strobe(A7105_RX);
                receiving = true;
            }
        } else if (wait_done(TELEM_POLLS)) {
            A7105_ReadData(packet, PKT_LEN);
            update_telemetry();
            // Restarts reception, as the chip stops listening after each packet.
            A7105_Strobe(A7105_RX);
        }
        // Returns to transmit mode in the last step, ready for the packet the next call sends.
        if (sub_step == 7) A7105_SetTxRxMode(TX_EN);
    }
    sub_step = sub_step == 7 ? 0 : sub_step + 1;
    return 1000;
}

// WAIT_WRITE makes a bind state larger than DATA_1, so the flag needs its own test, or the call
// would go to data_cb().
u16 hubsan_cb() {
    return state < DATA_1 || (state & WAIT_WRITE) ? bind_cb() : data_cb();
}

// If no try succeeds, it returns with the timer still stopped, so the callback does not run and no
// bind state is shown.
void initialize(bool bind) {
    CLOCK_StopTimer();
    if (Model.proto_opts[OPT_VTX] == 0) Model.proto_opts[OPT_VTX] = DEFAULT_VTX;
    bool started = false;
    for (int i = 0; i < MAX_START_TRIES && !started; i++) {
        A7105_Reset();
        // Several resets and calibrations in a row hold up the main thread, so the watchdog is fed
        // on every try.
        CLOCK_ResetWatchdog();
        started = hubsan_init();
    }
    if (!started) {
        tfp_printf("Hubsan: the A7105 did not start\n");
        return;
    }
    sessionid = nrf::id_state();
    // The remainder picks one of 12 channels, so an ID always gets the same one. sizeof equals the
    // entry count only because the entries are single bytes.
    channel = allowed_ch[sessionid % sizeof allowed_ch];
    id_data = ID_NORMAL;
    bind_passes = 0;
    handshake = 1;
    packet_count = 0;
    vtx_sent = Model.proto_opts[OPT_VTX];
    sub_step = 0;
    receiving = false;
    // H107 binds at every start, as PROTOCMD_CHECK_AUTOBIND reports. The other formats go straight
    // to data under the session ID unless a bind is requested.
    if (bind || format() == FORMAT_H107) {
        state = BIND_1;
        PROTOCOL_SetBindState(BIND_FOREVER);
    } else {
        A7105_WriteID(sessionid);
        A7105_WriteReg(A7105_1F_CODE_I, 0x0F);
        state = DATA_1;
    }
    CLOCK_StartTimer(FIRST_DELAY, hubsan_cb);
}
} // namespace

intptr_t HUBSAN_Cmds(enum ProtoCmds cmd) {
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
        return format() == FORMAT_H107 ? 1 : 0;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return 11;
    case PROTOCMD_GETOPTIONS:
        // Repeats the default from initialize(), because the options can be asked for before the
        // protocol has started.
        if (Model.proto_opts[OPT_VTX] == 0) Model.proto_opts[OPT_VTX] = DEFAULT_VTX;
        return reinterpret_cast<intptr_t>(hubsan_opts);
    case PROTOCMD_TELEMETRYSTATE:
        return Model.proto_opts[OPT_TELEM] == TELEM_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_DEVO;
    default:
        return 0;
    }
}
