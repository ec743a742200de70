#pragma once
// The display's own program update, streamed by the MCM over CAN.
//
// Start, data-line and end frames arrive on the CAN poll thread; the data is
// collected in 1792-byte blocks into the archive file, which at the end is
// checked (size, cksum), inspected, unpacked and installed, keeping the old
// program. Progress and time remaining are read by the UI on the main
// thread. In the simulator the /app files lie under the root; "cksum.txt"
// and "Q5_Display" are in the working directory.

#include <cstdint>
#include <string>
#include <vector>

#include "can_drv.h"

// Identifiers of the update stream (extended).
constexpr uint32_t CANUPDATE_ID_START = 0x0FFFFFF1;
constexpr uint32_t CANUPDATE_ID_LINE = 0x0FFFFFF2;
constexpr uint32_t CANUPDATE_ID_END = 0x0FFFFFF3;
constexpr uint32_t CANUPDATE_ID_START_ANSWER = 0x0FFFFFF4;
constexpr uint32_t CANUPDATE_ID_LINE_ANSWER = 0x0FFFFFF5;
constexpr uint32_t CANUPDATE_ID_END_ANSWER = 0x0FFFFFF6;

// With this public key on the device (a PEM file, see UpdateSignature.h)
// the archive must carry the program's signature, the program's name plus
// CANUPDATE_SIGNATURE_SUFFIX, or it is refused.
#define CANUPDATE_KEY_FILE "/app/data/config/update-key.pem"
#define CANUPDATE_SIGNATURE_SUFFIX ".sig"

// Bytes collected before they are written to the archive.
constexpr uint32_t CANUPDATE_BLOCK_SIZE = 1792;

// Line answers.
enum : uint8_t {
    CANUPDATE_LINE_ACCEPTED = 0,
    CANUPDATE_LINE_WRONG_NUMBER = 1, // resend from the returned line
    CANUPDATE_LINE_NOT_OPEN = 2,     // no transfer open
};

// Installation results.
enum : int {
    CANUPDATE_INSTALLED = 0,
    CANUPDATE_WRONG_SIZE = 1,
    CANUPDATE_WRONG_CHECKSUM = 2,
    CANUPDATE_INSTALL_FAILED = 3,
};

struct CANUPDATE_LINE_RESULT_T {
    uint8_t status;      // CANUPDATE_LINE_*
    uint8_t line_number; // accepted line, expected line (status 1) or 0 (status 2)
};

// Starts a transfer from scratch: truncates the archive and writes the
// expected checksum into "cksum.txt".
void CANUpdate_StartProgramming(uint32_t checksum, uint32_t size);

// Accepts the line when it is the one expected next (numbers wrap after 255)
// and fits within the announced size (else status 2, nothing stored).
CANUPDATE_LINE_RESULT_T CANUpdate_WriteLine(uint8_t line_number, const uint8_t *data, uint8_t length);

// Finishes the transfer, checks and installs: CANUPDATE_INSTALLED, or 1
// wrong size, 2 archive checksum wrong, 3 unsafe or unsigned archive,
// unpacking or installation failed. The archive is unpacked into a staging
// folder, checked there and only then moved into /app; the running
// program is replaced by a rename. Blocks for at least 5 seconds before
// unpacking.
int CANUpdate_StopProgramming(void);

// Share of the announced size received, 0 to 100; 0 without a transfer.
float CANUpdate_GetProgress_percent(void);

// Seconds left at the average rate since the start; recomputed at most
// every 300 ms. 0 while nothing has been received.
uint32_t CANUpdate_GetTimeRemaining_seconds(void);

// Runs a program (no shell) and discards its output; its exit status, or a
// non-zero value when it could not start or was killed.
int run_command(const std::vector<std::string> &argv);

// Reports the update's phase: the admin status result and action codes.
typedef void (*CANUPDATE_REPORT_T)(uint8_t result, uint16_t action);

// Handles one frame of the stream (CANUPDATE_ID_START, _LINE or _END):
// reports each phase through report (may be null), calls the operations
// above and sends the answer on port 0. Call it without holding the vehicle
// state's lock: the end frame blocks while the program is installed.
// Returns 1 when the frame belonged to the stream, else 0.
int CANUpdate_HandleFrame(const CAN_MSG_T *frame, CANUPDATE_REPORT_T report);
