/*
 * Records pulses and opened URLs in bounded queues; a pulse is stamped with game time, or 0
 * without a clock.
 */
#include "platform/backend/headless/HeadlessServices.h"

namespace cw {

namespace {
template <class T> void record(std::deque<T>& records, T entry) {
    records.push_back(std::move(entry));
    // The 257th entry pushes out the first.
    if (records.size() > HeadlessServices::kRecordCapacity) records.pop_front();
}
} // namespace

void HeadlessServices::vibrate(int milliseconds) {
    record(m_pulses, Pulse{milliseconds, m_clock ? *m_clock : 0.0});
}

void HeadlessServices::openUrl(std::string_view url) {
    record(m_urls, std::string(url));
}

} // namespace cw
