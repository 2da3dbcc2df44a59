// Running the built kvrand and other programs from the kvrand tests, and
// reading what they wrote.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

namespace kvtest {

struct runresult {
  int status = -1;
  std::string out;
  std::string err;
};

// A whole file as a string.
std::string slurp(const std::filesystem::path& path);

// Runs kvrand in the current directory with standard input from /dev/null.
runresult kvrand(const std::vector<std::string>& args);

// The names of the files under maps/, sorted: to see that a refusal wrote nothing.
std::vector<std::string> mapsfolder();

// A PNG file as 32-bit RGB.
QImage loadpng(const std::filesystem::path& path);

// Runs a program found on PATH with standard output and error discarded;
// its exit status, -1 when it did not start or did not exit.
int runprogram(const std::vector<std::string>& args);

// Whether an executable of that name is on PATH.
bool onpath(const std::string& program);

}  // namespace kvtest
