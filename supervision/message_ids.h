// The journal's MESSAGE_ID of each kind of entry the service writes with
// fields: fixed for good, so a fleet's log collector can filter and count by
// them across versions.
#pragma once

namespace supervision {

// A launch created no process.
inline constexpr const char kLaunchFailedMessageId[] = "f8f8c9241035496aa316cd6f47b48e07";
// A watched program's file can be changed by ordinary users.
inline constexpr const char kProgramChangeableMessageId[] = "59a3befbc56d4986aaa026646cfb0931";
// The metrics file was refused or could not be written.
inline constexpr const char kMetricsFileMessageId[] = "0922236301db44c08b00663e73346889";
// The status file could not be written.
inline constexpr const char kStatusFileMessageId[] = "2e64cfe270ce416a98d2833f51b593ed";

}  // namespace supervision
