#pragma once
// The application's IO-board user: opens the board at start-up and copies
// its measurements into the data dictionary once per frame.

// Opens the board; on success sets every analog channel to mode 1 with
// filter rate 0.5 and registers the per-frame reader as a frame-start hook
// of the screen scheduler. False when the board cannot be opened (nothing
// is registered then).
bool IOUserInit(void);

// The per-frame reader: each measurement whose query succeeds goes to its
// dictionary item (float, slot 0).
void _IOUserReadInputs(void *data);
