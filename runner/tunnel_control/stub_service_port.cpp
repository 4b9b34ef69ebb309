/*
 * Implements ServicePort for builds without a service manager. Every service, install, file and
 * library call fails without touching the system, mostly with kNotSupported, and queryState
 * reports unknown. The members that answer for real give Linux values: the uid as the user's
 * identity, /proc/self/exe as the program path, and the monotonic clock for timing and sleeping.
 * The data folder and display names are fixed texts.
 */
#include "runner/tunnel_control/stub_service_port.h"

#include "runner/tunnel_control/monotonic_clock.h"

#include <chrono>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tunnel_control {

using namespace win_error;

// Nothing here touches the system: there is no service manager to reach and no folder to own.

Opened<ManagerHandle> StubServicePort::openManager(ManagerAccess)
{
    // A null handle is the failure form. Connect and Disconnect report this error as
    // scm_unavailable, so the other service calls in this group are not reached from them.
    return {nullptr, kNotSupported};
}
Opened<ServiceHandle> StubServicePort::openService(ManagerHandle &, const std::string &, uint32_t)
{
    return {nullptr, kNotSupported};
}
Opened<ServiceHandle> StubServicePort::createService(ManagerHandle &, const ServiceConfig &)
{
    return {nullptr, kNotSupported};
}
uint32_t StubServicePort::changeServiceConfig(ServiceHandle &, const ServiceConfig &)
{
    return kNotSupported;
}
uint32_t StubServicePort::setServiceSidTypeUnrestricted(ServiceHandle &)
{
    return kNotSupported;
}
uint32_t StubServicePort::setServiceDescription(ServiceHandle &, const std::string &)
{
    return kNotSupported;
}
SecurityResult StubServicePort::setServiceSecurity(ServiceHandle &, const SecurityGrant &)
{
    return {SecurityResult::Failure::apply, kNotSupported};
}
uint32_t StubServicePort::deleteService(ServiceHandle &)
{
    return kNotSupported;
}
ServiceState StubServicePort::queryState(ServiceHandle &)
{
    // unknown falls to QueryStage's default branch and reads as disconnected.
    return ServiceState::unknown;
}
uint32_t StubServicePort::startService(ServiceHandle &)
{
    return kNotSupported;
}
uint32_t StubServicePort::stopService(ServiceHandle &)
{
    return kNotSupported;
}

std::string StubServicePort::currentUserSid()
{
#ifdef _WIN32
    // On Windows builds the identity is empty, which RequestElevatedInstall rejects before
    // launching anything.
    return {};
#else
    // The numeric uid stands where a SID would; isValidSid below accepts exactly this digit form.
    return std::to_string(::getuid());
#endif
}

bool StubServicePort::isValidSid(const std::string &sid)
{
    // A numeric uid, the Linux counterpart of a SID.
    if (sid.empty() || sid.size() > 10) return false;
    // Up to ten decimal digits, enough for any 32-bit uid such as 4294967295; empty text, signs
    // and spaces fail.
    for (const char c : sid)
        if (c < '0' || c > '9') return false;
    return true;
}

ElevatedLaunch StubServicePort::launchElevatedAndWait(const std::string &, const std::vector<std::string> &, uint32_t)
{
    return {kNotSupported, false, 1};
}

ProtectedCopy StubServicePort::installProtectedCopy(const std::string &)
{
    return {{}, kNotSupported};
}

uint32_t StubServicePort::removeProtectedCopy()
{
    return kNotSupported;
}

std::string StubServicePort::executablePath()
{
#ifdef _WIN32
    return {};
#else
    // readlink neither appends a NUL nor reports truncation, so a result that fills the whole
    // buffer may be cut off; it gives empty text, as a failure (-1) does.
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
#endif
}

std::string StubServicePort::dataFolderPath()
{
    // ConfigFilePath turns this into /var/lib/raradad/RaraDAD.conf.
    return "/var/lib/raradad";
}
char StubServicePort::pathSeparator() const
{
    return '/';
}
std::string StubServicePort::dataRootDisplayName() const
{
    return "/var/lib";
}
std::string StubServicePort::tunnelLogDisplayPath() const
{
    // Only fills Connect's tunnel_failed message: "(see the system journal)".
    return "the system journal";
}
std::string StubServicePort::tunnelLibraryName() const
{
    // RunService puts this beside the executable, so /opt/x/runner gives /opt/x/tunnel.so, which
    // loadLibrary below never opens.
    return "tunnel.so";
}

uint32_t StubServicePort::createDirectory(const std::string &)
{
    return kNotSupported;
}
SecurityResult StubServicePort::setFolderSecurity(const std::string &, const SecurityGrant &)
{
    return {SecurityResult::Failure::apply, kNotSupported};
}
Opened<FileHandle> StubServicePort::createFile(const std::string &)
{
    return {nullptr, kNotSupported};
}
uint32_t StubServicePort::writeFile(FileHandle &, const char *, uint32_t, uint32_t &written)
{
    // written is zeroed so that WriteConfig's size check fails as well.
    written = 0;
    return kNotSupported;
}
uint32_t StubServicePort::deleteFile(const std::string &)
{
    return kNotSupported;
}

Opened<LibraryHandle> StubServicePort::loadLibrary(const std::string &)
{
    // RunService turns this into kServiceLibraryMissing.
    return {nullptr, kModNotFound};
}
EntryResult StubServicePort::runTunnelEntry(LibraryHandle &, const std::string &)
{
    return EntryResult::missing;
}

uint64_t StubServicePort::tickCount()
{
    // Feeds waitForState's deadline arithmetic, which counts in milliseconds.
    return monotonicMs();
}

void StubServicePort::sleep(uint32_t milliseconds)
{
    sleepMs(milliseconds);
}

} // namespace tunnel_control
