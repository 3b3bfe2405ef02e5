/*
 * Makes a uniquely named scratch folder, reaches files in it by joining names to its path, and
 * deletes the tree at the end. The path is the only state: it stays empty when creation failed,
 * and copy_in, write_file, exists and the destructor test for that before they touch the disk.
 */
#include "tests/e2e/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace e2e {
namespace fs = std::filesystem;

namespace {

// A code without a positive value becomes -EIO, so a caller's test for a status below 0 catches
// every failure.
int negative_errno(const std::error_code& error) {
  return error.value() > 0 ? -error.value() : -EIO;
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/varnholt-e2e-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs the string's own buffer.
  if (mkdtemp(pattern.data()) == nullptr) return;
  // The canonical form, so that it compares equal to what getcwd() gives the program.
  std::error_code error;
  fs::path canonical = fs::canonical(pattern, error);
  // The folder exists even if its canonical form cannot be had; keeping the plain name lets the
  // destructor remove it.
  path_ = error ? pattern : canonical.string();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

int TempDir::copy_in(const std::string& source, std::string_view name) const {
  if (path_.empty()) return -ENOENT;
  fs::path target = name.empty() ? fs::path(path_) / fs::path(source).filename()
                                 : fs::path(path_) / std::string(name);
  std::error_code error;
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
  return error ? negative_errno(error) : 0;
}

int TempDir::copy_all_from(const std::string& source) const {
  std::error_code error;
  // A source that cannot be opened gives an empty loop, and the return after it reports the error.
  for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
    if (!entry.is_regular_file()) continue;
    int status = copy_in(entry.path().string());
    if (status < 0) return status;
  }
  return error ? negative_errno(error) : 0;
}

int TempDir::write_file(std::string_view name, std::string_view content) const {
  if (path_.empty()) return -ENOENT;
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the test below.
  out.close();
  return out ? 0 : -EIO;
}

std::string TempDir::read_file(std::string_view name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool TempDir::exists(std::string_view name) const {
  std::error_code ignored;
  return !path_.empty() && fs::exists(file(name), ignored);
}

std::string varnholt_path() { return std::string(VARNHOLT_BINARY_DIR) + "/app/varnholt"; }

std::string setup_path() { return std::string(VARNHOLT_BINARY_DIR) + "/tools/varnholt-setup"; }

std::string probe_path() {
#ifdef VARNHOLT_E2E_PROBE
  return VARNHOLT_E2E_PROBE;
#else
  return std::string(VARNHOLT_BINARY_DIR) + "/tests/e2e-probe";
#endif
}

std::string fixture_path(std::string_view name) {
  return std::string(VARNHOLT_SOURCE_DIR) + "/tests/fixtures/" + std::string(name);
}

}  // namespace e2e
