// Taking back at start-up the session an earlier manager kept in PW_SESSION
// (push/session.h): a restart, or a start after a crash.
#pragma once

#include <optional>
#include <string>

// Restores the kept session over the windows that are still there, before
// the others are adopted: the groups, each window with its number, group,
// member number and title, the frames of every screen (those of a head that
// is gone kept as its layout), the current screen, group and frame, and the
// focus. What cannot be restored is passed over. A session text that cannot
// be read changes nothing: what is wrong with it comes back, for the one
// message that says so ("session not restored: ..."). Nothing when there
// was no session or it was restored.
std::optional<std::string> restore_session();
