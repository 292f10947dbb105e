/*
 * Builds the file manager's calls on POSIX calls and std::filesystem, and reports every failure
 * through Fail, which fills an NSCocoaErrorDomain error that keeps the errno and also leaves errno
 * set. A copy goes through CopyNoClobber: CopyItem builds the tree under a temporary folder beside
 * the destination, and RenameNoReplace then moves it into place. A move tries RenameNoReplace
 * first and falls back to copy-then-remove only on EXDEV. Nil or empty paths fail as ENOENT before
 * any system call.
 */
#include "mac/platform/NSFileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace corvex::macplat {

bool RenameNoReplace(const std::string &from, const std::string &to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL, ENOSYS or ENOTSUP mean the no-replace flag is not supported here, so the fallback
    // below runs; any other errno, EEXIST included, is returned as the failure.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system without the no-replace rename.
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        // A hard link fails when the name is taken; then the old name goes.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        // EEXIST from link means the destination is taken. Other link errors, such as a file
        // system without hard links, go on to the check-then-rename below.
        if (errno == EEXIST) return false;
    }
    // Folders, and files that could not be hard-linked, end here. Because lstat does not follow
    // links, anything at to, even a dangling link, fails as EEXIST.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace corvex::macplat

namespace {

using corvex::macplat::RenameNoReplace;

// Maps an errno to a Cocoa file error code, with writing choosing the variant for missing paths
// and unknown errors. For example, ENOENT gives 4 when writing and 260 when reading.
NSInteger CodeFor(int err, bool writing) {
    switch (err) {
    case ENOENT:
    case ENOTDIR: return writing ? NSFileNoSuchFileError : NSFileReadNoSuchFileError;
    case EEXIST:
    case ENOTEMPTY: return NSFileWriteFileExistsError;
    case EACCES:
    case EPERM:
    case EROFS: return NSFileWriteNoPermissionError;
    case ENOSPC:
    case EDQUOT: return NSFileWriteOutOfSpaceError;
    default: return writing ? NSFileWriteUnknownError : NSFileReadUnknownError;
    }
}

// Fills *out only when out is non-null, always sets errno to err and returns NO, so a caller can
// return Fail(...) directly.
BOOL Fail(NSErrorRef *out, int err, bool writing, const std::string &what) {
    if (out)
        *out = NSError::errorWithDomainCode(NSCocoaErrorDomain, CodeFor(err, writing),
                                            NSString::stringWithUTF8(what + ": " + std::strerror(err)), err);
    errno = err;
    return NO;
}

// Nil reads as an empty path, which each call rejects as ENOENT.
std::string Path(const NSString &p) { return p.isNil() ? std::string() : p.UTF8String(); }

// The folder part and the last name of a path ("a/b/" -> "a", "b").
std::pair<std::string, std::string> Split(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return {".", p};
    // A name just under the root keeps "/" as its folder ("/x" gives "/" and "x"), and a path with
    // no slash gets ".".
    return {slash == 0 ? "/" : p.substr(0, slash), p.substr(slash + 1)};
}

// Loops because write may take only part of the buffer. EINTR retries, and any other error returns
// false with errno left as it is.
bool WriteAll(int fd, const char *data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The permission bits that a copy keeps: not set-user or set-group.
mode_t Kept(mode_t mode) { return mode & (S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX); }

// Copies one item (recursively); errno-style code in err on failure.
bool CopyItem(const std::string &from, const std::string &to, int &err) {
    struct stat st;
    // lstat rather than stat, so a symbolic link is copied as a link and not followed.
    if (::lstat(from.c_str(), &st) != 0) return err = errno, false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (S_ISLNK(st.st_mode)) {
        // A link's st_size is the length of its target; 255 is used when that is 0. Passing the
        // buffer size less one keeps room for the terminator at index n.
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
        ssize_t n = ::readlink(from.c_str(), target.data(), target.size() - 1);
        if (n < 0) return err = errno, false;
        target[static_cast<std::size_t>(n)] = 0;
        if (::symlink(target.data(), to.c_str()) != 0) return err = errno, false;
        ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return true;
    }
    if (S_ISREG(st.st_mode)) {
        int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0) return err = errno, false;
        // O_EXCL fails if anything is already at to. Mode 0600 holds until the kept bits are
        // applied after the data is written.
        int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0) {
            err = errno;
            ::close(in);
            return false;
        }
        bool ok = true;
        char buf[1 << 16];
        for (;;) {
            ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 || (n > 0 && !WriteAll(out, buf, static_cast<std::size_t>(n)))) {
                err = errno;
                ok = false;
                break;
            }
            if (n == 0) break;
        }
        // Mode and times are set after all the data is written, so a read-only source mode cannot
        // block the writes and no later write changes the copied modification time.
        if (ok && (::fchmod(out, Kept(st.st_mode)) != 0 || ::futimens(out, times) != 0)) {
            err = errno;
            ok = false;
        }
        ::close(in);
        // A close error counts only when nothing failed earlier, so the first errno is the one
        // kept.
        if (::close(out) != 0 && ok) {
            err = errno;
            ok = false;
        }
        return ok;
    }
    if (S_ISDIR(st.st_mode)) {
        // Created as 0700 so entries can be made inside even when the source folder is read-only;
        // the folder gets its real bits after its contents.
        if (::mkdir(to.c_str(), 0700) != 0) return err = errno, false;
        DIR *dir = ::opendir(from.c_str());
        if (!dir) return err = errno, false;
        bool ok = true;
        // readdir reports an error only through errno when it returns null, so errno is cleared
        // before each call; a nonzero errno after the loop means the listing stopped early.
        errno = 0;
        while (struct dirent *e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            // Stops at the first entry that fails, leaving err as that entry set it.
            if (!CopyItem(from + "/" + name, to + "/" + name, err)) {
                ok = false;
                break;
            }
            errno = 0;
        }
        if (ok && errno != 0) {
            err = errno;
            ok = false;
        }
        ::closedir(dir);
        // The folder's mode and times come last, because adding entries would change its
        // modification time and the kept mode may forbid writing.
        if (ok && (::chmod(to.c_str(), Kept(st.st_mode)) != 0 || ::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0)) {
            err = errno;
            ok = false;
        }
        return ok;
    }
    err = ENOTSUP;  // devices, pipes and sockets are not copied
    return false;
}

