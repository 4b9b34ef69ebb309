#pragma once

namespace orvo::threat {

// Declared in this order on purpose: screens rank verdicts by it.
enum class ScanVerdict { clean, suspicious, malicious, unknown };

} // namespace orvo::threat
