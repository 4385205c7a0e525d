// YD717 and its relatives on the nRF24L01: 8-byte (or 9-byte with a check) packets every
// millisecond on RF channel 0x3C with auto-acknowledge; a first data packet that is not
// acknowledged sends the receiver bind packets until one is.
#include "protocol/interface.h"

#include "protocol/nrf24l01_common.h"

#include "music.h"

namespace {
// After a start, one data packet goes to the model's own address, and the next callback judges
// from the chip's status whether it arrived. If so, the state machine moves to plain data. If not,
// it switches to the format's bind address, sends a burst of bind packets, returns to its own
// address and tries a data packet again. Every send clears the status, so the verdict must be read
// before the next send.
enum { YD717_INIT1 = 0, YD717_BIND2, YD717_BIND3, YD717_DATA };
enum { OPT_FORMAT, OPT_NO_ACK };
enum { FORMAT_YD717, FORMAT_SKYWLKR, FORMAT_XINXUN, FORMAT_NIHUI, FORMAT_SYMAX4 };

constexpr int MAX_PACKET_SIZE = 9;
constexpr u16 FIRST_DELAY = 500;
constexpr u16 PACKET_PERIOD = 1000;
constexpr u16 BIND_COUNT = 5;
constexpr u8 RF_CHANNEL = 0x3C;

// clang-format off
const char *const yd717_opts[] = {
    _tr_noop("Format"), "YD717", "Sky Wlkr", "XinXun", "Ni Hui", "SymaX4", nullptr,
    "USE A.ACK", _tr_noop("Yes"), _tr_noop("No"), nullptr,
    nullptr,
};
// clang-format on
constexpr nrf::Info INFO = {9, 5, 1, yd717_opts};

u8 phase;
u8 packet[MAX_PACKET_SIZE];
u8 rx_tx_addr[5];
u16 counter;
u8 tx_power;

u8 format() {
    return (u8)Model.proto_opts[OPT_FORMAT];
}
// The option lists "Yes" first, so the value 0 means that acknowledgements are used.
bool use_ack() {
    return Model.proto_opts[OPT_NO_ACK] == 0;
}
u8 packet_size() {
    return format() == FORMAT_YD717 ? 8 : 9;
}

// At -FULL the result is 0, at zero 128 and at +FULL 255; half deflection gives (127 + 256) >> 1 =
// 191.
u8 stick(int ch) {
    return (u8)(((nrf::channel(ch) * 255 / nrf::FULL) + 256) >> 1);
}

// A bind packet carries the first four address bytes; the fifth is the constant 0xC1 and is left
// out.
void build_packet(bool bind) {
    if (bind) {
        for (int i = 0; i < 4; i++)
            packet[i] = rx_tx_addr[i];
        packet[4] = 0x56;
        packet[5] = 0xAA;
        packet[6] = format() == FORMAT_NIHUI ? 0x00 : 0x32;
        packet[7] = 0x00;
    } else {
        u8 throttle = stick(3);
        u8 rudder, rudder_trim;
        if (format() == FORMAT_XINXUN) {
            rudder = stick(4);
            // Here the rudder is not inverted but its trim is, so the trim matches the other
            // formats: a stick value of 200 gives 55 >> 1 = 27 either way.
            rudder_trim = (u8)((255 - rudder) >> 1);
        } else {
            rudder = (u8)~stick(4);
            rudder_trim = (u8)(rudder >> 1);
        }
        u8 elevator = stick(2);
        u8 elevator_trim = (u8)(elevator >> 1);
        u8 aileron = (u8)~stick(1);
        u8 aileron_trim = (u8)(aileron >> 1);
        u8 flags = 0;
        if (nrf::channel_on(5)) flags |= 0x0F;
        if (nrf::channel_on(6)) flags |= 0x80;
        if (nrf::channel_on(7)) flags |= 0x40;
        if (nrf::channel_on(8)) flags |= 0x20;
        if (nrf::channel_on(9)) flags |= 0x10;
        packet[0] = throttle;
        packet[1] = rudder;
        packet[3] = elevator;
        packet[4] = aileron;
        // The same three trims in another order; the sticks keep their places.
        if (format() == FORMAT_YD717) {
            packet[2] = elevator_trim;
            packet[5] = aileron_trim;
            packet[6] = rudder_trim;
        } else {
            packet[2] = rudder_trim;
            packet[5] = elevator_trim;
            packet[6] = aileron_trim;
        }
        packet[7] = flags;
    }
    // YD717 sends eight bytes, so its ninth is neither filled nor sent.
    if (format() != FORMAT_YD717) packet[8] = (u8)~nrf::sum(packet, 0, 7);
}

void send_packet(bool bind) {
    build_packet(bind);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x30); // clear TX_DS and MAX_RT
    // A packet that ran out of retries stays in the chip's queue and would go out ahead of the new
    // one.
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, packet_size());
    nrf::follow_power(tx_power);
}

