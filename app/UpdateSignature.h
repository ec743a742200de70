#pragma once
// Ed25519 signatures of the display's program.
//
// Keys are the PEM files openssl writes ("openssl genpkey -algorithm
// ed25519" for the secret key, "openssl pkey -pubout" for the public one);
// the signature is the detached 64-byte Ed25519 signature of the program
// file's bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t UPDATE_SIGNATURE_SIZE = 64;
constexpr size_t UPDATE_KEY_SIZE = 32;

// The 32-byte public key of a PEM public key text; false when it is none.
bool UpdateSignature_ParsePublicKey(const std::string &pem, uint8_t key[UPDATE_KEY_SIZE]);
// The 32-byte seed of a PEM private key text; false when it is none.
bool UpdateSignature_ParseSecretKey(const std::string &pem, uint8_t seed[UPDATE_KEY_SIZE]);
// PEM texts of a public key and of the private key with the given seed.
std::string UpdateSignature_PublicKeyPem(const uint8_t key[UPDATE_KEY_SIZE]);
std::string UpdateSignature_SecretKeyPem(const uint8_t seed[UPDATE_KEY_SIZE]);

// Signs data with the private key's seed.
std::vector<uint8_t> UpdateSignature_Sign(const uint8_t seed[UPDATE_KEY_SIZE], const uint8_t *data, size_t size);

// True when signature (UPDATE_SIGNATURE_SIZE bytes) is the key's signature
// of the regular file at path.
bool UpdateSignature_VerifyFile(const uint8_t key[UPDATE_KEY_SIZE], const std::string &path,
                                const uint8_t *signature, size_t signature_size);
