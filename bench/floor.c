/* The floor under nuv-cli render: what any program that makes this MIDI file from this note file
 * cannot avoid. It starts, reads the note file whole, and writes the MIDI file's bytes to the
 * output path the safe way nuv-cli does: a fresh file made exclusively in the output's folder,
 * written, given the mode a new file gets (0666 less the umask), closed, and renamed over the
 * output. nuv-cli follows an output that is a symbolic link; the floor pays the same look at the
 * path and refuses a link (the benchmark's output is none). The bytes are nuv-cli's own file for
 * the same piece, built into this program.
 *
 *   cc -O2 -DNUV_FLOOR_BYTES='"rendered.mid"' -o floor bench/floor.c
 *   floor NOTEFILE OUT.mid
 *
 * Exits 0 when the output is in place, 1 when a step failed (the output is then untouched), 2 on a
 * wrong command line. */
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef NUV_FLOOR_BYTES
#error "NUV_FLOOR_BYTES names the file whose bytes the floor writes"
#endif

/* The MIDI file, put into the program by the assembler: no reading of it at run time. */
extern const unsigned char kFloorBytes[];
extern const unsigned char kFloorBytesEnd[];
__asm__(".section .rodata\n"
        ".global kFloorBytes\n"
        "kFloorBytes:\n"
        ".incbin \"" NUV_FLOOR_BYTES "\"\n"
        ".global kFloorBytesEnd\n"
        "kFloorBytesEnd:\n"
        ".previous\n");

static int ReadWhole(const char* path) {
  static char text[1 << 16];
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  ssize_t got;
  size_t size = 0;
  while ((got = read(fd, text + size, sizeof text - size)) > 0 && (size += (size_t)got) < sizeof text) {
  }
  close(fd);
  return got >= 0;
}

static int WriteAll(int fd, const unsigned char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written <= 0) return 0;
    bytes += written;
    size -= (size_t)written;
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: floor NOTEFILE OUT.mid\n", stderr);
    return 2;
  }
  if (!ReadWhole(argv[1])) return 1;

  /* The fresh file goes beside the output, so that the rename stays in one file system. */
  const char* out = argv[2];
  char link[PATH_MAX];
  if (readlink(out, link, sizeof link) >= 0) return 1;
  const char* slash = strrchr(out, '/');
  const int folderLength = slash ? (int)(slash - out + 1) : 0;
  char temp[PATH_MAX];
  const int length = snprintf(temp, sizeof temp, "%.*s.%s.XXXXXX", folderLength, out, slash ? slash + 1 : out);
  if (length < 0 || length >= (int)sizeof temp) return 1;
  const int fd = mkstemp(temp);
  if (fd < 0) return 1;
  const mode_t mask = umask(0);
  umask(mask);
  int ok = WriteAll(fd, kFloorBytes, (size_t)(kFloorBytesEnd - kFloorBytes));
  ok = fchmod(fd, 0666 & ~mask) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp, out) != 0) {
    unlink(temp);
    return 1;
  }
  return 0;
}
