// The errors that end a command: the platform's input/output error, the
// generator's floating-point error and the refusals of this tool's own checks.
// The window shows usertext() in its error box, kvrand on standard error.
#pragma once

#include <stdexcept>
#include <string>

namespace kv {

class kverror : public std::runtime_error {
 public:
  explicit kverror(const std::string& message) : std::runtime_error(message) {}
  // UTF-8: the message with a full stop, then the path (if any) on the next line.
  virtual std::string usertext() const;
};

// The platform's input/output error. message() is one of the fixed texts
// ("File not found", "Invalid filename", ..., "I/O error N"); path() names the
// file involved, UTF-8: its host path, or for a map or preset name refused
// before any file is touched, the program path it would have made ("maps\NAME").
class ioerror : public kverror {
 public:
  ioerror(const std::string& message, const std::string& path)
      : kverror(message), path_(path) {}
  const std::string& path() const { return path_; }
  std::string usertext() const override;

 private:
  std::string path_;
};

// The generator's floating-point error ("Floating point division by zero").
class fperror : public kverror {
 public:
  fperror() : kverror("Floating point division by zero") {}
};

// A refusal by one of this tool's checks (a map size out of range, a save
// without a map, ...). The message is UTF-8 and already a full sentence.
class refusal : public kverror {
 public:
  explicit refusal(const std::string& message) : kverror(message) {}
  std::string usertext() const override { return what(); }
};

// Whose terms an error about a file is put in. The program's own files (the
// maps folder, the workspace, the map types) get the platform's texts, as
// Windows words them; a file the user named to be written (a picture, a Tiled
// map, a manifest, a template) gets this tool's own texts, which say what is
// wrong with its folder or the disk.
enum class naming { program, user };

// The text for an errno value: as Windows words it, or for a file the user
// named to be written: "Папка не найдена", "Нет доступа", "Диск заполнен",
// "Это папка", "Недопустимое имя файла", "Слишком много открытых файлов",
// otherwise "Ошибка ввода-вывода N".
std::string errnotext(int err, naming who = naming::program);

// Throws the ioerror for errno value err at host path path. In the program's
// terms a missing file whose folder is missing too is "Invalid filename", as
// on Windows.
[[noreturn]] void throwioerror(int err, const std::string& path, naming who = naming::program);

// The text for a file the user named to be written whose name is taken by
// something that is not a file (a FIFO, a device, a socket).
constexpr const char* notafiletext = "Это не обычный файл";

}  // namespace kv
