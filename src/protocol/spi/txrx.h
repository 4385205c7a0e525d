// What the four transceiver drivers share.
#pragma once

// Which amplifier path of a transceiver is on: the external power amplifier for transmitting,
// the low-noise amplifier for receiving, or neither.
enum TXRX_State {
    TXRX_OFF = 0,
    TX_EN,
    RX_EN,
};
