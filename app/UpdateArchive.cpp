/*
 * Reads a compressed tar in a single pass, judging each member before its data is touched, and
 * writes it to disk only when an output is given. Checking and unpacking share this pass, so both
 * apply the same rules. The public functions open the source and hand it to Walk, which takes a
 * header, accepts or refuses the member, then streams its data. The first refusal ends the pass
 * and its reason travels back through why. Size total and deadline cover the whole archive, not
 * one member.
 */
#include "UpdateArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include "os/os_clock.h"
#include "os/os_file.h"

namespace {

constexpr size_t READ_BLOCK = 16384;
// Besides the header bodies: the member's own header, those of its pax and
// long-name records and the padding of the member before.
constexpr int64_t HEADER_SLACK = 8 * 512;
// libarchive's flag against absolute paths is absent because copy() puts dir in front of the name,
// and dir may be absolute; clean_path() has by then refused absolute names from the archive
// itself.
constexpr int EXTRACT_FLAGS = ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                              ARCHIVE_EXTRACT_NO_OVERWRITE;
constexpr mode_t MEMBER_MODE_MASK = 0755; // no set-id bits, nothing writable by others

// Good for one archive: the totals start at zero and are not reset between runs. m_size carries
// the announced size from accept() to the copy() of the same member.
class Walk {
  public:
    Walk(const UPDATE_ARCHIVE_LIMITS_T &limits, std::string *why) : m_limits(limits), m_why(why) {}

    // Reads every member of in; with out, writes it under dir.
    bool run(archive *in, archive *out, const std::string &dir) {
        for (;;) {
            if (late())
                return refuse("unpacking took too long");
            // Counts uncompressed bytes. copy() has read the previous member's data to its end, so
            // the difference taken after the header call holds only padding and headers, which may
            // reach 65536 + 4096 = 69632 bytes.
            const int64_t before = archive_filter_bytes(in, 0);
            archive_entry *e = nullptr;
            int r = archive_read_next_header(in, &e);
            if (r == ARCHIVE_EOF)
                break;
            // A warning is a header tar and we might read differently.
            if (r != ARCHIVE_OK)
                return refuse(std::string("broken archive: ") + error_of(in));
            if (archive_filter_bytes(in, 0) - before > int64_t(UPDATE_ARCHIVE_MAX_HEADER) + HEADER_SLACK)
                return refuse("member headers too large");
            std::string name;
            if (!accept(e, &name))
                return false;
            if (!copy(in, out, e, dir, name))
                return false;
        }
        if (m_members == 0)
            return refuse("empty archive");
        return true;
    }

  private:
    bool refuse(const std::string &why) {
        if (m_why)
            *m_why = why;
        return false;
    }
    bool late() const { return m_limits.deadline_us != 0 && os_clock_now_us() >= m_limits.deadline_us; }
    static const char *error_of(archive *a) {
        const char *s = archive_error_string(a);
        return s ? s : "unknown error";
    }

    // The member's path with "." components dropped; false for an absolute
    // path or one with "..".
    bool clean_path(const char *raw, std::string *out) {
        if (raw == nullptr || raw[0] == '\0')
            return refuse("member without a name");
        std::string name(raw);
        if (name[0] == '/')
            return refuse("absolute path " + name);
        out->clear();
        size_t at = 0;
        // The bound includes name.size() so that a trailing slash yields one last empty part,
        // which is dropped. "./a//b/" becomes "a/b", and "./" becomes an empty name. Only a whole
        // ".." component is refused; "a..b" passes.
        while (at <= name.size()) {
            size_t slash = name.find('/', at);
            if (slash == std::string::npos)
                slash = name.size();
            std::string part = name.substr(at, slash - at);
            if (part == "..")
                return refuse("path with .. " + name);
            if (!part.empty() && part != ".")
                *out += (out->empty() ? "" : "/") + part;
            at = slash + 1;
        }
        return true;
    }

    bool accept(archive_entry *e, std::string *name) {
        const char *shown = archive_entry_pathname(e) ? archive_entry_pathname(e) : "";
        const mode_t type = archive_entry_filetype(e);
        // A hard link can be reported with the type of a regular file, so the link targets are
        // tested as well as the type.
        if (archive_entry_hardlink(e) != nullptr || archive_entry_symlink(e) != nullptr || type == AE_IFLNK)
            return refuse(std::string("link member ") + shown);
        if (type != AE_IFREG && type != AE_IFDIR)
            return refuse(std::string("member that is no file or folder ") + shown);
        // copy() counts the bytes delivered, and holes between data blocks would not show up in
        // that count.
        if (archive_entry_sparse_count(e) > 0)
            return refuse(std::string("sparse member ") + shown);
        if (!clean_path(archive_entry_pathname(e), name))
            return false;
        // A member without a stated size counts as empty, so its first byte of data makes copy()
        // refuse it.
        const int64_t size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
        if (size < 0)
            return refuse(std::string("member of negative size ") + shown);
        // Judged on the announced size, before a byte of it is written.
        m_total += uint64_t(size) + UPDATE_ARCHIVE_MEMBER_COST;
        // The per-member cost bounds the number of members too: with 256 MiB allowed, 65536 empty
        // files just fit and the next one is refused.
        if (m_total > m_limits.max_unpacked)
            return refuse("archive unpacks to more than " + std::to_string(m_limits.max_unpacked) + " bytes");
        m_size = uint64_t(size);
        m_members++;
        return true;
    }

