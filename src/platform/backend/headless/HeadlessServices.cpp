#include "platform/backend/headless/HeadlessServices.h"

namespace cw {

void HeadlessServices::vibrate(int milliseconds) { m_pulses.push_back({milliseconds, m_clock ? *m_clock : 0.0}); }

} // namespace cw
