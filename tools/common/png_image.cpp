#include "png_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

void put32(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The check value covers the type and the data.
    uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<uint32_t>(crc));
}

} // namespace

int png_encode_rgb565(const uint16_t *pixels, unsigned width, unsigned height, unsigned stride,
                      std::vector<uint8_t> *out) {
    if (pixels == nullptr || width == 0 || height == 0 || stride < width) {
        errno = EINVAL;
        return -1;
    }
    // Each row: filter byte 0 (none), then RGB triples.
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * width));
    for (unsigned y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint16_t *row = pixels + static_cast<size_t>(y) * stride;
        for (unsigned x = 0; x < width; ++x) {
            uint8_t rgb[3];
            rgb565_to_rgb888(row[x], rgb);
            raw.insert(raw.end(), rgb, rgb + 3);
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED) !=
        Z_OK) {
        errno = EINVAL;
        return -1;
    }
    packed.resize(packedSize);

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> &file = *out;
    file.assign(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, adaptive filters, no interlace
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", {});
    return 0;
}

int png_write_rgb565(const std::string &path, const uint16_t *pixels, unsigned width, unsigned height,
                     unsigned stride) {
    std::vector<uint8_t> file;
    if (png_encode_rgb565(pixels, width, height, stride, &file) != 0)
        return -1;

    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return -1;
    const bool written = fwrite(file.data(), 1, file.size(), f) == file.size();
    const int err = errno;
    if (fclose(f) != 0 || !written) {
        errno = written ? errno : err;
        return -1;
    }
    return 0;
}
