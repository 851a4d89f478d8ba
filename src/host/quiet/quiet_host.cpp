/*
 * Records each request and moves now_ms forward without waiting; duringDelay runs before the
 * delay's time is added.
 */
#include "host/quiet/quiet_host.h"

#include "platform/hosting/host.h"

bool QuietHost::OpenDisplay(std::string& reason) {
  reason = "no display here";
  return display;
}

void QuietHost::InputQuery(QueryKind) {
  ++queries;
  now_ms += 1;
}

void QuietHost::Delay(int delay_ms) {
  delays.push_back(delay_ms);
  if (duringDelay) duringDelay();
  now_ms += delay_ms;
}
