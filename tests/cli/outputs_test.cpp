// Where kvrand's outputs go: never onto a device, FIFO or folder, standard
// output where "-" asks for it, and a reader that goes away ends a command
// cleanly.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Where a run's standard output goes.
enum class stdoutto {
  file,        // kvrand.out, read back
  closedpipe,  // a pipe whose reading end is closed before the run starts
  terminal,    // a pseudo-terminal
};

struct runresult {
  int status = -1;          // the exit status; -1 when ended by a signal
  int signal = 0;           // the signal that ended it
  std::string out, err;
};

std::string slurp(const fs::path& path) {
  const std::vector<uint8_t> b = kvtest::readfile(path);
  return std::string(b.begin(), b.end());
}

// A started run: its process and where its output goes.
struct started {
  pid_t pid = -1;
  std::string tag;  // TAG.out and TAG.err hold its output
  stdoutto where;
  int terminal = -1;
};

// Starts kvrand in the current folder, standard input from /dev/null, SIGPIPE
// at its default whatever this process does with it.
started startkvrand(const std::vector<std::string>& args, stdoutto where, const std::string& tag) {
  const std::string exe = KV_BIN_DIR "/kvrand";
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  started s{-1, tag, where, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, (tag + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int pipeend = -1;
  if (where == stdoutto::file) {
    posix_spawn_file_actions_addopen(&actions, 1, (tag + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else if (where == stdoutto::closedpipe) {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    close(fds[0]);
    pipeend = fds[1];
    posix_spawn_file_actions_adddup2(&actions, pipeend, 1);
  } else {
    s.terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(s.terminal, 0);
    EXPECT_EQ(grantpt(s.terminal), 0);
    EXPECT_EQ(unlockpt(s.terminal), 0);
    posix_spawn_file_actions_addopen(&actions, 1, ptsname(s.terminal), O_WRONLY | O_NOCTTY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  if (posix_spawn(&s.pid, exe.c_str(), &actions, &attributes, argv.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << exe;
    s.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (pipeend >= 0) close(pipeend);
  return s;
}

runresult finishkvrand(const started& s) {
  runresult r;
  if (s.pid < 0) return r;
  int wstatus = 0;
  waitpid(s.pid, &wstatus, 0);
  if (s.terminal >= 0) close(s.terminal);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  if (s.where == stdoutto::file) r.out = slurp(s.tag + ".out");
  r.err = slurp(s.tag + ".err");
  fs::remove(s.tag + ".out");
  fs::remove(s.tag + ".err");
  return r;
}

runresult kvrand(const std::vector<std::string>& args, stdoutto where = stdoutto::file) {
  return finishkvrand(startkvrand(args, where, "kvrand"));
}

// A workspace with the bundled map types and one saved map, maps/saved.kvmap.
void makeworkspace() {
  fs::copy(fs::path(KV_SOURCE_DIR) / "data" / "maps", "maps", fs::copy_options::recursive);
  fs::create_directories("temp");
  const runresult r = kvrand({"generate", "--width", "20", "--height", "10", "--name", "saved", "--save", "full"});
  ASSERT_EQ(r.status, 0) << r.err;
}

// Something at a name that is not a regular file, made and then recognised
// as unchanged.
struct nodekind {
  std::string what;
  std::function<bool(const std::string&)> make;  // false: cannot be made here
  std::function<bool(const std::string&)> unchanged;
};

bool isfifo(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool linksto(const std::string& path, const std::string& to) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec)) && fs::read_symlink(path, ec) == to;
}

const nodekind fifo{"a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }, isfifo};
const nodekind devnull{"a link to /dev/null",
                       [](const std::string& p) { return symlink("/dev/null", p.c_str()) == 0; },
                       [](const std::string& p) { return linksto(p, "/dev/null"); }};
const nodekind linkedfifo{"a link to a FIFO",
                          [](const std::string& p) {
                            return mkfifo("elsewhere.fifo", 0644) == 0 && symlink("elsewhere.fifo", p.c_str()) == 0;
                          },
                          [](const std::string& p) { return linksto(p, "elsewhere.fifo") && isfifo("elsewhere.fifo"); }};
const nodekind device{"a character device",
                      [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
                      [](const std::string& p) {
                        struct stat st {};
                        return ::lstat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
                      }};

// Every command that writes a file the user names, with something that is not
// a regular file at one of the names it would write: refused with that name,
// nothing written (not the map, not the other files), the node as it was.
void refuseseveryoutputat(const nodekind& kind) {
  struct outputcase {
    std::string what;
    std::vector<std::string> args;
    std::string node;                  // where the node stands
    std::vector<std::string> unwritten;
  };
  const std::vector<std::string> size = {"--width", "20", "--height", "10"};
  auto with = [&size](std::vector<std::string> args) {
    args.insert(args.begin() + 1, size.begin(), size.end());
    return args;
  };
  const std::vector<outputcase> cases = {
      {"render", {"render", "maps/saved.kvmap", "-o", "node.png"}, "node.png", {}},
      {"generate's picture", with({"generate", "--save", "compact", "--render", "node.png"}), "node.png",
       {"maps/Random.kvmap"}},
      {"generate's Tiled map", with({"generate", "--save", "compact", "--tmx", "node.tmx"}), "node.tmx",
       {"maps/Random.kvmap", "node-tiles.png", "node.tsx"}},
      {"the exported map", {"export", "maps/saved.kvmap", "--tmx", "node.tmx"}, "node.tmx",
       {"node-tiles.png", "node.tsx"}},
      {"the exported tileset", {"export", "maps/saved.kvmap", "--tmx", "x.tmx", "--force"}, "x.tsx",
       {"x-tiles.png", "x.tmx"}},
      {"the template's description", {"make-type", "--template", "t.png"}, "t.txt", {"t.png"}},
      {"check's sheet", {"check", "0", "--sheet", "node.png"}, "node.png", {}},
      {"a pack's manifest", with({"batch", "--seeds", "0+2", "--save", "compact", "--manifest", "node.csv"}),
       "node.csv", {"maps/Random-0.kvmap", "maps/Random-1.kvmap"}},
  };
  kvtest::workfolder wf;
  makeworkspace();
  for (const outputcase& c : cases) {
    SCOPED_TRACE(kind.what + " at " + c.what);
    ASSERT_TRUE(kind.make(c.node));
    const runresult r = kvrand(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kvrand: Это не обычный файл.\n" + c.node + "\n");
    EXPECT_TRUE(kind.unchanged(c.node));
    for (const std::string& f : c.unwritten) EXPECT_FALSE(fs::exists(f)) << f;
    EXPECT_EQ(kvtest::temporariesin("."), std::vector<std::string>{});
    fs::remove(c.node);
    fs::remove("elsewhere.fifo");
  }
}

}  // namespace

TEST(kvrandOutputs, NoOutputGoesOntoAFifoOrALinkToADevice) {
  for (const nodekind& kind : {fifo, devnull, linkedfifo}) refuseseveryoutputat(kind);
}

TEST(kvrandOutputs, NoOutputGoesOntoACharacterDevice) {
  if (geteuid() != 0) GTEST_SKIP() << "making a character device (mknod) needs root";
  {
    kvtest::workfolder wf;
    if (!device.make("probe")) GTEST_SKIP() << "this system refuses mknod even to root";
  }
  refuseseveryoutputat(device);
}

TEST(kvrandOutputs, RendersToOnePictureAtOnceEachWriteItWhole) {
  kvtest::workfolder wf;
  makeworkspace();
  const std::vector<std::string> render = {"render", "maps/saved.kvmap", "-o", "same.png", "--tile-size", "16"};
  ASSERT_EQ(kvrand(render).status, 0);
  const std::string alone = slurp("same.png");
  std::vector<started> runs;
  for (int i = 0; i < 4; ++i) runs.push_back(startkvrand(render, stdoutto::file, "run" + std::to_string(i)));
  for (const started& s : runs) {
    const runresult r = finishkvrand(s);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote\tsame.png\n");
  }
  EXPECT_EQ(slurp("same.png"), alone);
  EXPECT_EQ(kvtest::temporariesin("."), std::vector<std::string>{});
}

TEST(kvrandOutputs, ADashWritesThePictureOrTheManifestToStandardOutput) {
  kvtest::workfolder wf;
  makeworkspace();
  ASSERT_EQ(kvrand({"render", "maps/saved.kvmap", "-o", "file.png", "--tile-size", "8"}).status, 0);
  runresult r = kvrand({"render", "maps/saved.kvmap", "-o", "-", "--tile-size", "8"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, slurp("file.png"));
  EXPECT_EQ(r.err, "");

  const std::vector<std::string> pack = {"batch", "--seeds", "3+4", "--width", "20", "--height", "10"};
  auto withmanifest = [&pack](const std::string& to) {
    std::vector<std::string> args = pack;
    args.insert(args.end(), {"--manifest", to});
    return args;
  };
  ASSERT_EQ(kvrand(withmanifest("pack.csv")).status, 0);
  r = kvrand(withmanifest("-"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, slurp("pack.csv"));

  // A picture's bytes are never put on a terminal.
  r = kvrand({"render", "maps/saved.kvmap", "-o", "-"}, stdoutto::terminal);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("терминал"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists("-"));
}

TEST(kvrandOutputs, ADashIsRefusedWhereStandardOutputMakesNoSense) {
  kvtest::workfolder wf;
  makeworkspace();
  const std::vector<std::vector<std::string>> cases = {
      {"generate", "--save", "compact", "--render", "-"},
      {"generate", "--save", "compact", "--tmx", "-"},
      {"export", "maps/saved.kvmap", "--tmx", "-"},
      {"check", "0", "--sheet", "-"},
      {"make-type", "--template", "-"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[args.size() - 2]);
    const runresult r = kvrand(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("'-' (standard output) is taken only by"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists("-"));
    EXPECT_FALSE(fs::exists("maps/Random.kvmap"));
  }
}

TEST(kvrandOutputs, AClosedStandardOutputEndsTheCommandCleanly) {
  struct pipecase {
    std::vector<std::string> args;
    std::string manifest;  // a manifest file the run still writes
  };
  const std::vector<pipecase> cases = {
      {{"types"}, ""},
      {{"inspect", "maps/saved.kvmap"}, ""},
      {{"generate", "--width", "20", "--height", "10", "--seed", "5"}, ""},
      {{"render", "maps/saved.kvmap", "-o", "-"}, ""},
      {{"batch", "--seeds", "0+3", "--width", "20", "--height", "10", "--manifest", "m.csv"}, "m.csv"},
      {{"batch", "--seeds", "0+3", "--width", "20", "--height", "10", "--manifest", "-"}, ""},
  };
  kvtest::workfolder wf;
  makeworkspace();
  for (const pipecase& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const runresult r = kvrand(c.args, stdoutto::closedpipe);
    EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal;
    EXPECT_TRUE(r.status == 141 || r.status == 1) << r.status;
    EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
    if (!c.manifest.empty()) {
      const std::string manifest = slurp(c.manifest);
      EXPECT_EQ(std::count(manifest.begin(), manifest.end(), '\n'), 4) << manifest;
    }
  }
}

// The figure of a tileset document's attribute, or -1.
long attribute(const std::string& document, const std::string& name) {
  const size_t at = document.find(" " + name + "=\"");
  return at == std::string::npos ? -1 : std::stol(document.substr(at + name.size() + 3));
}

TEST(kvrandOutputs, AnExportsTilesetHoldsOnlyTheSheetsTiles) {
  kvtest::workfolder wf;
  makeworkspace();
  // The bundled type's sheet: whole rows of ten tiles behind the headers.
  const std::string sheet = slurp("maps/temperate/blocks.bmp");
  const long sheettiles = static_cast<long>((sheet.size() - 1078) / (640 * 64) * 10);
  ASSERT_GT(sheettiles, 0);

  // A map naming tile 65535: the cell shows one grey tile after the sheet's.
  ASSERT_EQ(kvrand({"generate", "--width", "20", "--height", "10", "--name", "stray", "--save", "open"}).status, 0);
  std::string dat = slurp("maps/stray.dat");
  dat[0] = dat[1] = '\xff';
  kvtest::writefile("maps/stray.dat", dat);
  runresult r = kvrand({"export", "maps/stray.cfg", "--tmx", "stray.tmx"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(attribute(slurp("stray.tsx"), "tilecount"), sheettiles + 1);
  const std::string tmx = slurp("stray.tmx");
  EXPECT_NE(tmx.find("<data encoding=\"csv\">\n" + std::to_string(sheettiles + 1) + ","), std::string::npos) << tmx;
  // The picture's height in its IHDR, big-endian.
  const auto height = [](const std::string& p) {
    return (static_cast<uint8_t>(p[20]) << 24) | (static_cast<uint8_t>(p[21]) << 16) |
           (static_cast<uint8_t>(p[22]) << 8) | static_cast<uint8_t>(p[23]);
  };
  EXPECT_EQ(height(slurp("stray-tiles.png")), (sheettiles + 1 + 9) / 10 * 64);

  // A full container whose sheet claims 13,107 rows of tiles: the tileset is
  // as large as the sheet's bytes, never as its header.
  std::string container = slurp("maps/saved.kvmap");
  const size_t at = container.find(sheet.substr(0, 1078));
  ASSERT_NE(at, std::string::npos);
  const uint32_t claimed = 13107 * 64;
  for (int i = 0; i < 4; ++i) container[at + 22 + static_cast<size_t>(i)] = static_cast<char>(claimed >> (8 * i));
  kvtest::writefile("maps/claims.kvmap", container);
  r = kvrand({"export", "maps/claims.kvmap", "--tmx", "claims.tmx"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_LE(attribute(slurp("claims.tsx"), "tilecount"), sheettiles + 1);
  EXPECT_LE(height(slurp("claims-tiles.png")), (sheettiles + 1 + 9) / 10 * 64);
}
