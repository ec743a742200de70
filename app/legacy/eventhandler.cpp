/*
 * Turns a signal into a file-based command run on the main loop. The callback just records the
 * event id and raises a flag; EventHandlerProcess later takes the flag and does the file work,
 * which keeps that work off the signal thread.
 */
#include "legacy/eventhandler.h"

#include <atomic>
#include <cstring>

#include "event_drv.h"
#include "filefolder.h"

namespace {

constexpr const char *EVENT_LOGROTATE_COMMAND = "CANVIEWER_LOGROTATE";
constexpr const char *EVENT_CAN_LOG = "canlog.log";
constexpr const char *EVENT_CAN_LOG_ROTATED = "canlog.ctb";
constexpr const char *EVENT_REPLY_OK = "OK";
constexpr const char *EVENT_REPLY_KO = "KO";

// Written by the signal thread, read by the main loop.
std::atomic<int> m_eventId{EVENT_ID_USR1};
std::atomic<int> m_eventPending{0};

// The id is stored before the flag, and the release here pairs with the acquire in
// EventHandlerProcess, so whoever sees the flag also sees the id.
void event_callback(EVENTID_T id) {
    m_eventId.store(id, std::memory_order_relaxed);
    m_eventPending.store(1, std::memory_order_release);
}

void run_command() {
    // An old reply goes first, so it cannot be taken for the answer to this command.
    FileRemove(FILEFOLDER_EVENT, EVENT_REPLY_FILENAME);
    FILE *command = FileOpen(FILEFOLDER_EVENT, EVENT_COMMAND_FILENAME, "r");
    if (command != nullptr) {
        char text[EVENT_COMMAND_MAX + 1];
        unsigned n = FileRead(command, text, EVENT_COMMAND_MAX);
        text[n] = '\0';
        FileClose(command);

        const char *reply = EVENT_REPLY_KO;
        // Compares the prefix only, so a line end after the command does no harm.
        if (strncmp(text, EVENT_LOGROTATE_COMMAND, strlen(EVENT_LOGROTATE_COMMAND)) == 0) {
            // No log yet leaves nothing to rotate, which is still a success.
            FileRename(FILEFOLDER_LOG, EVENT_CAN_LOG, FILEFOLDER_LOG, EVENT_CAN_LOG_ROTATED);
            reply = EVENT_REPLY_OK;
        }
        FILE *out = FileOpen(FILEFOLDER_EVENT, EVENT_REPLY_FILENAME, "w");
        if (out != nullptr) {
            FileWrite(out, reply, 2);
            FileClose(out);
        }
    }
    // Has to come last, after the reply is closed, because its disappearance tells the sender that
    // the reply is ready.
    FileRemove(FILEFOLDER_EVENT, EVENT_COMMAND_FILENAME);
}

} // namespace

void EventHandlerInit(void) {
    event_register(event_callback);
}

void EventHandlerProcess(void) {
    // The flag is cleared before the command runs, so a signal arriving meanwhile is kept for the
    // next call.
    if (m_eventPending.exchange(0, std::memory_order_acquire) == 0)
        return;
    if (m_eventId.load(std::memory_order_relaxed) == EVENT_ID_USR1)
        run_command();
}
