/*
 * Converts Ed25519 keys between PEM text and raw 32-byte form, signs buffers, and checks a file
 * against a detached signature. Public and private keys go through one shared parser and one
 * shared writer, told apart by label and DER prefix. A private key text holds just the seed, from
 * which signing derives the full secret key each time. Failures come back as false or as an empty
 * signature.
 */
#include "UpdateSignature.h"

#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/os_file.h"

namespace {

// The DER a key's base64 body decodes to: a fixed prefix naming Ed25519,
// then the 32 key bytes.
const uint8_t PUBLIC_PREFIX[] = {0x30, 0x2a, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x03, 0x21, 0x00};
const uint8_t SECRET_PREFIX[] = {0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                                 0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
constexpr const char *PUBLIC_LABEL = "PUBLIC KEY";
constexpr const char *SECRET_LABEL = "PRIVATE KEY";
constexpr size_t MAX_PEM_BODY = 512;

// sodium_init returns 0 the first time and 1 when the library is already initialised, so repeated
// calls are fine and only -1 is a failure.
bool sodium_ready(void) {
    return sodium_init() >= 0;
}

bool parse(const std::string &pem, const char *label, const uint8_t *prefix, size_t prefix_size,
           uint8_t out[UPDATE_KEY_SIZE]) {
    const std::string begin = std::string("-----BEGIN ") + label + "-----";
    const std::string end = std::string("-----END ") + label + "-----";
    size_t from = pem.find(begin);
    // Without a begin line the second search is skipped, and npos carries through to the rejection
    // below.
    size_t to = from == std::string::npos ? from : pem.find(end, from);
    if (to == std::string::npos || !sodium_ready())
        return false;
    from += begin.size();
    std::string body = pem.substr(from, to - from);
    // Base64 text decodes to fewer bytes than it has characters, so a body within this limit fits
    // der.
    if (body.size() > MAX_PEM_BODY)
        return false;
    uint8_t der[MAX_PEM_BODY];
    size_t len = 0;
    // Blanks and line breaks are skipped; with no end pointer passed, the decoder fails on
    // leftover characters. The exact length then rules out other key forms: a public key must give
    // 12 + 32 = 44 bytes, a private one 16 + 32 = 48.
    if (sodium_base642bin(der, sizeof der, body.data(), body.size(), " \t\r\n", &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        len != prefix_size + UPDATE_KEY_SIZE || memcmp(der, prefix, prefix_size) != 0)
        return false;
    memcpy(out, der + prefix_size, UPDATE_KEY_SIZE);
    return true;
}

std::string to_pem(const char *label, const uint8_t *prefix, size_t prefix_size, const uint8_t key[UPDATE_KEY_SIZE]) {
    // The longer prefix fills 16 + 32 = 48 bytes here and 64 base64 characters plus the terminator
    // in text; a longer one needs both buffer sizes checked again.
    uint8_t der[64];
    memcpy(der, prefix, prefix_size);
    memcpy(der + prefix_size, key, UPDATE_KEY_SIZE);
    char text[128];
    sodium_bin2base64(text, sizeof text, der, prefix_size + UPDATE_KEY_SIZE, sodium_base64_VARIANT_ORIGINAL);
    return std::string("-----BEGIN ") + label + "-----\n" + text + "\n-----END " + label + "-----\n";
}

} // namespace

bool UpdateSignature_ParsePublicKey(const std::string &pem, uint8_t key[UPDATE_KEY_SIZE]) {
    return parse(pem, PUBLIC_LABEL, PUBLIC_PREFIX, sizeof PUBLIC_PREFIX, key);
}

bool UpdateSignature_ParseSecretKey(const std::string &pem, uint8_t seed[UPDATE_KEY_SIZE]) {
    return parse(pem, SECRET_LABEL, SECRET_PREFIX, sizeof SECRET_PREFIX, seed);
}

std::string UpdateSignature_PublicKeyPem(const uint8_t key[UPDATE_KEY_SIZE]) {
    return to_pem(PUBLIC_LABEL, PUBLIC_PREFIX, sizeof PUBLIC_PREFIX, key);
}

std::string UpdateSignature_SecretKeyPem(const uint8_t seed[UPDATE_KEY_SIZE]) {
    return to_pem(SECRET_LABEL, SECRET_PREFIX, sizeof SECRET_PREFIX, seed);
}

std::vector<uint8_t> UpdateSignature_Sign(const uint8_t seed[UPDATE_KEY_SIZE], const uint8_t *data, size_t size) {
    std::vector<uint8_t> signature(UPDATE_SIGNATURE_SIZE);
    uint8_t pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    if (!sodium_ready() || crypto_sign_seed_keypair(pk, sk, seed) != 0 ||
        crypto_sign_detached(signature.data(), nullptr, data, size, sk) != 0)
        signature.clear();
    // Runs on the failure path too, and unlike a plain memset it is not optimised away.
    sodium_memzero(sk, sizeof sk);
    return signature;
}

bool UpdateSignature_VerifyFile(const uint8_t key[UPDATE_KEY_SIZE], const std::string &path,
                                const uint8_t *signature, size_t signature_size) {
    // The verify call takes no signature length and reads 64 bytes, so the size has to be checked
    // here.
    if (signature == nullptr || signature_size != UPDATE_SIGNATURE_SIZE || !sodium_ready())
        return false;
    int fd = os_file_open(path, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = false;
    if (fstat(fd, &st) == 0) {
        // Mapped rather than read, so the program is never copied into memory.
        const size_t size = static_cast<size_t>(st.st_size);
        // mmap refuses a length of 0, so an empty file is verified as an empty message, with the
        // address of none as its data.
        void *map = size > 0 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
        if (size == 0 || map != MAP_FAILED) {
            static const uint8_t none = 0;
            const uint8_t *data = size > 0 ? static_cast<const uint8_t *>(map) : &none;
            ok = crypto_sign_verify_detached(signature, data, size, key) == 0;
            if (size > 0)
                munmap(map, size);
        }
    }
    close(fd);
    return ok;
}
