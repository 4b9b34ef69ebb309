/*
 * Reads a systemd service's state over the system bus. LoadUnit turns the escaped name into an
 * object path, and string properties are then read from that path. A bus failure or a unit that is
 * not loaded leaves found false. failureReasonOf turns a report into a sentence for the user,
 * preferring the reason the service wrote in its own status line.
 */
#include "runner/linux/service_status_reader.h"

#include "runner/tunnel_control/linux/systemd_texts.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <memory>

namespace tunnel_control {
namespace {

constexpr const char *kSystemd = "org.freedesktop.systemd1";
constexpr const char *kSystemdPath = "/org/freedesktop/systemd1";

// Returns an empty string on any error or null value. Both the bus error and the returned string
// are freed here.
std::string stringProperty(sd_bus *bus, const std::string &path, const char *interface, const char *name)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char *value = nullptr;
    const int r = sd_bus_get_property_string(bus, kSystemd, path.c_str(), interface, name, &error, &value);
    sd_bus_error_free(&error);
    std::string text = r >= 0 && value ? value : "";
    free(value);
    return text;
}

} // namespace

ServiceStatusReport readServiceStatus(const std::string &serviceName)
{
    ServiceStatusReport report;
    sd_bus *raw = nullptr;
    if (sd_bus_open_system(&raw) < 0) return report;
    // Flushes and closes the connection on every return path.
    std::unique_ptr<sd_bus, decltype(&sd_bus_flush_close_unref)> bus(raw, sd_bus_flush_close_unref);
    // Reading properties must never prompt the user for authorization.
    sd_bus_set_allow_interactive_authorization(raw, 0);

    const std::string unit = systemdEscape(serviceName) + ".service";
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message *reply = nullptr;
    // LoadUnit returns an object path even for a unit that is not currently in memory.
    const int r = sd_bus_call_method(raw, kSystemd, kSystemdPath, "org.freedesktop.systemd1.Manager", "LoadUnit",
                                     &error, &reply, "s", unit.c_str());
    sd_bus_error_free(&error);
    const char *objectPath = nullptr;
    const bool loaded = r >= 0 && sd_bus_message_read(reply, "o", &objectPath) >= 0 && objectPath != nullptr;
    const std::string path = loaded ? objectPath : "";
    sd_bus_message_unref(reply);
    if (!loaded) return report;
    // A unit that is not installed still gets a path, so LoadState decides whether it exists.
    if (stringProperty(raw, path, "org.freedesktop.systemd1.Unit", "LoadState") != "loaded") return report;

    report.found = true;
    report.activeState = stringProperty(raw, path, "org.freedesktop.systemd1.Unit", "ActiveState");
    report.result = stringProperty(raw, path, "org.freedesktop.systemd1.Service", "Result");
    report.statusText = stringProperty(raw, path, "org.freedesktop.systemd1.Service", "StatusText");
    return report;
}

std::string failureReasonOf(const ServiceStatusReport &report)
{
    if (!report.found) return {};
    std::string reason = failureReasonOf(report.statusText);
    if (!reason.empty()) return reason;
    // Each systemd Result value maps to a sentence. "success" and unknown values give no reason.
    if (report.result == "timeout") return "the tunnel service took too long to start";
    if (report.result == "signal" || report.result == "core-dump") return "the tunnel service crashed";
    if (report.result == "exit-code") return "the tunnel service stopped with an error";
    if (report.result == "start-limit-hit") return "the tunnel service was started too often";
    if (report.result == "resources") return "the system could not start the tunnel service";
    return {};
}

} // namespace tunnel_control
