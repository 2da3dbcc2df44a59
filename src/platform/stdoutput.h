// Standard output as a place a command writes bytes to: a picture or a
// manifest with "-" as its name, and the text lines of every command. A reader
// that goes away (a pipe into head, say) ends the command quietly, as it would
// end a shell tool; any other failure is reported like a failed file.
#pragma once

#include <cstddef>
#include <ostream>

#include "platform/errors.h"

namespace kv {

// Thrown when standard output is a pipe or socket whose reader has gone: the
// command ends at once without a message and with status 141 (128 + SIGPIPE),
// what a shell shows for a tool the closed pipe would have killed.
class outputclosed : public kverror {
 public:
  outputclosed() : kverror("Стандартный вывод закрыт") {}
};

// The exit status of a command whose standard output was closed under it.
constexpr int outputclosedstatus = 141;

// The name standing for standard output where a command takes it.
constexpr const char* stdoutname = "-";

// A write to a closed pipe fails with EPIPE instead of killing the process, so
// the command can end in order: files it writes are written whole or not at
// all. Called once, first thing in main.
void ignorebrokenpipes();

// Whether standard output is a terminal.
bool stdoutisterminal();

// Writes every byte to standard output (file descriptor 1, below any stream
// buffer: flush those first). Throws outputclosed when the reader has gone,
// otherwise ioerror naming "standard output" in the user's terms.
void writestdout(const void* data, size_t n);

// Flushes out (standard output's stream) and throws as writestdout does when
// it, or any write through it since the start, failed.
void flushstdout(std::ostream& out);

}  // namespace kv
