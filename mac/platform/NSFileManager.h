// NSFileManager: the file operations the system calls.
//
// - copyItemAtPath copies a file, a symbolic link (as a link) or a folder
//   tree (files with their permission bits and times, links as links) to a
//   destination that must not exist. The copy is built under a hidden
//   temporary name beside the destination and then renamed into place with a
//   rename that never replaces, so the destination is never clobbered and
//   never left half-copied; a failure removes the partial copy. Set-user and
//   set-group bits are not copied. A folder cannot be copied into itself.
// - moveItemAtPath renames without replacing (copy and remove across file
//   systems); the destination must not exist.
// - removeItemAtPath removes a file, a link (not what it points to) or a
//   whole folder tree.
#pragma once

#include <memory>

#include "mac/platform/NSError.h"
#include "mac/platform/NSString.h"
#include "mac/platform/objc.h"

class NSFileManager : public NSObject {
public:
    static std::shared_ptr<NSFileManager> defaultManager();

    const char *className() const override { return "NSFileManager"; }

    // Follows a final symbolic link.
    BOOL fileExistsAtPath(const NSString &path) const;
    BOOL fileExistsAtPathIsDirectory(const NSString &path, BOOL *isDirectory) const;
    BOOL copyItemAtPathToPathError(const NSString &source, const NSString &destination, NSErrorRef *error) const;
    BOOL moveItemAtPathToPathError(const NSString &source, const NSString &destination, NSErrorRef *error) const;
    BOOL removeItemAtPathError(const NSString &path, NSErrorRef *error) const;
    // Attributes are not taken (nullptr).
    BOOL createDirectoryAtPathWithIntermediateDirectoriesAttributesError(const NSString &path, BOOL intermediates,
                                                                         std::nullptr_t attributes,
                                                                         NSErrorRef *error) const;
};

// The user's home folder: $HOME, else the password database's.
NSString NSHomeDirectory();

namespace corvex::macplat {
// Renames from -> to, failing with EEXIST when something is at to (also a
// dangling link); errno on failure.
bool RenameNoReplace(const std::string &from, const std::string &to);
} // namespace corvex::macplat
