#pragma once
// Signing a display-update archive: the archive again, with the detached
// Ed25519 signature of its program added as a member beside it, as a
// display holding the matching public key requires.

#include <cstdint>
#include <string>
#include <vector>

// The archive (tar, bzip2) with "Q5_Display.sig" signed by the PEM private
// key secret_pem (openssl genpkey -algorithm ed25519); an older signature
// member is dropped. Returns "" on success, else why it failed.
std::string update_archive_sign(const std::vector<uint8_t> &archive, const std::string &secret_pem,
                                std::vector<uint8_t> *out);
