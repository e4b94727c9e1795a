// An output file that the user named (nuv-cli's -o and --wav), replaced whole or not at all. The
// bytes go to a fresh file in the target's own folder, ".NAME.XXXXXX", created exclusively; only
// when every byte is written and the file is closed without error does it take the target's name,
// with the permissions a new file gets (0666 less the umask). On any failure, or a signal
// (ExitSignals.h), the fresh file is removed and an existing target keeps what it held. A target
// that is a symbolic link is written through: the link stays and the file it names is replaced. A
// target that is a device or a pipe is written as it is, directly: there is nothing to replace.
#pragma once

#include <cstddef>
#include <span>
#include <string>

class SafeOutput {
 public:
  SafeOutput() = default;
  ~SafeOutput();  // an output not committed is abandoned
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  // Makes the fresh file beside `target`. False, with Error() set, when it cannot be made. A pipe
  // with no reader is waited for, as a shell's redirection waits, unless `waitForReader` is false:
  // then it fails at once with ENXIO.
  bool Begin(const std::string& target, bool waitForReader = true);

  // The fresh file (the device or pipe itself), for a writer that opens it by name; it stays open
  // here until Commit.
  const std::string& TempPath() const { return m_tempPath; }
  const std::string& Target() const { return m_target; }  // the file replaced, links followed
  bool Direct() const { return m_direct; }                // a device or a pipe, written as it is

  // Appends bytes; false, with Error() set, when not all of them were written.
  bool Write(const void* data, size_t size);
  // Appends the pieces in order, gathered into one write where the system takes them all at once
  // (writev): a file made of a few large blocks is never copied into one. Up to 16 pieces.
  bool Write(std::span<const std::span<const unsigned char>> pieces);

  // Sets the permissions, closes, and renames the fresh file over the target. False, with Error()
  // set, when any step fails: the fresh file is then removed and the target left as it was.
  bool Commit();

  // Removes the fresh file; the target is left as it was.
  void Abandon();

  int Error() const { return m_error; }  // the errno of the step that failed, 0 when none did

 private:
  bool Fail();  // keeps errno, abandons, returns false

  std::string m_target, m_tempPath;
  int m_fd = -1;
  bool m_direct = false;  // the target is written directly
  int m_error = 0;
};

// Writes all `size` bytes to `fd`, going on after an interrupted or a partial write. False, with
// errno set (ENOSPC for a write that took nothing), when not all of them were written.
bool WriteAll(int fd, const void* data, size_t size);
// The same for pieces gathered in order, at most 16 of them; EINVAL for more.
bool WriteAll(int fd, std::span<const std::span<const unsigned char>> pieces);

// The permissions a file created now gets: 0666 less the process's umask, read once.
unsigned NewFileMode();
