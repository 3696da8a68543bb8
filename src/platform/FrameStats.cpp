/*
 * Collects one timing record per frame and reduces the records to figures on demand. Each record
 * is stored and, when there is a sink, also passed on at once as a text line. The summary asks for
 * three quantiles of each field, and every one is worked out afresh from the stored records.
 */
#include "platform/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cw {

FrameStats::FrameStats(Sink sink) : m_sink(std::move(sink)) {
    if (m_sink) m_sink("frame update_ms build_ms submit_ms wait_ms interval_ms");
}

void FrameStats::add(const FrameTimes& t) {
    m_frames.push_back(t);
    if (!m_sink) return;
    char line[128];
    // The record is already stored here, so size() - 1 numbers the frames from 0.
    std::snprintf(line, sizeof line, "%zu %.3f %.3f %.3f %.3f %.3f", m_frames.size() - 1, double(t.update),
                  double(t.build), double(t.submit), double(t.wait), double(t.interval));
    m_sink(line);
}

float FrameStats::quantile(float FrameTimes::*field, double q) const {
    if (m_frames.empty()) return 0;
    std::vector<float> v;
    v.reserve(m_frames.size());
    for (const FrameTimes& f : m_frames)
        v.push_back(f.*field);
    // Nearest rank: the smallest value with at least q of the frames at or below it.
    const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * double(v.size()));
    // The rank counts from 1 and the index from 0: 5 frames at q 0.5 give ceil(2.5) = 3, index 2.
    // At q 0 the rank is 0 and must be raised to 1, or the subtraction would wrap.
    const size_t k = size_t(std::max(rank, 1.0)) - 1;
    // Only position k has to be in sorted place. This reorders the copy, so m_frames keeps its
    // frame order.
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(k), v.end());
    return v[k];
}

std::string FrameStats::summary() const {
    std::string out = "frame stats: " + std::to_string(m_frames.size()) + " frames";
    const std::pair<const char*, float FrameTimes::*> fields[] = {{"update", &FrameTimes::update},
                                                                  {"build", &FrameTimes::build},
                                                                  {"submit", &FrameTimes::submit},
                                                                  {"wait", &FrameTimes::wait},
                                                                  {"interval", &FrameTimes::interval}};
    for (const auto& [name, field] : fields) {
        char part[96];
        std::snprintf(part, sizeof part, "; %s p50 %.3f p99 %.3f max %.3f ms", name,
                      double(quantile(field, 0.5)), double(quantile(field, 0.99)),
                      double(quantile(field, 1.0)));
        out += part;
    }
    return out;
}

} // namespace cw
