/*
 * Rewrites an update archive in memory so that it carries a fresh signature of its program. The
 * members are first unpacked into a list, the program's bytes are signed, and then a new archive
 * is written from that list with the signature as its last member. Failures travel as texts, with
 * an empty string for success. *out is left alone until the signature exists, and holds a complete
 * archive only when the result is empty.
 */
#include "update_signing.h"

#include <archive.h>
#include <archive_entry.h>

#include "CANUpdate.h"
#include "UpdateSignature.h"

namespace {

constexpr const char *PROGRAM = "Q5_Display";
constexpr mode_t SIGNATURE_MODE = 0644;

// Write callback of libarchive: client is the output vector given to archive_write_open. Returning
// the full size reports that the whole block was taken.
la_ssize_t append(archive *, void *client, const void *data, size_t size) {
    auto *out = static_cast<std::vector<uint8_t> *>(client);
    const uint8_t *p = static_cast<const uint8_t *>(data);
    out->insert(out->end(), p, p + size);
    return static_cast<la_ssize_t>(size);
}

// The member's name without leading "./".
std::string plain_name(const char *name) {
    std::string s = name ? name : "";
    // Loops because the prefix may repeat: "././Q5_Display" becomes "Q5_Display".
    while (s.rfind("./", 0) == 0)
        s.erase(0, 2);
    return s;
}

// Owns the cloned entries and frees them on each way out. A Member has no destructor, so the
// vector can move its elements as it grows; copying a whole Members would free the entries twice.
struct Members {
    struct Member {
        archive_entry *entry;
        std::vector<uint8_t> data;
    };
    std::vector<Member> list;
    ~Members() {
        for (Member &m : list)
            archive_entry_free(m.entry);
    }
};

// Fills members in archive order and returns "" or the error. After an error the list may be
// partly filled, and its owner still frees it.
std::string read_members(const std::vector<uint8_t> &archive_bytes, Members *members) {
    archive *in = archive_read_new();
    archive_read_support_filter_bzip2(in);
    archive_read_support_format_tar(in);
    std::string error;
    if (archive_read_open_memory(in, archive_bytes.data(), archive_bytes.size()) != ARCHIVE_OK) {
        error = std::string("not an archive: ") + archive_error_string(in);
    } else {
        archive_entry *e = nullptr;
        int r;
        while ((r = archive_read_next_header(in, &e)) == ARCHIVE_OK) {
            // The reader reuses its entry for the next header, so a clone is needed to keep this
            // one.
            Members::Member m{archive_entry_clone(e), {}};
            const void *buf;
            size_t len;
            la_int64_t offset;
            while ((r = archive_read_data_block(in, &buf, &len, &offset)) == ARCHIVE_OK)
                m.data.insert(m.data.end(), static_cast<const uint8_t *>(buf), static_cast<const uint8_t *>(buf) + len);
            members->list.push_back(std::move(m));
            // r now holds the result of the data loop. ARCHIVE_EOF there means this member is
            // complete; anything else ends the outer loop too and is reported below.
            if (r != ARCHIVE_EOF)
                break;
        }
        if (r != ARCHIVE_EOF)
            error = std::string("broken archive: ") + archive_error_string(in);
    }
    // The error text was copied into a string above, as the reader's own text goes away with it.
    archive_read_free(in);
    return error;
}

} // namespace

std::string update_archive_sign(const std::vector<uint8_t> &archive_bytes, const std::string &secret_pem,
                                std::vector<uint8_t> *out) {
    uint8_t seed[UPDATE_KEY_SIZE];
    if (!UpdateSignature_ParseSecretKey(secret_pem, seed))
        return "not an Ed25519 private key in PEM form";
    Members members;
    std::string error = read_members(archive_bytes, &members);
    if (!error.empty())
        return error;
    const std::string signature_name = std::string(PROGRAM) + CANUPDATE_SIGNATURE_SUFFIX;
    std::vector<uint8_t> signature;
    // The search does not stop at a match, so the last member with the program's name supplies the
    // signature. Without a match it stays empty and the size check below fails.
    for (const Members::Member &m : members.list)
        if (plain_name(archive_entry_pathname(m.entry)) == PROGRAM)
            signature = UpdateSignature_Sign(seed, m.data.data(), m.data.size());
    if (signature.size() != UPDATE_SIGNATURE_SIZE)
        return "the archive holds no program to sign";

    out->clear();
    archive *w = archive_write_new();
    archive_write_add_filter_bzip2(w);
    archive_write_set_format_pax_restricted(w);
    // libarchive keeps the out pointer and calls append through it until the writer is closed.
    if (archive_write_open(w, out, nullptr, append, nullptr) != ARCHIVE_OK) {
        archive_write_free(w);
        return "cannot write the archive";
    }
    bool ok = true;
    for (const Members::Member &m : members.list) {
        // The old signature is left out, so that the new archive does not hold two members of that
        // name.
        if (plain_name(archive_entry_pathname(m.entry)) == signature_name)
            continue;
        // After the first failure ok stays false and the remaining writes are skipped. A member
        // without data, such as a folder, gets just its header.
        ok = ok && archive_write_header(w, m.entry) == ARCHIVE_OK &&
             (m.data.empty() || archive_write_data(w, m.data.data(), m.data.size()) == la_ssize_t(m.data.size()));
    }
    archive_entry *sig = archive_entry_new();
    archive_entry_set_pathname(sig, signature_name.c_str());
    archive_entry_set_filetype(sig, AE_IFREG);
    archive_entry_set_perm(sig, SIGNATURE_MODE);
    // The size goes into the tar header, so it must be set before the header is written.
    archive_entry_set_size(sig, UPDATE_SIGNATURE_SIZE);
    ok = ok && archive_write_header(w, sig) == ARCHIVE_OK &&
         archive_write_data(w, signature.data(), signature.size()) == la_ssize_t(signature.size());
    archive_entry_free(sig);
    // Close stands first in the condition so that it runs even after a failure. It writes out the
    // compressor's remaining data and the archive's end, and can fail itself.
    ok = archive_write_close(w) == ARCHIVE_OK && ok;
    archive_write_free(w);
    return ok ? "" : "cannot write the archive";
}
