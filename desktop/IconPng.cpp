// nuv-icon-png SIZE OUT.png: writes the image of that size of the program's icon (res/Icon.cpp) as a
// PNG file, for the desktop's icon theme. Run at build time, so that the icon tables stay the one
// source of the pixels. The PNG is RGBA, its deflate stream made of stored blocks: no compression
// library is needed for icons this small.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Template.h"
#include "res/Resources.h"

namespace {

using Bytes = std::string;

void PutBigEndian(Bytes& out, DWORD value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

DWORD Crc32(const Bytes& bytes) {
  static const std::array<DWORD, 256> table = [] {
    std::array<DWORD, 256> t{};
    for (DWORD n = 0; n < 256; ++n) {
      DWORD c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  DWORD crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

DWORD Adler32(const Bytes& bytes) {
  DWORD a = 1, b = 0;
  for (unsigned char c : bytes) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// A chunk: length, type, data, and the CRC of type and data.
void PutChunk(Bytes& png, const char* type, const Bytes& data) {
  PutBigEndian(png, static_cast<DWORD>(data.size()));
  const Bytes typed = type + data;
  png += typed;
  PutBigEndian(png, Crc32(typed));
}

// A zlib stream of stored deflate blocks, at most 65535 bytes each.
Bytes Zlib(const Bytes& raw) {
  Bytes out = "\x78\x01";
  size_t at = 0;
  do {
    const size_t length = std::min<size_t>(raw.size() - at, 65535);
    const bool last = at + length == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(~length & 0xFF);
    out += static_cast<char>(~length >> 8 & 0xFF);
    out.append(raw, at, length);
    at += length;
  } while (at < raw.size());
  PutBigEndian(out, Adler32(raw));
  return out;
}

Bytes Png(const IconResource& icon, const IconImage& image) {
  Bytes header;
  PutBigEndian(header, static_cast<DWORD>(image.size));
  PutBigEndian(header, static_cast<DWORD>(image.size));
  header += "\x08\x06";   // 8 bits per sample, RGBA
  header += Bytes(3, '\0');  // deflate, adaptive filtering, no interlace
  Bytes raw;
  for (int y = 0; y < image.size; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < image.size; ++x) {
      const DWORD argb = IconPixel(icon, image, x, y);
      for (int shift : {16, 8, 0, 24}) raw += static_cast<char>(argb >> shift & 0xFF);
    }
  }
  Bytes png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", Zlib(raw));
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: nuv-icon-png SIZE OUT.png\n", stderr);
    return 2;
  }
  const int size = std::atoi(argv[1]);
  const IconResource* icon = &MainIcon();
  for (const IconImage& image : icon->images) {
    if (image.size != size) continue;
    const Bytes png = Png(*icon, image);
    FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(png.data(), 1, png.size(), out) != png.size() || std::fclose(out) != 0) {
      std::fprintf(stderr, "nuv-icon-png: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "nuv-icon-png: the icon has no image of %d pixels\n", size);
  return 1;
}
