#pragma once
// What every harness shares: a simulator root of its own, the virtual
// clock (waits pass at once), and bytes taken from the input in order.

#include <cstddef>
#include <cstdint>
#include <string>

// Selects a fresh simulator root under the temporary folder, made once per
// process, and changes into its working folder. Its path.
const std::string &fuzz_sim_root();

// Replaces a file's content with the given bytes (folders made as needed).
void fuzz_write_file(const std::string &path, const uint8_t *data, size_t size);

// Reads the input front to back; past its end every value is 0.
class FuzzInput {
  public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    size_t left() const { return empty() ? 0 : m_size - m_at; }
    uint8_t byte() { return empty() ? 0 : m_data[m_at++]; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= uint32_t(byte()) << (8 * i);
        return v;
    }
    // Up to n bytes, fewer at the end.
    std::string bytes(size_t n) {
        n = n < left() ? n : left();
        std::string s(reinterpret_cast<const char *>(m_data + m_at), n);
        m_at += n;
        return s;
    }

  private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};