void RemoveQuietly(const std::string &path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

// Copies source to a destination that must not exist, through a temporary
// folder beside it and a rename that does not replace.
BOOL CopyNoClobber(const std::string &s, const std::string &d, NSErrorRef *error) {
    struct stat st;
    // The source is checked with lstat, so a dangling link can still be copied.
    if (s.empty() || ::lstat(s.c_str(), &st) != 0) return Fail(error, s.empty() ? ENOENT : errno, false, s);
    if (d.empty()) return Fail(error, ENOENT, true, d);
    struct stat dt;
    // This early check gives a plain EEXIST; the final rename still refuses if something appears
    // at d in the meantime.
    if (::lstat(d.c_str(), &dt) == 0) return Fail(error, EEXIST, true, d);
    auto [folder, name] = Split(d);
    // A folder cannot be copied into itself or below itself. With source /a and destination
    // /a/b/c, the folder /a/b starts with "/a/" and is refused, while /ab/c is allowed. When
    // realpath fails for either path, the check is skipped.
    if (S_ISDIR(st.st_mode)) {
        char *src = ::realpath(s.c_str(), nullptr);
        char *dst = ::realpath(folder.c_str(), nullptr);
        bool inside = false;
        if (src && dst) {
            std::string a = src, b = dst;
            inside = b == a || b.rfind(a == "/" ? a : a + "/", 0) == 0;
        }
        std::free(src);
        std::free(dst);
        if (inside) return Fail(error, EINVAL, true, d + " (inside the folder copied)");
    }
    // The temporary folder sits in the destination's folder, so the final rename stays on one file
    // system. The leading dot hides it, and mkdtemp fills in the XXXXXX.
    std::string temp = folder + "/." + name + ".copy-XXXXXX";
    if (!::mkdtemp(temp.data())) return Fail(error, errno, true, d);
    std::string item = temp + "/item";
    int err = 0;
    if (!CopyItem(s, item, err)) {
        RemoveQuietly(temp);
        return Fail(error, err, true, d);
    }
    if (!RenameNoReplace(item, d)) {
        err = errno;
        RemoveQuietly(temp);
        return Fail(error, err, true, d);
    }
    ::rmdir(temp.c_str());
    return YES;
}

} // namespace