// Whether the last packet counts as received: retransmits exhausted (MAX_RT) means lost.
bool packet_ack() {
    if (!use_ack()) return true;
    // Only MAX_RT without TX_DS counts as lost. With neither bit set the packet is still under way
    // and passes as received. With acknowledgements off the answer is yes at once, so no bind
    // packets are sent.
    return (NRF24L01_ReadReg(NRF24L01_07_STATUS) & 0x30) != 0x10;
}

// The chip listens for acknowledgements on pipe 0, so that address has to equal the transmit
// address.
void set_rx_tx_addr(const u8 *addr) {
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, addr, 5);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, 5);
}

void yd717_init() {
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(TX_EN);
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, 0x0A);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, use_ack() ? 0x3F : 0x00);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, 0x3F);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, 0x03);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, 0x1A);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, RF_CHANNEL);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_WriteReg(NRF24L01_0C_RX_ADDR_P2, 0xC3);
    NRF24L01_WriteReg(NRF24L01_0D_RX_ADDR_P3, 0xC4);
    NRF24L01_WriteReg(NRF24L01_0E_RX_ADDR_P4, 0xC5);
    NRF24L01_WriteReg(NRF24L01_0F_RX_ADDR_P5, 0xC6);
    for (u8 reg = NRF24L01_11_RX_PW_P0; reg <= NRF24L01_16_RX_PW_P5; reg++)
        NRF24L01_WriteReg(reg, 8);
    NRF24L01_Activate(0x73); // the feature registers
    // These two registers take writes only after the activation above.
    NRF24L01_WriteReg(NRF24L01_1C_DYNPD, 0x3F);
    // With dynamic payload length the size written decides what goes on air, which lets nine-byte
    // packets through despite the fixed width of 8.
    NRF24L01_WriteReg(NRF24L01_1D_FEATURE, 0x07);
    set_rx_tx_addr(rx_tx_addr);
}

void yd717_init1() {
    u8 b = format() == FORMAT_SYMAX4 ? 0x60 : format() == FORMAT_NIHUI ? 0x64 : 0x65;
    const u8 bind_addr[5] = {b, b, b, b, b};
    set_rx_tx_addr(bind_addr);
}

void yd717_init2() {
    set_rx_tx_addr(rx_tx_addr);
}

u16 yd717_callback() {
    switch (phase) {
    case YD717_INIT1:
        send_packet(false);
        MUSIC_Play(MUSIC_TELEMALARM1);
        phase = YD717_BIND3;
        break;
    case YD717_BIND2:
        // The lost-packet branch sends one bind packet itself before the five counted here, so a
        // burst has six.
        if (counter == 0) {
            // The address must change back before the data packet, or its acknowledgement would
            // say nothing about the model's own receiver.
            yd717_init2();
            send_packet(false);
            phase = YD717_BIND3;
        } else {
            send_packet(true);
            counter--;
        }
        break;
    case YD717_BIND3:
        if (packet_ack()) {
            phase = YD717_DATA;
            PROTOCOL_SetBindState(0);
            MUSIC_Play(MUSIC_DONE_BINDING);
            send_packet(false);
        } else {
            yd717_init1();
            counter = BIND_COUNT;
            send_packet(true);
            phase = YD717_BIND2;
        }
        break;
    // The acknowledgement is no longer checked: later losses do not lead back to binding.
    case YD717_DATA:
        send_packet(false);
        break;
    }
    return PACKET_PERIOD;
}

void initialize() {
    CLOCK_StopTimer();
    tx_power = (u8)Model.tx_power;
    // The highest byte comes first: 0x11223344 gives the address 11 22 33 44 C1. It must be ready
    // before yd717_init, which writes it to the chip.
    u32 s = nrf::id_state();
    for (int i = 0; i < 4; i++)
        rx_tx_addr[i] = (u8)(s >> (24 - 8 * i));
    rx_tx_addr[4] = 0xC1;
    yd717_init();
    phase = YD717_INIT1;
    // The bind has no time limit; it ends when a data packet passes packet_ack.
    PROTOCOL_SetBindState(BIND_FOREVER);
    CLOCK_StartTimer(FIRST_DELAY, yd717_callback);
}
} // namespace

intptr_t YD717_Cmds(enum ProtoCmds cmd) {
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    default:
        return nrf::answer(cmd, INFO);
    }
}
