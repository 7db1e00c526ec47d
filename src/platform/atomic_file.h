// Writes a file through a temporary file renamed over the old one, so that a failed or
// interrupted write never destroys what was there.
#pragma once

#include <string>
#include <string_view>

namespace qel {

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile();  // discards an uncommitted write
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Opens a temporary file beside the target. A symbolic link is followed, so the file it
    // points to is the one replaced; the new file keeps the old one's permissions.
    bool Open(const std::string& path);
    bool Write(std::string_view bytes);
    // Flushes, syncs and renames over the target; false (and the old file intact) on failure.
    bool Commit();
    void Discard();
    bool IsOpen() const { return fd_ >= 0; }

  private:
    bool FlushBuffer();

    int fd_ = -1;
    bool failed_ = false;
    std::string target_;
    std::string temp_;
    std::string buffer_;
};

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace qel
