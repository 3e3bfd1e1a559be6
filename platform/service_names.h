// The names the service is known by, each written once: by its service
// manager, in its event log, and in the files it reads and publishes. Each
// binding joins them with its own folders (platform/<os>/...).
#pragma once

namespace platform {

// The service's name with the service manager (the Windows service; the
// systemd unit <name>.service), and the event source of its own entries.
inline constexpr char kServiceName[] = "SVessik";

// The name the service manager shows, and the install dialogs.
inline constexpr char kServiceDisplayName[] = "Vessik";

// Seconds after which the service manager starts a crashed service again
// (the Linux unit's RestartSec says the same).
inline constexpr unsigned kRestartAfterFailureSeconds = 5;

// The configuration file, in the configuration folder of each system.
inline constexpr char kConfigurationFileName[] = "Vessik.ini";

// The status file, in the folder of the files the service publishes.
inline constexpr char kStatusFileName[] = "status.json";

}  // namespace platform
