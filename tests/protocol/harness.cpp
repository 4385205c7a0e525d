/*
 * Brings the global radio state to a known start, runs one protocol on virtual time and turns the
 * simulator's logs into values a test can compare. The constructor stops the previous protocol,
 * clears the globals, and only then hooks the bind state, starts recording and loads the new one;
 * start() and run_callbacks() follow. frames() rebuilds chip-select frames from the flat event
 * log, and the cyrf_ functions and dump() work on its result. FakeCyrf sits on the other side of
 * the bus and acts on each byte as it arrives.
 */
#include "protocol/harness.h"

#include "mixer.h"
#include "telemetry.h"
#include "target/common/emu/emu.h"

#include <cstdio>
#include <cstring>

namespace {
// The hook is handed only a duration, so the current harness publishes its bind_calls through this
// pointer; one harness can record at a time.
std::vector<u32> *bind_log;
void record_bind(u32 msec) {
    if (bind_log) bind_log->push_back(msec);
}
// Longest a protocol may go between two callbacks before run_callbacks gives up.
constexpr u32 MAX_GAP_MS = 70000;
} // namespace

ProtocolHarness::ProtocolHarness(enum Protocols protocol) {
    // Whatever ran before is stopped and forgotten.
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_DeInit();
    memset(&Model, 0, sizeof Model);
    memset(&Transmitter, 0, sizeof Transmitter);
    memset(&Telemetry, 0, sizeof Telemetry);
    // Channels is volatile, so it is cleared element by element where the structs above use
    // memset.
    for (volatile s32 &c : Channels)
        c = 0;
    Model.protocol = protocol;
    Model.num_channels = 8;
    Transmitter.mode = MODE_2;
    const u32 ports[4] = {0xBBBBBBBB, 0xAAAAAAAA, 0xCCCCCCCC, 0xDDDDDDDD};
    // The pin masks run down from bit 12: 0x1000, 0x0800, 0x0400, 0x0200.
    for (int m = 0; m < 4; m++)
        Transmitter.module_enable[m] = mcu_pin{ports[m], (u16)(1u << (12 - m))};
    EMU_ReleaseInputs();
    SIM_SpiSetChip(nullptr);
    for (int m = 0; m < TX_MODULE_LAST; m++)
        SIM_SetChipReset(m, 1);
    bind_log = &bind_calls;
    PROTOCOL_BindStateHook = record_bind;
    // A mixer tick left running by an earlier test would overwrite the channel values a test sets.
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    CLOCK_ClearMsecCallback(LOW_PRIORITY);
    SIM_StartTicks();
    SIM_SpiRecord(true);
    PROTOCOL_Load(1);
}

ProtocolHarness::~ProtocolHarness() {
    // The timer stops before the hook goes, and bind_log must be null before bind_calls dies with
    // this object.
    CLOCK_StopTimer();
    PROTOCOL_BindStateHook = nullptr;
    bind_log = nullptr;
    SIM_SpiRecord(false);
    SIM_SpiSetChip(nullptr);
}

void ProtocolHarness::start(u8 force) {
    PROTOCOL_Init(force);
}

bool ProtocolHarness::run_callbacks(int n) {
    size_t want = SIM_ProtoTimerRuns().size() + n;
    u32 waited = 0;
    // The count is checked after whole milliseconds, so it may pass want if callbacks fall close
    // together. A run resets waited; 70001 idle milliseconds in a row end the wait with false.
    while (SIM_ProtoTimerRuns().size() < want) {
        size_t before = SIM_ProtoTimerRuns().size();
        SIM_Advance(1);
        waited = SIM_ProtoTimerRuns().size() == before ? waited + 1 : 0;
        if (waited > MAX_GAP_MS) return false;
    }
    return true;
}

void ProtocolHarness::advance(u32 ms) {
    SIM_Advance(ms);
}

void ProtocolHarness::clear() {
    SIM_SpiClear();
    bind_calls.clear();
}

std::vector<BusFrame> ProtocolHarness::frames() const {
    std::vector<BusFrame> out;
    BusFrame *cur = nullptr;
    for (const SimSpiEvent &e : SIM_SpiEvents()) {
        switch (e.kind) {
        case SimSpiEvent::SELECT:
            out.push_back(BusFrame{e.module, e.time, {}, {}, {}});
            // cur points into out, whose elements can move when it grows, so it is taken again
            // after each push_back. A select without bytes still leaves a frame, with out empty.
            cur = &out.back();
            break;
        case SimSpiEvent::DESELECT:
            cur = nullptr;
            break;
        case SimSpiEvent::XFER:
        case SimSpiEvent::READ3WIRE:
            if (!cur) { // bytes outside any chip select still show up, in a frame of their own
                out.push_back(BusFrame{TX_MODULE_LAST, e.time, {}, {}, {}});
                cur = &out.back();
            }
            if (e.kind == SimSpiEvent::XFER) {
                cur->out.push_back(e.out);
                cur->in.push_back(e.in);
            } else {
                cur->read3.push_back(e.in);
            }
            break;
        }
    }
    return out;
}

std::vector<u16> ProtocolHarness::delays() const {
    std::vector<u16> d;
    for (const SimTimerRun &r : SIM_ProtoTimerRuns())
        d.push_back(r.delay);
    return d;
}

std::vector<u32> ProtocolHarness::callback_times() const {
    std::vector<u32> t;
    for (const SimTimerRun &r : SIM_ProtoTimerRuns())
        t.push_back(r.time);
    return t;
}

