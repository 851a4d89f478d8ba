#pragma once
// The resident mouse driver, reached through software interrupt 33h with a register record.
// It tracks the pointer, counts presses and releases, and owns the graphics cursor, which
// the host draws over the visual page when it presents. Input reaches it through the host's
// doors (platform/hosting/input.h).
#include <cstdint>

#include "platform/graph.h"

// Register record of the run-time's software-interrupt service.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
};

// Intr: loads the registers, issues the interrupt, stores them back. Only 33h is answered.
void Intr(uint8_t interrupt, Registers& regs);
