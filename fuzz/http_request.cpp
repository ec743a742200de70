// The simulator page's request head parser and its MCM command check, on
// anything a client may send.
#include "fuzz_support.h"
#include "http_server.h"
#include "web_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    HttpRequest req;
    HttpServer::parse_head(text, &req);
    page_command_refusal(text);
    return 0;
}
