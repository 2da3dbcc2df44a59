/*
 * Puts errno values into words and throws them as errors. errnotext picks one of two vocabularies
 * by whose file it is, throwioerror adds the path and throws, and usertext later joins message and
 * path for display.
 */
#include "platform/errors.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/shown.h"

namespace kv {

std::string kverror::usertext() const { return std::string(what()) + "."; }

std::string ioerror::usertext() const {
  std::string out = std::string(what()) + ".";
  if (!path_.empty()) {
    out += '\n';
    out += shownname(path_);
  }
  return out;
}

namespace {

std::string usertext(int err) {
  switch (err) {
    case ENOENT:
    // Grouped with ENOENT here, whereas the program's terms call it an invalid filename.
    case ENOTDIR: return "Папка не найдена";
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case EEXIST:
    case ETXTBSY: return "Нет доступа";
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "Диск заполнен";
    case EISDIR: return "Это папка";
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case ELOOP: return "Недопустимое имя файла";
    case EMFILE:
    case ENFILE: return "Слишком много открытых файлов";
    default: return "Ошибка ввода-вывода " + std::to_string(err);
  }
}

}  // namespace

std::string errnotext(int err, naming who) {
  // The user's terms have their own table; the switch below serves only the program's files.
  if (who == naming::user) return usertext(err);
  switch (err) {
    case ENOENT: return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case ELOOP: return "Invalid filename";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
    case EEXIST:
    case ETXTBSY: return "File access denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "Disk full";
    default: return "I/O error " + std::to_string(err);
  }
}

void throwioerror(int err, const std::string& path, naming who) {
  std::string message = errnotext(err, who);
  if (who == naming::program && err == ENOENT) {
    // Receives the error of is_directory, which then returns false, so a folder that cannot be
    // examined counts as missing. A bare file name has no parent and keeps "File not found".
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) message = "Invalid filename";
  }
  throw ioerror(message, path);
}

}  // namespace kv
