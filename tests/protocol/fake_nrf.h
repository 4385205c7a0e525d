// A small model of an nRF24L01 on the protocol bus: registers that keep what was written,
// STATUS with write-one-to-clear interrupt bits, payloads recorded with the RF channel, address
// and time they went out on, transmissions that complete, are lost or never end, acknowledge
// payloads handed back, and an optional BK2421 register bank 1.
#pragma once

#include "protocol/harness.h"

#include <deque>
#include <vector>

class FakeNrf : public SimChip {
  public:
    enum TxOutcome { SENT, LOST, PENDING };
    struct Packet {
        std::vector<u8> data;
        u8 channel;
        std::vector<u8> addr; // TX_ADDR, cut to the address width
        u8 rf_setup;
        u32 time;
    };

    FakeNrf();
    ~FakeNrf() override;
    u8 regs[0x20][5] = {};
    u8 status = 0x0E;
    bool bk2421 = false;              // answers the bank switch
    TxOutcome outcome = SENT;         // of every payload written
    std::deque<std::vector<u8>> acks; // acknowledge payloads, one per sent packet
    int rx_width = -1;                // what R_RX_PL_WID answers; -1 for the payload's length
    std::vector<Packet> sent;
    std::vector<std::vector<u8>> bank1_writes; // register then bytes, written in bank 1

    void select(int module, bool selected) override;
    u8 xfer(int module, u8 out) override;

    // A payload received over the air: read back through R_RX_PAYLOAD, with RX_DR set.
    void receive(const std::vector<u8> &payload);
    // Only the packets of the given length (to tell bind from data, for instance).
    std::vector<std::vector<u8>> payloads(size_t len = 0) const;
    std::vector<u8> channels() const;

  private:
    int pos = 0;
    u8 cmd = 0;
    bool bank1 = false;
    std::vector<u8> cur, rx;
    void finish();
};

// The nRF24L01 frames as short texts: "W05 08" (register write), "R07" (register read),
// "TX f9 96 ..." (payload), "50 53" (other commands as sent).
std::vector<std::string> nrf_ops(const std::vector<BusFrame> &frames);
