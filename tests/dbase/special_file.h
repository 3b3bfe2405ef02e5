// Things that are not regular files, made under a ledger file's name for the tests that put
// one in its place: a FIFO, a directory, a socket and a device.
//
// The device is a character device made with mknod, a copy of /dev/null, where the system
// allows it (root, not in every container); elsewhere it is a symbolic link to /dev/null,
// which opens the same device. device_note() says which was made, for the test to say so.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

namespace testing_support {

enum class SpecialKind { kFifo, kDirectory, kSocket, kDevice };

struct SpecialFile {
  const char* name;  // for the test's name
  SpecialKind kind;
  const char* said;  // how the library names it: "a FIFO"
};
inline void PrintTo(const SpecialFile& f, std::ostream* out) { *out << f.name; }

inline constexpr SpecialFile kSpecialFiles[] = {
    {"Fifo", SpecialKind::kFifo, "a FIFO"},
    {"Directory", SpecialKind::kDirectory, "a directory"},
    {"Socket", SpecialKind::kSocket, "a socket"},
    {"Device", SpecialKind::kDevice, "a device"},
};

// How the last device was made: "" for a device node, else why it is a symbolic link.
inline std::string& device_note() {
  static std::string note;
  return note;
}

// Makes kind at path, where nothing is. False when it cannot be made.
inline bool make_special_file(SpecialKind kind, const std::string& path) {
  switch (kind) {
    case SpecialKind::kFifo: return mkfifo(path.c_str(), 0644) == 0;
    case SpecialKind::kDirectory: return mkdir(path.c_str(), 0755) == 0;
    case SpecialKind::kSocket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.size() >= sizeof address.sun_path) return false;
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      const int s = socket(AF_UNIX, SOCK_STREAM, 0);
      const bool bound = s >= 0 && bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      if (s >= 0) close(s);
      return bound;
    }
    case SpecialKind::kDevice:
      if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        device_note().clear();
        return true;
      }
      device_note() = std::string("mknod was refused (") + std::strerror(errno) +
                      "), so the device is a symbolic link to /dev/null";
      return symlink("/dev/null", path.c_str()) == 0;
  }
  return false;
}

// True when path still stands for what make_special_file made there.
inline bool is_special_file(SpecialKind kind, const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  switch (kind) {
    case SpecialKind::kFifo: return S_ISFIFO(st.st_mode);
    case SpecialKind::kDirectory: return S_ISDIR(st.st_mode);
    case SpecialKind::kSocket: return S_ISSOCK(st.st_mode);
    case SpecialKind::kDevice: return S_ISCHR(st.st_mode) || S_ISLNK(st.st_mode);
  }
  return false;
}

}  // namespace testing_support
