#include "UpdateArchive.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "os/os_program.h"

#define TAR_BLOCK 512
#define SPARSE_NAME_KEY "GNU.sparse.name="

namespace {

// Walks the tar stream block by block as the decompressor delivers it.
class TarWalker {
  public:
    // False as soon as a member is refused.
    bool feed(const uint8_t *data, size_t size) {
        while (size > 0 && m_ok && !m_end) {
            if (m_skip > 0) {
                size_t n = size < m_skip ? size : size_t(m_skip);
                if (m_collect)
                    m_body.append(reinterpret_cast<const char *>(data), n);
                m_skip -= n;
                data += n;
                size -= n;
                if (m_skip == 0 && m_collect)
                    finish_meta();
                continue;
            }
            size_t n = TAR_BLOCK - m_fill;
            if (n > size)
                n = size;
            memcpy(m_header + m_fill, data, n);
            m_fill += n;
            data += n;
            size -= n;
            if (m_fill == TAR_BLOCK) {
                m_fill = 0;
                header();
            }
        }
        return m_ok;
    }
    // True when the stream ended cleanly with every member accepted.
    bool done(std::string *why) {
        if (m_ok && (m_fill != 0 || m_skip != 0 || m_members == 0))
            refuse("truncated or empty archive");
        if (why)
            *why = m_why;
        return m_ok;
    }

  private:
    void refuse(const std::string &why) {
        if (m_ok)
            m_why = why;
        m_ok = false;
    }

    static bool number(const uint8_t *field, size_t len, uint64_t *out) {
        uint64_t v = 0;
        if (field[0] & 0x80) { // base-256 for large sizes
            if (field[0] != 0x80)
                return false;
            for (size_t i = 1; i < len; i++)
                v = (v << 8) | field[i];
            *out = v;
            return true;
        }
        size_t i = 0;
        while (i < len && field[i] == ' ')
            i++;
        for (; i < len && field[i] >= '0' && field[i] <= '7'; i++)
            v = (v << 3) | uint64_t(field[i] - '0');
        for (; i < len; i++)
            if (field[i] != ' ' && field[i] != 0)
                return false;
        *out = v;
        return true;
    }

    static std::string text(const uint8_t *field, size_t len) {
        size_t n = 0;
        while (n < len && field[n])
            n++;
        return std::string(reinterpret_cast<const char *>(field), n);
    }

    void header() {
        const uint8_t *h = m_header;
        bool zero = true;
        for (int i = 0; i < TAR_BLOCK && zero; i++)
            zero = h[i] == 0;
        if (zero) {
            m_end = true; // end-of-archive marker
            return;
        }
        uint64_t sum = 0, want = 0;
        for (int i = 0; i < TAR_BLOCK; i++)
            sum += (i >= 148 && i < 156) ? ' ' : h[i];
        uint64_t size = 0;
        if (!number(h + 148, 8, &want) || want != sum || !number(h + 124, 12, &size))
            return refuse("broken member header");
        char type = char(h[156]);
        std::string name = text(h, 100);
        if (memcmp(h + 257, "ustar", 5) == 0 && h[345])
            name = text(h + 345, 155) + "/" + name;
        m_skip = (size + TAR_BLOCK - 1) / TAR_BLOCK * TAR_BLOCK;
        m_metaSize = size;
        switch (type) {
        case 'x': // extended header: may rename the next member
        case 'g': // global extended header: may rename every later member
        case 'L': // long name of the next member
            m_collect = type;
            m_body.clear();
            if (m_skip == 0)
                finish_meta();
            return;
        case '0':
        case '\0':
        case '7':
        case '5':
            break;
        case '1':
        case '2':
        case 'K':
            return refuse("link member " + name);
        case '3':
        case '4':
            return refuse("device member " + name);
        default:
            return refuse(std::string("member of type '") + type + "' " + name);
        }
        if (!m_nextName.empty())
            name = m_nextName;
        m_nextName.clear();
        // GNU tar may unpack the member under its sparse name instead.
        if (!m_sparseName.empty())
            check_path(m_sparseName);
        m_sparseName.clear();
        m_members++;
        check_path(name);
    }

    void finish_meta() {
        std::string body = m_body.substr(0, size_t(m_metaSize));
        if (m_collect == 'L') {
            m_nextName = body.c_str();
        } else {
            // Records are "<length> <key>=<value>\n".
            size_t at = 0;
            while (at < body.size()) {
                size_t space = body.find(' ', at);
                if (space == std::string::npos)
                    return refuse("broken extended header");
                size_t len = strtoul(body.c_str() + at, nullptr, 10);
                if (len <= space - at || at + len > body.size())
                    return refuse("broken extended header");
                std::string rec = body.substr(space + 1, at + len - space - 2);
                // One name for all later members is no archive of ours, and
                // tar would unpack the members before it first.
                if (m_collect == 'g' && (rec.rfind("path=", 0) == 0 || rec.rfind(SPARSE_NAME_KEY, 0) == 0))
                    return refuse("global member name " + rec);
                if (rec.rfind("path=", 0) == 0)
                    m_nextName = rec.substr(5);
                else if (rec.rfind(SPARSE_NAME_KEY, 0) == 0)
                    m_sparseName = rec.substr(strlen(SPARSE_NAME_KEY));
                else if (rec.rfind("linkpath=", 0) == 0)
                    return refuse("link member " + rec.substr(9));
                at += len;
            }
        }
        m_collect = 0;
    }

    void check_path(const std::string &name) {
        if (name.empty() || name[0] == '/')
            return refuse("absolute path " + name);
        size_t at = 0;
        while (at <= name.size()) {
            size_t slash = name.find('/', at);
            if (slash == std::string::npos)
                slash = name.size();
            if (name.compare(at, slash - at, "..") == 0 && slash - at == 2)
                return refuse("path with .. " + name);
            at = slash + 1;
        }
    }

    uint8_t m_header[TAR_BLOCK];
    size_t m_fill = 0;
    uint64_t m_skip = 0;
    uint64_t m_metaSize = 0;
    char m_collect = 0;
    std::string m_body;
    std::string m_nextName;
    std::string m_sparseName;
    int m_members = 0;
    bool m_ok = true;
    bool m_end = false;
    std::string m_why;
};

} // namespace

bool UpdateArchive_IsSafe(const std::string &path, std::string *why) {
    TarWalker walker;
    bool feeding = true;
    int status = program_run({"bzip2", "-dc", "--", path}, [&](const char *data, size_t size) {
        if (feeding)
            feeding = walker.feed(reinterpret_cast<const uint8_t *>(data), size);
    });
    bool ok = walker.done(why);
    if (ok && status != 0) {
        if (why)
            *why = "archive does not decompress";
        ok = false;
    }
    return ok;
}
