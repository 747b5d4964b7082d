// The kept session: PW_SESSION on the first screen's root, the session as
// text (model/session_text.h), so that a restart or a crash loses nothing.
#pragma once

// Whether the push about to run may change the session, asked before it
// takes the marks: a command ran (every command sets session_due), or a
// window, the focus, the frame indicator, a window list or bar, the client
// lists or a window's desktop was marked. Client events that mark nothing
// (a title, the manager's own property writes coming back) cost nothing.
bool session_may_change();
// The push step's part: the session text made again when it may have
// changed, and written only when it did.
void push_session(bool may_change);
// For the manager that comes next (restart, tmpwm): the session written as
// it is now and left in place when this manager lets its properties go.
void keep_session();
// A clean exit (quit, SIGTERM, newwm): the session goes, and a later start
// is a fresh one.
void drop_session();
