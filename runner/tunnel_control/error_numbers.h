#pragma once
// Windows error numbers the service algorithms branch on. Every platform port reports its failures in
// these numbers, so the algorithms read the same on Windows and on Linux.

#include <cstdint>

namespace tunnel_control::win_error {

constexpr uint32_t kSuccess = 0;
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kNotEnoughMemory = 8;
constexpr uint32_t kWriteFault = 29;
constexpr uint32_t kNotSupported = 50;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kInvalidLevel = 124;
constexpr uint32_t kModNotFound = 126;
constexpr uint32_t kProcNotFound = 127;
constexpr uint32_t kAlreadyExists = 183;
constexpr uint32_t kStillActive = 259; // exit code of a process that has not ended
constexpr uint32_t kInvalidSid = 1337;
constexpr uint32_t kServiceRequestTimeout = 1053;
constexpr uint32_t kServiceDoesNotExist = 1060;
constexpr uint32_t kServiceCannotAcceptControl = 1061;
constexpr uint32_t kServiceNotActive = 1062;
constexpr uint32_t kServiceAlreadyRunning = 1056;
constexpr uint32_t kServiceDisabled = 1058;
constexpr uint32_t kServiceMarkedForDelete = 1072;
constexpr uint32_t kServiceExists = 1073;
constexpr uint32_t kCancelled = 1223;

} // namespace tunnel_control::win_error