CyrfAccess cyrf_decode(const BusFrame &f) {
    CyrfAccess a{false, 0, {}};
    if (f.out.empty()) return a;
    a.write = f.out[0] & CYRF_WRITE;
    a.reg = f.out[0] & 0x3F;
    // The first byte holds the direction and the 6-bit register, so data starts at the second. A
    // read takes it from in, which frames() fills in step with out and is therefore just as long.
    const std::vector<u8> &bytes = a.write ? f.out : f.in;
    a.data.assign(bytes.begin() + 1, bytes.end());
    return a;
}

std::vector<CyrfAccess> cyrf_accesses(const std::vector<BusFrame> &frames) {
    std::vector<CyrfAccess> v;
    for (const BusFrame &f : frames)
        if (f.module == CYRF6936) v.push_back(cyrf_decode(f));
    return v;
}

std::vector<std::pair<u8, u8>> cyrf_writes(const std::vector<BusFrame> &frames) {
    std::vector<std::pair<u8, u8>> v;
    for (const CyrfAccess &a : cyrf_accesses(frames))
        if (a.write && a.data.size() == 1) v.emplace_back(a.reg, a.data[0]);
    return v;
}

std::vector<std::vector<u8>> cyrf_tx_packets(const std::vector<BusFrame> &frames) {
    std::vector<std::vector<u8>> v;
    // One entry per bus frame: a packet loaded in two frames gives two entries here, while
    // FakeCyrf joins them in tx_buf.
    for (const CyrfAccess &a : cyrf_accesses(frames))
        if (a.write && a.reg == CYRF_20_TX_BUFFER) v.push_back(a.data);
    return v;
}

std::string hex(const std::vector<u8> &bytes) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < bytes.size(); i++) {
        // A space, two digits and the terminator fill the four bytes of b exactly.
        snprintf(b, sizeof b, i ? " %02x" : "%02x", bytes[i]);
        s += b;
    }
    return s;
}

std::string dump(const std::vector<BusFrame> &frames) {
    static const char *const names[] = {"CYRF6936", "A7105", "CC2500", "NRF24L01", "MULTIMOD", "none"};
    std::string s;
    for (const BusFrame &f : frames) {
        s += std::to_string(f.time) + " " + names[f.module <= TX_MODULE_LAST ? f.module : TX_MODULE_LAST];
        s += " > " + hex(f.out) + " < " + hex(f.in);
        if (!f.read3.empty()) s += " 3w " + hex(f.read3);
        s += "\n";
    }
    return s;
}

FakeCyrf::FakeCyrf() {
    SIM_SpiSetChip(this);
}
FakeCyrf::~FakeCyrf() {
    SIM_SpiSetChip(nullptr);
}

void FakeCyrf::select(int module, bool selected) {
    if (module == CYRF6936 && selected) pos = 0;
}

u8 FakeCyrf::xfer(int module, u8 out) {
    if (module != CYRF6936) return out;
    if (pos++ == 0) {
        addr = out & 0x3F;
        writing = out & CYRF_WRITE;
        return 0;
    }
    if (writing) {
        write(addr, out);
        return 0;
    }
    return read(addr);
}

void FakeCyrf::write(u8 reg, u8 v) {
    switch (reg) {
    case CYRF_02_TX_CTRL:
        // The clear comes before the send, so 0xC0 sends an empty packet. Sending leaves tx_buf as
        // it is, and a second 0x80 without 0x40 sends the same bytes again.
        if (v & 0x40) tx_buf.clear();
        if (v & 0x80) {
            sent.push_back(tx_buf);
            regs[CYRF_04_TX_IRQ_STATUS] = tx_completes ? 0x02 : 0x00;
            // A finished transmission drops the start bit, so 0x80 is stored as 0x00; otherwise it
            // stays set and the status reads 0.
            if (tx_completes) v &= ~0x80;
        }
        regs[reg] = v;
        break;
    case CYRF_05_RX_CTRL:
        // With no frame queued the start changes neither RX_IRQ_STATUS nor RX_COUNT, so values
        // from an earlier frame remain.
        if ((v & 0x80) && !rx_frames.empty()) {
            rx_cur = rx_frames.front();
            rx_frames.pop_front();
            rx_pos = 0;
            regs[CYRF_07_RX_IRQ_STATUS] = 0x02;
            regs[CYRF_09_RX_COUNT] = rx_count >= 0 ? (u8)rx_count : (u8)rx_cur.size();
        }
        regs[reg] = v & 0x7F;
        break;
    case CYRF_20_TX_BUFFER:
        tx_buf.push_back(v);
        break;
    default:
        regs[reg] = v;
        break;
    }
}

u8 FakeCyrf::read(u8 reg) {
    switch (reg) {
    case CYRF_13_RSSI:
        // The remainder keeps the index inside the 80 levels: channel 85 reads level 5.
        return rssi[regs[CYRF_00_CHANNEL] % 80];
    case CYRF_21_RX_BUFFER:
        // Each byte read uses up one of the frame, also across separate bus frames; after the last
        // one the answer is 0.
        return rx_pos < rx_cur.size() ? rx_cur[rx_pos++] : 0;
    case CYRF_25_MFG_ID:
        return pos - 2 < 6 ? mfg_id[pos - 2] : 0;
    default:
        return regs[reg];
    }
}
