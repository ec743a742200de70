#pragma once
// One-slot event hook through which the signal thread passes the two user
// signals to the application (SIGUSR1 -> 0, SIGUSR2 -> 1).

typedef enum { EVENT_ID_USR1 = 0, EVENT_ID_USR2 = 1 } EVENTID_T;

typedef void (*EVENT_CALLBACK_T)(EVENTID_T id);

// Installs the callback, replacing an earlier one (nullptr removes it).
void event_register(EVENT_CALLBACK_T callback);

// Calls the callback with id when id is 0 or 1 and a callback is installed.
// Runs on the signal thread: callbacks only record the event.
void event_trigger(EVENTID_T id);
