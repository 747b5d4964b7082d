// The session the records hold now, as the record the session text is made of.
#pragma once

#include "model/session_text.h"

// Every screen with its frames, the layouts kept for heads that went, the
// groups with their numbered members, the map order and the focused client.
session_record capture_session();
