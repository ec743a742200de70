#pragma once
// Serves the visible object tree (ui_dump) to vexor-ui-dump in the
// simulator: a client connects to the Unix socket ROOT/ui-dump.sock and
// receives the tree of the next frame, one JSON object a line, then the end
// of the stream. The socket is served from the main loop between frames, so
// nothing reads LVGL while it changes; nothing there ever blocks.

// Socket name under the simulator root.
constexpr const char *UI_DUMP_SOCKET_NAME = "ui-dump.sock";

// Opens the listening socket when running in the simulator. 1 listening, 0
// on the device or on failure (printed).
int ui_dump_server_init(void);

// Once per frame on the main thread: takes new clients and sends what is
// due.
void ui_dump_server_process(void);
