// The protocol test harness: one protocol started through the framework on the sim host, its
// callback driven through virtual time, and everything it did recorded.
//
//   ProtocolHarness h(PROTOCOL_DEVO);       // a cleared model using DEVO, all modules fitted
//   Model.fixed_id = 123;                   // adjust the model before starting
//   h.start();                              // PROTOCOL_Init(0): safety check, PROTOCMD_INIT
//   h.run_callbacks(10);                    // until the callback has run ten more times
//   h.frames();  h.delays();  h.bind_calls; // bus frames, callback delays, PROTOCOL_SetBindState
//
// By default the bus echoes every byte, as the emulator's does; install a chip model (FakeCyrf
// below, or any SimChip) to answer status reads, hand out an ID or deliver received frames.
#pragma once

#include "protocol/interface.h"
#include "target/common/emu/sim/sim.h"

#include <deque>
#include <string>
#include <vector>

// The bytes of one chip-select frame, from select to deselect of one module.
struct BusFrame {
    int module = TX_MODULE_LAST;
    u32 time = 0;
    std::vector<u8> out;   // bytes sent
    std::vector<u8> in;    // bytes received at the same time
    std::vector<u8> read3; // three-wire reads, in order
};

// One register access of a CYRF6936 frame.
struct CyrfAccess {
    bool write;
    u8 reg;
    std::vector<u8> data; // written, or read
    bool operator==(const CyrfAccess &o) const = default;
};

class ProtocolHarness {
  public:
    // A cleared model using `protocol` with 8 channels, the four transceivers fitted at fixed
    // pins, Telemetry cleared, the tick started, recording on, the protocol loaded (not started).
    explicit ProtocolHarness(enum Protocols protocol);
    ~ProtocolHarness();
    ProtocolHarness(const ProtocolHarness &) = delete;
    ProtocolHarness &operator=(const ProtocolHarness &) = delete;

    // PROTOCOL_Init(force); the frames of the set-up are recorded like the rest.
    void start(u8 force = 0);
    // Run virtual time until the callback has run `n` more times; false when it stopped first.
    bool run_callbacks(int n);
    // Run `ms` milliseconds of virtual time.
    void advance(u32 ms);
    // Forget everything recorded so far (frames, delays, bind calls).
    void clear();

    std::vector<BusFrame> frames() const;
    std::vector<u16> delays() const;
    std::vector<u32> callback_times() const;
    std::vector<u32> bind_calls;
};

// Decoding CYRF6936 frames.
CyrfAccess cyrf_decode(const BusFrame &f);
std::vector<CyrfAccess> cyrf_accesses(const std::vector<BusFrame> &frames);
// Only the register writes of single bytes, as (register, value) pairs.
std::vector<std::pair<u8, u8>> cyrf_writes(const std::vector<BusFrame> &frames);
// The packets loaded into the transmit buffer, in order.
std::vector<std::vector<u8>> cyrf_tx_packets(const std::vector<BusFrame> &frames);
// Readable dump of frames ("CYRF6936 > 9d 38 < 9d 38"), for failure messages.
std::string dump(const std::vector<BusFrame> &frames);
std::string hex(const std::vector<u8> &bytes);

// A small model of a CYRF6936: registers that keep what was written, a manufacturing ID,
// per-channel signal levels, transmissions that complete at once (or never), and received
// frames handed out on the next receive start.
class FakeCyrf : public SimChip {
  public:
    FakeCyrf();
    ~FakeCyrf() override;
    u8 regs[0x40] = {};
    u8 mfg_id[6] = {};
    u8 rssi[80] = {};
    bool tx_completes = true;
    int rx_count = -1; // what RX_COUNT reads for a received frame; -1 for the frame's length
    std::deque<std::vector<u8>> rx_frames;
    std::vector<std::vector<u8>> sent; // the transmit buffer at each TX GO

    void select(int module, bool selected) override;
    u8 xfer(int module, u8 out) override;

  private:
    int pos = 0;
    u8 addr = 0;
    bool writing = false;
    std::vector<u8> tx_buf, rx_cur;
    size_t rx_pos = 0;
    void write(u8 reg, u8 v);
    u8 read(u8 reg);
};