    bool copy(archive *in, archive *out, archive_entry *e, const std::string &dir, const std::string &name) {
        // "./" names the folder itself, which is there already.
        const bool write = out != nullptr && !name.empty();
        if (write) {
            archive_entry_set_pathname(e, (dir + "/" + name).c_str());
            // Mode 04777 becomes 0755 and 0666 becomes 0644.
            archive_entry_set_perm(e, archive_entry_perm(e) & MEMBER_MODE_MASK);
            if (os_file_step() != 0 || archive_write_header(out, e) != ARCHIVE_OK)
                return refuse("cannot unpack " + name + ": " + error_of(out));
        }
        uint64_t got = 0;
        const void *buf = nullptr;
        size_t len = 0;
        la_int64_t offset = 0;
        int r;
        // The data is read even when nothing is written, so a check also finds damage inside the
        // compressed data and leaves the reader at the next header. The deadline is tested per
        // block, as one large member could otherwise outlast it.
        while ((r = archive_read_data_block(in, &buf, &len, &offset)) == ARCHIVE_OK) {
            if (late())
                return refuse("unpacking took too long");
            got += len;
            if (got > m_size)
                return refuse("member longer than announced " + name);
            if (write && (os_file_step() != 0 || archive_write_data_block(out, buf, len, offset) != ARCHIVE_OK))
                return refuse("cannot unpack " + name + ": " + error_of(out));
        }
        // The loop also ends on warnings and errors; only a proper end of the member's data counts
        // as success.
        if (r != ARCHIVE_EOF)
            return refuse(std::string("broken archive: ") + error_of(in));
        if (write && (os_file_step() != 0 || archive_write_finish_entry(out) != ARCHIVE_OK))
            return refuse("cannot unpack " + name + ": " + error_of(out));
        return true;
    }

    UPDATE_ARCHIVE_LIMITS_T m_limits;
    std::string *m_why;
    uint64_t m_total = 0;
    uint64_t m_size = 0;
    int m_members = 0;
};

// Only what tar -xjf unpacks: tar in any of its header forms, bzip2.
archive *new_reader(void) {
    archive *a = archive_read_new();
    if (a == nullptr)
        return nullptr;
    archive_read_support_filter_bzip2(a);
    archive_read_support_format_tar(a);
    return a;
}

// Takes over in and frees it on both paths. The error text is copied into why before that, because
// it belongs to the reader.
bool walk_opened(archive *in, int opened, archive *out, const std::string &dir,
                 const UPDATE_ARCHIVE_LIMITS_T &limits, std::string *why) {
    bool ok;
    if (opened != ARCHIVE_OK) {
        if (why)
            *why = std::string("not an archive: ") +
                   (archive_error_string(in) ? archive_error_string(in) : "unknown error");
        ok = false;
    } else {
        ok = Walk(limits, why).run(in, out, dir);
    }
    archive_read_free(in);
    return ok;
}

bool walk_file(const std::string &path, archive *out, const std::string &dir,
               const UPDATE_ARCHIVE_LIMITS_T &limits, std::string *why) {
    int fd = os_file_open(path, O_RDONLY);
    if (fd < 0) {
        if (why)
            *why = "cannot read the archive";
        return false;
    }
    archive *in = new_reader();
    bool ok = in != nullptr && walk_opened(in, archive_read_open_fd(in, fd, READ_BLOCK), out, dir, limits, why);
    // archive_read_open_fd leaves the descriptor to its caller, so it is closed here, after
    // walk_opened() has freed the reader using it.
    close(fd);
    return ok;
}

} // namespace

UPDATE_ARCHIVE_LIMITS_T UpdateArchive_Limits(void) {
    // The deadline is a point in time, not a duration: steps given the same limits share the 60
    // seconds, while a new call starts them afresh.
    return {UPDATE_ARCHIVE_MAX_UNPACKED, os_clock_now_us() + UPDATE_ARCHIVE_TIME_LIMIT_US};
}

bool UpdateArchive_IsSafe(const std::string &path, std::string *why) {
    return walk_file(path, nullptr, "", UpdateArchive_Limits(), why);
}

bool UpdateArchive_IsSafeData(const uint8_t *data, size_t size, const UPDATE_ARCHIVE_LIMITS_T &limits,
                              std::string *why) {
    archive *in = new_reader();
    if (in == nullptr)
        return false;
    // libarchive reads straight from data, which must stay unchanged until this returns; the
    // reader is gone by then.
    return walk_opened(in, archive_read_open_memory(in, data, size), nullptr, "", limits, why);
}

bool UpdateArchive_Extract(const std::string &path, const std::string &dir, const UPDATE_ARCHIVE_LIMITS_T &limits,
                           std::string *why) {
    archive *out = archive_write_disk_new();
    if (out == nullptr)
        return false;
    archive_write_disk_set_options(out, EXTRACT_FLAGS);
    bool ok = walk_file(path, out, dir, limits, why);
    // Closing can still fail after the last member, since libarchive puts off some folder
    // attributes until then. It runs after a refusal too, but then the earlier reason in why is
    // kept.
    if (archive_write_close(out) != ARCHIVE_OK && ok) {
        ok = false;
        if (why)
            *why = "cannot finish unpacking";
    }
    archive_write_free(out);
    return ok;
}
