// Atomic replacement of files with POSIX calls (the core links no Qt).
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qel {
namespace {

constexpr size_t kBufferSize = 1 << 20;

// Follows symbolic links by hand so that a link to a file that does not exist yet still
// resolves to the file it names.
std::string ResolveLinks(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> target(static_cast<size_t>(PATH_MAX) + 1);
        const ssize_t n = readlink(current.c_str(), target.data(), PATH_MAX);
        if (n <= 0)
            return current;
        std::string link(target.data(), static_cast<size_t>(n));
        if (link.front() == '/') {
            current = link;
        } else {
            const size_t slash = current.rfind('/');
            current =
                (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
        }
    }
    return current;
}

}  // namespace

AtomicFile::~AtomicFile() {
    Discard();
}

bool AtomicFile::Open(const std::string& path) {
    Discard();
    target_ = ResolveLinks(path);
    temp_ = target_ + ".XXXXXX";
    std::vector<char> name(temp_.begin(), temp_.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0)
        return false;
    temp_.assign(name.data());
    struct stat st;
    mode_t mode;
    if (stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd_, mode);
    failed_ = false;
    buffer_.clear();
    buffer_.reserve(kBufferSize);
    return true;
}

bool AtomicFile::FlushBuffer() {
    size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failed_ = true;
            break;
        }
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
    return !failed_;
}

bool AtomicFile::Write(std::string_view bytes) {
    if (fd_ < 0 || failed_)
        return false;
    if (buffer_.size() + bytes.size() > kBufferSize && !FlushBuffer())
        return false;
    if (bytes.size() >= kBufferSize) {
        buffer_.assign(bytes);
        return FlushBuffer();
    }
    buffer_.append(bytes);
    return true;
}

bool AtomicFile::Commit() {
    if (fd_ < 0)
        return false;
    bool ok = !failed_ && FlushBuffer() && fsync(fd_) == 0;
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (ok)
        ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok)
        unlink(temp_.c_str());
    temp_.clear();
    return ok;
}

void AtomicFile::Discard() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    unlink(temp_.c_str());
    temp_.clear();
    buffer_.clear();
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace qel
