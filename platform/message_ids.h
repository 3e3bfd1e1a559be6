// The journal's MESSAGE_ID of each kind of entry the service writes: fixed
// for good, so a fleet's log collector can filter and count by them across
// versions.
#pragma once

namespace platform {

// A launch created no process.
inline constexpr const char kLaunchFailedMessageId[] = "f8f8c9241035496aa316cd6f47b48e07";
// A watched program began failing: its last launches each ended soon.
inline constexpr const char kProgramFailingMessageId[] = "45336708c5a4438e9049265a1172be7c";
// A failing program is no longer failing.
inline constexpr const char kProgramRecoveredMessageId[] = "39a803cee0d943e796a537faf6155ce0";
// A watched program stopped responding and was ended.
inline constexpr const char kProgramNotRespondingMessageId[] = "7d0e5b3f9a2c4e61b8d4c2a6f1e09b73";
// A watched program's file can be changed by ordinary users.
inline constexpr const char kProgramChangeableMessageId[] = "59a3befbc56d4986aaa026646cfb0931";
// The metrics file was refused or could not be written.
inline constexpr const char kMetricsFileMessageId[] = "0922236301db44c08b00663e73346889";
// The status file could not be written.
inline constexpr const char kStatusFileMessageId[] = "2e64cfe270ce416a98d2833f51b593ed";

// A handler of the service failed ("Service failed on ...").
inline constexpr const char kHandlerFailedMessageId[] = "c6c8081c317344d8b39d4ab77612575b";
// A status report or the control handler's registration failed.
inline constexpr const char kStatusReportFailedMessageId[] = "388cfa4fe52c4b9dbf33a288d7ce88be";
// A check of the running programs failed.
inline constexpr const char kCheckFailedMessageId[] = "b4aace3ec83346d0a33071b080520fc4";
// The program was started outside the service manager, or serving it failed.
inline constexpr const char kNotServedMessageId[] = "ab105278cd7245ca8c7617de810f54cc";
// The configuration was refused or could not be read.
inline constexpr const char kConfigurationRefusedMessageId[] = "b5ae4ad27e3441a0b8879aaaf8aab9cc";
// An install found a problem: the folder could not be secured, or ordinary
// users can change the service's program.
inline constexpr const char kInstallProblemMessageId[] = "bca1d15a890a4825ab989c838c7bcce2";
// Started programs get neither scopes nor cgroups of their own.
inline constexpr const char kNoCgroupsMessageId[] = "adb76106eeaf44edab44bbf09cf4130d";

}  // namespace platform
