// The kept session: PW_SESSION on the first screen's root, the session as
// text (model/session_text.h), so that a restart or a crash loses nothing.
#pragma once

// Whether the push about to run may change the session, asked before it
// takes the marks: a command ran (every command sets session_due, as do a
// group selected by a pager, a dock that moves the frames and a change of
// the heads), the focus moved, a window mapped or went, or one joined a
// group. What else clients do (their geometry, their titles, floods of
// either) costs no session text.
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