std::shared_ptr<NSFileManager> NSFileManager::defaultManager() {
    // The heap object is never freed, so the manager outlives static destruction; the local static
    // is set up once, even with threads.
    static auto &manager = *new std::shared_ptr<NSFileManager>(std::make_shared<NSFileManager>());
    return manager;
}

BOOL NSFileManager::fileExistsAtPath(const NSString &path) const { return fileExistsAtPathIsDirectory(path, nullptr); }

BOOL NSFileManager::fileExistsAtPathIsDirectory(const NSString &path, BOOL *isDirectory) const {
    struct stat st;
    std::string p = Path(path);
    // stat follows links, so a dangling link reads as absent. isDirectory is set to NO whenever
    // the path does not exist.
    bool exists = !p.empty() && ::stat(p.c_str(), &st) == 0;
    if (isDirectory) *isDirectory = exists && S_ISDIR(st.st_mode);
    return exists;
}

BOOL NSFileManager::copyItemAtPathToPathError(const NSString &source, const NSString &destination,
                                              NSErrorRef *error) const {
    return CopyNoClobber(Path(source), Path(destination), error);
}

BOOL NSFileManager::moveItemAtPathToPathError(const NSString &source, const NSString &destination,
                                              NSErrorRef *error) const {
    std::string s = Path(source), d = Path(destination);
    struct stat st;
    if (s.empty() || ::lstat(s.c_str(), &st) != 0) return Fail(error, s.empty() ? ENOENT : errno, false, s);
    if (d.empty()) return Fail(error, ENOENT, true, d);
    if (RenameNoReplace(s, d)) return YES;
    // Only EXDEV, a different file system, falls back to copying; EEXIST and any other errno fail
    // here.
    if (errno != EXDEV) return Fail(error, errno, true, d);
    // Another file system: a copy, then the original goes.
    if (!CopyNoClobber(s, d, error)) return NO;
    std::error_code ec;
    std::filesystem::remove_all(s, ec);
    // When the removal fails after a good copy, both the copy and the source exist, and the error
    // names the source.
    if (ec) return Fail(error, ec.value(), true, s);
    return YES;
}

BOOL NSFileManager::removeItemAtPathError(const NSString &path, NSErrorRef *error) const {
    std::string p = Path(path);
    struct stat st;
    // lstat here, and remove_all does not follow links, so a link is removed and not its target.
    if (p.empty() || ::lstat(p.c_str(), &st) != 0) return Fail(error, p.empty() ? ENOENT : errno, true, p);
    std::error_code ec;
    std::filesystem::remove_all(p, ec);
    if (ec) return Fail(error, ec.value(), true, p);
    return YES;
}

BOOL NSFileManager::createDirectoryAtPathWithIntermediateDirectoriesAttributesError(const NSString &path,
                                                                                    BOOL intermediates,
                                                                                    std::nullptr_t,
                                                                                    NSErrorRef *error) const {
    std::string p = Path(path);
    if (p.empty()) return Fail(error, ENOENT, true, p);
    // Without intermediates, a path that already exists fails with EEXIST from mkdir.
    if (!intermediates) return ::mkdir(p.c_str(), 0777) == 0 ? YES : Fail(error, errno, true, p);
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    if (ec) return Fail(error, ec.value(), true, p);
    struct stat st;
    // An existing path passes create_directories unchanged; this stat makes a path that exists but
    // is not a folder fail as EEXIST.
    if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(error, EEXIST, true, p);
    return YES;
}

NSString NSHomeDirectory() {
    // HOME is used when it is set and not empty; otherwise the password entry for the real user
    // id; "/" when neither gives a folder.
    if (const char *home = std::getenv("HOME"); home && *home) return NSString::stringWithUTF8(home);
    struct passwd pw, *found = nullptr;
    char buf[4096];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
        return NSString::stringWithUTF8(found->pw_dir);
    return NSString("/");
}
