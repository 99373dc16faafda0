#pragma once
// The program's own link to the X session manager, under the one Qt keeps:
// what Qt does not tell. Kept apart from the rest of the program because
// the session libraries' headers define Bool, Status, True and False.

#include <functional>

namespace zel::sessionLink {

// Replaces the session libraries' default for a broken connection to the
// session manager (which ends the process): `lost` is called, once, on the
// thread that found it (the UI thread, where Qt reads the connection), and
// the program runs on outside the session.
void handleLostManager(std::function<void()> lost);
// Puts the default back.
void restoreDefault();

// Whether the session manager's last request to save announced the end of
// the session (a logout or shutdown) rather than a checkpoint. True when it
// is not known (no request seen through the program's own link).
bool lastRequestEndsSession();
// Whether the session's connection was opened through the program's own
// link (the executable's SmcOpenConnection), which alone tells a checkpoint
// from the session's end.
bool openedThroughLink();
// Why the program's own link found no session library to open the
// connection with (the dynamic loader's words), once Qt asked it to and it
// could not: the program then has no session manager. Else null.
const char* openNotFound();

}  // namespace zel::sessionLink
